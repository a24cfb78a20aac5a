// The device lock code at start-up and for the guarded pages, end to end against the simulated
// modem.
#include "CallNeighbours.h"
#include "DataSessionLayout.h"
#include "InitController.h"
#include "MainWindowFixture.h"
#include "PackageModem.h"
#include "SettingController.h"
#include "UnlockDeviceSheet.h"

#include <QTest>

namespace {

class DeviceLock : public MainWindowFixture {
protected:
  InitController *init() const { return parts.initController; }
  UnlockDeviceSheet *sheet() const { return init()->unlockDeviceSheet(); }

  bool sheetUp() {
    return testsupport::waitUntil([&] { return sheet()->isVisible(); });
  }
  // The code typed and Return pressed, as a user does.
  void type(const QString &code) {
    sheet()->code->clear();
    QTest::keyClicks(sheet()->code, code);
    QTest::keyClick(sheet()->code, Qt::Key_Return);
  }
  // Cancel reached with Tab and pressed with Space: it keeps the focus, which is how a reused
  // sheet came to answer Return with Cancel.
  void cancelByKeys() {
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet(), testsupport::kBusyCeilingMs));
    for (int i = 0; i < 6 && sheet()->focusWidget() != sheet()->cancel; ++i)
      QTest::keyClick(sheet()->focusWidget() ? sheet()->focusWidget() : sheet(), Qt::Key_Tab);
    ASSERT_EQ(sheet()->focusWidget(), sheet()->cancel);
    QTest::keyClick(sheet()->cancel, Qt::Key_Space);
  }
  int askedCount(const QString &message) const {
    return int(std::count_if(answers->asked().cbegin(), answers->asked().cend(),
                             [&](const ModalQuestion &q) { return q.message == message; }));
  }
  // The unlock requests (5/28) the backend received: their module ids and codes.
  QList<QPair<int, QByteArray>> unlockRequests() const {
    QList<QPair<int, QByteArray>> out;
    for (const QByteArray &bytes : backend->received()) {
      UIMsg msg;
      if (UIMsg::decode(bytes, &msg) && msg.majorId == 5 && msg.minorId == 28)
        out.append({msg.moduleId, msg.payload()});
    }
    return out;
  }
};

TEST_F(DeviceLock, ALockedDeviceAsksForItsCodeUntilTheRightOneComes) {
  if (!launch(QStringLiteral("device-lock")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(sheetUp());
  EXPECT_TRUE(g_SettingController->getDeviceUnlockCodeState());
  EXPECT_FALSE(init()->firstUnlockedDevice());

  // Codes that are not four digits never leave the program, and the sheet stays.
  for (const QString &bad : {QStringLiteral("123"), QStringLiteral("12a4"), QStringLiteral("12345"), QString()}) {
    const int before = askedCount(QStringLiteral("The unlock device code must be 4 digitals"));
    type(bad);
    EXPECT_EQ(askedCount(QStringLiteral("The unlock device code must be 4 digitals")), before + 1) << qPrintable(bad);
    EXPECT_TRUE(sheet()->isVisible());
  }
  EXPECT_TRUE(unlockRequests().isEmpty());

  // A wrong code is told, and the sheet comes back.
  type(QStringLiteral("0000"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return askedCount(QStringLiteral("Invalid password!")) == 1; }));
  ASSERT_TRUE(sheetUp());
  EXPECT_FALSE(init()->firstUnlockedDevice());

  type(QStringLiteral("4321"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->firstUnlockedDevice(); }));
  EXPECT_FALSE(sheet()->isVisible());
  const auto requests = unlockRequests();
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[0].first, kModuleInit);
  EXPECT_EQ(requests[1].second, QByteArray("4321"));

  // Once unlocked, a guarded page asks again under module 4 and hears of the result. Asked in the
  // acceptance's own turn, the code would not be asked again (the page the acceptance opens must
  // not ask twice): the turn ends first.
  ASSERT_TRUE(testsupport::outlastTimers(0));
  int successes = 0;
  NotificationCenter::defaultCenter().addObserver(&owner, QLatin1String(kDeviceUnlockSuccess), nullptr,
                                                  [&](const Notification &) { ++successes; });
  CallNeighbours::shared().openUnlockDeviceWindow(parts.window);
  CallNeighbours::shared().setDeviceLockFunctionModule(4);
  EXPECT_EQ(init()->getDeviceLockFunctionModule(), 4);
  ASSERT_TRUE(sheetUp());
  type(QStringLiteral("4321"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return successes == 1; }));
  EXPECT_EQ(unlockRequests().constLast().first, kModuleSetting);
}

TEST_F(DeviceLock, CancelTellsTheGuardedPagesAndAnUnlockedDeviceAsksNothing) {
  if (!launch(QStringLiteral("device-lock")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(sheetUp());
  int failures = 0;
  NotificationCenter::defaultCenter().addObserver(&owner, QLatin1String(kDeviceUnlockFailed), nullptr,
                                                  [&](const Notification &) { ++failures; });
  sheet()->cancel->click();
  EXPECT_EQ(failures, 1);
  EXPECT_FALSE(sheet()->isVisible());

  // The device comes back with its lock switched off: it is unlocked at once.
  backend->control(QStringLiteral("SetDeviceLock"), {false, QString()});
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->firstUnlockedDevice(); }));
  EXPECT_FALSE(g_SettingController->getDeviceUnlockCodeState());
  EXPECT_FALSE(sheet()->isVisible());
  // Removal forgets the unlock.
  backend->control(QStringLiteral("Unplug"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !init()->firstUnlockedDevice(); }));
}

// The start-up sheet declined, the device stays locked: each guarded page asks for the code when
// it is opened, Cancel leaves for the Internet page, and the right code (still under the start-up
// module, as the device was never unlocked) opens the page that asked.
TEST_F(DeviceLock, AfterCancelAtStartUpEveryGuardedPageAsksForTheCode) {
  if (!launch(QStringLiteral("device-lock")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(sheetUp());
  cancelByKeys();
  ASSERT_FALSE(sheet()->isVisible());
  QStringList pagesEntered;
  NotificationCenter::defaultCenter().addObserver(
      &owner, QLatin1String(kTabViewItemWillChange), nullptr,
      [&](const Notification &n) { pagesEntered << n.userInfo.value(kTabViewItemWillChange).toString(); });
  const struct {
    const char *page;
    int module;
  } cases[] = {{"SMS", 1}, {"Phonebook", 2}, {"Setting", 6}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.page);
    pagesEntered.clear();
    parts.mainController->notifyChangeTabViewItem(QLatin1String(c.page));
    ASSERT_TRUE(sheetUp());
    EXPECT_EQ(init()->getDeviceLockFunctionModule(), c.module);
    cancelByKeys();
    EXPECT_EQ(pagesEntered, (QStringList{QLatin1String(c.page), QStringLiteral("Internet")}));
  }
  pagesEntered.clear();
  parts.mainController->notifyChangeTabViewItem(QStringLiteral("SMS"));
  ASSERT_TRUE(sheetUp());
  type(QStringLiteral("4321"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return pagesEntered.size() == 2; }));
  EXPECT_EQ(pagesEntered.last(), QStringLiteral("SMS"));
  EXPECT_TRUE(init()->firstUnlockedDevice());
  EXPECT_EQ(unlockRequests().constLast().first, kModuleInit);
  // The page opened on the code just accepted does not ask for it again.
  ASSERT_TRUE(settle());
  EXPECT_FALSE(sheet()->isVisible());
  // Opened later, it asks again (now under the settings module, the device having been unlocked).
  parts.mainController->notifyChangeTabViewItem(QStringLiteral("Internet"));
  parts.mainController->notifyChangeTabViewItem(QStringLiteral("SMS"));
  ASSERT_TRUE(sheetUp());
  type(QStringLiteral("4321"));
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return pagesEntered.constLast() == QLatin1String("SMS") && !sheet()->isVisible(); }));
  ASSERT_TRUE(settle());
  EXPECT_FALSE(sheet()->isVisible());
  EXPECT_EQ(unlockRequests().constLast().first, kModuleSetting);
}

// A lock status that comes while a guarded page's sheet is open (the modem telling it again)
// leaves that page's question as it is: Cancel sends the user away from the page, the right code
// opens it.
TEST_F(DeviceLock, ALockStatusDuringAGuardsSheetKeepsTheGuardsQuestion) {
  if (!launch(QStringLiteral("device-lock")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(sheetUp());
  cancelByKeys();
  QStringList pagesEntered;
  NotificationCenter::defaultCenter().addObserver(
      &owner, QLatin1String(kTabViewItemWillChange), nullptr,
      [&](const Notification &n) { pagesEntered << n.userInfo.value(kTabViewItemWillChange).toString(); });
  const auto lockStatusComes = [&] {
    QByteArray on(4, '\0');
    on[0] = 1;
    backend->control(QStringLiteral("Inject"), {PackageModem::makePackage(0, 27, 1, 0, on).encode()});
    ASSERT_TRUE(settle());
  };
  const struct {
    const char *page;
    int module;
  } cases[] = {{"SMS", 1}, {"Phonebook", 2}, {"Setting", 6}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.page);
    for (const bool cancel : {true, false}) {
      SCOPED_TRACE(cancel ? "cancelled" : "the right code");
      parts.mainController->notifyChangeTabViewItem(QStringLiteral("Internet"));
      pagesEntered.clear();
      parts.mainController->notifyChangeTabViewItem(QLatin1String(c.page));
      ASSERT_TRUE(sheetUp());
      lockStatusComes();
      EXPECT_TRUE(sheet()->isVisible());
      EXPECT_EQ(init()->getDeviceLockFunctionModule(), c.module);
      if (cancel) {
        cancelByKeys();
        EXPECT_EQ(pagesEntered, (QStringList{QLatin1String(c.page), QStringLiteral("Internet")}));
      } else {
        type(QStringLiteral("4321"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet()->isVisible() && pagesEntered.size() >= 2; }));
        EXPECT_EQ(pagesEntered.constLast(), QLatin1String(c.page));
      }
    }
  }
}

// Without the modem there is no lock to keep: the pages it guarded open without a code.
TEST_F(DeviceLock, UnpluggedTheGuardedPagesAskNothing) {
  if (!launch(QStringLiteral("device-lock")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(sheetUp());
  type(QStringLiteral("4321"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet()->isVisible() && init()->firstUnlockedDevice(); }));
  backend->control(QStringLiteral("Unplug"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !init()->firstUnlockedDevice(); }));
  ASSERT_TRUE(settle());
  for (const char *page : {"Setting", "Phonebook", "SMS"}) {
    SCOPED_TRACE(page);
    parts.mainController->notifyChangeTabViewItem(QStringLiteral("Internet"));
    parts.mainController->notifyChangeTabViewItem(QLatin1String(page));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(sheet()->isVisible()) << "a code is asked for a modem that is not there";
  }
  EXPECT_EQ(askedCount(QStringLiteral("Invalid password!")), 0);
}

// The code accepted at start-up is told like any other, and no feature acts on it: no page
// moves and no connect starts.
TEST_F(DeviceLock, TheStartUpCodeIsToldAndMovesNothing) {
  if (!launch(QStringLiteral("device-lock")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(sheetUp());
  int successes = 0, pageChanges = 0;
  NotificationCenter::defaultCenter().addObserver(&owner, QLatin1String(kDeviceUnlockSuccess), nullptr,
                                                  [&](const Notification &) { ++successes; });
  NotificationCenter::defaultCenter().addObserver(&owner, QLatin1String(kTabViewItemWillChange), nullptr,
                                                  [&](const Notification &) { ++pageChanges; });
  EXPECT_EQ(init()->getDeviceLockFunctionModule(), InitController::kDeviceLockAskedAtStartUp);
  type(QStringLiteral("4321"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return successes == 1; }));
  EXPECT_TRUE(init()->firstUnlockedDevice());
  EXPECT_EQ(pageChanges, 0);
  ASSERT_TRUE(settle());
  EXPECT_EQ(pageChanges, 0);
  for (const QByteArray &bytes : backend->received()) {
    UIMsg msg;
    if (UIMsg::decode(bytes, &msg)) {
      EXPECT_FALSE(msg.majorId == DataSessionLayout::kDialMajor && msg.minorId == DataSessionLayout::kDialConnect)
          << "no connect request";
    }
  }
}

TEST_F(DeviceLock, ALockStatusWithAFailureResultChangesNothing) {
  buildOffline();
  UIMsg msg;
  msg.majorId = 0;
  msg.minorId = 27;
  msg.result = UIMsg::kResultFailure;
  msg.setPayload(QByteArray("\x01\0\0\0", 4));
  init()->dealWithMsgOfCheckDeviceLockStatus(
      Notification{QStringLiteral("qUIMsg27"), nullptr, {{QStringLiteral("qUIMsg"), msg.encode()}}});
  EXPECT_FALSE(sheet()->isVisible());
  EXPECT_FALSE(init()->firstUnlockedDevice());
}

} // namespace
