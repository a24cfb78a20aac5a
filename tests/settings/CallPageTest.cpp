// The Call page against the simulated modem: the first read, forwarding, waiting and barring
// applied one service at a time and read back.
#include "CompoundCallController.h"
#include "Plist.h"
#include "SettingFixture.h"
#include "SimulatorControl.h"
#include "WordGlobe.h"

#include <QDBusArgument>
#include <QTest>
#include <QtEndian>

namespace {

// Returns the page's wording for a key from the loaded word table, so the expected alert texts are
// the ones the page itself would show.
QString word(const char *key) {
  return Map_Name_Item_of_IndexString(QLatin1String(key));
}

// Adds helpers to SettingFixture for reading and replacing the simulator's call-service state, for
// waiting on the page's buttons, and for pulling fields out of the recorded requests.
class CallPage : public SettingFixture {
protected:
  // Takes the first value of the "CallServices" control reply, parses it as a property list and
  // returns its top-level map. On an empty reply, value(0) yields an empty QVariant, so the parser
  // is then handed empty text.
  QVariantMap services() const {
    QVariant value;
    Plist::fromData(backend->control(QStringLiteral("CallServices")).value(0).toString().toUtf8(), &value);
    return value.toMap();
  }
  // Sends the whole map as property-list XML. The tests use it to put the simulated network into a
  // given state, such as a forced refusal code, before pressing Apply.
  void setServices(const QVariantMap &s) {
    backend->control(QStringLiteral("SetCallServices"), {QString::fromUtf8(Plist::toXml(s))});
  }
  // Both conditions must hold: the reads have all finished and Apply is enabled again. A page that
  // is still between reads is never checked.
  bool waitFirstRead() {
    return testsupport::waitUntil(
        [&] { return settings()->callSettingsAllFinished() && settings()->btnCallSettingApply_->isEnabled(); });
  }
  // The page disables Apply while a write runs (the two-condition forwarding test checks this
  // right after the click), so waiting for both buttons marks the end of a write or read.
  bool waitButtons() {
    return testsupport::waitUntil([&] {
      return settings()->btnCallSettingApply_->isEnabled() && settings()->btnReadCallSetStatus_->isEnabled();
    });
  }
  // The tests use index 0 for forwarding, 1 for waiting and 2 for barring.
  void showTab(int index) { settings()->callSettingView_->setCurrentIndex(index); }
  // The modes of the (2307, minor) requests sent, in order (offset of the mode word).
  QList<QPair<quint32, quint32>> requests(int minor, int reasonOffset, int modeOffset) const {
    QList<QPair<quint32, quint32>> out;
    for (const UIMsg &m : received(2307, minor))
      out << qMakePair(qFromLittleEndian<quint32>(m.payload().constData() + reasonOffset),
                       qFromLittleEndian<quint32>(m.payload().constData() + modeOffset));
    return out;
  }
};

// The simulator's initial state has busy forwarding on with a number, waiting on and international
// barring on. The page must show that state after the first read.
TEST_F(CallPage, TheFirstReadFillsThePageFromTheNetwork) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitFirstRead());
  EXPECT_TRUE(settings()->btnDivertWhenBusy_->isChecked());
  EXPECT_EQ(settings()->txdDivertWhenBusy_->text(), QStringLiteral("0301112222"));
  EXPECT_TRUE(settings()->txdDivertWhenBusy_->isEnabled());
  EXPECT_FALSE(settings()->btnDivertAll_->isChecked());
  EXPECT_TRUE(settings()->btnCallWaitSetting_->isChecked());
  EXPECT_TRUE(settings()->btnBarInternational_->isChecked());
  // While international barring is on, its "except home" variant is locked; the barring test frees
  // it by switching international off.
  EXPECT_FALSE(settings()->btnBarInternationalEXHC_->isEnabled()); // under "international"
  EXPECT_FALSE(settings()->btnBarAllOutgoing_->isChecked());
  // The first read is silent; every query went out under module 3.
  ASSERT_TRUE(settle());
  EXPECT_TRUE(answers->asked().isEmpty());
  for (const UIMsg &m : received(2307, 154))
    EXPECT_EQ(m.moduleId, 3);
  // The first read consists of four forwarding queries (condition at byte 0, mode at byte 4) and
  // five barring queries (mode at byte 12).
  EXPECT_EQ(requests(154, 0, 4).size(), 4);
  EXPECT_EQ(requests(155, 12, 12).size(), 5);
}

TEST_F(CallPage, NothingChangedOnlySaysSuccessful) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitFirstRead());
  // Counting the requests made so far lets the check below see only what Apply sent.
  const int before = int(received(2307, 154).size());
  showTab(0);
  settings()->btnCallSettingApply_->click();
  ASSERT_TRUE(waitAsked(word("Settings successful!")));
  // With nothing edited, Apply reports success without sending a single forwarding request.
  EXPECT_EQ(int(received(2307, 154).size()), before);
  EXPECT_TRUE(waitButtons());
}

TEST_F(CallPage, TwoChangedForwardingConditionsAreWrittenOneAfterTheOtherEachReadBack) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitFirstRead());
  const int before = int(received(2307, 154).size());
  showTab(0);
  // Clicking toggles the condition: busy goes off, and no-answer goes on with a new number.
  settings()->btnDivertWhenBusy_->click(); // off
  settings()->btnDivertWhenNotAnswer_->click();
  settings()->txdDivertWhenNotAnswer_->setText(QStringLiteral("0309998888"));
  settings()->btnCallSettingApply_->click();
  // Apply is disabled at once, before any reply arrives, so a second press cannot start a parallel
  // write.
  EXPECT_FALSE(settings()->btnCallSettingApply_->isEnabled());
  ASSERT_TRUE(waitAsked(word("Settings successful!")));
  ASSERT_TRUE(waitButtons());
  // erase busy (1), query it, register no-answer (2), query it.
  const QList<QPair<quint32, quint32>> sent = requests(154, 0, 4).mid(before);
  EXPECT_EQ(sent, (QList<QPair<quint32, quint32>>{{1, 4}, {1, 2}, {2, 3}, {2, 2}}));
  // The simulator's own state shows that both writes took effect, not just the page.
  const QVariantMap fw = services().value(QStringLiteral("Forwarding")).toMap();
  EXPECT_FALSE(fw.value(QStringLiteral("1")).toMap().value(QStringLiteral("Status")).toBool());
  EXPECT_EQ(fw.value(QStringLiteral("2")).toMap().value(QStringLiteral("Number")).toString(),
            QStringLiteral("0309998888"));
  EXPECT_EQ(askedCount(word("Settings Failed!")), 0);
}

TEST_F(CallPage, ANetworkThatKeepsItsStateGetsOneRequestAndSettingsFailed) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitFirstRead());
  // From here on, the simulator keeps its call services whatever is written, so the read-back
  // after a write shows the old state.
  backend->control(QStringLiteral("KeepCallServices"), {true});
  const int before = int(received(2307, 154).size());
  showTab(0);
  settings()->btnDivertWhenNotReachable_->click();
  settings()->txdDivertWhenNotReachable_->setText(QStringLiteral("0305554444"));
  settings()->btnCallSettingApply_->click();
  ASSERT_TRUE(waitAsked(word("Settings Failed!")));
  ASSERT_TRUE(waitButtons());
  ASSERT_TRUE(settle());
  // There is exactly one register (3) and one query of not-reachable (3): a write that did not
  // take is not retried.
  const QList<QPair<quint32, quint32>> sent = requests(154, 0, 4).mid(before);
  EXPECT_EQ(sent, (QList<QPair<quint32, quint32>>{{3, 3}, {3, 2}}));
  // The page shows what the network has.
  EXPECT_FALSE(settings()->btnDivertWhenNotReachable_->isChecked());
  EXPECT_EQ(settings()->txdDivertWhenNotReachable_->text(), QString());
  EXPECT_EQ(askedCount(word("Settings successful!")), 0);
}

TEST_F(CallPage, TwoBarringChangesAreBothSentAndTheButtonsComeBack) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitFirstRead());
  // Only barring requests are counted here; the same before/mid pattern is used as in the
  // forwarding tests.
  const int before = int(received(2307, 155).size());
  showTab(2);
  settings()->btnBarInternational_->click(); // off: "except home" becomes free
  settings()->btnBarAllIncoming_->click();   // on
  settings()->txdCallBarPassword_->setText(QStringLiteral("0000"));
  settings()->btnCallSettingApply_->click();
  ASSERT_TRUE(waitAsked(word("Settings successful!")));
  ASSERT_TRUE(waitButtons());
  QList<QByteArray> facilities;
  QList<quint32> modes;
  // The facility is the first two payload bytes, and the mode word sits at byte 12.
  for (const UIMsg &m : received(2307, 155).mid(before)) {
    facilities << m.payload().left(2);
    modes << qFromLittleEndian<quint32>(m.payload().constData() + 12);
  }
  // Each changed facility is sent and then read back before the next one: OI is switched off (0),
  // OI is queried (2), AI is switched on (1), AI is queried (2).
  EXPECT_EQ(facilities, (QList<QByteArray>{"OI", "OI", "AI", "AI"}));
  EXPECT_EQ(modes, (QList<quint32>{0, 2, 1, 2}));
  const QVariantMap bars = services().value(QStringLiteral("Barring")).toMap();
  EXPECT_FALSE(bars.value(QStringLiteral("OI")).toBool());
  EXPECT_TRUE(bars.value(QStringLiteral("AI")).toBool());
  // With all incoming calls barred, the roaming-only incoming option is locked, just as the
  // "except home" option was under international barring.
  EXPECT_FALSE(settings()->btnBarIncomingWhenRoaming_->isEnabled());

  // A wrong password: refused, the controls go back and the password is emptied.
  settings()->btnBarAllOutgoing_->click();
  // "9999" differs from the "0000" the simulator accepted above, so this write is refused.
  settings()->txdCallBarPassword_->setText(QStringLiteral("9999"));
  settings()->btnCallSettingApply_->click();
  ASSERT_TRUE(waitAsked(word("Settings Failed!")));
  ASSERT_TRUE(waitButtons());
  // After the refusal, the box shows the network's state again.
  EXPECT_FALSE(settings()->btnBarAllOutgoing_->isChecked());
  EXPECT_TRUE(settings()->txdCallBarPassword_->text().isEmpty());
}

TEST_F(CallPage, FieldsThatDoNotFitAreRefusedBeforeAnythingIsSent) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitFirstRead());
  const int forwards = int(received(2307, 154).size()), bars = int(received(2307, 155).size());
  showTab(0);
  settings()->btnDivertAll_->click();
  // Lifting the line edit's own length limit lets an overlong value reach the page's validation
  // instead of being cut off by the widget.
  settings()->txdDivertAll_->setMaxLength(100);
  // A 32-digit forwarding number is refused as too long.
  settings()->txdDivertAll_->setText(QString(32, QLatin1Char('1')));
  settings()->btnCallSettingApply_->click();
  ASSERT_TRUE(waitAsked(word("The number is too long!")));
  showTab(2);
  settings()->btnBarAllOutgoing_->click();
  settings()->txdCallBarPassword_->setMaxLength(100);
  // A 12-character barring password is refused as too long.
  settings()->txdCallBarPassword_->setText(QString(12, QLatin1Char('1')));
  settings()->btnCallSettingApply_->click();
  ASSERT_TRUE(waitAsked(word("The password is too long!")));
  ASSERT_TRUE(settle());
  // Neither refusal sent any request, and Apply stays usable so the user can correct the field.
  EXPECT_EQ(int(received(2307, 154).size()), forwards);
  EXPECT_EQ(int(received(2307, 155).size()), bars);
  EXPECT_TRUE(settings()->btnCallSettingApply_->isEnabled());
}

// A forwarding number goes to the network as digits, whatever blanks, brackets or dashes it was
// typed with; a condition switched on without a number, or with a letter in it, is refused with
// its reason before anything is sent, and the field keeps what was typed.
TEST_F(CallPage, ForwardingNumbersGoAsDigitsAndAMissingOrWrongNumberIsRefusedWithItsReason) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitFirstRead());
  const int forwards = int(received(2307, 154).size());
  showTab(0);
  settings()->btnDivertAll_->click();
  ASSERT_TRUE(settings()->txdDivertAll_->isEnabled());
  const struct {
    const char *typed, *reason;
  } refused[] = {{"", "Setting_ForwardNeedsNumber"}, {"12a3", "Setting_ForwardNotANumber"}};
  for (const auto &r : refused) {
    SCOPED_TRACE(r.typed);
    settings()->txdDivertAll_->setText(QString::fromLatin1(r.typed));
    settings()->btnCallSettingApply_->click();
    ASSERT_TRUE(waitAsked(word(r.reason)));
    EXPECT_TRUE(settings()->btnCallSettingApply_->isEnabled());
    // The refused text is left in the field for the user to correct.
    EXPECT_EQ(settings()->txdDivertAll_->text(), QString::fromLatin1(r.typed));
  }
  ASSERT_TRUE(settle());
  EXPECT_EQ(int(received(2307, 154).size()), forwards);

  // Blanks, brackets and the dash are dropped and the leading plus is kept, which gives
  // "+490301112222".
  settings()->txdDivertAll_->setText(QStringLiteral("+49 (030) 111-2222"));
  settings()->btnCallSettingApply_->click();
  ASSERT_TRUE(waitAsked(word("Settings successful!")));
  ASSERT_TRUE(waitButtons());
  QStringList numbers;
  // The numbers of every active condition are collected, so the check does not depend on which key
  // the all-calls write is stored under.
  for (const QVariant &entry : services().value(QStringLiteral("Forwarding")).toMap())
    if (entry.toMap().value(QStringLiteral("Status")).toBool())
      numbers << entry.toMap().value(QStringLiteral("Number")).toString();
  EXPECT_TRUE(numbers.contains(QStringLiteral("+490301112222"))) << numbers.join(u',').toStdString();
  EXPECT_EQ(askedCount(word("Settings Failed!")), 0);
}

// Only a result of 0 sets call waiting: a network's own refusal codes are failures too.
TEST_F(CallPage, CallWaitingRefusedWithAnyCodeIsAFailure) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitFirstRead());
  // Each code is tried in turn; none of them may count as success.
  for (const int refusal : {1, 3, 254}) {
    SCOPED_TRACE(refusal);
    // Waiting is forced on, and the simulator is made to answer the set request with the given
    // result.
    setServices({{QStringLiteral("Waiting"), true}, {QStringLiteral("WaitSetResult"), refusal}});
    // Taking the count before each pass makes waitAsked wait for this pass's alert, not an earlier
    // one.
    const int failedBefore = askedCount(word("Settings Failed!"));
    showTab(1);
    settings()->btnCallWaitSetting_->setChecked(false);
    settings()->btnCallSettingApply_->click();
    ASSERT_TRUE(waitAsked(word("Settings Failed!"), failedBefore + 1));
    ASSERT_TRUE(waitButtons());
    // The network still has waiting on, since the refused write changed nothing.
    EXPECT_TRUE(services().value(QStringLiteral("Waiting")).toBool());
    // Mend: the box shows what the network kept.
    EXPECT_TRUE(settings()->btnCallWaitSetting_->isChecked());
  }
  EXPECT_EQ(askedCount(word("Settings successful!")), 0);
}

TEST_F(CallPage, FirstReadFailuresStaySilentLaterOnesAlert) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitFirstRead());
  // Every query fails from the device's next start.
  setServices({{QStringLiteral("ReadFails"), true}});
  backend->control(QStringLiteral("Unplug"));
  // After the unplug, the page flags that a fresh read is due. Plugging back in then starts a
  // first read that fails on every query.
  ASSERT_TRUE(testsupport::waitUntil([&] { return settings()->needReadCallSetting(); }));
  backend->control(QStringLiteral("Plug"));
  ASSERT_TRUE(waitFirstRead());
  // None of the three failed reads during the first read may alert.
  EXPECT_EQ(askedCount(word("Read Call Forwarding Status Failed!")), 0);
  EXPECT_EQ(askedCount(word("Read Call Waiting Status Failed!")), 0);
  EXPECT_EQ(askedCount(word("Read Call Barring Status Failed!")), 0);
  // A read requested by hand on each tab does alert on failure; waitButtons ends each read before
  // the next tab is tried.
  for (int tab = 0; tab < 3; ++tab) {
    showTab(tab);
    settings()->btnReadCallSetStatus_->click();
    ASSERT_TRUE(waitButtons());
  }
  EXPECT_TRUE(waitAsked(word("Read Call Forwarding Status Failed!")));
  EXPECT_TRUE(waitAsked(word("Read Call Waiting Status Failed!")));
  EXPECT_TRUE(waitAsked(word("Read Call Barring Status Failed!")));
  // Reads that work again are told.
  setServices({{QStringLiteral("Waiting"), true}});
  showTab(1);
  settings()->btnReadCallSetStatus_->click();
  EXPECT_TRUE(waitAsked(word("Read Call Waiting Status Successful!")));
  // The successful read also updates the box from the network.
  EXPECT_TRUE(settings()->btnCallWaitSetting_->isChecked());
}

// Call waiting switched off on the page: during a call the network offers no second call (the
// caller hears the line busy); switched on again, the next one waits beside the call.
TEST_F(CallPage, WithWaitingSwitchedOffASecondCallerIsNotOffered) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitFirstRead());
  // The test drives the global call controller directly: it answers through the controller's page
  // and watches its call stage.
  CompoundCallController *call = g_CompoundCallController;
  ASSERT_TRUE(testsupport::waitUntil([call] { return call->isVoiceOverUsbEnabled() && call->isSimReady(); }));
  const auto ring = [this](const char *number) {
    return backend->control(QStringLiteral("Ring"), {QLatin1String(number)}).value(0).toBool();
  };
  // Returns -1 when the control gives no reply. Otherwise it demarshals the first reply argument
  // into a list of SimCaller and returns its size.
  const auto callerCount = [this] {
    QList<SimCaller> list;
    const QVariantList reply = backend->control(QStringLiteral("Callers"));
    if (reply.isEmpty())
      return -1;
    reply.first().value<QDBusArgument>() >> list;
    return int(list.size());
  };
  // Waiting is switched off first and on second, so each pass changes the setting, and the test
  // ends with waiting on.
  for (const bool waiting : {false, true}) {
    SCOPED_TRACE(waiting ? "waiting on" : "waiting off");
    const int successful = askedCount(word("Settings successful!"));
    showTab(1);
    settings()->btnCallWaitSetting_->setChecked(waiting);
    settings()->btnCallSettingApply_->click();
    // Each pass waits for one more success alert than before it.
    ASSERT_TRUE(waitAsked(word("Settings successful!"), successful + 1));
    ASSERT_TRUE(waitButtons());
    EXPECT_EQ(services().value(QStringLiteral("Waiting")).toBool(), waiting);

    ASSERT_TRUE(ring("5550100"));
    ASSERT_TRUE(testsupport::waitUntil([call] { return call->callStage() == CompoundCallController::kIncoming; }));
    // Clicking dial answers the ringing call, which the next line confirms through the active
    // stage.
    call->page->dial->click(); // answered
    ASSERT_TRUE(testsupport::waitUntil([call] { return call->callStage() == CompoundCallController::kActive; }));
    // The second ring's result says whether the call was offered: it is refused while waiting is
    // off.
    EXPECT_EQ(ring("5550200"), waiting);
    EXPECT_EQ(callerCount(), waiting ? 2 : 1);
    ASSERT_TRUE(settle());
    // The tip window announces the waiting second call, so it is shown only when waiting is on.
    EXPECT_EQ(call->page->tipWindow->isVisible(), waiting);
    // Ending the call and waiting for idle makes the next pass start with no call.
    backend->control(QStringLiteral("RemoteHangup"), {0});
    ASSERT_TRUE(testsupport::waitUntil([call] { return call->callStage() == CompoundCallController::kIdle; }));
  }
}

} // namespace
