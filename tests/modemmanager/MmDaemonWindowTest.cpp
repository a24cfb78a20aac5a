// The program's window through the real backend and ModemManager itself (MmDaemonRoad): what a
// user sees when a message arrives at a running modem, and when a connect reaches the daemon.
#include "DialController.h"
#include "HeldFiling.h"
#include "ListFile.h"
#include "MmDaemonRoad.h"
#include "MmSmsRecords.h"
#include "MmWindowFixture.h"
#include "ModalQuestions.h"
#include "PinSheets.h"
#include "Plist.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SettingController.h"
#include "ShippedWording.h"
#include "SmsSendWindows.h"
#include "SmsService.h"
#include "SmsTableModel.h"
#include "TextFormats.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <csignal>

namespace {

using testsupport::waitUntil;

const char *kModemPath = "/org/freedesktop/ModemManager1/Modem/0";

QString textOf(const QVariant &record) {
  return record.toMap().value("smsInfo").toMap().value("messagetext").toString();
}

class MmDaemonWindow : public MmWindowFixture {
protected:
  MmDaemonRoad road;
  std::unique_ptr<SmsService> smsService;

  void SetUp() override {
    MmWindowFixture::SetUp();
    if (IsSkipped())
      return;
    qputenv("QEL_MODEMLIST_DIR", modemList().toLocal8Bit());
    smsService = std::make_unique<SmsService>();
    SmsService::setSharedSmsService(smsService.get());
    ASSERT_TRUE(startFake(false));
    const QString why = road.start(*fake);
    if (!why.isEmpty())
      GTEST_SKIP() << why.toStdString();
  }
  void TearDown() override {
    MmWindowFixture::TearDown();
    road.stop();
    SmsService::setSharedSmsService(nullptr);
    smsService.reset();
    qunsetenv("QEL_MODEMLIST_DIR");
  }
  QString modemList() const { return dir.filePath(QStringLiteral("ModemList")); }
  // The modem plugged in and the window up on it, its card read and its network found.
  bool plugInAndLaunch(const QStringList &options = {}) {
    if (const QString why = road.plugIn(options); !why.isEmpty()) {
      ADD_FAILURE() << why.toStdString();
      return false;
    }
    if (!launchReal()) {
      ADD_FAILURE() << "no session bus";
      return false;
    }
    if (!waitUntil([&] { return init()->simPinState() == InitController::kSimReady; }, 60000)) {
      ADD_FAILURE() << "the card never became ready: " << road.log().toStdString();
      return false;
    }
    return true;
  }
  SMSController *sms() const { return g_SMSController; }
  DialController *dial() const { return g_DialController; }
  // The daemon has enabled the modem and found its network: before that it makes no message.
  bool daemonRegistered() const {
    const QDBusMessage reply =
        fake->call(kModemPath, "org.freedesktop.DBus.Properties", "Get",
                   {QStringLiteral("org.freedesktop.ModemManager1.Modem"), QStringLiteral("State")});
    return reply.arguments().value(0).value<QDBusVariant>().variant().toInt() >= 8;
  }
  QVariantList simInbox() const {
    QVariantMap dict;
    ListFile::read(QDir(modemList()).filePath("SmsList_Sim.plist"), &dict);
    return dict.value("InBox").toList();
  }
  QStringList daemonMessages() const {
    const QDBusMessage reply = fake->call(kModemPath, "org.freedesktop.ModemManager1.Modem.Messaging", "List", {});
    QStringList out;
    const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
      QDBusObjectPath path;
      arg >> path;
      out << path.path();
    }
    arg.endArray();
    return out;
  }
  // The numbers the message table draws for that store's InBox, top down.
  QStringList drawnInbox(int position) {
    sms()->page->saveAtPos->setCurrentRow(sms()->qelPositionManager().getPositionOrderByPositon(position));
    sms()->selectSaveAt();
    sms()->page->msgBoxSelectAt->setCurrentRow(0);
    sms()->msgBoxSelect();
    SmsTableModel *table = sms()->tableModel();
    const int column = int(SmsTableModel::columnIds().indexOf(QLatin1String("mobilephone")));
    QStringList numbers;
    for (int row = 0; row < table->rowCount(); ++row)
      numbers << table->data(table->index(row, column), Qt::DisplayRole).toString();
    return numbers;
  }
  static QStringList texts(const QVariantList &records) {
    QStringList out;
    for (const QVariant &r : records)
      out << textOf(r);
    return out;
  }
  QVariantMap bearer(const QString &path) const {
    const QDBusMessage reply = fake->call(path, "org.freedesktop.DBus.Properties", "GetAll",
                                          {QStringLiteral("org.freedesktop.ModemManager1.Bearer")});
    QVariantMap out;
    reply.arguments().value(0).value<QDBusArgument>() >> out;
    return out;
  }
};

// The card asks for its PIN and names itself (its ICCID) only once unlocked, as the daemon reads
// it. "Save PIN" ticked on the PIN sheet keeps the PIN once the card is named; the Security page
// offers to remove it only from then on, and at the next plug the kept PIN unlocks the card with
// no sheet.
TEST_F(MmDaemonWindow, APinSavedForACardNamedOnlyOnceUnlockedIsKeptAndUsedAtTheNextPlug) {
  if (const QString why = road.plugIn({"locked"}); !why.isEmpty())
    FAIL() << why.toStdString();
  ASSERT_TRUE(launchReal()) << "no session bus";
  PinSheet *sheet = init()->pinSheet();
  ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }, 60000)) << road.log().toStdString();
  const auto onDisk = [&] {
    QVariantMap dict;
    Plist::readDictionary(config->configFilePathOfKey(kCMSettingFile), &dict);
    return dict;
  };
  SettingController *settings = g_SettingController;
  const auto removeOffered = [&] {
    settings->selectSettingPage(QStringLiteral("System"));
    settings->selectSettingPage(QStringLiteral("Security"));
    return settings->btnRemovePinAutoCheckByICCID_ && settings->btnRemovePinAutoCheckByICCID_->isEnabled();
  };
  EXPECT_FALSE(removeOffered()) << "no PIN kept yet";
  ASSERT_TRUE(sheet->savePin->isVisible());
  if (!sheet->savePin->isChecked())
    QTest::keyClick(sheet->savePin, Qt::Key_Space);
  ASSERT_TRUE(sheet->savePin->isChecked());
  QTest::keyClicks(sheet->pinCode, QStringLiteral("1234"));
  QTest::keyClick(sheet->pinCode, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return init()->simPinState() == InitController::kSimReady; }, 60000))
      << road.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return !init()->iccid().isEmpty(); }, 60000)) << "the card never named itself";
  ASSERT_TRUE(waitUntil([&] { return onDisk().value(kCMSavedPinKey).toString() == QStringLiteral("1234"); }))
      << "the PIN was not kept";
  EXPECT_EQ(onDisk().value(kCMSavedIccidKey).toString(), init()->iccid());
  EXPECT_TRUE(removeOffered());

  // The next plug: the card asks again, and the kept PIN answers it.
  const qsizetype pinsBefore = road.commands().count(QStringLiteral("AT+CPIN="));
  if (const QString why = road.replug({"locked"}); !why.isEmpty())
    FAIL() << why.toStdString();
  ASSERT_TRUE(waitUntil([&] { return init()->simPinState() != InitController::kSimReady; }, 60000));
  ASSERT_TRUE(waitUntil(
      [&] {
        return road.commands().count(QStringLiteral("AT+CPIN=")) > pinsBefore &&
               init()->simPinState() == InitController::kSimReady;
      },
      60000))
      << road.commands().right(2000).toStdString();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(road.commands()
                  .mid(road.commands().lastIndexOf(QStringLiteral("AT+CPIN=")))
                  .startsWith(QStringLiteral("AT+CPIN=\"1234\"")))
      << road.commands().right(600).toStdString();
}

// The daemon reads the stores while enabling; a +CMTI later is an arrival, filed where the modem
// keeps it: a class-2 message (the card's own) on the SIM, whose InBox the shipped settings show.
TEST_F(MmDaemonWindow, AMessageArrivingAtTheRunningModemIsShownInTheSimInboxWithItsCount) {
  ASSERT_TRUE(plugInAndLaunch());
  ASSERT_TRUE(waitUntil([&] { return sms() && sms()->simCapacity() > 0 && sms()->boxList(1, 0).size() == 1; }, 60000))
      << road.commands().toStdString() << road.log().toStdString();
  EXPECT_EQ(textOf(sms()->boxList(1, 0).first()), "Held on the SIM");
  EXPECT_EQ(sms()->simUsed(), 1);
  EXPECT_EQ(sms()->arrivalState().announced, 0) << "a message held before is no news";

  // A message that comes while the daemon is still enabling is listed with the stored ones, before
  // the backend hears of arrivals: the news is sent once the modem is on its network.
  ASSERT_TRUE(waitUntil([&] { return daemonRegistered(); }, 30000)) << "never registered";
  road.network("sms-sim +15550002 Arrived after the start");
  ASSERT_TRUE(waitUntil([&] { return sms()->arrivalState().announced == 1; }, 30000))
      << road.commands().toStdString() << road.log().toStdString();
  EXPECT_TRUE(road.commands().contains("AT+CMGR=2")) << "the daemon read it from the card";
  EXPECT_EQ(sms()->revNewPos(), 1) << "announced in the SIM's list";
  ASSERT_TRUE(waitUntil([&] { return sms()->boxList(1, 0).size() == 2; }));
  EXPECT_EQ(textOf(sms()->boxList(1, 0).first()), "Arrived after the start") << "newest first";
  EXPECT_EQ(sms()->simUsed(), 2);
  ASSERT_EQ(simInbox().size(), 2);
  EXPECT_EQ(textOf(simInbox().first()), "Arrived after the start");
  EXPECT_EQ(daemonMessages().size(), 2) << "the daemon keeps both";
}

// The modem keeps an ordinary arrival on the SIM ("+CMTI: \"SM\",2") though the daemon names its
// default store, the modem's own, for it. The user keeps arrivals on the PC: after the daemon
// restarts (and lists its stores anew) the message is on the PC only, in the window and in the
// files, and gone from the SIM.
TEST_F(MmDaemonWindow, AnArrivalTheModemKeptOnTheSimShowsOnThePcOnlyAfterTheDaemonRestarts) {
  ASSERT_TRUE(plugInAndLaunch());
  ASSERT_TRUE(waitUntil([&] { return sms() && sms()->boxList(1, 0).size() == 1; }, 60000))
      << road.commands().toStdString() << road.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return daemonRegistered(); }, 30000)) << "never registered";
  // The user keeps arrivals on the PC (the window's code 2).
  ASSERT_TRUE(answerHandled(768, 97,
                            [&] { center->sendMessageModuleID(3, 768, 97, 0, 0, QByteArray("\x02\x00\x00\x00", 4)); }));
  road.network("sms-in SM +15550006 Kept on the card");
  ASSERT_TRUE(waitUntil([&] { return sms()->arrivalState().announced == 1; }, 30000))
      << road.commands().toStdString() << road.log().toStdString();
  EXPECT_EQ(sms()->revNewPos(), 0) << "kept on the PC";
  ASSERT_TRUE(waitUntil([&] { return texts(sms()->boxList(0, 0)).contains("Kept on the card"); }));

  int listed = 0;
  QObject marker;
  center->registerObserver(&marker, 768, 95, [&listed](const Notification &) { ++listed; });
  ASSERT_TRUE(road.restartDaemon()) << road.log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return road.held() == QStringList{"SM 1 +15550001 Held on the SIM"}; }, 60000))
      << "the SIM keeps it: " << road.held().join(" | ").toStdString() << road.commands().toStdString();
  ASSERT_TRUE(waitUntil([&] { return listed > 0; }, 60000)) << "the lists told again";
  EXPECT_TRUE(waitUntil([&] { return texts(sms()->boxList(1, 0)) == QStringList{"Held on the SIM"}; }))
      << texts(sms()->boxList(1, 0)).join(" | ").toStdString();
  EXPECT_EQ(texts(sms()->boxList(0, 0)).count("Kept on the card"), 1);
  EXPECT_EQ(drawnInbox(1).join(" | ").toStdString(), "+15550001") << "the SIM's InBox drawn";
  EXPECT_EQ(drawnInbox(0).count("+15550006"), 1) << "the PC's InBox drawn";
  EXPECT_EQ(texts(simInbox()).join(" | ").toStdString(), "Held on the SIM") << "the SIM's list file";
  NotificationCenter::defaultCenter().removeObserver(&marker);
}

// The modem kept two messages in its own store, where the daemon files arrivals, while the program
// was closed; the program had shown the older one, read, before. The shipped settings do not list
// that store: the unread one comes as an arrival kept on the PC, the read one joins the PC's InBox
// as read without news, and the modem's store is emptied.
TEST_F(MmDaemonWindow, MessagesHeldInTheModemsOwnStoreAtTheStartAreShownOnThePc) {
  const QVariantMap seen{{"Number", "+15550004"},
                         {"Text", "Read in the modem before"},
                         {"Timestamp", "2024-03-01T09:00:00+00:00"},
                         {"PduType", 1u},
                         {"State", 3u},
                         {"Storage", 2u}};
  const QDateTime when = MmSmsRecords::timestamp(seen.value("Timestamp").toString());
  QDir().mkpath(modemList());
  ASSERT_TRUE(ListFile::update(QDir(modemList()).filePath("SmsList_ME.plist"), [&](QVariantMap &dict) {
    dict.insert("InBox", QVariantList{MmSmsRecords::record(seen, true, when)});
    return true;
  }));
  ASSERT_TRUE(plugInAndLaunch({"held-me"}));
  ASSERT_TRUE(waitUntil([&] { return sms() && sms()->boxList(0, 0).size() == 2; }, 60000))
      << road.commands().toStdString() << road.log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return sms()->arrivalState().announced == 1; })) << "the unread one is news";
  QStringList texts;
  for (const QVariant &r : sms()->boxList(0, 0))
    texts << textOf(r) + (MmSmsRecords::isRead(r.toMap()) ? " (read)" : "");
  QVariantMap pcFile;
  ListFile::read(QDir(modemList()).filePath("SmsList_PC.plist"), &pcFile);
  QStringList filed;
  for (const QVariant &r : pcFile.value("InBox").toList())
    filed << textOf(r);
  // The read one is filed at the start and the unread one as it arrives; on a busy machine either
  // may come first, and each goes to the top of the InBox, so only what is there is asked here.
  QStringList sortedTexts = texts;
  sortedTexts.sort();
  EXPECT_EQ(sortedTexts, QStringList({"Read in the modem before (read)", "Waiting in the modem"}))
      << "the file: " << filed.join(" | ").toStdString() << " the window: " << texts.join(" | ").toStdString();
  EXPECT_TRUE(waitUntil([&] { return road.held() == QStringList{"SM 1 +15550001 Held on the SIM"}; }, 30000))
      << "moved off the modem: " << road.held().join(" | ").toStdString() << road.commands().toStdString()
      << road.log().toStdString();
  EXPECT_EQ(sms()->boxList(1, 0).size(), 1) << "the SIM's message stays where it is";
  QVariantMap device;
  ListFile::read(QDir(modemList()).filePath("SmsList_ME.plist"), &device);
  EXPECT_TRUE(waitUntil([&] {
    ListFile::read(QDir(modemList()).filePath("SmsList_ME.plist"), &device);
    return device.value("InBox").toList().isEmpty();
  }));
}

// A message for the PC arrives while the list's write takes long (held here before the write):
// the backend answers the program meanwhile, and the message shows in the PC's InBox and its
// file once it is written, once.
TEST_F(MmDaemonWindow, AnArrivalWhoseListWriteTakesLongIsShownOnThePcOnceWrittenAndTheBackendKeepsAnswering) {
  HeldFiling filing;
  ASSERT_TRUE(plugInAndLaunch());
  ASSERT_TRUE(waitUntil([&] { return sms() && sms()->boxList(1, 0).size() == 1; }, 60000))
      << road.commands().toStdString() << road.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return daemonRegistered(); }, 30000)) << "never registered";
  const QString pcFile = QDir(modemList()).filePath("SmsList_PC.plist");
  const auto filed = [&] {
    QVariantMap dict;
    ListFile::read(pcFile, &dict);
    return texts(dict.value("InBox").toList()).count("Arrived during a long write");
  };

  // The daemon files it in the modem's own store, which the shipped settings do not list: it goes
  // to the PC.
  road.network("sms +15550083 Arrived during a long write");
  ASSERT_TRUE(waitUntil([&] { return filing.reached(); }, 30000))
      << road.commands().toStdString() << road.log().toStdString();
  EXPECT_TRUE(settleThroughBackend()) << "the backend answers while the list is written";
  EXPECT_EQ(filed(), 0);
  EXPECT_EQ(sms()->arrivalState().announced, 0) << "no news before it is in the list";
  EXPECT_FALSE(drawnInbox(0).contains("+15550083"));

  filing.release();
  ASSERT_TRUE(waitUntil([&] { return sms()->arrivalState().announced == 1; }, 30000));
  EXPECT_EQ(sms()->revNewPos(), 0) << "announced in the PC's list";
  EXPECT_TRUE(waitUntil([&] { return texts(sms()->boxList(0, 0)).contains("Arrived during a long write"); }));
  EXPECT_EQ(drawnInbox(0).count("+15550083"), 1) << "the PC's InBox drawn";
  EXPECT_EQ(filed(), 1) << "in the file once";
  EXPECT_TRUE(waitUntil([&] { return road.held() == QStringList{"SM 1 +15550001 Held on the SIM"}; }, 30000))
      << "off the modem: " << road.held().join(" | ").toStdString();
  EXPECT_EQ(backend->process().state(), QProcess::Running) << "the backend was never ended";
}

// The backend is killed in the middle of an arrival's list write, after the modem's copy went:
// started again, it files the message from the queue it left, and the window shows it once. The
// new backend's filing is held until the window has read the lists it tells ready, as on a busy
// machine: nobody announces the message then, and the backend tells the window to read again.
TEST_F(MmDaemonWindow, AnArrivalWhoseBackendIsKilledDuringItsListWriteIsShownOnThePcOnceTheBackendIsBack) {
  HeldFiling filing;
  ASSERT_TRUE(plugInAndLaunch());
  ASSERT_TRUE(waitUntil([&] { return sms() && sms()->boxList(1, 0).size() == 1; }, 60000))
      << road.commands().toStdString() << road.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return daemonRegistered(); }, 30000)) << "never registered";
  const QString pcFile = QDir(modemList()).filePath("SmsList_PC.plist");
  const auto filed = [&] {
    QVariantMap dict;
    ListFile::read(pcFile, &dict);
    return texts(dict.value("InBox").toList()).count("Kept over a kill");
  };

  road.network("sms +15550084 Kept over a kill");
  ASSERT_TRUE(waitUntil([&] { return filing.reached(); }, 30000))
      << road.commands().toStdString() << road.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return road.held() == QStringList{"SM 1 +15550001 Held on the SIM"}; }, 30000))
      << "off the modem once on disk: " << road.held().join(" | ").toStdString();
  ::kill(pid_t(backend->process().processId()), SIGKILL);
  ASSERT_TRUE(backend->process().waitForFinished(testsupport::kBusyCeilingMs));
  EXPECT_EQ(filed(), 0) << "killed before the list's write";

  int listsReady = 0;
  QObject marker;
  center->registerObserver(&marker, 768, 95, [&listsReady](const Notification &n) {
    UIMsg m;
    if (QELMsgCenter::getMsgPackage(&m, n) && m.wordAt(0) == 1)
      ++listsReady;
  });
  ASSERT_TRUE(backend->start());
  ASSERT_TRUE(waitUntil([&] { return listsReady > 0; }, 60000)) << road.log().toStdString();
  EXPECT_EQ(filed(), 0) << "the lists were read before the queue was filed";
  filing.release();
  ASSERT_TRUE(waitUntil([&] { return filed() == 1; }, 60000)) << road.log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return texts(sms()->boxList(0, 0)).contains("Kept over a kill"); }, 60000))
      << texts(sms()->boxList(0, 0)).join(" | ").toStdString();
  EXPECT_EQ(drawnInbox(0).count("+15550084"), 1) << "the PC's InBox drawn";
  EXPECT_EQ(texts(sms()->boxList(0, 0)).count("Kept over a kill"), 1);
  EXPECT_EQ(filed(), 1) << "in the file once";
  EXPECT_FALSE(QFile::exists(pcFile + ".arrivals"));
  NotificationCenter::defaultCenter().removeObserver(&marker);
}

// A send the modem refuses keeps its text as a PC draft on the daemon's road too; so does one the
// modem never answers, cut off when the daemon goes.
TEST_F(MmDaemonWindow, AFailedOrCutOffSendKeepsItsTextAsAPcDraft) {
  ASSERT_TRUE(plugInAndLaunch());
  ASSERT_TRUE(waitUntil([&] { return sms() && sms()->getNetCardStatus() == 12 && sms()->simCapacity() > 0; }, 60000))
      << road.commands().toStdString() << road.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return daemonRegistered(); }, 30000)) << "never registered";
  sms()->sendState().delayMs = 20;
  const auto drafts = [&] {
    QVariantMap pc;
    ListFile::read(QDir(modemList()).filePath("SmsList_PC.plist"), &pc);
    QStringList out;
    for (const QVariant &d : pc.value("DraftBox").toList())
      out << d.toMap().value("mobilephone").toString() + " " + d.toMap().value("messagetext").toString();
    return out;
  };
  const auto send = [&](const QString &number, const QString &text) {
    sms()->newMessage();
    sms()->messageWindow()->sendMessageTo->setText(number);
    sms()->setStringForSMSEditor(text);
    sms()->messageWindow()->SendMessageBtn->click();
  };
  ASSERT_TRUE(road.answerSendsWith("refuse"));
  send("+15550071", "Refused by the modem");
  ASSERT_TRUE(waitUntil([&] { return !sms()->sendState().running; }, 60000))
      << road.commands().toStdString() << road.log().toStdString();
  EXPECT_TRUE(road.commands().contains("refused +15550071 Refused by the modem")) << road.commands().toStdString();
  // The draft is written beside the window: the file holds it a moment later.
  EXPECT_TRUE(waitUntil([&] { return drafts() == QStringList{"+15550071 Refused by the modem"}; }, 30000))
      << drafts().join(" | ").toStdString();
  sms()->sendingWindow()->cancelSendBtn->click();

  ASSERT_TRUE(road.answerSendsWith("silent"));
  send("+15550072", "Never answered");
  ASSERT_TRUE(waitUntil([&] { return road.commands().contains("unanswered +15550072 Never answered"); }, 60000))
      << road.commands().toStdString();
  EXPECT_TRUE(sms()->sendState().running);
  road.stop();
  ASSERT_TRUE(waitUntil([&] { return !sms()->sendState().running; }, 60000));
  const QStringList both{"+15550071 Refused by the modem", "+15550072 Never answered"};
  EXPECT_TRUE(waitUntil([&] { return drafts() == both; }, 30000)) << drafts().join(" | ").toStdString();
}

// Another client of the daemon (as `mmcli --messaging-delete-sms` does) deletes a SIM message: the
// window's list follows the modem (it showed the message with its text until a move lost it).
// Deleted while the window still lists it and moved to the PC at once: the PC InBox is as it was,
// the modem's stores are as the other client left them, and the user hears that another program
// may have deleted it, where the move was told as failed.
TEST_F(MmDaemonWindow, AMessageAnotherClientDeletedIsToldWhenMovedAndNothingIsLost) {
  const testsupport::ShippedEnglishWording english;
  ASSERT_TRUE(plugInAndLaunch());
  ASSERT_TRUE(waitUntil([&] { return sms() && sms()->boxList(1, 0).size() == 1; }, 60000))
      << road.commands().toStdString() << road.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return daemonRegistered(); }, 30000)) << "never registered";
  road.network("sms-sim +15550002 Second on the SIM");
  ASSERT_TRUE(waitUntil([&] { return sms()->boxList(1, 0).size() == 2; }, 60000))
      << road.commands().toStdString() << road.log().toStdString();
  const auto pcInbox = [&] {
    QVariantMap dict;
    ListFile::read(QDir(modemList()).filePath("SmsList_PC.plist"), &dict);
    return texts(dict.value("InBox").toList());
  };
  const QStringList pcBefore = pcInbox();
  // The daemon's object for the message with that text.
  const auto objectOf = [&](const QString &text) {
    for (const QString &path : daemonMessages()) {
      const QDBusMessage reply =
          fake->call(path, "org.freedesktop.DBus.Properties", "Get",
                     {QStringLiteral("org.freedesktop.ModemManager1.Sms"), QStringLiteral("Text")});
      if (reply.arguments().value(0).value<QDBusVariant>().variant().toString() == text)
        return path;
    }
    return QString();
  };
  const auto deleteByAnotherClient = [&](const QString &text) {
    const QString path = objectOf(text);
    EXPECT_FALSE(path.isEmpty()) << text.toStdString();
    const QDBusMessage deleted = fake->call(kModemPath, "org.freedesktop.ModemManager1.Modem.Messaging", "Delete",
                                            {QVariant::fromValue(QDBusObjectPath(path))});
    return deleted.type() == QDBusMessage::ReplyMessage;
  };

  // Nobody moves it: the list follows the modem.
  ASSERT_TRUE(deleteByAnotherClient("Second on the SIM"));
  EXPECT_TRUE(waitUntil([&] { return texts(sms()->boxList(1, 0)) == QStringList{"Held on the SIM"}; }, 30000))
      << texts(sms()->boxList(1, 0)).join(" | ").toStdString();
  EXPECT_EQ(drawnInbox(1), QStringList{"+15550001"});

  // Deleted while the window lists it, and moved at once.
  ASSERT_EQ(sms()->tableModel()->rowCount(), 1);
  QItemSelectionModel *selection = sms()->page->msgBoxList->selectionModel();
  selection->select(sms()->tableModel()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_TRUE(deleteByAnotherClient("Held on the SIM"));
  const qsizetype askedBefore = answers->asked().size();
  sms()->saveMessage(sms()->page->btnMoveTo_);
  ASSERT_TRUE(waitUntil([&] { return !sms()->chainRunning(); }, 60000));
  ASSERT_TRUE(settleThroughBackend());
  const QString said = Map_Name_Item_of_IndexString(QStringLiteral("SMS_GoneBeforeCopy")).arg(1);
  QStringList heard;
  for (qsizetype i = askedBefore; i < answers->asked().size(); ++i)
    heard << answers->asked().at(i).message;
  EXPECT_TRUE(heard.contains(said)) << "heard: " << heard.join(" | ").toStdString();
  EXPECT_EQ(pcInbox(), pcBefore) << "nothing filed on the PC";
  // (Where the daemon deletes a class-2 arrival is its own doing: only the message moved is asked
  // after here.)
  EXPECT_FALSE(road.held().join(" | ").contains("Held on the SIM")) << road.held().join(" | ").toStdString();
  EXPECT_TRUE(waitUntil([&] { return sms()->boxList(1, 0).isEmpty(); })) << "the SIM's list follows the modem";
  EXPECT_TRUE(drawnInbox(1).isEmpty());
}

// The modem holds a send past the backend's timeout. The sheet says the modem has not answered and
// the message may still go (kept as a draft meanwhile), not "Not sent"; the same text sent again to
// that recipient asks first and, waited for, reaches nothing; when the modem sends it, the draft goes
// and the Outbox holds it once: one +CMGS, one copy, where the recipient got it twice.
TEST_F(MmDaemonWindow, ASendHeldPastTheTimeoutIsToldAsNotAnsweredYetAndSettlesOnceWhenTheModemAnswers) {
  const testsupport::ShippedEnglishWording english;
  qputenv("QEL_MM_SEND_TIMEOUT_MS", "1500");
  const bool launched = plugInAndLaunch();
  qunsetenv("QEL_MM_SEND_TIMEOUT_MS");
  ASSERT_TRUE(launched);
  ASSERT_TRUE(waitUntil([&] { return sms() && sms()->getNetCardStatus() == 12 && sms()->simCapacity() > 0; }, 60000))
      << road.commands().toStdString() << road.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return daemonRegistered(); }, 30000)) << "never registered";
  sms()->sendState().delayMs = 20;
  auto w = [](const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); };
  const QString number = QStringLiteral("+15550731"), text = QStringLiteral("Held past the timeout");
  const auto pcBox = [&](const char *box) {
    QVariantMap pc;
    ListFile::read(QDir(modemList()).filePath("SmsList_PC.plist"), &pc);
    QStringList out;
    for (const QVariant &d : pc.value(QLatin1String(box)).toList()) {
      const QVariantMap r = d.toMap();
      out << (r.contains("smsInfo") ? r.value("concatSmsInfo").toMap().value("mobilephone").toString() + " " + textOf(r)
                                    : r.value("mobilephone").toString() + " " + r.value("messagetext").toString());
    }
    return out;
  };
  const auto send = [&] {
    sms()->newMessage();
    sms()->messageWindow()->sendMessageTo->setText(number);
    sms()->setStringForSMSEditor(text);
    sms()->messageWindow()->SendMessageBtn->click();
  };
  const auto resultText = [&] { return sms()->sendingWindow()->newSMSInfoText->text(); };
  ASSERT_TRUE(road.answerSendsWith("hold"));
  send();
  ASSERT_TRUE(waitUntil([&] { return road.commands().contains("holding " + number + " " + text); }, 60000))
      << road.commands().toStdString() << road.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return !sms()->sendState().running; }, 60000)) << road.log().toStdString();
  EXPECT_TRUE(resultText().endsWith(
      w("No answer from the modem yet, it may still be sent (kept as a draft until it answers):") + number))
      << resultText().toStdString();
  EXPECT_FALSE(resultText().contains(w("Not sent, kept as a draft:"))) << resultText().toStdString();
  EXPECT_TRUE(waitUntil([&] { return pcBox("DraftBox") == QStringList{number + " " + text}; }, 30000))
      << pcBox("DraftBox").join(" | ").toStdString();
  sms()->sendingWindow()->cancelSendBtn->click();

  // Sent again while the modem holds it: asked, the user waits, nothing reaches the modem.
  answers.reset();
  answers = std::make_unique<ScriptedAnswers>(QList<int>{ModalQuestions::kAlternateAnswer});
  send();
  ASSERT_EQ(answers->asked().size(), 1);
  EXPECT_TRUE(answers->asked().first().message.contains(number));
  EXPECT_TRUE(answers->asked().first().message.contains(QStringLiteral("twice")))
      << answers->asked().first().message.toStdString();
  EXPECT_FALSE(sms()->sendState().running);
  sms()->closeMessageWin();
  answers.reset();
  answers = std::make_unique<ScriptedAnswers>();

  road.network("release ok");
  const QString said =
      fillWordedFormat(w("The message to %@ was sent after all; it is no longer kept as a draft."), {number});
  // The sheet was closed: said on its own.
  ASSERT_TRUE(waitUntil(
      [&] {
        const QList<ModalQuestion> &asked = answers->asked();
        return std::any_of(asked.cbegin(), asked.cend(), [&](const ModalQuestion &q) { return q.message == said; });
      },
      60000))
      << road.log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return pcBox("DraftBox").isEmpty(); }, 30000))
      << pcBox("DraftBox").join(" | ").toStdString();
  EXPECT_EQ(pcBox("OutBox").count(number + " " + text), 1) << pcBox("OutBox").join(" | ").toStdString();
  EXPECT_EQ(road.commands().count("AT+CMGS="), 1) << road.commands().toStdString();
  EXPECT_EQ(road.commands().count("submitted " + number), 1);
}

// The program ends while the modem holds a send (the quit question said it may still go); the
// backend ends with it, and the modem sends the message afterwards, which the daemon keeps as
// sent. The next start tells it as sent, with it in the Outbox once and the draft gone, where the
// message stayed a draft with no word.
TEST_F(MmDaemonWindow, ASendTheModemHeldAtTheQuitIsToldAtTheNextStartAsItWent) {
  const testsupport::ShippedEnglishWording english;
  ASSERT_TRUE(plugInAndLaunch());
  ASSERT_TRUE(waitUntil([&] { return sms() && sms()->getNetCardStatus() == 12 && sms()->simCapacity() > 0; }, 60000))
      << road.commands().toStdString() << road.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return daemonRegistered(); }, 30000)) << "never registered";
  auto w = [](const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); };
  const QString number = QStringLiteral("+15550741"), text = QStringLiteral("Held at the quit");
  const auto pcBox = [&](const char *box) {
    QVariantMap pc;
    ListFile::read(QDir(modemList()).filePath("SmsList_PC.plist"), &pc);
    QStringList out;
    for (const QVariant &d : pc.value(QLatin1String(box)).toList()) {
      const QVariantMap r = d.toMap();
      out << (r.contains("smsInfo") ? r.value("concatSmsInfo").toMap().value("mobilephone").toString() + " " + textOf(r)
                                    : r.value("mobilephone").toString() + " " + r.value("messagetext").toString());
    }
    return out;
  };
  ASSERT_TRUE(road.answerSendsWith("hold"));
  sms()->newMessage();
  sms()->messageWindow()->sendMessageTo->setText(number);
  sms()->setStringForSMSEditor(text);
  sms()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(waitUntil([&] { return road.commands().contains("holding " + number + " " + text); }, 60000))
      << road.commands().toStdString() << road.log().toStdString();
  // The quit: its question says the modem may still send it, and OK ends the run.
  QTest::keyClick(sms()->sendingWindow(), Qt::Key_Q, Qt::ControlModifier);
  ASSERT_FALSE(answers->asked().isEmpty());
  EXPECT_TRUE(answers->asked().last().message.contains(
      w("The modem already has the message to %1 and may still send it after the program has ended: the draft stays, "
        "so look in the Outbox or ask before sending it again.")
          .arg(number)))
      << answers->asked().last().message.toStdString();
  ASSERT_TRUE(waitUntil([&] { return parts.mainController->terminating(); }));
  // What the application's end runs (its aboutToQuit), which the test's application does not reach.
  sms()->saveBeforeQuit();
  ASSERT_TRUE(waitUntil([&] { return pcBox("DraftBox") == QStringList{number + " " + text}; }, 30000))
      << pcBox("DraftBox").join(" | ").toStdString();
  EXPECT_TRUE(QFile::exists(QDir(modemList()).filePath("SmsUnsettledSends.plist")));
  // The program and its backend end; the modem sends the message after.
  delete parts.mainController;
  delete parts.window;
  parts = {};
  qDeleteAll(owner.children());
  center.reset();
  backend.reset();
  link.reset();
  SmsService::setSharedSmsService(nullptr);
  smsService = std::make_unique<SmsService>();
  SmsService::setSharedSmsService(smsService.get());
  road.network("release ok");
  ASSERT_TRUE(waitUntil([&] { return road.commands().contains("submitted " + number + " " + text); }, 60000));

  answers.reset();
  answers = std::make_unique<ScriptedAnswers>();
  ASSERT_TRUE(launchReal());
  const QString sent = fillWordedFormat(w("The message to %@, which the modem still had when the program last ended, "
                                          "was sent: it is in the Outbox and no longer kept as a draft."),
                                        {number});
  QStringList heard;
  EXPECT_TRUE(waitUntil(
      [&] {
        heard.clear();
        for (const ModalQuestion &q : answers->asked())
          heard << q.message;
        return heard.contains(sent) || heard.join(" ").contains(number);
      },
      60000))
      << road.log().toStdString();
  EXPECT_EQ(heard.count(sent), 1) << heard.join(" | ").toStdString();
  EXPECT_TRUE(waitUntil([&] { return pcBox("DraftBox").isEmpty(); })) << pcBox("DraftBox").join(" | ").toStdString();
  EXPECT_EQ(pcBox("OutBox").count(number + " " + text), 1) << pcBox("OutBox").join(" | ").toStdString();
  EXPECT_EQ(road.commands().count("AT+CMGS="), 1);
  EXPECT_FALSE(QFile::exists(QDir(modemList()).filePath("SmsUnsettledSends.plist"))) << "told once";
  EXPECT_TRUE(waitUntil([&] { return daemonMessages().size() == 1; }))
      << "the daemon lets go of the sent one, the SIM's stays: " << daemonMessages().join(" ").toStdString();
}

// The daemon dials on the data port and stands its bearer up at CONNECT; the address would come
// from pppd, which only NetworkManager runs on the daemon's behalf. The backend lets the bearer go
// and the program ends the connect where the user can try again.
TEST_F(MmDaemonWindow, AConnectReachesTheDaemonsBearerAndEndsWhereTheUserCanTryAgain) {
  const testsupport::ShippedEnglishWording english;
  ASSERT_TRUE(plugInAndLaunch());
  parts.window->resize(800, 547);
  parts.window->show();
  g_MainController->notifyChangeTabViewItem(QStringLiteral("Internet"));
  ASSERT_TRUE(waitUntil([&] { return dial() && dial()->isConnectBtnEnabled(); }, 60000))
      << road.commands().toStdString() << road.log().toStdString();
  const QString idle = dial()->m_ConnectButton->text();
  dial()->m_ConnectButton->click();
  ASSERT_TRUE(waitUntil([&] { return road.commands().contains("ATD*99"); }, 60000))
      << road.commands().toStdString() << road.log().toStdString();
  EXPECT_TRUE(road.commands().contains("AT+CGDCONT=1,\"IP\"")) << "a context set up for the dial";
  const QString path = QStringLiteral("/org/freedesktop/ModemManager1/Bearer/0");
  // The daemon counts the attempt on its bearer; the backend lets it go for want of an address.
  ASSERT_TRUE(waitUntil([&] { return road.commands().contains("AT+CGACT=0"); }, 30000))
      << road.commands().toStdString() << road.log().toStdString();
  const QVariantMap held = bearer(path);
  ASSERT_FALSE(held.isEmpty()) << "the daemon's bearer";
  EXPECT_FALSE(held.value("Connected").toBool());
  EXPECT_TRUE(waitUntil([&] { return dial()->connectStatus() == DialController::kDisconnected; }, 30000));
  EXPECT_TRUE(waitUntil([&] { return dial()->isConnectBtnEnabled(); }));
  EXPECT_EQ(dial()->m_ConnectButton->text(), idle);
  EXPECT_EQ(dial()->m_ConnectState->text(), Map_Name_Item_of_IndexString(QStringLiteral("Dial_ConnectNoAddress")))
      << "what happened: connected, without an address";
  EXPECT_EQ(dial()->m_IPAddress->text(), "0.0.0.0");
  QApplication::processEvents();
  QLabel *state = dial()->m_ConnectState;
  EXPECT_LE(state->heightForWidth(state->width()), state->height())
      << "read whole: " << state->width() << "x" << state->height();
  // Past CONNECT the link needs pppd on the data port, which only NetworkManager starts for the
  // daemon, and a PPP peer behind the port: a link carrying data is the fake daemon's road.
}

} // namespace
