// The call log: its file, one record per kind of ended call, the same-number rule, the page's
// filter, delete and clear, and a log file that cannot be read.
#include "CallFixture.h"
#include "CallRecordModel.h"
#include "CallRecordStore.h"
#include "NotificationTables.h"
#include "Plist.h"
#include "PlistArrayFile.h"
#include "PlistList.h"
#include "ShippedWording.h"
#include "StallWatch.h"
#include "WordGlobe.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <csignal>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

// Counts the failed writes of the call log from its warnings, while it lives: each failed try,
// the first one and each retry, says so once.
class FailedSaveCount {
public:
  FailedSaveCount() {
    count_ = 0;
    previous_ = qInstallMessageHandler(&FailedSaveCount::handle);
  }
  ~FailedSaveCount() { qInstallMessageHandler(previous_); }
  int count() const { return count_; }

private:
  static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (text.contains(QLatin1String("the call log could not be written")))
      ++count_;
    if (previous_)
      previous_(type, context, text);
  }
  static inline int count_ = 0;
  static inline QtMessageHandler previous_ = nullptr;
};

class CallLog : public CallFixture {
protected:
  void SetUp() override {
    CallFixture::SetUp();
    deviceReady();
  }
  static QVariantMap record(const char *number, const char *type) {
    return {{"mobilephone", QString::fromLatin1(number)},
            {"date", QDateTime::currentDateTimeUtc()},
            {"calltime", QStringLiteral("00:00:01")},
            {"callType", QString::fromLatin1(type)}};
  }
  // Writes a log of `count` records of one kind, numbered 5550 on, as the file to start from.
  void writeNumberedLog(int count, const char *type) {
    QVariantList initial;
    for (int i = 0; i < count; ++i)
      initial << record(qPrintable(QStringLiteral("555%1").arg(i)), type);
    ASSERT_TRUE(Plist::writeFile(logPath(), initial));
  }
  // The log as its file holds it once the writes handed over are done.
  QVariantList fileRecords() const {
    log->waitForLogWritten();
    QVariant root;
    Plist::readFile(logPath(), &root);
    return root.toList();
  }
  QByteArray logBytes() const {
    log->waitForLogWritten();
    QFile f(logPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(CallLog, EveryRecordIsWrittenToTheFileAtOnce) {
  log->addCallRecord(record("5551", "missedCall"));
  log->addCallRecord(record("5552", "dialedCall"));
  const QVariantList onDisk = fileRecords();
  ASSERT_EQ(onDisk.size(), 2);
  EXPECT_EQ(onDisk.at(1).toMap().value("mobilephone").toString(), QStringLiteral("5552"));
  EXPECT_EQ(onDisk.at(0).toMap().value("date").typeId(), QMetaType::QDateTime);
  EXPECT_TRUE(posted.contains("addNewCallRecord"));
  // A new controller reads what the last one wrote.
  log->loadCallRecords();
  EXPECT_EQ(log->recordList().size(), 2);
}

// A log that cannot be written (here a folder stands where the file goes, which no permission
// bit a privileged test run ignores can undo) keeps its calls, says so once and writes them when
// the disk allows.
TEST_F(CallLog, AFailedSaveIsToldOnceKeepsTheCallsAndIsTriedAgain) {
  log->setSaveRetryIntervalMs(50);
  const FailedSaveCount failures;
  ASSERT_TRUE(QDir().mkpath(logPath() + QStringLiteral("/blocked")));
  log->addCallRecord(record("5551", "missedCall"));
  log->addCallRecord(record("5552", "dialedCall"));
  log->addCallRecord(record("5553", "recivedCall"));
  log->waitForLogWritten();
  EXPECT_TRUE(log->isSaveFailing());
  ASSERT_EQ(answers->asked().size(), 1) << "one notice, not one per call";
  EXPECT_TRUE(answers->asked().first().message.contains(QStringLiteral("could not be saved")));
  EXPECT_EQ(log->recordList().size(), 3) << "the calls are kept";
  // Retries while the disk still refuses say nothing more.
  const int tried = failures.count();
  ASSERT_TRUE(testsupport::waitUntil([&] { return failures.count() >= tried + 2; }));
  EXPECT_EQ(answers->asked().size(), 1);
  // The way clears: the next retry writes every call kept.
  ASSERT_TRUE(QDir(logPath()).removeRecursively());
  ASSERT_TRUE(testsupport::waitUntil([this] { return fileRecords().size() == 3; }));
  EXPECT_FALSE(log->isSaveFailing());
  EXPECT_EQ(fileRecords().at(2).toMap().value("mobilephone").toString(), QStringLiteral("5553"));
  // A new failure after a success is news again.
  ASSERT_TRUE(QFile::remove(logPath()));
  ASSERT_TRUE(QDir().mkpath(logPath()));
  log->addCallRecord(record("5554", "dialedCall"));
  log->waitForLogWritten();
  EXPECT_EQ(answers->asked().size(), 2);
  ASSERT_TRUE(QDir(logPath()).removeRecursively());
}

TEST_F(CallLog, AnUnansweredOutgoingCallIsDialledWithZeroDuration) {
  dial(QStringLiteral("5550100"));
  call->hangClicked();
  call->callStageDidChange(6);
  EXPECT_EQ(lastRecord().value("callType").toString(), QStringLiteral("dialedCall"));
  EXPECT_EQ(lastRecord().value("calltime").toString(), QStringLiteral("00:00:00"));
}

TEST_F(CallLog, KindsFilterThePageAndDeleteLeavesOtherKindsAlone) {
  for (const auto &[number, type] : {std::pair{"1", "missedCall"},
                                     {"2", "recivedCall"},
                                     {"3", "dialedCall"},
                                     {"4", "dialedCall"},
                                     {"5", "missedCall"}})
    log->addCallRecord(record(number, type));
  log->page->kindButtons.at(2)->setChecked(true);
  log->selectRecordPosition();
  ASSERT_EQ(log->currentRecordList().size(), 2);
  EXPECT_EQ(log->page->rowCount(), 2);
  EXPECT_EQ(log->page->cellText(0, 0), QStringLiteral("3")); // the name is the number today
  log->page->callRecordView->selectAll();
  EXPECT_TRUE(log->page->deleteBtn->isEnabled());
  EXPECT_FALSE(log->page->DialVoBtn->isEnabled()); // two rows
  log->deleteRecords();
  EXPECT_EQ(alertMessage(), QStringLiteral("Are you sure to delete the selected call record(s)?"));
  EXPECT_TRUE(log->currentRecordList().isEmpty());
  EXPECT_EQ(fileRecords().size(), 3);
  for (const QVariant &v : fileRecords())
    EXPECT_NE(v.toMap().value("callType").toString(), QStringLiteral("dialedCall"));
  // Cancel keeps everything.
  log->page->kindButtons.at(0)->setChecked(true);
  log->selectRecordPosition();
  log->page->callRecordView->selectRow(0);
  answers.reset(); // the old script restores the windows as it goes
  answers = std::make_unique<ScriptedAnswers>(QList<int>{0});
  log->deleteRecords();
  EXPECT_EQ(fileRecords().size(), 3);
}

TEST_F(CallLog, ClearingAsksFirstAndThenWritesAnEmptyArray) {
  log->addCallRecord(record("1", "missedCall"));
  // Declined: the log and its file stay, and nobody is told it was cleared.
  answers.reset(); // the old script restores the windows as it goes
  answers = std::make_unique<ScriptedAnswers>(QList<int>{0});
  NotificationCenter::defaultCenter().postNotificationName("clearAllCallRecords");
  EXPECT_EQ(alertMessage(), QStringLiteral("Are you sure you want to delete all the record(s)?"));
  EXPECT_EQ(fileRecords().size(), 1);
  EXPECT_EQ(log->recordList().size(), 1);
  EXPECT_FALSE(posted.contains("clearAllCallRecordsSuccess"));
  answers.reset();
  answers = std::make_unique<ScriptedAnswers>(QList<int>{1});
  NotificationCenter::defaultCenter().postNotificationName("clearAllCallRecords");
  EXPECT_EQ(answers->asked().size(), 1);
  log->waitForLogWritten();
  EXPECT_TRUE(QFile::exists(logPath()));
  EXPECT_TRUE(fileRecords().isEmpty());
  QVariant root;
  ASSERT_TRUE(Plist::readFile(logPath(), &root));
  EXPECT_EQ(root.typeId(), QMetaType::QVariantList);
  EXPECT_TRUE(posted.contains("clearAllCallRecordsSuccess"));
}

// "Clear all" clears what the log held when the user was asked: a call missed while the question
// was open stays, in the log, its file and the plug-in's list (it was cleared with the rest).
TEST_F(CallLog, ClearAllKeepsACallMissedWhileItsQuestionWasOpen) {
  log->addCallRecord(record("5551", "missedCall"));
  log->addCallRecord(record("5552", "dialedCall"));
  answers.reset(); // the old script restores the windows as it goes
  answers = std::make_unique<ScriptedAnswers>([this](const ModalQuestion &) {
    log->addCallRecord(record("5559", "missedCall"));
    return 1;
  });
  postedInfo.clear();
  posted.clear();
  NotificationCenter::defaultCenter().postNotificationName("clearAllCallRecords");
  ASSERT_EQ(answers->asked().size(), 1);
  ASSERT_EQ(log->recordList().size(), 1);
  EXPECT_EQ(log->recordList().first().toMap().value("mobilephone").toString(), QStringLiteral("5559"));
  ASSERT_EQ(fileRecords().size(), 1);
  EXPECT_EQ(fileRecords().first().toMap().value("mobilephone").toString(), QStringLiteral("5559"));
  const qsizetype told = posted.indexOf("clearAllCallRecordsSuccess");
  ASSERT_GE(told, 0);
  EXPECT_EQ(postedInfo.at(told).value("clearAllCallRecordsSuccess").toList().size(), 1);
  // The missed calls shown hold it too.
  log->page->kindButtons.at(0)->setChecked(true);
  log->selectRecordPosition();
  EXPECT_EQ(log->page->rowCount(), 1);
  // Asked again with nothing new, OK clears it.
  answers.reset();
  answers = std::make_unique<ScriptedAnswers>(QList<int>{1});
  NotificationCenter::defaultCenter().postNotificationName("clearAllCallRecords");
  EXPECT_TRUE(log->recordList().isEmpty());
  EXPECT_TRUE(fileRecords().isEmpty());
}

// Delete on a page sorted by number while a call ends during its question, its row landing above
// the chosen one: OK deletes the record chosen when asked; every other stays, in the file too.
TEST_F(CallLog, DeleteOnASortedPageActsOnTheRecordChosenWhenAsked) {
  for (const char *number : {"5552", "5554", "5556", "5558"})
    log->addCallRecord(record(number, "missedCall"));
  log->showRecordsOfKind(0);
  emit log->page->callRecordView->horizontalHeader()->sectionClicked(1);
  log->page->callRecordView->selectRow(2);
  ASSERT_EQ(log->page->cellText(2, 1), QStringLiteral("5556"));
  answers.reset(); // the old script restores the windows as it goes
  answers = std::make_unique<ScriptedAnswers>([this](const ModalQuestion &) {
    log->addCallRecord(record("5550", "missedCall"));
    return 1;
  });
  log->deleteRecords();
  ASSERT_EQ(answers->asked().size(), 1);
  QStringList shown;
  for (int row = 0; row < log->page->rowCount(); ++row)
    shown << log->page->cellText(row, 1);
  EXPECT_EQ(shown, (QStringList{"5550", "5552", "5554", "5558"})) << "sorted, the chosen record gone";
  QStringList onDisk;
  for (const QVariant &r : fileRecords())
    onDisk << r.toMap().value("mobilephone").toString();
  EXPECT_EQ(onDisk, (QStringList{"5552", "5554", "5558", "5550"}));
}

// "Save Number" after a switch to German: worded "Nummer speichern", wide enough for it, and still
// offering the SIM beside the PC (the switch used to take the SIM out of it).
TEST_F(CallLog, SaveNumberKeepsItsStoresThroughALanguageSwitch) {
  testsupport::WordsPutBack putBack;
  ASSERT_TRUE(
      Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/English.lproj/LanguageTokenList.txt"))));
  NotificationCenter::defaultCenter().postNotificationName("phonebookReadFinshed");
  QComboBox *popup = log->page->btnSaveNumber;
  const auto items = [popup] {
    QStringList out;
    for (int i = 0; i < popup->count(); ++i)
      out << popup->itemText(i);
    return out;
  };
  ASSERT_EQ(items(), QStringList({"Save Number", "PC", "(U)SIM"}));
  ASSERT_TRUE(Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/German.lproj/LanguageTokenList.txt"))));
  NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kUpdateLanguage));
  EXPECT_EQ(items(), QStringList({"Nummer speichern", "PC", "(U)SIM"}));
  EXPECT_EQ(popup->currentText(), QStringLiteral("Nummer speichern"));
  EXPECT_GE(popup->sizeHint().width(), QFontMetrics(popup->font()).horizontalAdvance("Nummer speichern"));
}

TEST_F(CallLog, DialAndMessageFromTheLog) {
  log->addCallRecord(record("5557", "recivedCall"));
  log->addCallRecord(record("5558", "recivedCall"));
  log->page->kindButtons.at(1)->setChecked(true);
  log->selectRecordPosition();
  log->page->callRecordView->selectRow(0);
  EXPECT_TRUE(log->page->DialVoBtn->isEnabled());
  log->dial();
  // The call page dials what the log asks for.
  EXPECT_EQ(call->dialNumberString(), QStringLiteral("5557"));
  EXPECT_EQ(minors(), QList<int>({CallPackages::kDialMinor}));
  QString recipients;
  CallNeighbours::shared().replyMessage = [&recipients](const QString &r) { recipients = r; };
  log->page->callRecordView->selectAll();
  log->callSms();
  EXPECT_EQ(recipients, QStringLiteral("5558;5557;"));
}

class SamePhoneOnce : public CallLog {
protected:
  QVariantMap topLevelSettings() const override { return {{"RecordSamePhoneOnce", true}}; }
};

TEST_F(SamePhoneOnce, ANumberKeepsOneMissedAndOneOtherRecord) {
  log->addCallRecord(record("5551", "recivedCall"));
  log->addCallRecord(record("5551", "missedCall"));
  EXPECT_EQ(log->recordList().size(), 2); // a missed call does not replace a received one
  posted.clear();
  postedInfo.clear();
  log->addCallRecord(record("5551", "missedCall"));
  EXPECT_EQ(log->recordList().size(), 2);
  const qsizetype at = posted.indexOf(QStringLiteral("removeCallRecord"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(postedInfo.at(at).value("removeCallRecord").toInt(), 1);
  log->addCallRecord(record("5551", "dialedCall"));
  EXPECT_EQ(log->recordList().size(), 2); // dialled and received are both "not missed"
  EXPECT_EQ(fileRecords().size(), 2);
}

namespace {
QStringList numbersOf(const QVariantList &records) {
  QStringList numbers;
  for (const QVariant &r : records)
    numbers << r.toMap().value("mobilephone").toString();
  return numbers;
}
} // namespace

// Delete writes each chosen record's blanks where it lies, one write per record: a kill (or a
// crash) can stop it after any of those writes. At every such point the file read again holds
// each record not chosen once, each chosen one once or not at all, in the log's order: nothing
// lost, nothing doubled. A delete that follows a call of this session (a record never read from
// the file) is cut the same way.
TEST_F(CallLog, ADeleteCutShortAtAnyWriteLosesAndDoublesNothing) {
  struct Case {
    const char *what;
    QList<int> rows; // chosen among the missed calls shown, in log order
    bool callFirst;  // a call ends in this session before the delete
  };
  const Case cases[] = {
      {"one record", {3}, false},
      {"the first and the last", {0, 7}, false},
      {"several, one of them appended in this session", {1, 4, 5, 8}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    writeNumberedLog(8, "missedCall");
    log->loadCallRecords();
    if (c.callFirst)
      log->addCallRecord(record("5558", "missedCall"));
    log->showRecordsOfKind(0);
    const QStringList numbers = numbersOf(log->recordList());
    QStringList chosen;
    for (const int row : c.rows) {
      log->page->callRecordView->selectionModel()->select(log->page->model->index(row, 0),
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
      chosen << numbers.at(row);
    }
    const QByteArray before = logBytes();
    answers.reset(); // the old script restores the windows as it goes
    answers = std::make_unique<ScriptedAnswers>(QList<int>{1});
    log->deleteRecords();
    ASSERT_EQ(log->recordList().size(), numbers.size() - c.rows.size());
    const QByteArray after = logBytes();
    ASSERT_EQ(after.size(), before.size()) << "the file was not changed in place";
    // The records' texts in the file, in order; those a delete changed were blanked.
    QList<QPair<qsizetype, qsizetype>> blanked;
    for (qsizetype from = before.indexOf("<dict>"); from >= 0; from = before.indexOf("<dict>", from + 1)) {
      const qsizetype to = before.indexOf("</dict>", from) + 7;
      if (before.mid(from, to - from) != after.mid(from, to - from))
        blanked.append({from, to});
    }
    ASSERT_EQ(blanked.size(), c.rows.size());
    // Cut after each write: the first `k` records blanked, the others as they were.
    for (qsizetype k = 0; k <= blanked.size(); ++k) {
      SCOPED_TRACE(k);
      QByteArray cut = before;
      for (qsizetype i = 0; i < k; ++i)
        cut.replace(blanked.at(i).first, blanked.at(i).second - blanked.at(i).first,
                    after.mid(blanked.at(i).first, blanked.at(i).second - blanked.at(i).first));
      const QString path = dir.filePath(QStringLiteral("cut.plist"));
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(cut);
      out.close();
      CallRecordStore store(path);
      store.load();
      QStringList expected = numbers;
      for (qsizetype i = 0; i < k; ++i)
        expected.removeOne(chosen.at(i));
      EXPECT_EQ(numbersOf(store.records()), expected);
      EXPECT_TRUE(store.setAsidePath().isEmpty());
    }
    EXPECT_EQ(numbersOf(fileRecords()), numbersOf(log->recordList()));
  }
}

// Mend: the copy of the log handed to the plug-in after a read is made on the reading thread, and
// a call taken in after the read (one that ended during it) made it again on the main thread, a
// quarter of a second at a million calls. It now follows each record added or replaced, as the
// log does, and stays the list the plug-in is given: the same records as the log's, in no shared
// storage, wherever the record replaced lay.
TEST_F(SamePhoneOnce, TheListHandedOutAfterAReadFollowsEachCallTakenIn) {
  struct Case {
    const char *name;
    std::vector<std::pair<const char *, const char *>> calls; // number, kind
  };
  // The log read: 5550 to 5558, missed, received and dialled in turn.
  const std::vector<Case> cases = {
      {"one replacing a record in the middle", {{"5554", "recivedCall"}}},
      {"one replacing the first record", {{"5550", "missedCall"}}},
      {"one replacing the last record", {{"5558", "dialedCall"}}},
      {"a new number, then the same again", {{"5600", "missedCall"}, {"5600", "missedCall"}}},
      {"a mix",
       {{"5553", "missedCall"},
        {"5601", "dialedCall"},
        {"5550", "missedCall"},
        {"5601", "recivedCall"},
        {"5558", "dialedCall"},
        {"5602", "missedCall"}}},
  };
  const QString path = modemList() + QStringLiteral("/handOut.plist");
  const char *kinds[] = {"missedCall", "recivedCall", "dialedCall"};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QVariantList records;
    for (int i = 0; i < 9; ++i)
      records << record(QByteArray::number(5550 + i).constData(), kinds[i % 3]);
    ASSERT_TRUE(Plist::writeFile(path, records));
    CallRecordStore store(path);
    QObject context;
    bool read = false;
    store.loadInBackground(&context, [&read] { read = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return read; }));
    for (const auto &[number, kind] : c.calls)
      store.add(record(number, kind), true);
    EXPECT_TRUE(store.handOutMadeBeside()) << "the copy to hand out is made again on the main thread";
    const QVariantList out = store.handOut();
    EXPECT_EQ(numbersOf(out), numbersOf(store.records()));
    EXPECT_EQ(out, store.records());
    EXPECT_FALSE(out.isSharedWith(store.records()));
    EXPECT_TRUE(store.records().isDetached());
  }
}

// Mend: the record a call of the same number replaces was taken out by writing the whole log
// again. The new record goes on the end and the old one is blanked where it lies: the file keeps
// its inode and every byte but those two records', reads alike in both property-list readers, and
// a later start reads what the log held. The old record is found wherever it lies: read from the
// file at start, appended earlier in the session, or written by a whole write (a delete).
TEST_F(SamePhoneOnce, ACallReplacingAnOlderRecordCostsTheRecordsNotTheFile) {
  struct Case {
    const char *name;
    const char *number;
    enum { None, InPlace, Whole } deleteFirst; // a delete before the call, and how it was written
  };
  const Case cases[] = {
      {"the first record read at start", "5550", Case::None},
      {"a record in the middle", "5552", Case::None},
      {"the last record read at start", "5554", Case::None},
      {"a record appended in this session", "5560", Case::None},
      {"a record after a delete blanked in place", "5553", Case::InPlace},
      {"a record after a whole write", "5553", Case::Whole},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writeNumberedLog(5, "missedCall");
    log->loadCallRecords();
    log->addCallRecord(record("5560", "missedCall"));
    if (c.deleteFirst != Case::None) {
      log->showRecordsOfKind(0);
      log->page->callRecordView->selectRow(0);
      answers.reset(); // the old script restores the windows as it goes
      answers = std::make_unique<ScriptedAnswers>(QList<int>{1});
      // The same records written by someone else: the delete cannot go by the places it knew.
      // After the call's own write: one still under way would find the other writer's file and
      // write the log whole, and the delete would then know its places again.
      if (c.deleteFirst == Case::Whole) {
        log->store().waitForWrites();
        ASSERT_TRUE(Plist::writeFile(logPath(), log->recordList()));
      }
      log->deleteRecords();
      ASSERT_EQ(log->recordList().size(), 5);
      ASSERT_EQ(log->store().lastSaveAppended(), c.deleteFirst == Case::InPlace);
    }
    QStringList expected = numbersOf(log->recordList());
    expected.removeOne(QString::fromLatin1(c.number));
    expected << QString::fromLatin1(c.number);
    const QByteArray before = logBytes();
    const quint64 inode = ListFile::identityOf(logPath()).inode;
    const QVariantMap replacing = record(c.number, "missedCall");
    log->addCallRecord(replacing);
    EXPECT_TRUE(log->store().lastSaveAppended());
    EXPECT_EQ(numbersOf(log->recordList()), expected);
    const QByteArray after = logBytes();
    EXPECT_EQ(ListFile::identityOf(logPath()).inode, inode) << "the file was written whole";
    // Only the old record's bytes changed (to blanks) and the new one's were added.
    const QByteArray added = [&] {
      QByteArray xml = Plist::toXml(QVariantList{replacing});
      const qsizetype open = xml.indexOf("<array>\n") + 8;
      return xml.mid(open, xml.indexOf("</array>") - open);
    }();
    ASSERT_EQ(after.size(), before.size() + added.size());
    qsizetype changed = 0;
    for (qsizetype i = 0; i < before.size() - 18; ++i)
      if (before.at(i) != after.at(i)) {
        EXPECT_EQ(after.at(i), ' ');
        ++changed;
      }
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, added.size());
    for (const bool general : {false, true}) {
      QVariant root;
      ASSERT_TRUE(general ? Plist::detail::readGenerally(after, &root) : Plist::detail::readXmlQuickly(after, &root));
      EXPECT_EQ(numbersOf(root.toList()), expected) << (general ? "general reader" : "quick reader");
    }
    // Read again from the file, the log is what it held, and the next replacement is in place too.
    log->loadCallRecords();
    EXPECT_EQ(numbersOf(log->recordList()), expected);
    log->addCallRecord(record("5551", "missedCall"));
    EXPECT_TRUE(log->store().lastSaveAppended());
    expected.removeOne(QStringLiteral("5551"));
    expected << QStringLiteral("5551");
    EXPECT_EQ(numbersOf(fileRecords()), expected);
  }
}

// A power cut while a record is blanked can leave it half blanked, at any point of its text, in
// either order of the disk's blocks: the log keeps every other record, nothing is set aside, and
// the next change writes it whole. A log damaged in another way is not passed off as torn.
TEST_F(SamePhoneOnce, AHalfBlankedRecordIsDroppedAndTheOthersKept) {
  QVariantList initial;
  for (int i = 0; i < 4; ++i)
    initial << record(qPrintable(QStringLiteral("555%1").arg(i)), i == 1 ? "dialedCall" : "missedCall");
  ASSERT_TRUE(Plist::writeFile(logPath(), initial));
  const QByteArray whole = logBytes();
  // The second record's text, from its "<dict>" to its "</dict>".
  const qsizetype from = whole.indexOf("<dict>", whole.indexOf("</dict>"));
  const qsizetype to = whole.indexOf("</dict>", from) + 7;
  for (const qsizetype split : {from + 1, from + 40, (from + to) / 2, to - 12, to - 1}) {
    for (const bool headBlanked : {true, false}) {
      SCOPED_TRACE(QStringLiteral("split %1, head blanked %2").arg(split - from).arg(headBlanked).toStdString());
      QByteArray torn = whole;
      if (headBlanked)
        torn.replace(from, split - from, QByteArray(split - from, ' '));
      else
        torn.replace(split, to - split, QByteArray(to - split, ' '));
      QFile f(logPath());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(torn);
      f.close();
      log->loadCallRecords();
      EXPECT_EQ(numbersOf(log->recordList()), (QStringList{"5550", "5552", "5553"}));
      log->addCallRecord(record("5559", "missedCall"));
      EXPECT_TRUE(log->store().setAsidePath().isEmpty());
      EXPECT_EQ(numbersOf(fileRecords()), (QStringList{"5550", "5552", "5553", "5559"}));
    }
  }
  // Damaged, not torn: a record's text broken with no blanks, in a list that closes.
  QByteArray damaged = whole;
  damaged.replace(from + 10, 4, "<<<<");
  QVariant root;
  EXPECT_FALSE(PlistArrayFile::readRepaired(damaged, &root));
}

class UnreadableLog : public CallLog {
protected:
  void prepareFiles() override {
    QFile f(logPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<plist><array><dict><key>mobilephone</key>"); // cut off
  }
};

TEST_F(UnreadableLog, IsMovedAsideNotOverwrittenAndTheUserIsTold) {
  EXPECT_TRUE(log->recordList().isEmpty());
  ScriptedAnswers told;
  log->addCallRecord(record("5551", "missedCall"));
  const QString aside = log->store().setAsidePath();
  ASSERT_FALSE(aside.isEmpty());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !told.asked().isEmpty(); }));
  EXPECT_TRUE(told.asked()[0].message.contains(aside)) << told.asked()[0].message.toStdString();
  log->addCallRecord(record("5552", "missedCall"));
  EXPECT_TRUE(testsupport::drainPosted());
  EXPECT_EQ(told.asked().size(), 1) << "told once";
  QFile kept(aside);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("<plist><array><dict><key>mobilephone</key>"));
  EXPECT_EQ(fileRecords().size(), 2);
}

// A call log larger than a settings file may be (over 32 MiB) is no damaged one: it is read
// whole and written on, nothing set aside.
class LargeLog : public CallLog {
protected:
  void prepareFiles() override {
    QVariantMap big = record("5550", "missedCall");
    big.insert("username", QString(33 * 1024 * 1024, QLatin1Char('n')));
    ASSERT_TRUE(Plist::writeFile(logPath(), QVariantList{big}));
  }
};

TEST_F(LargeLog, IsReadWholeAndNotSetAside) {
  EXPECT_EQ(log->recordList().size(), 1);
  log->addCallRecord(record("5551", "missedCall"));
  EXPECT_TRUE(log->store().setAsidePath().isEmpty());
  QVariant onDisk;
  ASSERT_EQ(Plist::readList(logPath(), &onDisk), Plist::ListRead::Read);
  EXPECT_EQ(onDisk.toList().size(), 2);
  EXPECT_TRUE(QDir(QFileInfo(logPath()).absolutePath())
                  .entryList({QFileInfo(logPath()).fileName() + ".*"}, QDir::Files)
                  .isEmpty());
}

// A log of some 7 MB, as years of calls leave it (the benchmark starts on one of 40 MB).
class LongLog : public CallLog {
protected:
  static constexpr int kRecords = 30000;
  void writeLog() {
    QVariantList records;
    records.reserve(kRecords);
    const QStringList kinds = {"missedCall", "recivedCall", "dialedCall"};
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0), QTimeZone::utc());
    for (int i = 0; i < kRecords; ++i)
      records << QVariantMap{{"mobilephone", QStringLiteral("+4930%1").arg(i % 20000, 8, 10, QLatin1Char('0'))},
                             {"date", start.addSecs(i * 600)},
                             {"calltime", QStringLiteral("00:01:%1").arg(i % 60, 2, 10, QLatin1Char('0'))},
                             {"callType", kinds.at(i % 3)},
                             {"username", QStringLiteral("Contact %1 of the long address book").arg(i % 20000)}};
    ASSERT_TRUE(Plist::writeFile(logPath(), records));
  }
  QByteArray fileBytes() const {
    log->waitForLogWritten();
    QFile f(logPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

// Mend: the log is read beside the window (it held the main thread for 26 s at 40 MB), the page
// fills a step at a time, and a new call puts its own record at the end of the file, the rest
// copied as it lies, where every missed call wrote the whole file.
TEST_F(LongLog, IsReadBesideTheWindowAndANewCallCostsOneRecord) {
  writeLog();
  ASSERT_GT(QFileInfo(logPath()).size(), 6'000'000);
  log.reset();
  testsupport::LoadingWatch loading([&] { return log && log->isLoadingRecords(); });
  QTimer::singleShot(0, [this] {
    log = std::make_unique<CallRecordController>();
    log->awakeFromNib();
  });
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        return log && !log->isLoadingRecords() && !log->currentRecordList().isEmpty() &&
               log->filledRows() == log->page->rowCount();
      },
      120000));
  loading.stop();
  EXPECT_GT(loading.turns(), 0) << "the window waited for the log";
  // How long the main thread's steps took is the benchmark's to tell (a clock read here measured
  // the machine's load too: a start's first paint under the sanitizers, beside other tests, held
  // it longer than the read took). That the window turned while the read ran is what is asked here.
  EXPECT_EQ(log->recordList().size(), kRecords);
  ASSERT_EQ(log->page->rowCount(), kRecords / 3);
  EXPECT_EQ(log->page->cellText(kRecords / 3 - 1, 1),
            QStringLiteral("+4930%1").arg((kRecords - 3) % 20000, 8, 10, QLatin1Char('0')));

  const QByteArray before = fileBytes();
  const qsizetype closing = before.lastIndexOf("</array>");
  log->addCallRecord(record("5551", "missedCall"));
  EXPECT_TRUE(log->store().lastSaveAppended());
  const QByteArray after = fileBytes();
  EXPECT_TRUE(after.startsWith(before.left(closing))) << "the records before are copied as they lie";
  QVariant onDisk;
  ASSERT_EQ(Plist::readList(logPath(), &onDisk), Plist::ListRead::Read);
  ASSERT_EQ(onDisk.toList().size(), kRecords + 1);
  EXPECT_EQ(onDisk.toList().last().toMap().value("mobilephone").toString(), QStringLiteral("5551"));
  EXPECT_EQ(onDisk.toList().first().toMap(), log->recordList().first().toMap());
}

// A log someone else wrote since it was read is not added to blindly: it is written whole, as
// the log holds it.
TEST_F(CallLog, ALogChangedElsewhereIsWrittenWhole) {
  log->addCallRecord(record("5551", "missedCall"));
  log->addCallRecord(record("5552", "missedCall"));
  EXPECT_TRUE(log->store().lastSaveAppended());
  ASSERT_TRUE(Plist::writeFile(logPath(), QVariantList{record("9999", "dialedCall")}));
  log->addCallRecord(record("5553", "missedCall"));
  EXPECT_FALSE(log->store().lastSaveAppended());
  const QVariantList onDisk = fileRecords();
  ASSERT_EQ(onDisk.size(), 3);
  EXPECT_EQ(onDisk.at(2).toMap().value("mobilephone").toString(), QStringLiteral("5553"));
  // The next one goes on the end again.
  log->addCallRecord(record("5554", "missedCall"));
  EXPECT_TRUE(log->store().lastSaveAppended());
  EXPECT_EQ(fileRecords().size(), 4);
}

// Every road that takes records out of the log (by identity, by equality, one or several) blanks
// them where they lie: the file stays the same file and reads as the log.
TEST_F(CallLog, ARecordTakenOutByAnyRoadIsBlankedWhereItLies) {
  struct Case {
    const char *name;
    std::function<void(CallRecordStore &)> remove;
    qsizetype left;
  };
  const Case cases[] = {
      {"one equal record", [](CallRecordStore &s) { s.removeEqual(s.records().at(1).toMap()); }, 4},
      {"several equal records",
       [](CallRecordStore &s) {
         s.removeEqual(QVariantList{s.records().at(0), s.records().at(3)});
       },
       3},
      {"records chosen",
       [](CallRecordStore &s) {
         s.removeRecords({s.records().at(2), s.records().at(4)});
       },
       3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writeNumberedLog(5, "dialedCall");
    CallRecordStore store(logPath());
    store.load();
    const ListFile::Identity before = ListFile::identityOf(logPath());
    c.remove(store);
    ASSERT_EQ(store.records().size(), c.left);
    ASSERT_TRUE(store.save());
    EXPECT_TRUE(store.lastSaveAppended());
    const ListFile::Identity after = ListFile::identityOf(logPath());
    EXPECT_EQ(after.inode, before.inode) << "the log was written whole";
    EXPECT_EQ(after.size, before.size);
    QVariant root;
    ASSERT_TRUE(Plist::readFile(logPath(), &root));
    EXPECT_EQ(root.toList(), store.records());
  }
}

// A call that ends while a long log is still read beside the window (the first seconds after a
// start) does not make the window wait for the read: it joins the log, the file and the page once
// the read is in.
TEST_F(LongLog, ACallEndingDuringTheReadDoesNotWaitForIt) {
  writeLog();
  log.reset();
  log = std::make_unique<CallRecordController>();
  log->awakeFromNib();
  ASSERT_TRUE(log->isLoadingRecords());
  log->addCallRecord(record("5551", "missedCall"));
  EXPECT_TRUE(log->isLoadingRecords()) << "the read was taken on the main thread";
  ASSERT_TRUE(testsupport::waitUntil([&] { return !log->isLoadingRecords(); }, 120000));
  ASSERT_EQ(log->recordList().size(), kRecords + 1);
  EXPECT_EQ(log->recordList().last().toMap().value("mobilephone").toString(), QStringLiteral("5551"));
  log->waitForLogWritten();
  QVariant onDisk;
  ASSERT_EQ(Plist::readList(logPath(), &onDisk), Plist::ListRead::Read);
  ASSERT_EQ(onDisk.toList().size(), kRecords + 1);
  EXPECT_EQ(onDisk.toList().last().toMap().value("mobilephone").toString(), QStringLiteral("5551"));
  EXPECT_EQ(log->currentRecordList().last().toMap().value("mobilephone").toString(), QStringLiteral("5551"))
      << "the missed calls shown";
}

// Mend: the table measured every row of its column at each cell it was given, so a page of a
// thousand calls froze the window for seconds and ten thousand for good. Shown now, the page
// asks for the cells on screen and a sample for the widths, whatever the log's length.
TEST_F(LongLog, AShownPageAsksForTheRowsOnScreenNotTheWholeLog) {
  writeLog();
  log->loadCallRecords();
  CallRecordPage *page = log->page;
  int asked = 0;
  const CallRecordModel::CellText text = page->model->cellText();
  page->model->setCellText([&asked, text](const QVariantMap &r, int column) {
    ++asked;
    return text(r, column);
  });
  page->resize(900, 600);
  page->show();
  for (int kind : {1, 2, 0}) {
    log->showRecordsOfKind(kind);
    QCoreApplication::processEvents();
  }
  page->callRecordView->horizontalHeader()->sectionClicked(2); // sorted by date
  QCoreApplication::processEvents();
  page->callRecordView->scrollToBottom();
  QCoreApplication::processEvents();
  ASSERT_EQ(page->rowCount(), kRecords / 3);
  // Four kind changes and a scroll, each a screenful and a sample of rows: far below one pass
  // over the ten thousand rows of one kind.
  EXPECT_LT(asked, kRecords / 6) << "cells made for rows nobody sees";
  // The rows are whole: the last missed call at the end, with its number and duration.
  EXPECT_EQ(page->cellText(kRecords / 3 - 1, 1),
            QStringLiteral("+4930%1").arg((kRecords - 3) % 20000, 8, 10, QLatin1Char('0')));
  EXPECT_EQ(page->cellText(kRecords / 3 - 1, 3),
            QStringLiteral("00:01:%1").arg((kRecords - 3) % 60, 2, 10, QLatin1Char('0')));
  // The columns were sized to what they show: the number is not cut.
  const QFontMetrics metrics(page->callRecordView->font());
  EXPECT_GE(page->callRecordView->columnWidth(1), metrics.horizontalAdvance(page->cellText(0, 1)));
  // Selecting every row still offers Delete and SMS for all of them.
  page->callRecordView->selectAll();
  EXPECT_TRUE(page->deleteBtn->isEnabled());
  page->hide();
}

// Select all and Delete on a long log: every missed call goes in one pass (a row at a time walked
// the whole log for each, and ten thousand rows never ended), the other kinds stay, in the file too.
TEST_F(LongLog, DeletingEveryShownRecordTakesOnePassAndLeavesTheOtherKinds) {
  writeLog();
  log->loadCallRecords();
  log->showRecordsOfKind(0);
  ASSERT_EQ(log->page->rowCount(), kRecords / 3);
  log->page->callRecordView->selectAll();
  log->deleteRecords();
  EXPECT_EQ(log->page->rowCount(), 0);
  ASSERT_EQ(log->recordList().size(), kRecords - kRecords / 3);
  for (const QVariant &v : log->recordList())
    ASSERT_NE(v.toMap().value("callType").toString(), QStringLiteral("missedCall"));
  log->showRecordsOfKind(1);
  EXPECT_EQ(log->page->rowCount(), kRecords / 3);
  EXPECT_EQ(fileRecords().size(), kRecords - kRecords / 3);
}

// A new record is written in place at the end of the file; a machine that goes down inside that
// write leaves the last record torn. The records before it are the log: nothing is set aside,
// and the next change writes the file whole and readable again.
TEST_F(CallLog, ALogWithATornLastRecordKeepsItsWholeRecords) {
  log->addCallRecord(record("5551", "missedCall"));
  log->addCallRecord(record("5552", "dialedCall"));
  log->addCallRecord(record("5553", "recivedCall"));
  log->waitForLogWritten();
  QFile file(logPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray whole = file.readAll();
  file.close();
  const qsizetype lastRecord = whole.lastIndexOf("<dict>");
  for (const qsizetype cut : {lastRecord + 20, qsizetype(whole.size() - 5)}) {
    SCOPED_TRACE(cut);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(whole.left(cut));
    file.close();
    log->loadCallRecords();
    // Cut inside the record it is lost; cut inside the closing tags it is whole.
    const int kept = cut < whole.lastIndexOf("</dict>") ? 2 : 3;
    ASSERT_EQ(log->recordList().size(), kept);
    EXPECT_EQ(log->recordList().at(1).toMap().value("mobilephone").toString(), QStringLiteral("5552"));
    log->addCallRecord(record("5554", "missedCall"));
    EXPECT_TRUE(log->store().setAsidePath().isEmpty());
    const QVariantList onDisk = fileRecords();
    ASSERT_EQ(onDisk.size(), kept + 1);
    EXPECT_EQ(onDisk.last().toMap().value("mobilephone").toString(), QStringLiteral("5554"));
  }
}

// An append the disk refuses half way leaves the file as it was: the closing tags back in place,
// no torn record, and the record kept and written by the next try.
TEST_F(CallLog, AnAppendTheDiskRefusesLeavesTheFileAsItWas) {
  log->addCallRecord(record("5551", "missedCall"));
  log->waitForLogWritten();
  const QByteArray before = [this] {
    QFile f(logPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ListFile::Identity known = ListFile::identityOf(logPath());
  // A file-size limit at the file's own size: the write past it fails as a full disk does.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previousAction {};
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previousAction), 0);
  struct rlimit previous {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  struct rlimit limited = previous;
  limited.rlim_cur = rlim_t(before.size() + 40);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool appended = PlistArrayFile::append(logPath(), {record("5552", "dialedCall")}, known);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::sigaction(SIGXFSZ, &previousAction, nullptr);
  EXPECT_FALSE(appended);
  QFile f(logPath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
}

} // namespace
