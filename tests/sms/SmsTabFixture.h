/*
 * Gives each SMS test a main window whose SMS settings and PC list file the test fills in before
 * calling start(), which runs the base setup, points the modem-list folder at the test folder,
 * writes the PC list if one was chosen, installs a shared SmsService and launches the scenario.
 * TearDown undoes these steps in reverse order and also removes any lock folder that blockPcWrites
 * left behind. The other helpers read table cells, select rows, pick a position and box, and count
 * the questions that were asked.
 */
#pragma once
// The SMS tab against the simulated modem, with a PC list and SMS settings of the test's own:
// the fixture and the helpers the message tests share.
#include "../mainwindow/MainWindowFixture.h"
#include "ModalQuestions.h"
#include "NotificationCenter.h"
#include "Plist.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SmsArrivalWindows.h"
#include "SmsListFiles.h"
#include "SmsSendWindows.h"
#include "SmsService.h"
#include "SmsSource.h"
#include "SmsTableModel.h"
#include "UIMsg.h"
#include "WordGlobe.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimeZone>
#include <QtEndian>
#include <ctime>

namespace {

// Box names and their numbers, given as the boxOrder setting so that all seven boxes, the
// delivery-report box included, have a place.
const QVariantMap kAllBoxes = {{"InBox", 0},        {"OutBox", 1},       {"DraftBox", 2},          {"DeletedBox", 3},
                               {"ImportantBox", 4}, {"BroadCastBox", 5}, {"DELIVERY_REPORTBOX", 6}};

inline QString word(const char *key) {
  return Map_Name_Item_of_IndexString(QLatin1String(key));
}

// Dates fall on one fixed day at 08:minute UTC, so minute must stay within 0 to 59 for a valid
// time; keys in extra replace the defaults, because insert overwrites an existing key.
inline QVariantMap flat(const QString &text, const QString &number, int minute, const QVariantMap &extra = {}) {
  QVariantMap r = {{"messagetext", text},
                   {"mobilephone", number},
                   {"date", QDateTime(QDate(2026, 12, 3), QTime(8, minute), QTimeZone::utc())},
                   {"stat", QString()}};
  for (auto it = extra.cbegin(); it != extra.cend(); ++it)
    r.insert(it.key(), it.value());
  return r;
}

// The number, date and state are repeated in both concatSmsInfo and smsInfo; at 09:minute these
// records come after any flat record from the same day.
inline QVariantMap full(const QString &text, const QString &number, int minute, int state = 1) {
  const QDateTime date(QDate(2026, 12, 3), QTime(9, minute), QTimeZone::utc());
  return {{"concatSmsFlag", false},
          {"concatSmsInfo", QVariantMap{{"mobilephone", number}, {"date", date}, {"stat", state}}},
          {"smsInfo", QVariantMap{{"mobilephone", number}, {"messagetext", text}, {"date", date}, {"stat", state}}}};
}

class SmsStuck : public MainWindowFixture {
protected:
  QVariantMap smsSettings{{"boxOrder", kAllBoxes}};
  QVariantMap pcList;
  std::unique_ptr<SmsService> service;

  QString modemList() const { return dir.filePath(QStringLiteral("ModemList")); }
  QString pcPath() const { return modemList() + QStringLiteral("/SmsList_PC.plist"); }
  QVariantMap settingsOverrides() const override { return {{"SMS", smsSettings}}; }

  // Nothing starts here: each test first adjusts smsSettings and pcList, then calls start().
  void SetUp() override {}
  // The operator's usage messages: the number they come from and the words that mark 75 % and
  // 100 % of the volume.
  void useUsageMessageRules() {
    smsSettings.insert("SMS_CheckSmsIsFlowValueSms_ifNeeded", true);
    smsSettings.insert("SMS_FlowValueSMSJudegeConditions",
                       QVariantMap{{"FlowValueSMS_PhoneNumber", "10086"},
                                   {"FLowValueSMS_Bandbreite", "volume"},
                                   {"FlowValueSMS_SeventyFivePercentKey", "75%"},
                                   {"FlowValueSMS_OneHundredPercentKey1", "100%"},
                                   {"FlowValueSMS_OneHundredPercentKey2", "used up"}});
  }
  // The settings and PC list the test chose, then the window against the scenario.
  bool start(const QString &scenario = QStringLiteral("sms-lists")) {
    MainWindowFixture::SetUp();
    qputenv("QEL_MODEMLIST_DIR", modemList().toLocal8Bit());
    // With no PC list chosen, no file is written and the list file stays absent.
    if (!pcList.isEmpty())
      Plist::writeFile(pcPath(), pcList);
    // The shared service is in place before launch and is cleared only after the window has been
    // torn down.
    service = std::make_unique<SmsService>();
    SmsService::setSharedSmsService(service.get());
    return launch(scenario);
  }
  void TearDown() override {
    ModalQuestions::closeAllQuestions();
    MainWindowFixture::TearDown();
    SmsService::setSharedSmsService(nullptr);
    service.reset();
    qunsetenv("QEL_MODEMLIST_DIR");
    // Removes a folder left by blockPcWrites, so a test that fails while writes are blocked does
    // not leave the lock in place.
    QDir(pcPath() + QStringLiteral(".lock")).removeRecursively();
  }

  SMSController *c() const { return g_SMSController; }
  SMSPage *page() const { return c()->page; }
  // The main window at the smallest size it is shown at, on the SMS tab.
  bool showOnSmsTab() {
    parts.window->resize(800, 547);
    parts.window->show();
    // Walks up to the nearest enclosing QTabWidget and selects the page's own tab; if there is
    // none, only the visibility wait decides the result.
    for (QWidget *w = page()->parentWidget(); w; w = w->parentWidget())
      if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
        tabs->setCurrentIndex(tabs->indexOf(page()));
        break;
      }
    return testsupport::waitUntil([&] { return page()->isVisible(); });
  }
  SmsTableModel *table() const { return c()->tableModel(); }
  bool ready() const {
    return testsupport::waitUntil(
        [&] { return c()->boxList(1, 0).size() == 3 && c()->getNetCardStatus() == 12 && c()->receivePosition() == 1; });
  }
  void choose(int position, int box) {
    // Each row is mapped through the position order and the box display order, then the selection
    // handler is called directly after the row is set.
    page()->saveAtPos->setCurrentRow(c()->qelPositionManager().getPositionOrderByPositon(position));
    c()->selectSaveAt();
    page()->msgBoxSelectAt->setCurrentRow(c()->getBoxDisplayOrderWithBox(box, page()->msgBoxSelectAt->count()));
    c()->msgBoxSelect();
  }
  void selectRows(const QList<int> &rows) {
    QItemSelectionModel *selection = page()->msgBoxList->selectionModel();
    selection->clearSelection();
    // The earlier selection is cleared first, and each row is added as a whole row.
    for (int row : rows)
      selection->select(table()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QString cell(int row, const char *column) const {
    // The column is looked up by its id in columnIds, so the helper follows the model's column
    // order.
    return table()
        ->data(table()->index(row, int(SmsTableModel::columnIds().indexOf(QLatin1String(column)))), Qt::DisplayRole)
        .toString();
  }
  QVariantList fileBox(const QString &file, const char *box) const { return smslistfiles::box(modemList(), file, box); }
  static QString textOf(const QVariant &record) { return smslistfiles::textOf(record); }
  QStringList texts(const QString &file, const char *box) const { return smslistfiles::texts(modemList(), file, box); }
  int said(const QString &message) const {
    int n = 0;
    // Counts exact matches of the message; saidContaining below counts every question whose
    // message holds the given part.
    for (const ModalQuestion &q : answers->asked())
      n += q.message == message;
    return n;
  }
  int saidContaining(const QString &part) const {
    int n = 0;
    for (const ModalQuestion &q : answers->asked())
      n += q.message.contains(part);
    return n;
  }
  // While this folder stands where the PC list's lock file goes, no write of the list succeeds.
  void blockPcWrites(bool blocked) {
    const QString lock = pcPath() + QStringLiteral(".lock");
    // Any plain file at the lock path is removed first, so mkpath can make the folder.
    QFile::remove(lock);
    if (blocked)
      QDir().mkpath(lock);
    else
      QDir(lock).removeRecursively();
  }
};

} // namespace
