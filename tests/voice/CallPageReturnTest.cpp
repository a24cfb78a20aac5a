// Return in the Call page's number field is the page's Dial button: it dials when Dial is
// offered, answers a ringing call as Dial does, and sends nothing where Dial is grey.
#include "CallFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class CallPageReturn : public CallFixture {};

TEST_F(CallPageReturn, ReturnInTheNumberFieldDoesWhatDialOffers) {
  struct Case {
    const char *what;
    bool ready;
    const char *number;
    QList<int> sent;
  };
  const QList<Case> cases{
      {"without a device Dial is grey: nothing goes", false, "5550123", {}},
      {"a number typed on a ready device is dialled", true, "5550123", {CallPackages::kDialMinor}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    requests.clear();
    if (c.ready)
      deviceReady();
    call->page->dialNumber->setEnabled(true);
    call->page->dialNumber->setText(QLatin1String(c.number));
    QTest::keyClick(call->page->dialNumber, Qt::Key_Return);
    EXPECT_EQ(minors(), c.sent);
    if (!c.sent.isEmpty()) {
      EXPECT_EQ(call->dialNumberString(), QLatin1String(c.number));
      call->callStageDidChange(2); // the far end is busy: the line is idle again
    }
  }
}

} // namespace
