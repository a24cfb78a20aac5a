// A request of the SMS tab names a SIM or device message by its place in the store's box. Another
// program deletes a message between the tab's read of the list and the request (the simulator's
// control deletes it as the request comes): the delete, the move and the read mark reach the
// message the user chose, or nothing, never the one that moved up into its place.
#include "Plist.h"
#include "SmsMessageKey.h"
#include "SmsRecord.h"
#include "SmsTabFixture.h"

namespace {

constexpr int kStaleSim = 1;
constexpr int kStaleDeleteMinor = 92, kStaleCopyMinor = 93, kStaleReadMinor = 103;

// The scenario's SIM InBox, in the list's order.
const QString kStaleWelcome = QStringLiteral("+15551110001"), kStaleBalance = QStringLiteral("+15551110002"),
              kStaleLong = QStringLiteral("+15551110003");

class SmsStaleRequest : public SmsStuck {
protected:
  QStringList numbers(const char *file, const char *box) const {
    QStringList out;
    for (const QVariant &r : fileBox(QLatin1String(file), box))
      out << SmsRecord::number(r.toMap());
    return out;
  }
  // The SIM's message of that number is marked read in its store.
  bool readOnSim(const QString &number) const {
    for (const QVariant &r : fileBox(QStringLiteral("SmsList_Sim.plist"), "InBox"))
      if (SmsRecord::number(r.toMap()) == number)
        return !SmsRecord::isUnread(r.toMap());
    return false;
  }
  // Another program deletes the SIM InBox's first message when the next request of `minor` comes.
  void deleteFirstBeforeNext(int minor) { backend->control("DeleteSmsBeforeRequest", {minor, kStaleSim, 0, 0}); }
  bool startOnSimInBox() {
    if (!start())
      return false;
    EXPECT_TRUE(ready());
    EXPECT_EQ(numbers("SmsList_Sim.plist", "InBox"), (QStringList{kStaleWelcome, kStaleBalance, kStaleLong}))
        << numbers("SmsList_Sim.plist", "InBox").join(" ").toStdString();
    choose(kStaleSim, InBox);
    return true;
  }
};

class SmsStaleMove : public SmsStaleRequest {
protected:
  void SetUp() override { smsSettings.insert("Sms_DeleteSavedSms_AfterSaveOK", true); }
};

// The second message is deleted while the first goes: the chosen one goes, the third stays (it
// went in the chosen one's place).
TEST_F(SmsStaleRequest, ADeleteReachesTheChosenMessageAfterAnotherProgramsDelete) {
  if (!startOnSimInBox())
    GTEST_SKIP() << "no session bus";
  deleteFirstBeforeNext(kStaleDeleteMinor);
  selectRows({1});
  c()->deleteMessage();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->chainRunning(); }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(numbers("SmsList_Sim.plist", "InBox"), QStringList{kStaleLong})
      << "left on the SIM: " << numbers("SmsList_Sim.plist", "InBox").join(" ").toStdString();
  EXPECT_TRUE(testsupport::waitUntil([&] { return c()->boxList(kStaleSim, InBox).size() == 1; })) << "the list follows";
  EXPECT_EQ(said(word("Fail to delete SMS!")), 0);
}

// Moves to the PC: the chosen message moved up a place is moved (not the one behind it); the
// chosen one deleted by the other program is told as gone, and nothing is copied or deleted.
TEST_F(SmsStaleMove, AMoveReachesTheChosenMessageOrNothingAfterAnotherProgramsDelete) {
  if (!startOnSimInBox())
    GTEST_SKIP() << "no session bus";
  const QStringList pcBefore = numbers("SmsList_PC.plist", "InBox");
  const struct {
    const char *what;
    int row;
    QStringList filed;
    QStringList simAfter;
    int toldGone;
  } cases[] = {
      {"the chosen message moved up", 1, {kStaleBalance}, {kStaleLong}, 0},
      {"the chosen message deleted", 0, {}, {}, 1},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    const QStringList pc = numbers("SmsList_PC.plist", "InBox");
    const int told = said(word("SMS_GoneBeforeCopy").arg(1));
    deleteFirstBeforeNext(kStaleCopyMinor);
    choose(kStaleSim, InBox);
    const qsizetype onSim = numbers("SmsList_Sim.plist", "InBox").size();
    ASSERT_TRUE(testsupport::waitUntil([&] { return table()->rowCount() == onSim; }));
    selectRows({k.row});
    c()->saveMessage(page()->btnMoveTo_);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->chainRunning(); }));
    ASSERT_TRUE(settle());
    QStringList filed = numbers("SmsList_PC.plist", "InBox");
    for (const QString &n : pc)
      filed.removeOne(n);
    EXPECT_EQ(filed, k.filed) << "filed on the PC: " << filed.join(" ").toStdString();
    EXPECT_EQ(numbers("SmsList_Sim.plist", "InBox"), k.simAfter)
        << "left on the SIM: " << numbers("SmsList_Sim.plist", "InBox").join(" ").toStdString();
    EXPECT_EQ(said(word("SMS_GoneBeforeCopy").arg(1)) - told, k.toldGone);
  }
  EXPECT_EQ(numbers("SmsList_PC.plist", "InBox").size(), pcBefore.size() + 1) << "one moved in all";
}

// Reading an unread message marks that message read in the store, not the one behind it.
TEST_F(SmsStaleRequest, AReadMarkReachesTheMessageReadAfterAnotherProgramsDelete) {
  if (!startOnSimInBox())
    GTEST_SKIP() << "no session bus";
  ASSERT_FALSE(readOnSim(kStaleBalance));
  ASSERT_FALSE(readOnSim(kStaleLong));
  deleteFirstBeforeNext(kStaleReadMinor);
  selectRows({1});
  ASSERT_TRUE(testsupport::waitUntil([&] { return numbers("SmsList_Sim.plist", "InBox").size() == 2; }));
  EXPECT_TRUE(testsupport::waitUntil([&] { return readOnSim(kStaleBalance); })) << "the message read";
  ASSERT_TRUE(settle());
  EXPECT_FALSE(readOnSim(kStaleLong)) << "the message behind it";
}

// The key the tab makes of the list file's record is the key the backend makes of the message as
// it holds it: the file's round trip loses the time's milliseconds, turns CR LF into LF and drops
// what XML cannot hold. Messages that differ in number, second or text differ.
TEST(SmsMessageKey, SurvivesTheListFilesRoundTripAndTellsMessagesApart) {
  const QDateTime when(QDate(2026, 12, 3), QTime(9, 15, 30, 870), QTimeZone::utc());
  const auto record = [](const QString &number, const QDateTime &date, const QStringList &parts) {
    QVariantList info;
    for (const QString &p : parts)
      info << QVariantMap{{"mobilephone", number}, {"messagetext", p}, {"date", date}, {"stat", 0}};
    return QVariantMap{{"concatSmsFlag", parts.size() > 1},
                       {"concatSmsInfo", QVariantMap{{"mobilephone", number}, {"date", date}, {"stat", 0}}},
                       {"smsInfo", parts.size() > 1 ? QVariant(info) : info.first()}};
  };
  const QString odd = QStringLiteral("line\r\nnext\x01 bell\x07") + QChar(0xD800) + QStringLiteral(" end");
  const QVariantMap kinds[] = {
      record("+15550001", when, {"plain"}),
      record("+15550001", when, {odd}),
      record("+15550001", when, {"first half, ", "second half"}),
      QVariantMap{{"mobilephone", "+15550001;+15550002;"}, {"messagetext", "a flat draft"}, {"date", when}},
  };
  for (const QVariantMap &r : kinds) {
    QVariant back;
    ASSERT_TRUE(Plist::fromData(Plist::toXml(r), &back));
    EXPECT_EQ(SmsMessageKey::of(back.toMap()), SmsMessageKey::of(r)) << Plist::toXml(r).toStdString();
    EXPECT_NE(SmsMessageKey::of(r), 0u);
  }
  const quint64 plain = SmsMessageKey::of(kinds[0]);
  EXPECT_NE(SmsMessageKey::of(record("+15550002", when, {"plain"})), plain);
  EXPECT_NE(SmsMessageKey::of(record("+15550001", when.addSecs(1), {"plain"})), plain);
  EXPECT_NE(SmsMessageKey::of(record("+15550001", when, {"plaim"})), plain);
  EXPECT_NE(SmsMessageKey::of(record("+1555000", when, {"1plain"})), plain) << "the fields stay apart";

  // The place a request names: there when the record there has the key, else the nearest, else none.
  const QVariantList box{kinds[0], kinds[1], kinds[2], kinds[0]};
  const quint64 second = SmsMessageKey::of(kinds[1]);
  EXPECT_EQ(SmsMessageKey::placeIn(box, 1, second), 1);
  EXPECT_EQ(SmsMessageKey::placeIn(box, 3, second), 1);
  EXPECT_EQ(SmsMessageKey::placeIn(box, 9, second), 1);
  EXPECT_EQ(SmsMessageKey::placeIn(box, 2, plain), 3) << "the nearest of two";
  EXPECT_EQ(SmsMessageKey::placeIn(box, 0, SmsMessageKey::of(record("+1", when, {"x"}))), -1);
  EXPECT_EQ(SmsMessageKey::placeIn(box, 2, 0), 2) << "no key: the place alone";
  EXPECT_EQ(SmsMessageKey::placeIn(box, 4, 0), -1);
}

} // namespace
