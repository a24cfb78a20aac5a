// The "Sending..." window and the send's result in it grow to their wrapped text: a result of
// several lines, or a German sentence, is read whole and not cut at its last line.
#include "SmsSendWindows.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// What the label needs at the width it was given, against what it has.
void expectWhole(SmsSendingWindow &window) {
  QLabel *label = window.newSMSInfoText;
  EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
  EXPECT_TRUE(window.rect().contains(window.cancelSendBtn->geometry()));
}

TEST(SmsSendWindowText, GrowsToALongTextSetBeforeAndWhileItIsShown) {
  const QString texts[] = {
      QStringLiteral("Send SMS to:Anna Beispiel, Bernd Muster, Carla Probe,Sending...\n"
                     "No answer from the modem yet, it may still be sent (kept as a draft until it "
                     "answers): +4915112345678, +4915187654321, +4917011122233"),
      QStringLiteral("1 gesendet, 2 fehlgeschlagen.\nNicht gesendet, als Entwurf behalten: +4915112345678, "
                     "+4915187654321\nAbgebrochen, als Entwurf behalten: +4917011122233\nNoch keine Antwort vom "
                     "Modem, sie wird vielleicht noch gesendet (als Entwurf behalten, bis es antwortet): "
                     "+4916099988877"),
  };
  for (const QString &text : texts) {
    SCOPED_TRACE(text.toStdString());
    // Set before the window shows.
    SmsSendingWindow before;
    before.newSMSInfoText->setText(text);
    before.cancelSendBtn->setText(QStringLiteral("Cancel"));
    before.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&before));
    expectWhole(before);

    // The result takes the place of a one-line "Sending..." in the window already up.
    SmsSendingWindow shown;
    shown.newSMSInfoText->setText(QStringLiteral("Sending..."));
    shown.cancelSendBtn->setText(QStringLiteral("Cancel"));
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    const int width = shown.width();
    shown.newSMSInfoText->setText(text);
    shown.cancelSendBtn->setText(QStringLiteral("OK"));
    QLabel *label = shown.newSMSInfoText;
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->height() >= label->heightForWidth(label->width()); }));
    expectWhole(shown);
    EXPECT_EQ(shown.width(), width);
  }
}

} // namespace
