// A list the program holds is parsed again only when its file changed: the device's going and
// coming, and the backend's end and return, leave an unchanged PC list where it is, in memory.
#include "SmsTabFixture.h"

#include "ListFile.h"
#include "Plist.h"

#include <atomic>

namespace {

std::atomic<int> g_pcParses{0};

void countPcParses(const QString &list, int point) {
  if (point == 0 && list.endsWith(QStringLiteral("/SmsList_PC.plist")))
    ++g_pcParses;
}

class SmsListNotReadAgain : public SmsStuck {
protected:
  void SetUp() override {
    QVariantList inBox;
    for (int i = 0; i < 500; ++i)
      inBox << full(QStringLiteral("kept %1").arg(i), QStringLiteral("+4930%1").arg(i), i % 60);
    pcList = {{"InBox", inBox}, {"OutBox", QVariantList{}}, {"DraftBox", QVariantList{}}};
    Plist::detail::setListReadPoint(countPcParses);
    // As the program reads it: beside the window.
    background_ = SmsService::loadsPcListsInBackground();
    SmsService::setLoadsPcListsInBackground(true);
  }
  void TearDown() override {
    Plist::detail::setListReadPoint(nullptr);
    SmsService::setLoadsPcListsInBackground(background_);
    SmsStuck::TearDown();
  }
  bool deviceBack() {
    return testsupport::waitUntil([&] { return c()->getNetCardStatus() == 12; }) && quiet() &&
           testsupport::waitUntil([&] { return !service->pcListsLoading(); }) && quiet();
  }
  bool background_ = false;
};

TEST_F(SmsListNotReadAgain, ThePlugAndTheBackendsReturnLeaveAnUnchangedListUnparsed) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(quiet());
  service->releasePcListRead();
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return !service->pcListsLoading() && c()->boxList(AT_PC, InBox).size() == 500; }));
  ASSERT_TRUE(quiet());
  const int parses = g_pcParses;
  ASSERT_GE(parses, 1);
  ASSERT_EQ(c()->boxList(AT_PC, InBox).size(), 500);

  backend->control("Unplug", {});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->getNetCardStatus() != 12; }));
  backend->control("Plug", {});
  ASSERT_TRUE(deviceBack());
  EXPECT_EQ(g_pcParses, parses) << "the device's going and coming";

  // The backend ends and a new one takes its name.
  backend->process().kill();
  ASSERT_TRUE(backend->process().waitForFinished(30000));
  ASSERT_TRUE(backend->start());
  ASSERT_TRUE(deviceBack());
  EXPECT_EQ(g_pcParses, parses) << "the backend's return";
  EXPECT_EQ(c()->boxList(AT_PC, InBox).size(), 500);

  // Another writer changes the file: that is read.
  ASSERT_TRUE(ListFile::update(pcPath(), [](QVariantMap &dict) {
    QVariantList inBox = dict.value("InBox").toList();
    inBox.removeLast();
    dict.insert("InBox", inBox);
    return true;
  }));
  backend->control("Unplug", {});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->getNetCardStatus() != 12; }));
  backend->control("Plug", {});
  ASSERT_TRUE(deviceBack());
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->boxList(AT_PC, InBox).size() == 499; }));
}

} // namespace
