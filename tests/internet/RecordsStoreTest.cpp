#include "DialRecordStore.h"
#include "ListFile.h"
#include "Plist.h"
#include "RecordsFixture.h"
#include "SafeFile.h"
#include "TestSupport.h"
#include "TextFormats.h"
#include "WordGlobe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimeZone>

#include <atomic>
#include <cerrno>
#include <functional>

namespace {

using RecordsStore = RecordsFixture;

// The scanner and the general plist reader agree on every shape a record file may take.
TEST_F(RecordsStore, ReadsWhatThePlistModuleWritesAndWritesWhatItReads) {
  QVariantMap full = record("a&b <c> \"d\"", "2024-03-01T10:00:00Z", 100000, "12.50", "3.25");
  full.insert("localaddr", qint64(167772162));
  full.insert("extraReal", 2.5);
  full.insert("extraBool", true);
  full.insert("extraDate", utc("2020-01-02T03:04:05Z"));
  const QVariantMap bare{{"connectname", QString("")}};
  const QVariantMap unusual{{"connecttime", 12.0}, {"blob", QByteArray("\x01\x02", 2)}, {"receivebyte", qint64(7)}};
  const QVariantList list{full, bare, unusual, QString("not a record")};
  QVariant parsedVariant;
  ASSERT_TRUE(Plist::fromData(Plist::toXml(list), &parsedVariant));

  DialRecordList parsed;
  ASSERT_TRUE(DialRecordFile::parse(Plist::toXml(list), &parsed));
  ASSERT_EQ(parsed.size(), 3); // the text entry is no record
  EXPECT_EQ(parsed[0].connectName, "a&b <c> \"d\"");
  EXPECT_EQ(parsed[0].connectTime, 100000);
  EXPECT_DOUBLE_EQ(parsed[0].receiveKB, 12.5);
  EXPECT_EQ(parsed[0].startMs, utc("2024-03-01T10:00:00Z").toMSecsSinceEpoch());
  EXPECT_EQ(parsed[0].localAddr().toLongLong(), 167772162);
  EXPECT_TRUE(parsed[1].hasName);
  EXPECT_FALSE(parsed[1].hasStart);
  EXPECT_EQ(parsed[2].connectTime, 12);
  EXPECT_DOUBLE_EQ(parsed[2].receiveKB, 7);
  EXPECT_EQ(parsed[2].extra.value("blob").toByteArray(), QByteArray("\x01\x02", 2));

  // Written back, the file reads the same through the general reader.
  QVariant back;
  ASSERT_TRUE(Plist::fromData(DialRecordFile::toXml(parsed), &back));
  const QVariantList backList = back.toList();
  ASSERT_EQ(backList.size(), 3);
  EXPECT_EQ(backList[0].toMap(), full);
  EXPECT_EQ(backList[1].toMap(), bare);

  // Binary form, empty array, and things that are no record list.
  DialRecordList out;
  EXPECT_TRUE(DialRecordFile::parse(DialRecordFile::toXml({}), &out));
  EXPECT_TRUE(out.isEmpty());
  for (const QByteArray &bad : {QByteArray("garbage"), QByteArray(), Plist::toXml(QVariantMap{{"k", 1}}),
                                QByteArray("<plist><array><dict><key>x</key><string>unterminated"),
                                QByteArray("<!DOCTYPE plist"), QByteArray("<?xml version"), QByteArray("<!-- open")})
    EXPECT_FALSE(DialRecordFile::parse(bad, &out)) << bad.constData();
}

// Amounts and addresses in the forms this program writes are held as numbers and written back
// digit for digit; any other form is kept as the file had it.
TEST_F(RecordsStore, KeepsEveryAmountAndAddressFormWhileHoldingTheCommonOnesAsNumbers) {
  struct Case {
    QVariant amount;
    QVariant address;
    bool compact; // the amount held as a number alone
  };
  const Case cases[] = {
      {QString("12.50"), QString("10.0.0.2"), true},
      {QString("0.05"), QString("255.255.255.255"), true},
      {QString("1234567890123.45"), qint64(167772162), true}, // 15 digits: rebuilt exactly
      {QString("12345678901234.56"), QString("010.0.0.2"), false},
      {QString("12.5"), QString("1.2.3"), false},
      {QString("007.00"), QString("256.1.1.1"), false},
      {QString("-1.00"), QString(""), true},
      {QString("-0.00"), QString("0.0.0.0"), false},
      {QString("-01.00"), QString("0.0.0.0"), false},
      {QString(" 3.00"), QString("1.2.3.4 "), false},
      {QString("1,50"), 2.5, false},
      {qint64(7), QVariant(), false},
      {2.25, true, false},
  };
  QVariantList list;
  for (const Case &c : cases) {
    QVariantMap r = record("n", "2024-03-01T10:00:00Z", 1, "0.00", "0.00");
    r.insert("receivebyte", c.amount);
    r.insert("sendbyte", c.amount);
    r.remove("localaddr");
    if (c.address.isValid())
      r.insert("localaddr", c.address);
    r.insert("zzzLast", QString("after every known key"));
    r.insert("aaaFirst", 1);
    list << r;
  }
  const QByteArray xml = Plist::toXml(list);
  DialRecordList parsed;
  ASSERT_TRUE(DialRecordFile::parse(xml, &parsed));
  ASSERT_EQ(parsed.size(), qsizetype(std::size(cases)));
  for (qsizetype i = 0; i < parsed.size(); ++i) {
    const Case &c = cases[i];
    const DialRecord &r = parsed[i];
    SCOPED_TRACE(c.amount.toString().toStdString());
    EXPECT_DOUBLE_EQ(r.receiveKB, recordAmountValue(c.amount));
    EXPECT_EQ(r.receiveForm == DialRecord::Form::Hundredths, c.compact);
    EXPECT_EQ(r.receiveByte(), c.amount);
    EXPECT_EQ(r.localAddr(), c.address);
    EXPECT_EQ(r.toMap(), list[i].toMap());
    // The general reader takes the same file to the same records.
    EXPECT_EQ(DialRecord::fromMap(list[i].toMap()).toMap(), list[i].toMap());
    EXPECT_TRUE(DialRecord::fromMap(list[i].toMap()).sameContent(r));
  }
  // Common records keep nothing aside; written back, every value reads as it was.
  EXPECT_EQ(parsed[0].extra.size(), 2); // the two keys the program does not read
  QVariant back;
  ASSERT_TRUE(Plist::fromData(DialRecordFile::toXml(parsed), &back));
  EXPECT_EQ(back.toList(), list);
  // Each record's keys in the order a property list writer sorts them, as before.
  const QByteArray written = DialRecordFile::toXml({parsed[0]});
  QStringList keys;
  for (qsizetype at = written.indexOf("<key>"); at >= 0; at = written.indexOf("<key>", at + 1))
    keys << QString::fromUtf8(written.mid(at + 5, written.indexOf("</key>", at) - at - 5));
  EXPECT_EQ(keys, list[0].toMap().keys());

  // Records of one connection name share its text.
  writeRecords({record("Shared name", "2024-03-01T10:00:00Z", 1, "1.00", "1.00"),
                record("Shared name", "2024-03-02T10:00:00Z", 1, "1.00", "1.00")});
  DialRecordStore store(recordPath());
  store.refresh();
  ASSERT_EQ(store.count(), 2);
  EXPECT_TRUE(store.records()[0].connectName.isSharedWith(store.records()[1].connectName));
}

// The first read may run on a worker: it is taken in when it ends, and whatever needs the
// records meanwhile (an append above all) waits for it instead of writing over the file.
TEST_F(RecordsStore, ReadsInTheBackgroundAndWhatNeedsTheRecordsWaitsForThem) {
  QVariantList list;
  for (int i = 0; i < 2000; ++i)
    list << record(QString("r%1").arg(i), "2024-03-01T10:00:00Z", 1, "1.00", "0.50");
  writeRecords(list);
  QObject context;
  {
    DialRecordStore store(recordPath());
    int told = 0;
    store.reloadInBackground(&context, [&] { ++told; });
    EXPECT_TRUE(store.isLoading());
    ASSERT_TRUE(testsupport::waitUntil([&] { return told == 1; }));
    EXPECT_FALSE(store.isLoading());
    EXPECT_EQ(store.count(), 2000);
    EXPECT_DOUBLE_EQ(store.totals().dataKB(), 3000.0);
    EXPECT_FALSE(store.refresh()); // the worker's stamp is the file's
  }
  {
    DialRecordStore store(recordPath());
    int told = 0;
    store.reloadInBackground(&context, [&] { ++told; });
    // An append before the read is in: every record of the file stays.
    ASSERT_TRUE(store.append(DialRecord::fromMap(record("new", "2024-03-02T10:00:00Z", 1, "1.00", "1.00"))));
    EXPECT_FALSE(store.isLoading());
    EXPECT_EQ(store.count(), 2001);
    EXPECT_EQ(readList(recordPath()).size(), 2001);
    ASSERT_TRUE(testsupport::waitUntil([&] { return told == 1; })); // still told, once
  }
  // A store that goes while its read runs is not called afterwards.
  int told = 0;
  {
    DialRecordStore store(recordPath());
    store.reloadInBackground(&context, [&] { ++told; });
  }
  // The store waited for its worker as it went, so the worker's end is already on its way here.
  ASSERT_TRUE(testsupport::drainPosted());
  EXPECT_EQ(told, 0);
}

TEST_F(RecordsStore, KeepsTotalsOnEveryChangeAndRereadsOnlyAChangedFile) {
  writeRecords({record("one", "2024-03-01T10:00:00Z", 60, "1.50", "0.50"),
                record("two", "2024-03-02T10:00:00Z", 30, "2.00", "1.00")});
  DialRecordStore store(recordPath());
  EXPECT_TRUE(store.refresh());
  EXPECT_FALSE(store.refresh()); // nothing changed: not read again
  EXPECT_DOUBLE_EQ(store.totals().dataKB(), 5.0);
  EXPECT_EQ(store.totals().seconds, 90);

  ASSERT_TRUE(store.append(DialRecord::fromMap(record("three", "2024-03-03T10:00:00Z", 10, "1.00", "1.00"))));
  EXPECT_DOUBLE_EQ(store.totals().dataKB(), 7.0);
  EXPECT_EQ(readList(recordPath()).size(), 3);
  EXPECT_EQ(readList(recordPath())[0].toMap(), record("one", "2024-03-01T10:00:00Z", 60, "1.50", "0.50"));
  EXPECT_FALSE(store.refresh()); // our own write is no change

  // A record changed after reading is written as it is now, not as it was read.
  DialRecord changed = store.records()[1];
  changed.setReceiveByte(QStringLiteral("5.00"));
  QVariant written;
  ASSERT_TRUE(Plist::fromData(DialRecordFile::toXml({changed}), &written));
  EXPECT_EQ(written.toList()[0].toMap().value("receivebyte").toString(), "5.00");

  store.removeIds({store.records()[0].id});
  EXPECT_DOUBLE_EQ(store.totals().dataKB(), 5.0);
  EXPECT_EQ(store.totals().seconds, 40);

  // Another writer: the next refresh sees it. Its file is stamped later than the one read, as a
  // write at a later time is, however soon after this one it comes.
  const QDateTime readStamp = QFileInfo(recordPath()).lastModified();
  writeRecords({record("other", "2024-03-04T10:00:00Z", 5, "9.00", "0")});
  {
    QFile written(recordPath());
    ASSERT_TRUE(written.open(QIODevice::ReadWrite));
    ASSERT_TRUE(written.setFileTime(readStamp.addSecs(1), QFileDevice::FileModificationTime));
  }
  EXPECT_TRUE(store.refresh());
  EXPECT_EQ(store.count(), 1);
  EXPECT_DOUBLE_EQ(store.totals().dataKB(), 9.0);

  ASSERT_TRUE(store.clear());
  EXPECT_EQ(store.totals().seconds, 0);
  EXPECT_TRUE(readList(recordPath()).isEmpty());
}

// An unreadable file is kept aside; a failed write keeps the record for the next one.
TEST_F(RecordsStore, NeverLosesRecordsToAnUnreadableFileOrAFailedWrite) {
  {
    QFile f(recordPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<plist><array><dict>broken");
  }
  DialRecordStore store(recordPath());
  store.refresh();
  EXPECT_TRUE(store.fileWasUnreadable());
  EXPECT_TRUE(store.isEmpty());
  ASSERT_TRUE(store.append(DialRecord::fromMap(record("new", "2024-03-01T10:00:00Z", 1, "1", "1"))));
  ASSERT_FALSE(store.setAsidePath().isEmpty());
  QFile aside(store.setAsidePath());
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
  EXPECT_EQ(aside.readAll(), QByteArray("<plist><array><dict>broken"));
  EXPECT_EQ(readList(recordPath()).size(), 1);

  // A folder that cannot be made: the write fails, the record waits in memory.
  const QString blocked = root.filePath("blocked");
  QFile block(blocked);
  ASSERT_TRUE(block.open(QIODevice::WriteOnly));
  block.close();
  DialRecordStore failing(blocked + "/records.plist");
  EXPECT_FALSE(failing.append(DialRecord::fromMap(record("first", "2024-03-01T10:00:00Z", 1, "1", "1"))));
  EXPECT_TRUE(failing.hasUnsavedChanges());
  EXPECT_FALSE(failing.refresh()); // the file never replaces unsaved records
  ASSERT_TRUE(QFile::remove(blocked));
  ASSERT_TRUE(QDir().mkpath(blocked));
  EXPECT_TRUE(failing.append(DialRecord::fromMap(record("second", "2024-03-02T10:00:00Z", 1, "1", "1"))));
  EXPECT_FALSE(failing.hasUnsavedChanges());
  EXPECT_EQ(readList(blocked + "/records.plist").size(), 2);
}

// A records file too large to hold is refused whole: nothing of it is read, the user is told
// once, and the file is kept (set aside at the next write, byte for byte).
TEST_F(RecordsStore, ATooLargeFileIsRefusedWholeToldOnceAndKept) {
  QVariantList list;
  for (int i = 0; i < 400; ++i)
    list << record(QStringLiteral("c%1").arg(i), "2024-03-01T10:00:00Z", 60, "1.00", "2.00");
  writeRecords(list);
  const qint64 size = QFileInfo(recordPath()).size();
  QFile original(recordPath());
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray bytes = original.readAll();
  original.close();

  struct Case {
    qint64 limit;
    bool refused;
    int held;
  };
  for (const Case c : {Case{size, false, 400}, Case{size - 1, true, 0}, Case{1, true, 0}}) {
    DialRecordStore store(recordPath());
    store.setMaxFileBytes(c.limit);
    store.refresh();
    EXPECT_EQ(store.fileWasTooLarge(), c.refused) << c.limit;
    EXPECT_EQ(store.records().size(), c.held) << "never a part of the file";
  }

  // The real limit, against a sparse file of the next size up: refused without reading.
  ASSERT_TRUE(QFile::resize(recordPath(), DialRecordFile::kMaxFileBytes + 1));
  {
    DialRecordStore store(recordPath());
    store.refresh();
    EXPECT_TRUE(store.fileWasTooLarge());
    EXPECT_TRUE(store.isEmpty());
  }
  ASSERT_TRUE(QFile::resize(recordPath(), 0));
  writeRecords(list);

  // Through the controller: one notice however often the records are looked at.
  ScriptedAnswers answers;
  tab = std::make_unique<DialRecordTab>();
  records = std::make_unique<DialRecordController>();
  records->viewDialRecordTab_ = tab.get();
  records->mutableStore().setMaxFileBytes(size - 1);
  records->awakeFromNib();
  records->waitForRecords();
  records->updateInterface();
  records->getTotalDataAndTime();
  const QString notice = fillWordedFormat(Map_Name_Item_of_IndexString(QStringLiteral("Dial_RecordsFileTooLarge")),
                                          {QFileInfo(recordPath()).fileName()});
  int notices = 0;
  for (const ModalQuestion &q : answers.asked())
    if (q.message == notice)
      ++notices;
  EXPECT_EQ(notices, 1);
  EXPECT_TRUE(records->store().isEmpty());
  // A new record starts a new file; the refused one is kept aside unchanged.
  ASSERT_TRUE(records->appendRecord(record("new", "2024-03-02T10:00:00Z", 5, "1", "1")));
  const QString aside = records->store().setAsidePath();
  ASSERT_FALSE(aside.isEmpty());
  QFile kept(aside);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), bytes);
  EXPECT_EQ(readList(recordPath()).size(), 1);
}

// A full disk while records are added: the user is told once however many writes fail, the
// records stay in memory, and they reach the file by the retry timer or by the next change once
// the disk has room again.
TEST_F(RecordsStore, AFailedSaveIsToldOnceKeepsTheRecordsAndIsTriedAgain) {
  // Every save that meets the full disk tries one write, and fails there.
  static std::atomic<int> refusedWrites{0};
  struct DiskFull {
    DiskFull() {
      SafeFile::setWriteFaultForTesting([](qint64) {
        ++refusedWrites;
        return ENOSPC;
      });
    }
    ~DiskFull() { SafeFile::setWriteFaultForTesting(nullptr); }
  };
  const QString notice = fillWordedFormat(Map_Name_Item_of_IndexString(QStringLiteral("Dial_RecordsNotSaved")),
                                          {QFileInfo(recordPath()).fileName()});
  const auto notices = [&](const ScriptedAnswers &answers) {
    int n = 0;
    for (const ModalQuestion &q : answers.asked())
      if (q.message == notice)
        ++n;
    return n;
  };
  writeRecords({record("old", "2024-03-01T10:00:00Z", 60, "1", "1")});
  ScriptedAnswers answers;
  start();
  records->setSaveRetryIntervalMs(50);
  {
    // The records are written beside the window: the failure is told once the write is over.
    DiskFull full;
    records->appendRecord(record("a", "2024-03-02T10:00:00Z", 5, "1", "1"));
    records->appendRecord(record("b", "2024-03-03T10:00:00Z", 5, "1", "1"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return records->isSaveFailing(); }));
    records->store().waitForWrites();
    QCoreApplication::processEvents();
    EXPECT_EQ(notices(answers), 1) << "one notice, not one per save";
    EXPECT_EQ(names(records->store().records()), QStringList({"old", "a", "b"}));
    EXPECT_EQ(names(records->recordList()), QStringList({"old", "a", "b"})) << "the tab shows them too";
    // Retries while the disk is still full say nothing more, and the file keeps what it had.
    const int refused = refusedWrites;
    ASSERT_TRUE(testsupport::waitUntil([&] { return refusedWrites >= refused + 2; })); // two retries
    EXPECT_EQ(notices(answers), 1);
    EXPECT_EQ(readList(recordPath()).size(), 1);
  }
  // Room again: the retry timer writes everything held, without a new change.
  ASSERT_TRUE(testsupport::waitUntil([this] { return readList(recordPath()).size() == 3; }));
  ASSERT_TRUE(testsupport::waitUntil([this] { return !records->isSaveFailing(); }));
  EXPECT_FALSE(records->store().hasUnsavedChanges());

  // A new failure after a success is news again; this time the next change writes them (the
  // timer is set far off).
  records->setSaveRetryIntervalMs(3600 * 1000);
  {
    DiskFull full;
    records->appendRecord(record("c", "2024-03-04T10:00:00Z", 5, "1", "1"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return notices(answers) == 2; }));
  }
  ASSERT_TRUE(records->appendRecord(record("d", "2024-03-05T10:00:00Z", 5, "1", "1")));
  ASSERT_TRUE(testsupport::waitUntil([this] { return !records->isSaveFailing(); }));
  const QVariantList onDisk = readList(recordPath());
  ASSERT_EQ(onDisk.size(), 5);
  EXPECT_EQ(onDisk.at(3).toMap().value("connectname").toString(), QStringLiteral("c"));
  EXPECT_EQ(notices(answers), 2);
}

// Day, month and year sums in a zone with daylight saving, across a month's and a year's end.
TEST_F(RecordsStore, SumsTodayThisMonthAndThisYearInLocalTime) {
  struct Case {
    const char *start; // UTC
    const char *today; // local date
    bool day, month, year;
  };
  const Case cases[] = {
      // 00:30 on 1 January in Berlin is still 31 December in UTC.
      {"2023-12-31T23:30:00Z", "2024-01-01", true, true, true},
      {"2023-12-31T22:59:59Z", "2024-01-01", false, false, false}, // 23:59:59 on 31 December
      {"2023-12-31T22:59:59Z", "2023-12-31", true, true, true},
      {"2024-01-01T22:59:59Z", "2024-01-01", true, true, true},  // the day's last second
      {"2024-01-01T23:00:00Z", "2024-01-01", false, true, true}, // the next day
      // 31 March 2024, the day of 23 hours: it starts at 23:00 UTC the day before.
      {"2024-03-30T23:00:00Z", "2024-03-31", true, true, true},
      {"2024-03-30T22:59:59Z", "2024-03-31", false, true, true},
      {"2024-03-31T21:59:59Z", "2024-03-31", true, true, true},
      {"2024-03-31T22:00:00Z", "2024-03-31", false, false, true}, // 1 April, 00:00 local
      // The month runs to "day 31": in February that is 2 March, which holds no records yet
      // when today is in February.
      {"2024-02-29T12:00:00Z", "2024-02-10", false, true, true},
      {"2024-01-31T12:00:00Z", "2024-02-10", false, false, true},
  };
  for (const Case &c : cases) {
    DialRecordStore store;
    store.replaceAll({DialRecord::fromMap(record("x", c.start, 10, "1.25", "0.75"))});
    const QDate today = QDate::fromString(c.today, Qt::ISODate);
    const RecordSums day = store.sumsIn(dayWindow(today, berlin));
    const RecordSums month = store.sumsIn(monthWindow(today, berlin));
    const RecordSums year = store.sumsIn(yearWindow(today, berlin));
    EXPECT_EQ(day.seconds == 10, c.day) << c.start << " " << c.today;
    EXPECT_EQ(month.seconds == 10, c.month) << c.start << " " << c.today;
    EXPECT_EQ(year.seconds == 10, c.year) << c.start << " " << c.today;
    if (c.year) {
      EXPECT_DOUBLE_EQ(year.receiveKB, 1.25);
      EXPECT_DOUBLE_EQ(year.sendKB, 0.75);
    }
  }
}

// Every write of the records file seen by the write seam: on which thread, and how many bytes.
struct WritesSeen {
  static inline std::atomic<int> onMain{0};
  static inline std::atomic<int> beside{0};
  static inline std::atomic<qint64> largest{0};
  static inline Qt::HANDLE mainThread = nullptr;
  WritesSeen() {
    onMain = 0;
    beside = 0;
    largest = 0;
    mainThread = QThread::currentThreadId();
    SafeFile::setWriteFaultForTesting([](qint64 bytes) {
      ++(QThread::currentThreadId() == mainThread ? onMain : beside);
      largest = std::max<qint64>(largest, bytes);
      return 0;
    });
  }
  ~WritesSeen() { SafeFile::setWriteFaultForTesting(nullptr); }
};

QVariantList manyRecords(int count) {
  QVariantList list;
  for (int i = 0; i < count; ++i)
    list << RecordsFixture::record(
        QStringLiteral("n%1").arg(i),
        QDateTime(QDate(2024, 1, 1), QTime(8, 0), QTimeZone::utc()).addSecs(qint64(i) * 3600).toString(Qt::ISODate),
        60 + i, QStringLiteral("%1.25").arg(i), "0.50");
  return list;
}

QStringList namesOnDisk(const QVariantList &list) {
  QStringList out;
  for (const QVariant &v : list)
    out << v.toMap().value("connectname").toString();
  return out;
}

// A change to one record costs that record on the disk, in place, whoever wrote the file last
// (another writer of the format, or this program written whole): a new record is its own bytes at
// the end, a record deleted is blanked where it lies, and the file keeps its inode. The records
// on the disk are the store's after every step.
TEST_F(RecordsStore, AChangeOfOneRecordWritesThatRecordWhereTheRecordsLie) {
  const QVariantList initial = manyRecords(400);
  for (const bool ownWholeWrite : {false, true}) {
    SCOPED_TRACE(ownWholeWrite ? "the file as this program writes it whole" : "the file as another writer wrote it");
    QFile::remove(recordPath());
    writeRecords(initial);
    DialRecordStore store(recordPath());
    store.refresh();
    ASSERT_EQ(store.count(), 400);
    if (ownWholeWrite) {
      DialRecordList all = store.records();
      ASSERT_TRUE(store.replaceAll(all));
    }
    const auto inode = [this] { return ListFile::identityOf(recordPath()).inode; };
    const quint64 firstInode = inode();
    qint64 size = QFileInfo(recordPath()).size();
    ASSERT_GT(size, 400 * 200);

    // A connection ends.
    const QVariantMap added = record("added", "2024-03-01T10:00:00Z", 5, "7.25", "1.00");
    ASSERT_TRUE(store.append(DialRecord::fromMap(added)));
    EXPECT_EQ(inode(), firstInode) << "the file was written whole";
    EXPECT_GT(QFileInfo(recordPath()).size(), size);
    EXPECT_LT(QFileInfo(recordPath()).size(), size + 1024) << "more than the record's bytes";
    QVariantList onDisk = readList(recordPath());
    ASSERT_EQ(onDisk.size(), 401);
    EXPECT_EQ(onDisk.last().toMap(), added);
    size = QFileInfo(recordPath()).size();

    // Delete of one record, then of a period's (several at once).
    ASSERT_TRUE(store.removeIds({store.records().at(200).id}));
    QSet<quint64> period;
    for (int i = 10; i < 20; ++i)
      period.insert(store.records().at(i).id);
    ASSERT_TRUE(store.removeIds(period));
    EXPECT_EQ(inode(), firstInode) << "the file was written whole";
    EXPECT_EQ(QFileInfo(recordPath()).size(), size) << "the records are blanked where they lie";
    onDisk = readList(recordPath());
    QStringList expected = namesOnDisk(initial);
    expected.removeAt(200);
    expected.remove(10, 10);
    expected << "added";
    EXPECT_EQ(namesOnDisk(onDisk), expected);

    // What the store holds is what another reader finds, and the next change goes on in place.
    DialRecordStore other(recordPath());
    other.refresh();
    EXPECT_FALSE(other.fileWasUnreadable());
    EXPECT_EQ(other.count(), store.count());
    EXPECT_DOUBLE_EQ(other.totals().dataKB(), store.totals().dataKB());
    ASSERT_TRUE(other.append(DialRecord::fromMap(record("later", "2024-03-02T10:00:00Z", 5, "1.00", "1.00"))));
    EXPECT_EQ(inode(), firstInode);
    EXPECT_EQ(namesOnDisk(readList(recordPath())).last(), "later");
  }
}

// The Records page's changes (a connection's end, Delete of a chosen record, the period reset)
// are written beside the window: nothing on the main thread, a record's bytes each.
TEST_F(RecordsStore, ThePagesChangesAreWrittenBesideTheWindowARecordEach) {
  writeRecords(manyRecords(2000));
  start(QDate(2024, 6, 1));
  ASSERT_EQ(records->recordList().size(), 2000);
  ScriptedAnswers ok;
  struct Step {
    const char *what;
    std::function<void()> change;
    int removed;
    int added;
    // Whether the records file is the only file the step writes (the reset also keeps its time
    // in the settings, on the main thread).
    bool recordsAlone = true;
  };
  const QList<Step> steps = {
      {"a connection ends", [&] { records->appendRecord(record("ended", "2024-05-31T10:00:00Z", 5, "2.00", "1.00")); },
       0, 1},
      {"Delete of one chosen record",
       [&] {
         records->selectRows({700});
         records->deleteRecord();
       },
       1, 0},
      {"the period reset",
       [&] {
         records->clearRecordFrom(QDateTime(QDate(2024, 1, 2), QTime(0, 0), berlin),
                                  QDateTime(QDate(2024, 1, 4), QTime(0, 0), berlin));
       },
       48, 0, false},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    const quint64 inode = ListFile::identityOf(recordPath()).inode;
    const qsizetype before = records->store().count();
    {
      WritesSeen seen;
      step.change();
      // Read once what was handed to the writer is on the disk.
      EXPECT_EQ(readList(recordPath()).size(), before - step.removed + step.added);
      if (step.recordsAlone) {
        EXPECT_EQ(seen.onMain.load(), 0) << "written on the main thread";
      }
      EXPECT_GE(seen.beside.load(), 1);
      EXPECT_LT(seen.largest.load(), 2048 * std::max(1, step.removed)) << "more than the records' bytes";
    }
    EXPECT_EQ(ListFile::identityOf(recordPath()).inode, inode) << "the file was written whole";
    EXPECT_EQ(records->store().count(), before - step.removed + step.added);
    EXPECT_EQ(readList(recordPath()).size(), records->store().count());
  }
}

// A machine that went down in the middle of an append leaves the last record torn: the records
// before it are read whole (the file is neither refused nor set aside), and the next change
// writes the file whole again.
TEST_F(RecordsStore, ARecordTornByACrashLeavesTheEarlierRecordsWhole) {
  writeRecords(manyRecords(50));
  {
    DialRecordStore store(recordPath());
    store.refresh();
    ASSERT_TRUE(store.append(DialRecord::fromMap(record("torn", "2024-03-01T10:00:00Z", 5, "1.00", "1.00"))));
  }
  QFile file(recordPath());
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const QByteArray whole = file.readAll();
  const qsizetype tornAt = whole.lastIndexOf("<key>connecttime</key>");
  ASSERT_GT(tornAt, 0);
  ASSERT_TRUE(file.resize(tornAt));
  file.close();

  DialRecordStore store(recordPath());
  store.refresh();
  EXPECT_FALSE(store.fileWasUnreadable());
  ASSERT_EQ(store.count(), 50);
  EXPECT_EQ(store.records().last().connectName, "n49");
  ASSERT_TRUE(store.append(DialRecord::fromMap(record("after", "2024-03-02T10:00:00Z", 5, "1.00", "1.00"))));
  EXPECT_TRUE(store.setAsidePath().isEmpty());
  const QVariantList onDisk = readList(recordPath());
  ASSERT_EQ(onDisk.size(), 51);
  EXPECT_EQ(onDisk.last().toMap().value("connectname").toString(), "after");
}

} // namespace
