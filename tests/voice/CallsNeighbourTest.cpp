// What the other subsystems reach of the voice calls and SIM services through the neighbourhood
// (the quit rules, the connect checks, the main window's call menu, the USSD connect permission,
// the settings window's roaming choice on the SIM toolkit), and what the call side asks of the
// phonebook.
#include "CallsNeighbour.h"
#include "CallFixture.h"
#include "FakePhonebook.h"
#include "Neighbourhood.h"
#include "STKController.h"
#include "StkRecords.h"
#include "USSDContrller.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>

namespace {

// Fixture over CallFixture whose calls() asks the neighbourhood on every call, so a test sees the
// registration change as controllers are made and destroyed.
class CallsNeighbourhood : public CallFixture {
protected:
  CallsNeighbour *calls() const { return Neighbourhood::calls(); }
  // Builds one call-log entry in the map form addCallRecord takes: the number, the current UTC
  // time, a one-second duration and the call type text exactly as given.
  static QVariantMap record(const char *number, const char *type) {
    return {{"mobilephone", QString::fromLatin1(number)},
            {"date", QDateTime::currentDateTimeUtc()},
            {"calltime", QStringLiteral("00:00:01")},
            {"callType", QString::fromLatin1(type)}};
  }
};

TEST_F(CallsNeighbourhood, TheCallControllerTakesThePlaceWhileItLives) {
  EXPECT_EQ(calls(), static_cast<CallsNeighbour *>(call.get()));
  // Destroying the call controller must clear its registration; a dangling pointer here would
  // reach every subsystem that asks the neighbourhood for calls.
  call.reset();
  EXPECT_EQ(calls(), nullptr);
}

TEST_F(CallsNeighbourhood, TheStageAndThe2GFlagFollowTheCall) {
  deviceReady();
  EXPECT_EQ(calls()->callStage(), 0);
  // Dialling moves the stage off zero; the test checks only that, not which stage follows.
  dial(QStringLiteral("5550100"));
  EXPECT_NE(calls()->callStage(), 0);
  EXPECT_FALSE(calls()->is2GNetRegisted());
  // The 2G flag follows only the last network status under "init_NetworkStatus": EDGE sets it, and
  // a later WCDMA clears it again.
  call->updateNetworkStatus(Notification{QString(), nullptr, {{"init_NetworkStatus", "EDGE"}}});
  EXPECT_TRUE(calls()->is2GNetRegisted());
  call->updateNetworkStatus(Notification{QString(), nullptr, {{"init_NetworkStatus", "WCDMA"}}});
  EXPECT_FALSE(calls()->is2GNetRegisted());
}

TEST_F(CallsNeighbourhood, TheMenuItemsAcceptAndRejectDialAndHangUp) {
  deviceReady();
  QAction accept, reject;
  call->page->dialNumber->setText(QStringLiteral("5550123"));
  // The number comes from the page's dial field, not from the action, so a single dial package
  // with that number goes out.
  calls()->selectDialCallStyle(&accept);
  EXPECT_EQ(minors(), QList<int>({CallPackages::kDialMinor}));
  EXPECT_EQ(call->dialNumberString(), QStringLiteral("5550123"));
  // The hang-up goes out after the dial, so it is checked as the last minor rather than as the
  // only one.
  calls()->hangClicked(&reject);
  EXPECT_EQ(minors().last(), CallPackages::kHangupMinor);
}

TEST_F(CallsNeighbourhood, TheUssdPermissionAndTheToolkitsButtonsReachTheirControllers) {
  // Without the services nothing is permitted and nothing is sent.
  EXPECT_FALSE(calls()->getConnectBtnEnableRadirer());
  // Called while no toolkit controller exists: both must return quietly, before the observer below
  // is even installed.
  calls()->toolkitExitClicked();
  calls()->toolkitSelectClicked(0);

  USSDContrller ussd;
  STKController stk;
  QList<int> sent;
  QByteArray selected;
  // The observer records every minor the toolkit controller sends, in order, and keeps the payload
  // of the main-menu selection for the encoding check.
  STKController::setRequestObserver([&](int minor, const QByteArray &data) {
    sent << minor;
    if (minor == StkRecords::kSelectMain)
      selected = data;
  });
  // A freshly made USSD controller starts with the permission off, and the neighbour reads the
  // controller's own value.
  EXPECT_FALSE(calls()->getConnectBtnEnableRadirer());
  ussd.setConnectBtnEnableRadirer(true);
  EXPECT_TRUE(calls()->getConnectBtnEnableRadirer());
  calls()->toolkitExitClicked();
  calls()->toolkitSelectClicked(2);
  // Cleared before the captured locals go out of scope, so no later request can reach them.
  STKController::setRequestObserver({});
  EXPECT_EQ(sent, (QList<int>{StkRecords::kExit, StkRecords::kSelectMain}));
  EXPECT_EQ(selected, StkRecords::encodeIndex(2));
}

TEST_F(CallsNeighbourhood, AnotherPagesPlugInTakesTheUssdControllerAsHost) {
  // Without the USSD controller there is no host, and a hand-over goes nowhere.
  QObject settingsPlugIn;
  // With no USSD controller alive the host is null, and the hand-over on the next line must not
  // crash.
  EXPECT_EQ(calls()->ussdHostController(), nullptr);
  calls()->setUssdBundleDelegate(&settingsPlugIn);

  USSDContrller ussd;
  EXPECT_EQ(calls()->ussdHostController(), static_cast<QObject *>(&ussd));
  // Once the controller exists the same hand-over is repeated, and only this one is checked on the
  // controller.
  calls()->setUssdBundleDelegate(&settingsPlugIn);
  EXPECT_EQ(ussd.bundleDelegate(), &settingsPlugIn);
}

TEST_F(CallsNeighbourhood, CallersAreNamedByThePhonebookOrByTheirNumber) {
  deviceReady();
  {
    FakePhonebook phonebook;
    phonebook.names.insert(QStringLiteral("5550111"), QStringLiteral("Anna"));
    // While the phonebook lives, a number it holds is shown under its stored name in the call
    // page.
    call->showIncomingCall(QStringLiteral("5550111"));
    EXPECT_EQ(call->page->callName->text(), QStringLiteral("Anna"));
    // A number the phonebook does not hold falls back to the number itself.
    EXPECT_EQ(phonebookNameOf(QStringLiteral("5550199")), QStringLiteral("5550199"));
  }
  // Without a phonebook the number stands for the name.
  EXPECT_EQ(phonebookNameOf(QStringLiteral("5550111")), QStringLiteral("5550111"));
}

TEST_F(CallsNeighbourhood, TheLogsSaveNumberMenuOpensThePhonebooksNewContactWindow) {
  FakePhonebook phonebook;
  deviceReady();
  log->addCallRecord(record("5557", "recivedCall"));
  // Picks the second kind of record and lets the log take up that choice before row 0, the one
  // record, is selected.
  log->page->kindButtons.at(1)->setChecked(true);
  log->selectRecordPosition();
  log->page->callRecordView->selectRow(0);
  QComboBox *popup = log->page->btnSaveNumber;
  ASSERT_GE(popup->count(), 2);
  // Index 1 is the PC target; index 0 is where the popup rests.
  popup->setCurrentIndex(1); // "PC"
  log->saveNumberToPhoneBook(popup);
  EXPECT_EQ(phonebook.newContacts, (QList<QPair<QString, QString>>{{QStringLiteral("5557"), QStringLiteral("PC")}}));
  // After saving, the popup is set back to index 0, so picking the same target again is still a
  // change.
  EXPECT_EQ(popup->currentIndex(), 0);
}

} // namespace
