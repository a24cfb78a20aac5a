/*
 * Tests for the connection-records page, driven through RecordsFixture. Each test writes a records
 * property list and any configuration first, then calls start() to build the controller (records)
 * and its page (tab), and finally checks the table model, the total texts, the buttons and the
 * files on disk. ScriptedAnswers records every modal question asked while it lives and answers
 * each one from its script, so the confirmations, warnings and the save panel can all be checked.
 * Several tests also read the file back with readList, so that what is saved is checked as well as
 * what is shown.
 */
#include "NSTableViewExt.h"
#include "QELAlertPanel.h"
#include "RecordViews.h"
#include "RecordsFixture.h"
#include "ShippedWording.h"
#include "TestSupport.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>

namespace {

using RecordsTab = RecordsFixture;

TEST_F(RecordsTab, AMissingFileShowsAnEmptyTableWithZeroTotals) {
  start();
  EXPECT_TRUE(records->recordList().isEmpty());
  EXPECT_EQ(tab->table->model()->rowCount(), 0);
  // Six columns, in the order of the exported header: name, start, disconnect time, duration,
  // received and sent.
  EXPECT_EQ(tab->table->model()->columnCount(), 6);
  // Empty totals still print two decimals in kilobytes, and the time prints as HH:MM:SS.
  EXPECT_EQ(records->totalDataText(), "0.00 KB");
  EXPECT_EQ(records->totalTimeText(), "00:00:00");
  EXPECT_FALSE(records->isResetEnabled());
  EXPECT_FALSE(tab->btnDelete->isEnabled());
  EXPECT_FALSE(tab->btnSave->isEnabled());
  // The last reset time is set at the first start.
  EXPECT_TRUE(config->getConfigurationByModuleAndKey("Record", "recordLastResetTime").toDateTime().isValid());
  EXPECT_EQ(records->getTotalData(), 0.0f);
  EXPECT_EQ(records->gettotalTime(), 0);
}

// At the main window's default size (800 px wide: the page 766 px, the table inside its frame)
// every column shows its whole text, the dates of a long month in both languages and after a
// switch from the shorter German dates to the English ones; and the columns fit the table.
TEST_F(RecordsTab, AtTheDefaultSizeEveryColumnShowsItsWholeText) {
  // Loading a word list replaces the global words, so this guard is kept for the whole test and
  // the earlier words are put back when it ends.
  const testsupport::WordsPutBack words;
  const auto load = [](const char *language) {
    return Word_Globe_Init(testsupport::sourcePath(
        QStringLiteral("resources/%1.lproj/LanguageTokenList.txt").arg(QLatin1String(language))));
  };
  // 99 * 3600 + 3599 s is 359999 s, i.e. 99:59:59, the widest duration with two-digit hours. A
  // date late in the month gives two-digit days, and the six-digit figures give the widest data
  // cells.
  writeRecords({record("Internet Flatrate", "2024-09-28T20:58:58Z", 99 * 3600 + 3599, "999999.99", "999999.99")});
  ASSERT_TRUE(load("German"));
  start();
  // 766 px is the page width at the window's default size, as the comment above says.
  tab->resize(766, 380);
  tab->show();
  for (const char *language : {"German", "English"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(load(language));
    // The texts are rebuilt in the language just loaded. processEvents lets the resize and
    // relayout run before any widths are measured.
    records->updateLanguages({});
    QCoreApplication::processEvents();
    QTableView *table = tab->table;
    ASSERT_EQ(table->model()->rowCount(), 1);
    const QFontMetrics metrics(table->font());
    int sum = 0;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
      const QString text = table->model()->index(0, column).data().toString();
      sum += table->columnWidth(column);
      // The last column stretches to what is left: the sum below checks it.
      if (column + 1 < table->model()->columnCount()) {
        // Each column must be at least its text's advance plus 6 px, which leaves room for the
        // cell's padding.
        EXPECT_GE(table->columnWidth(column), metrics.horizontalAdvance(text) + 6)
            << column << ": " << text.toStdString();
      }
    }
    // The widths of all columns, the stretched last one included, must fit inside the viewport.
    EXPECT_LE(sum, table->viewport()->width()) << "the columns run past the table";
  }
  tab->hide();
}

// Years of records are read on a worker: the page says it is busy and fills once they are in.
TEST_F(RecordsTab, ThePageIsBusyUntilTheRecordsAreReadThenFills) {
  writeRecords({record("Home", "2024-03-15T08:00:00Z", 60, "1.00", "1.00"),
                record("Mobile", "2024-03-14T08:00:00Z", 61, "2.00", "2.00")});
  // With false, start returns before the worker has read the file, so the page is still busy and
  // the table is still empty here.
  start(QDate(2024, 3, 15), false);
  EXPECT_TRUE(records->isLoadingRecords());
  EXPECT_FALSE(tab->busy->isHidden());
  EXPECT_EQ(tab->table->model()->rowCount(), 0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !records->isLoadingRecords(); }));
  EXPECT_TRUE(tab->busy->isHidden());
  EXPECT_EQ(tab->table->model()->rowCount(), 2);
  // Data totals add received and sent: 1 + 1 + 2 + 2 = 6 KB.
  EXPECT_EQ(records->totalDataText(), "6.00 KB");
  EXPECT_TRUE(records->isResetEnabled());
  float receive = 0;
  records->getDayRecordReceive(&receive, nullptr, nullptr);
  // Only the "Home" record falls on 15 March, so today's received figure is 1.0.
  EXPECT_FLOAT_EQ(receive, 1.0f);

  // A connection that ends before the read is in waits for it: nothing of the file is lost.
  start(QDate(2024, 3, 15), false);
  ASSERT_TRUE(records->isLoadingRecords());
  // Three rows, three entries in the file and a hidden busy mark: the append waited for the read
  // and did not write over it.
  ASSERT_TRUE(records->appendRecord(record("Third", "2024-03-15T09:00:00Z", 9, "1.00", "1.00")));
  EXPECT_EQ(tab->table->model()->rowCount(), 3);
  EXPECT_EQ(readList(recordPath()).size(), 3);
  EXPECT_TRUE(tab->busy->isHidden());
}

TEST_F(RecordsTab, ShowsTheFileWithTotalsAndAppendsFinishedConnections) {
  writeRecords({record("Home, office", "2024-03-15T08:00:00Z", 100000, "1023.99", "0.01"),
                record("Mobile", "2024-03-14T08:00:00Z", 61, "2048", "1024")});
  start();
  ASSERT_EQ(tab->table->model()->rowCount(), 2);
  auto cell = [&](int row, int column) { return tab->table->model()->index(row, column).data().toString(); };
  EXPECT_EQ(cell(0, 0), "Home, office");
  // 100000 s is 27 h 46 min 40 s.
  EXPECT_EQ(cell(0, 3), "27:46:40");
  EXPECT_EQ(cell(0, 4), "1023.99 KB");
  // 1023.99 KB stays in KB, while 2048 KB switches to 2.00 MB.
  EXPECT_EQ(cell(1, 4), "2.00 MB");
  EXPECT_EQ(cell(1, 5), "1.00 MB");
  // Totals add both directions: 1023.99 + 0.01 + 2048 + 1024 = 4096 KB = 4.00 MB. The time is
  // 100000 + 61 = 100061 s = 27:47:41.
  EXPECT_EQ(records->totalDataText(), "4.00 MB");
  EXPECT_EQ(records->totalTimeText(), "27:47:41");
  EXPECT_TRUE(records->isResetEnabled());
  EXPECT_FLOAT_EQ(records->getTotalData(), 4096.0f);

  // The connection road appends; the table and the totals follow.
  ASSERT_TRUE(records->appendRecord(record("Third", "2024-03-15T09:00:00Z", 9, "1", "1")));
  EXPECT_EQ(tab->table->model()->rowCount(), 3);
  EXPECT_EQ(records->gettotalTime(), 100000 + 61 + 9);
  EXPECT_EQ(readList(recordPath()).size(), 3);
  // The appended record is written last in the file, together with its local address field.
  EXPECT_EQ(readList(recordPath()).last().toMap().value("localaddr").toString(), "10.0.0.2");

  // Today's, this month's and this year's sums (today is 15 March in Berlin).
  float receive = 0, send = 0;
  quint64 time = 0;
  // Today's records are "Home" (1023.99 received, 100000 s) and "Third" (1, 9 s), giving 1024.99
  // and 100009.
  records->getDayRecordReceive(&receive, &send, &time);
  EXPECT_FLOAT_EQ(receive, 1024.99f);
  EXPECT_EQ(time, 100009u);
  // In March all three records count: sent is 0.01 + 1024 + 1 = 1025.01, and time is 100000 + 61 +
  // 9 = 100070.
  records->getMonthRecordReceive(&receive, &send, &time);
  EXPECT_FLOAT_EQ(send, 1025.01f);
  EXPECT_EQ(time, 100070u);
}

TEST_F(RecordsTab, UnreadableRecordsAreKeptAsideWhenTheFirstRecordArrivesAndTheUserIsTold) {
  {
    QFile f(recordPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a property list");
  }
  // Unreadable content loads as an empty list with zero totals; nothing is moved aside yet at this
  // point.
  start();
  EXPECT_TRUE(records->recordList().isEmpty());
  EXPECT_EQ(records->totalDataText(), "0.00 KB");
  // The shipped words, so that the notice's own text is read.
  ASSERT_TRUE(Word_Globe_Init(testsupport::buildBundlePath() +
                              QStringLiteral("/Resources/English.lproj/LanguageTokenList.txt")));
  // The shipped words are cleared when the test ends, so later tests do not read them.
  const auto noWords = qScopeGuard([] { WordGlobe::reset(); });
  ScriptedAnswers told;
  ASSERT_TRUE(records->appendRecord(record("new", "2024-03-15T08:00:00Z", 5, "1", "1")));
  // The first append moves the unreadable file aside under the name pattern shown here, and a new
  // file is started.
  const QStringList aside = QDir(modemList()).entryList({"dialRecordData.plist.unreadable-*"});
  ASSERT_EQ(aside.size(), 1);
  // The user is told where the old records are kept, once.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !told.asked().isEmpty(); }));
  EXPECT_TRUE(told.asked()[0].message.contains(aside[0])) << told.asked()[0].message.toStdString();
  ASSERT_TRUE(records->appendRecord(record("next", "2024-03-15T09:00:00Z", 5, "1", "1")));
  // After a second append and a drain of posted events, there is still exactly one notice.
  EXPECT_TRUE(testsupport::drainPosted());
  EXPECT_EQ(told.asked().size(), 1);
  QFile kept(QDir(modemList()).filePath(aside[0]));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The file set aside holds the old bytes unchanged, and the new file holds only the two new
  // records.
  EXPECT_EQ(kept.readAll(), QByteArray("not a property list"));
  EXPECT_EQ(readList(recordPath()).size(), 2);
}

TEST_F(RecordsTab, APeriodIncludesItsFirstAndLastSecond) {
  // Berlin is UTC+1 in January.
  writeRecords({record("before", "2024-01-09T22:59:59Z", 1, "1", "0"),  // 9 Jan 23:59:59
                record("first", "2024-01-09T23:00:00Z", 2, "2", "0"),   // 10 Jan 00:00:00
                record("last", "2024-01-11T22:59:59Z", 4, "4", "0"),    // 11 Jan 23:59:59
                record("after", "2024-01-11T23:00:00Z", 8, "8", "0")}); // 12 Jan 00:00:00
  start();
  // The period runs from 10 Jan 00:00:00 to 11 Jan 23:59:59 in Berlin, so "first" and "last" are
  // inside and their neighbours one second out are not. Data is 2 + 4 = 6 KB.
  records->setPeriodDates(QDate(2024, 1, 10), QDate(2024, 1, 11));
  records->Show();
  EXPECT_TRUE(records->isShowingPeriodRecord());
  EXPECT_EQ(names(records->recordList()), QStringList({"first", "last"}));
  EXPECT_EQ(records->totalDataText(), "6.00 KB");
  EXPECT_EQ(records->periodText(), "Statistics for period from 2024-01-10 00:00:00 to 2024-01-11 23:59:59");
  // The period's records are also written to the back file, in the same order.
  QStringList inBackFile;
  for (const QVariant &v : readList(backPath()))
    inBackFile << v.toMap().value("connectname").toString();
  EXPECT_EQ(inBackFile, QStringList({"first", "last"}));

  // A one-day period.
  records->setPeriodDates(QDate(2024, 1, 12), QDate(2024, 1, 12));
  records->Show();
  EXPECT_EQ(names(records->recordList()), QStringList({"after"}));

  // A refresh in the period view keeps the period.
  records->updateInterface();
  EXPECT_EQ(names(records->recordList()), QStringList({"after"}));
}

TEST_F(RecordsTab, AnEndBeforeTheStartIsAWrongPeriodAndShowsEverything) {
  writeRecords({record("a", "2024-01-10T10:00:00Z", 1, "1", "0"), record("b", "2024-02-10T10:00:00Z", 1, "1", "0")});
  start();
  ScriptedAnswers answers;
  // The end date lies before the start date, which is a wrong period.
  records->setPeriodDates(QDate(2024, 2, 1), QDate(2024, 1, 31));
  records->Show();
  ASSERT_EQ(answers.asked().size(), 1);
  EXPECT_EQ(answers.asked()[0].title, "Warning");
  EXPECT_EQ(answers.asked()[0].message, "You selected a wrong period");
  EXPECT_EQ(names(records->recordList()), QStringList({"a", "b"}));
  // A wrong period writes no back file.
  EXPECT_FALSE(QFile::exists(backPath()));
}

TEST_F(RecordsTab, DeletingInThePeriodViewTouchesBothFilesAndNothingElse) {
  writeRecords({record("old", "2024-01-01T10:00:00Z", 1, "1", "0"), record("in1", "2024-02-10T10:00:00Z", 2, "2", "0"),
                record("in2", "2024-02-11T10:00:00Z", 4, "4", "0"),
                record("new", "2024-03-01T10:00:00Z", 8, "8", "0")});
  start();
  records->setPeriodDates(QDate(2024, 2, 1), QDate(2024, 2, 28));
  records->Show();
  ASSERT_EQ(names(records->recordList()), QStringList({"in1", "in2"}));

  // Cancel changes nothing.
  records->selectRows({0});
  EXPECT_TRUE(tab->btnDelete->isEnabled());
  {
    // kAlternateAnswer is the cancel answer: the question is asked, but the file keeps all four
    // records.
    ScriptedAnswers cancel({ModalQuestions::kAlternateAnswer});
    records->deleteRecord();
    EXPECT_EQ(cancel.asked().value(0).message, "Are you sure to delete the selected record(s)?");
  }
  EXPECT_EQ(readList(recordPath()).size(), 4);

  records->selectRows({0});
  // With no script, the default answer confirms the delete.
  ScriptedAnswers ok;
  records->deleteRecord();
  EXPECT_EQ(names(records->recordList()), QStringList({"in2"}));
  QStringList inFile;
  for (const QVariant &v : readList(recordPath()))
    inFile << v.toMap().value("connectname").toString();
  // The delete removes "in1" from the main file only, so the records outside the period stay in
  // place.
  EXPECT_EQ(inFile, QStringList({"old", "in2", "new"}));
  const QVariantList back = readList(backPath());
  ASSERT_EQ(back.size(), 1);
  EXPECT_EQ(back[0].toMap().value("connectname").toString(), "in2");
  // Time is counted over the whole file: old 1 + in2 4 + new 8 = 13 s.
  EXPECT_EQ(records->gettotalTime(), 1 + 4 + 8);
  EXPECT_FALSE(tab->btnDelete->isEnabled()); // deselected
  // The totals on screen stay the period's (the limits count the whole file).
  EXPECT_EQ(records->totalDataText(), "4.00 KB");
  // Only "in2" remains in the period view: 4 KB and 4 s.
  EXPECT_EQ(tab->labelTotalData->text(), "4.00 KB");
  EXPECT_EQ(tab->labelTotalTime->text(), "00:00:04");
}

// A records file written by hand or damaged holds figures no connection makes: each record is
// read within an exabyte each way and ten years online, so the totals show figures, not "inf" or
// forty digits, and the limits count something sane.
TEST_F(RecordsTab, RecordsBeyondAnyConnectionAreReadWithinBounds) {
  // The record helper cannot write these figures, so the huge time and received values are set on
  // the map directly.
  QVariantMap huge = record("huge", "2024-01-10T10:00:00Z", 0, "1e308", "0");
  huge.insert("connecttime", qint64(1) << 62);
  huge.insert("receivebyte", 1e308);
  writeRecords({huge, record("small", "2024-01-11T10:00:00Z", 60, "1.00", "0")});
  start();
  EXPECT_FALSE(records->totalDataText().contains("inf")) << records->totalDataText().toStdString();
  // In the unit the figure needs, not in kilobytes of nineteen digits.
  EXPECT_TRUE(records->totalDataText().endsWith(" TB")) << records->totalDataText().toStdString();
  EXPECT_LE(records->totalDataText().size(), 16) << records->totalDataText().toStdString();
  // The time is clamped to about ten years, and 11 * 366 days leaves room for the 60 s record.
  // Being over 60 s shows the huge record still counts.
  EXPECT_LE(records->gettotalTime(), qint64(11) * 366 * 24 * 3600);
  EXPECT_GT(records->gettotalTime(), 60);
  EXPECT_LE(tab->labelTotalTime->text().size(), 12) << tab->labelTotalTime->text().toStdString();
}

TEST_F(RecordsTab, DeleteAllAsksThenEmptiesBothFilesAndStoresTheResetTime) {
  writeRecords({record("a", "2024-01-10T10:00:00Z", 1, "1", "0")});
  // A 2020 reset time is stored before start, so the later check shows it was overwritten.
  config->getConfiguration().insert("Record", QVariantMap{{"recordLastResetTime", utc("2020-01-01T00:00:00Z")}});
  start();
  {
    ScriptedAnswers cancel({ModalQuestions::kAlternateAnswer});
    records->resetRecord();
    // The question text is not checked here, only that the dialog carries the question title.
    EXPECT_EQ(cancel.asked().value(0).title, questionTitle());
  }
  EXPECT_EQ(readList(recordPath()).size(), 1);
  ScriptedAnswers ok;
  records->resetRecord();
  EXPECT_TRUE(records->recordList().isEmpty());
  EXPECT_TRUE(readList(recordPath()).isEmpty());
  // The back file is left in place after a reset.
  EXPECT_TRUE(QFile::exists(backPath()));
  EXPECT_FALSE(records->isResetEnabled());
  // The stored reset time moves from 2020 to the time of the reset.
  EXPECT_GT(config->getConfigurationByModuleAndKey("Record", "recordLastResetTime").toDateTime(),
            utc("2024-01-01T00:00:00Z"));

  // The data-usage reset clears without asking.
  records->appendRecord(record("b", "2024-01-11T10:00:00Z", 1, "1", "0"));
  // The notification empties the file, and ok.asked() still has one entry, so no new question was
  // asked.
  NotificationCenter::defaultCenter().postNotificationName("btnDatausageRestCliked");
  EXPECT_TRUE(readList(recordPath()).isEmpty());
  EXPECT_EQ(ok.asked().size(), 1);
}

TEST_F(RecordsTab, SwitchingTheCountingModeAsksAndClearsOnlyOnOK) {
  writeRecords({record("a", "2024-01-10T10:00:00Z", 1, "1", "0")});
  start();
  EXPECT_TRUE(tab->radioContinuous->isChecked());
  {
    ScriptedAnswers cancel({ModalQuestions::kAlternateAnswer});
    // Switching to 15-minute counting asks first, because it clears the records. On cancel, the
    // radio buttons, the file and the stored flag all stay as they were.
    records->selectIncrease15MinBtn();
    EXPECT_EQ(cancel.asked().value(0).message, "The Connection History will be cancelled, do you want to continue?");
  }
  EXPECT_TRUE(tab->radioContinuous->isChecked());
  EXPECT_FALSE(tab->radio15Min->isChecked());
  EXPECT_EQ(readList(recordPath()).size(), 1);
  EXPECT_FALSE(config->getConfigurationByModuleAndKey("Record", "connectTimeincreaseState").toBool());

  ScriptedAnswers ok;
  // Selecting the mode that is already stored asks nothing.
  records->selectContinuousBtn(); // the mode already stored: no question
  EXPECT_TRUE(ok.asked().isEmpty());
  records->selectIncrease15MinBtn();
  EXPECT_EQ(ok.asked().size(), 1);
  EXPECT_TRUE(tab->radio15Min->isChecked());
  EXPECT_TRUE(readList(recordPath()).isEmpty());
  EXPECT_TRUE(config->getConfigurationByModuleAndKey("Record", "connectTimeincreaseState").toBool());
  // And it is in the file.
  ConfigManager::Locations loc;
  loc.candidates = {modemList()};
  ConfigManager reread(loc);
  EXPECT_TRUE(reread.getConfigurationByModuleAndKey("Record", "connectTimeincreaseState").toBool());
}

TEST_F(RecordsTab, SavesTheShownRecordsThroughTheSavePanel) {
  writeRecords({record("Home, \"office\"", "2024-01-10T10:00:00Z", 100000, "1.00", "2048.00")});
  // The csv export type is chosen through configuration before start.
  config->getConfiguration().insert("Internet", QVariantMap{{"SaveRecordFileType", "csv"}});
  start();
  records->selectRows({0});
  const QString target = root.filePath("export");
  // Only the save panel question is answered through the dialog: the callback finds the panel by
  // its object name, selects the target and accepts. Any other question gets 0.
  ScriptedAnswers answers([&](const ModalQuestion &q) {
    if (q.kind != "saveRecordPanel")
      return 0;
    for (QWidget *w : QApplication::allWidgets())
      if (auto *panel = qobject_cast<QFileDialog *>(w); panel && panel->objectName() == "saveRecordPanel")
        panel->selectFile(target); // the panel adds the required type
    return int(QDialog::Accepted);
  });
  records->saveRecord();
  ASSERT_EQ(answers.asked().size(), 1);
  QFile csv(target + ".csv");
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n');
  // Three lines: the header, one record, and an empty piece after the final newline. Every line
  // ends with a trailing comma.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "Connect Name,Start Time,Disconnect Time,Duration,Data Receive,Data Transport,");
  // A name containing a comma and quotes is put in quotes, with its own quotes doubled.
  EXPECT_TRUE(lines[1].startsWith("\"Home, \"\"office\"\"\",")) << lines[1].toStdString();
  // 100000 s is 27:46:40, 1.00 KB stays in KB, and 2048 KB becomes 2.00 MB.
  EXPECT_TRUE(lines[1].endsWith(",27:46:40,1.00 KB,2.00 MB,")) << lines[1].toStdString();
  EXPECT_EQ(lines[2], "");

  // A declined panel writes nothing.
  ScriptedAnswers decline(QList<int>{0});
  QFile::remove(target + ".csv");
  records->saveRecord();
  EXPECT_FALSE(QFile::exists(target + ".csv"));
}

TEST_F(RecordsTab, APerSimFileAndBackOnDeviceRemoval) {
  writeRecords({record("shared", "2024-01-10T10:00:00Z", 1, "1", "0")});
  writeRecords({record("sim", "2024-01-10T10:00:00Z", 1, "1", "0")},
               QDir(modemList()).filePath("262011234567890_dialRecordData.plist"));
  // With this flag set, a file named after the SIM can be loaded in place of the shared file.
  config->getConfiguration().insert("PCDataWithIMSI", true);
  start();
  records->loadRecordList("262011234567890_dialRecordData.plist");
  EXPECT_EQ(names(records->recordList()), QStringList({"sim"}));
  EXPECT_TRUE(records->getDialRecordFilePathWithFileName().endsWith("262011234567890_dialRecordData.plist"));
  // An empty name keeps the file that is already loaded.
  records->loadRecordList(QString()); // ignored
  EXPECT_EQ(names(records->recordList()), QStringList({"sim"}));
  // Removing the device goes back to the shared file.
  NotificationCenter::defaultCenter().postNotificationName("DeviceRemoved");
  EXPECT_EQ(names(records->recordList()), QStringList({"shared"}));
  // A name never leads out of the folder.
  EXPECT_TRUE(records->getDialRecordFilePathWithFileName("../x.plist").isEmpty());
}

} // namespace

namespace {

// The limit checks refresh ten times a second: a refresh that changes nothing keeps the view.
TEST_F(RecordsTab, ARefreshWithoutChangesKeepsTheSelection) {
  writeRecords({record("a", "2024-01-10T10:00:00Z", 1, "1", "0"), record("b", "2024-01-11T10:00:00Z", 1, "1", "0")});
  start();
  // The selection has to survive repeated refreshes with no changes: the delete button stays
  // enabled, both in the full view and in the period view.
  records->selectRows({1});
  for (int i = 0; i < 3; ++i)
    records->updateInterface();
  EXPECT_TRUE(tab->btnDelete->isEnabled());
  records->setPeriodDates(QDate(2024, 1, 1), QDate(2024, 1, 31));
  records->Show();
  records->selectRows({0});
  records->updateInterface();
  EXPECT_TRUE(tab->btnDelete->isEnabled());
  // A new record changes the view.
  records->appendRecord(record("c", "2024-01-12T10:00:00Z", 1, "1", "0"));
  EXPECT_EQ(names(records->recordList()), QStringList({"a", "b", "c"}));
}

} // namespace

namespace {

// The pages as the main window builds them: the way to the statistics and back.
TEST_F(RecordsTab, GoesToTheStatisticsPageAndBack) {
  writeRecords({record("a", "2024-01-10T10:00:00Z", 1, "1", "0")});
  QTabWidget tabs;
  QObject owner;
  // The pages are built as the main window builds them, and each controller is woken with the
  // shared tab widget.
  RecordViews views = RecordViews::build(&tabs, &owner);
  for (QELUIController *c : views.controllers()) {
    c->tabviewMain = &tabs;
    c->awakeFromNib();
  }
  // The records are read before the page is checked, so recordList holds the file's one record.
  views.records->waitForRecords();
  ASSERT_EQ(tabs.count(), 2);
  // Building the views sets these globals to the new controllers.
  EXPECT_EQ(g_DialRecordController, views.records);
  EXPECT_EQ(statisticForm, views.statistics);
  EXPECT_EQ(transferForm, views.transfer);
  EXPECT_EQ(views.records->recordList().size(), 1);

  // With this provider flag, going to statistics first shows the data-usage notice.
  config->getConfiguration().insert("Provider", QVariantMap{{"MRDW_Statistics", true}});
  ScriptedAnswers answers;
  views.records->goToStatistics();
  EXPECT_EQ(tabs.currentWidget(), views.statisticsPage);
  ASSERT_EQ(answers.asked().size(), 1);
  EXPECT_EQ(answers.asked()[0].message,
            "Data usage is approximate only, please contact your operator for actual usage.");
  // The back button returns to the records page.
  views.statisticsPage->btnGoBack->click();
  EXPECT_EQ(tabs.currentWidget(), views.recordsPage);
}

} // namespace
