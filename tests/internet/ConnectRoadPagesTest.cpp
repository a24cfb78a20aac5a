// The connect road's page and windows: the operator's figures and profile layout, the limit
// windows and notices, the Edit window on a low screen, the connect warning and cancels.
#include "ConnectRoadFixture.h"
#include "MainController.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <utility>
#include <vector>

namespace {
using namespace DataSessionLayout;

TEST_F(ConnectRoadFixture, OperatorFiguresShowWithTheirCaptions) {
  internet(QStringLiteral("DisplayMonthlyData"), true);
  internet(QStringLiteral("ChangePosForProfile"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  parts.window->resize(800, 547);
  parts.window->show();
  answerWith([](const ModalQuestion &) { return 1; });
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->receivedData() > 0; }));
  ASSERT_TRUE(dial()->monthlyDataLabel_ && dial()->monthlyData_);
  EXPECT_TRUE(testsupport::waitUntil([&] { return dial()->monthlyData_->text().endsWith(QLatin1String("KB")); }))
      << dial()->monthlyData_->text().toStdString();
  EXPECT_EQ(dial()->monthlyDataLabel_->text(), w("Monthly Data:"));
  EXPECT_TRUE(dial()->monthlyDataLabel_->isVisible());
  EXPECT_TRUE(dial()->monthlyData_->isVisible());
  EXPECT_EQ(dial()->monthlyDataLabel_->y(), dial()->monthlyData_->y()) << "the caption stands beside its figure";

  ASSERT_TRUE(dial()->APNNotsForZIZ_);
  EXPECT_TRUE(dial()->APNNotsForZIZ_->isVisible());
  EXPECT_EQ(dial()->APNNotsForZIZ_->text(), w("Detail Service Mobile GPRS-Internet"));

  ASSERT_TRUE(dial()->labelDiagMSISDN_ && dial()->tfdDiagMSISDN_);
  EXPECT_FALSE(dial()->tfdDiagMSISDN_->isVisible()) << "no number yet";
  dial()->setDiagMSISDNValue(QStringLiteral("+491701234567"));
  EXPECT_TRUE(dial()->labelDiagMSISDN_->isVisible());
  EXPECT_EQ(dial()->labelDiagMSISDN_->text(), w("MSISDN:"));
  EXPECT_EQ(dial()->tfdDiagMSISDN_->text(), "+491701234567");
  EXPECT_TRUE(dial()->tfdDiagMSISDN_->isVisible());
}

// With the operator's profile layout every control of the profile and of the figures stands
// whole on the page, at the least window size and at a larger one, with the profile's note and
// without it; the note is read whole.
TEST_F(ConnectRoadFixture, OperatorProfileLayoutKeepsEveryControlOnThePage) {
  internet(QStringLiteral("ChangePosForProfile"), true);
  profiles = {profile("Internet", "internet"), profile("Work", "work.apn"), profile("Third", "third.apn"),
              profile("Fourth", "fourth.apn")};
  if (!start())
    GTEST_SKIP() << "no session bus";
  g_MainController->notifyChangeTabViewItem(QStringLiteral("Internet"));
  parts.window->show();
  QWidget *page = dial()->viewInternet_;
  ASSERT_TRUE(page);
  const auto onPage = [page](QWidget *w) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); };
  for (const QSize size : {QSize(800, 547), QSize(1366, 768)}) {
    parts.window->resize(size);
    for (const int item : {1, 4}) {
      SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " item " << item);
      dial()->m_DialConfigList->setCurrentIndex(item);
      emit dial()->m_DialConfigList->activated(item);
      ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->APNNotsForZIZ_->isVisibleTo(page) == (item == 1); }));
      ASSERT_TRUE(layoutSettled(parts.window));
      ASSERT_EQ(page->window()->size(), size);
      QList<QWidget *> controls{dial()->Net_DefaultConfiguration,
                                dial()->m_DialConfigList,
                                dial()->Net_TelNumber,
                                dial()->m_TelephoneNumber,
                                dial()->Net_UserName,
                                dial()->m_Username,
                                dial()->Net_Password,
                                dial()->m_Password,
                                dial()->Net_Status,
                                dial()->m_ConnectState,
                                dial()->Net_Send,
                                dial()->Net_Receive,
                                dial()->Net_ConnectTime,
                                dial()->Net_IPAddress,
                                dial()->m_ConnectButton};
      if (item == 1)
        controls << dial()->APNNotsForZIZ_;
      for (QWidget *w : controls) {
        ASSERT_TRUE(w);
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isVisibleTo(page));
        EXPECT_TRUE(page->rect().contains(onPage(w)))
            << "at " << onPage(w).x() << "," << onPage(w).y() << " " << w->width() << "x" << w->height();
        EXPECT_GE(w->height(), std::min(w->sizeHint().height(), w->minimumSizeHint().height()));
      }
      // The captions stand beside their fields, one row each.
      const std::pair<QWidget *, QWidget *> rows[] = {{dial()->Net_DefaultConfiguration, dial()->m_DialConfigList},
                                                      {dial()->Net_TelNumber, dial()->m_TelephoneNumber},
                                                      {dial()->Net_UserName, dial()->m_Username},
                                                      {dial()->Net_Password, dial()->m_Password}};
      for (const auto &[caption, field] : rows) {
        EXPECT_LT(onPage(caption).right(), onPage(field).left()) << caption->objectName().toStdString();
        EXPECT_TRUE(onPage(caption).intersects(QRect(0, onPage(field).top(), page->width(), field->height())))
            << caption->objectName().toStdString();
      }
      for (size_t i = 1; i < std::size(rows); ++i)
        EXPECT_LE(onPage(rows[i - 1].second).bottom(), onPage(rows[i].second).top());
      if (item == 1) {
        QLabel *note = dial()->APNNotsForZIZ_;
        EXPECT_EQ(note->text(), w("Detail Service Mobile GPRS-Internet"));
        EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "the note is read whole";
        EXPECT_GE(note->width(), note->fontMetrics().horizontalAdvance(note->text().section(QLatin1Char(' '), 0, 0)));
        EXPECT_LE(onPage(dial()->m_Password).bottom(), onPage(note).top()) << "the note follows the fields";
      }
    }
  }
}

// With no profile (none made yet, or a settings folder that cannot be read) the Profile list names
// none, also while the "Edit Configuration" sheet is open: that is an action, not a profile.
TEST_F(ConnectRoadFixture, WithNoProfileTheListNamesNone) {
  profiles = {};
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(dial()->dialConfigArray.isEmpty());
  QComboBox *list = dial()->m_DialConfigList;
  ASSERT_TRUE(list);
  EXPECT_EQ(list->currentText(), QString());
  QStringList shownWhileOpen;
  answerWith([&](const ModalQuestion &q) {
    if (q.kind == QLatin1String("dialConfigWindow"))
      shownWhileOpen << list->currentText();
    return 0;
  });
  const auto sheets = [&] { return askedKinds().count(QStringLiteral("dialConfigWindow")); };
  // The user picks "Edit Configuration" from the list.
  list->setCurrentIndex(0);
  emit list->activated(0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return sheets() == 1; }));
  EXPECT_EQ(shownWhileOpen, QStringList{QString()}) << "the sheet's name stood in the list as a profile";
  EXPECT_EQ(list->currentText(), QString());
  // Once the sheet has ended too.
  ASSERT_TRUE(settle());
  EXPECT_EQ(list->currentText(), QString());
  EXPECT_EQ(list->currentIndex(), -1);
}

// A limit that ends the connection: the 80 % warning the user left open does not stay behind
// the limit's window, and the page says why the connection ended, whole, under the figures, whose
// rows stay on the page.
TEST_F(ConnectRoadFixture, ALimitDisconnectTakesTheWarningAwayAndSaysWhyWhole) {
  NoWaitingAlertInHandlers noWaiting;
  extraSettings.insert(QStringLiteral("ConnectType"), 1);
  module(QStringLiteral("Record"), QStringLiteral("IfSetRecordResetFrequence"), true);
  module(QStringLiteral("Record"), QStringLiteral("recordLimitState"), true);
  module(QStringLiteral("Record"), QStringLiteral("recordDataLimit"), 1);                         // MB
  module(QStringLiteral("Record"), QStringLiteral("recordLimitWarn"), QStringLiteral("1"));       // warn at 80 %
  module(QStringLiteral("Record"), QStringLiteral("recordLimitDisconnect"), QStringLiteral("1")); // at once
  if (!start())
    GTEST_SKIP() << "no session bus";
  g_MainController->notifyChangeTabViewItem(QStringLiteral("Internet"));
  parts.window->resize(800, 547);
  parts.window->show();
  answers.reset(); // the limit windows are the program's own, left open as a user would
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  backend->control(QStringLiteral("SetDataCounters"), {qulonglong(1000), qulonglong(900 * 1024)});
  const auto window = [this](const char *name) { return parts.window->findChild<QDialog *>(QLatin1String(name)); };
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return window("wndLimitWarning") && window("wndLimitWarning")->isVisible(); }));
  backend->control(QStringLiteral("SetDataCounters"), {qulonglong(1000), qulonglong(2 << 20)});
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  // The reached limit is told in the alert layer's window, as every other notice.
  QPointer<QDialog> notice;
  const auto noticeShown = [&] {
    for (QWidget *widget : QApplication::allWidgets()) {
      auto *label = qobject_cast<QLabel *>(widget);
      if (label && label->isVisible() && label->text() == w("Preset limit has been reached.") &&
          qobject_cast<QDialog *>(label->window()) &&
          label->window()->objectName() != QLatin1String("reachLimitsMsg")) {
        notice = qobject_cast<QDialog *>(label->window());
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(testsupport::waitUntil(noticeShown));
  EXPECT_FALSE(window("reachLimitsMsg") && window("reachLimitsMsg")->isVisible()) << "the old plain window";
  EXPECT_FALSE(window("wndLimitWarning")->isVisible()) << "the warning is not left under the limit's window";
  EXPECT_EQ(dial()->limitDisconnectRequests(), 1);
  EXPECT_TRUE(testsupport::waitUntil([&] { return session().state == "idle"; }));
  EXPECT_TRUE(button()->isEnabled());

  QWidget *page = dial()->viewInternet_;
  QLabel *why = dial()->text_reachLimitsInfo;
  ASSERT_TRUE(layoutSettled(parts.window));
  const auto onPage = [page](QWidget *w) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); };
  ASSERT_TRUE(why->isVisibleTo(page));
  EXPECT_EQ(why->text(), w("Modem has been disconnected because you reached the set Time and Data Volume Limites"));
  EXPECT_GE(why->height(), why->heightForWidth(why->width())) << "read whole";
  EXPECT_LE(why->heightForWidth(why->width()), 3 * why->fontMetrics().lineSpacing()) << "on a line or two";
  EXPECT_TRUE(page->rect().contains(onPage(why)));
  for (QWidget *row : std::initializer_list<QWidget *>{dial()->Net_Status, dial()->m_ConnectState, dial()->Net_Send,
                                                       dial()->Net_Receive, dial()->Net_ConnectTime,
                                                       dial()->Net_IPAddress, dial()->m_IPAddress, button()}) {
    SCOPED_TRACE(row->objectName().toStdString());
    EXPECT_TRUE(page->rect().contains(onPage(row)));
    EXPECT_FALSE(onPage(row).intersects(onPage(why)));
  }
  // The notice is answered as the user would; answered, it is gone.
  ASSERT_TRUE(notice);
  notice->accept();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(notice) << "the answered notice is let go of";
}

// With IPv6 and the double-PDP settings the Edit window holds the IPv6 fields below the IPv4
// ones: it shrinks to a low screen (the fields scroll), OK and Cancel stay on the screen, and
// Cancel leaves the profile as it was.
TEST_F(ConnectRoadFixture, TheIPv6EditWindowFitsALowScreenWithItsButtons) {
  internet(QStringLiteral("SupportIPv6"), true);
  internet(QStringLiteral("DualPDPSettings"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  parts.window->show();
  const QRect screen = parts.window->screen()->availableGeometry();
  const int low = std::min(screen.height(), 768); // a laptop's screen, or a lower one
  const QByteArray profilesBefore = [&] {
    QFile f(dir.filePath(QStringLiteral("ModemList/dialConfig.plist")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  bool edited = false;
  answerWith([&](const ModalQuestion &q) {
    if (q.kind == QLatin1String("dialConfigWindow")) {
      dial()->m_configListView->selectRow(1);
      dial()->m_editProfileBtn->click();
      return 1;
    }
    if (q.kind != QLatin1String("profileEditWin"))
      return 1;
    edited = true;
    QDialog *sheet = dial()->m_profileEditWin;
    EXPECT_TRUE(dial()->tabviewIpv6ApnConfig_->isVisibleTo(sheet)) << "the IPv6 fields are offered";
    EXPECT_LE(sheet->minimumSizeHint().height(), low - 100) << "room for the title bar and a panel";
    sheet->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet, testsupport::kBusyCeilingMs));
    QApplication::processEvents();
    EXPECT_TRUE(screen.contains(sheet->geometry()))
        << sheet->x() << "," << sheet->y() << " " << sheet->width() << "x" << sheet->height();
    for (QPushButton *b : {dial()->m_profileEditOKBtn.data(), dial()->m_profileEditCancelBtn.data()}) {
      EXPECT_TRUE(b->isVisible());
      EXPECT_TRUE(screen.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << b->objectName().toStdString();
      EXPECT_TRUE(sheet->rect().contains(QRect(b->mapTo(sheet, QPoint(0, 0)), b->size())));
    }
    sheet->hide();
    return 0; // Cancel
  });
  emit dial()->m_DialConfigList->activated(0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return edited; }));
  ASSERT_TRUE(settle());
  QFile f(dir.filePath(QStringLiteral("ModemList/dialConfig.plist")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), profilesBefore) << "Cancel changed nothing";
  EXPECT_TRUE(button()->isEnabled());
}

// "Edit Configuration" opens the profiles' sheet; the list goes on showing the profile in use,
// not the action, while the sheet is open and after.
TEST_F(ConnectRoadFixture, TheProfileListShowsTheProfileWhileItsSheetIsOpen) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  QComboBox *list = dial()->m_DialConfigList;
  ASSERT_GE(list->count(), 2);
  const QString profile = list->currentText();
  ASSERT_NE(list->currentIndex(), 0);
  QString shownWhileOpen;
  answerWith([&](const ModalQuestion &q) {
    if (q.kind == QLatin1String("dialConfigWindow"))
      shownWhileOpen = list->currentText();
    return 1;
  });
  list->setCurrentIndex(0); // as the user's choice does before it is told
  emit list->activated(0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !shownWhileOpen.isEmpty(); }));
  EXPECT_EQ(shownWhileOpen, profile);
  EXPECT_EQ(list->currentText(), profile);
}

// The records' notices and the limit's reason are read whole in the skinned alert panel.
TEST_F(ConnectRoadFixture, RecordAndLimitNoticesFitTheAlertPanel) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  QELAlertPanel *panel = QELAlertPanel::shareAlertPanel();
  if (!panel)
    panel = QELAlertPanel::create(&owner); // the skinned panel's default parts
  ASSERT_TRUE(panel && panel->messageLabel());
  QLabel *message = panel->messageLabel();
  for (const QString &text :
       {fillWordedFormat(w("Dial_RecordsFileTooLarge"), {QStringLiteral("dialRecordData.plist")}),
        fillWordedFormat(w("Dial_RecordsNotSaved"), {QStringLiteral("dialRecordData.plist")}),
        w("Dial_LimitReachedNoConnect"), w("Preset limit has been reached. Do you want to disconnect?")}) {
    message->setText(text);
    EXPECT_LE(message->heightForWidth(message->width()), message->height()) << text.toStdString();
  }
}

// The usage limits are pages of the settings window: the start knob and the records tab's
// "Set limit" open them there, and the 25 % box turns off a warning that would fire.
TEST_F(ConnectRoadFixture, LimitPagesLiveInTheSettingsWindow) {
  module(QStringLiteral("Record"), QStringLiteral("RecordResetFlag"), false); // not a first run
  module(QStringLiteral("Record"), QStringLiteral("LimitSetType"), 0);
  module(QStringLiteral("Record"), QStringLiteral("LimitSetValue"), 1); // MB
  module(QStringLiteral("Record"), QStringLiteral("DataLimitSet"), true);
  module(QStringLiteral("Record"), QStringLiteral("WarningForLimit25"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  parts.window->resize(800, 547);
  parts.window->show();
  const auto mainTab = [] { return g_MainController->tabviewMain->currentWidget()->property("itemIdentifier"); };
  ASSERT_TRUE(g_SettingController);
  for (const char *page : {"Record", "Volume Limit"}) {
    SCOPED_TRACE(page);
    const QStringList errors =
        StartKnobs::apply(QStringLiteral("Setting/") + QLatin1String(page), QString(), g_MainController, {});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
    EXPECT_EQ(mainTab().toString(), "Setting");
    EXPECT_EQ(g_SettingController->currentSettingPage(), page);
  }
  VolumeLimitPage *volume = g_DialRecordController->volumeLimitPage();
  EXPECT_TRUE(volume->isVisible()) << "shown in the settings window";
  EXPECT_EQ(volume->window(), parts.window);
  EXPECT_TRUE(volume->checkBox25LimitWarn_->isVisible());
  EXPECT_EQ(volume->checkBox25LimitWarn_->text(), w("Warn before 25% of the limit is reached"));
  ASSERT_TRUE(volume->checkBox25LimitWarn_->isChecked());
  EXPECT_EQ(g_DialRecordController->recordSettingWindow()->window(), parts.window);

  // The records tab's entry point leads to the same page.
  g_SettingController->openSettingPage(QStringLiteral("System"));
  g_MainController->notifyChangeTabViewItem(QStringLiteral("DialRecord"));
  g_DialRecordController->viewDialRecordTab_->btnSetLimit->click();
  EXPECT_EQ(mainTab().toString(), "Setting");
  EXPECT_EQ(g_SettingController->currentSettingPage(), "Volume Limit");

  volume->checkBox25LimitWarn_->click();
  EXPECT_FALSE(volume->checkBox25LimitWarn_->isChecked());
  answerWith([](const ModalQuestion &) { return 1; });
  EXPECT_TRUE(volume->btnSetRecordApply_->isEnabled());
  volume->btnSetRecordApply_->click();
  EXPECT_FALSE(ConfigService::readValue(QStringLiteral("Record"), QStringLiteral("WarningForLimit25")).toBool())
      << askedMessages().join(" | ").toStdString();
  answerWith([](const ModalQuestion &) { return 1; });
  g_MainController->notifyChangeTabViewItem(QStringLiteral("Internet"));
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  backend->control(QStringLiteral("SetDataCounters"), {qulonglong(1000), qulonglong(300 * 1024)});
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->receivedData() > 290 * 1024; }));
  // The status poll (a tick of 100 ms), which checks the limit, has come since.
  ASSERT_TRUE(testsupport::outlastTimers(100));
  EXPECT_FALSE(askedMessages().contains(w("Total data is reaching 25 percent of the limit")))
      << "the box turned the warning off";
}

TEST_F(ConnectRoadFixture, ConnectWarningSheetAsksOnceAndItsCancelStops) {
  module(QStringLiteral("Setting"), QStringLiteral("connectWarningsDisplay"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(dial()->wndConnectWarning_);
  answerWith([](const ModalQuestion &) { return 0; });
  button()->click();
  // Whatever the answer set off has come: by package, by a posted call or by the short delay a
  // connect is made after.
  ASSERT_TRUE(settle());
  ASSERT_TRUE(testsupport::outlastTimers(50));
  EXPECT_EQ(askedKinds(), QStringList{QStringLiteral("connectWarningWin")});
  EXPECT_EQ(received(kDialMajor, kDialConnect), 0);
  answerWith([](const ModalQuestion &) { return 1; });
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  EXPECT_EQ(askedKinds(), QStringList{QStringLiteral("connectWarningWin")});
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  answerWith([](const ModalQuestion &) { return 1; });
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  EXPECT_TRUE(askedKinds().isEmpty()) << "asked once until the device goes";
}

TEST_F(ConnectRoadFixture, FailedManualConnectSaysWhyOnBothRoads) {
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    extraSettings.insert(QStringLiteral("ConnectType"), type);
    if (!start())
      GTEST_SKIP() << "no session bus";
    backend->control(QStringLiteral("SetConnectOutcome"), {QStringLiteral("internet"), QStringLiteral("fail")});
    button()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !failed.isEmpty() || dial()->connectFailureText().size(); }));
    ASSERT_TRUE(waitStatus(DialController::kDisconnected));
    ASSERT_TRUE(settle());
    EXPECT_EQ(dial()->m_ConnectState->text(), w("Dial_ConnectFailed"));
    EXPECT_TRUE(button()->isEnabled());
    // At the window's least size the reason is there whole, and the graph keeps its width.
    parts.window->resize(800, 547);
    parts.window->show();
    ASSERT_TRUE(layoutSettled(parts.window));
    QLabel *state = dial()->m_ConnectState;
    ASSERT_TRUE(state->isVisible());
    EXPECT_GE(state->height(), state->heightForWidth(state->width())) << "the reason is cut";
    EXPECT_GE(state->width(), 60);
    EXPECT_GE(dial()->speedView->width(), dial()->speedView->minimumWidth());
    EXPECT_GE(dial()->speedView->width(), state->width() / 2) << "the graph is squeezed";
    NetworkWindowFixture::TearDown();
    parts = {};
    failed.clear();
    answers.reset();
  }
}

TEST_F(ConnectRoadFixture, ConnectUnderWayIsCancelledFromTheButton) {
  data.insert(QStringLiteral("StepMs"), 400); // a slow network: time to change one's mind
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnecting));
  ASSERT_TRUE(testsupport::waitUntil([&] { return button()->isEnabled(); }));
  EXPECT_EQ(button()->text(), w("Internet_btnConnect_Cancel"));
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_EQ(received(kDialMajor, kDialDisconnect), 1);
  EXPECT_EQ(received(kDialMajor, kDialConnect), 1);
  EXPECT_TRUE(failed.isEmpty()) << "a cancel is no failure";
  EXPECT_TRUE(records().isEmpty());
  EXPECT_EQ(session().state, "idle");
  EXPECT_NE(dial()->m_ConnectState->text(), w("Dial_ConnectFailed"));
  EXPECT_TRUE(button()->isEnabled());
}

// The Record settings of a Volume Limit of 1 MB, warned at 80 % and at 100 %.
std::vector<std::pair<const char *, QVariant>> oneMbLimitWarnedAt80And100() {
  return {{"RecordResetFlag", false}, {"LimitSetType", 0},         {"LimitSetValue", 1}, // MB
          {"DataLimitSet", true},     {"WarningForLimit80", true}, {"WarningForLimit100", true}};
}

// Ctrl+Q while the profiles' sheet is open (`editing`: and its Edit sheet over it, with a change
// typed, which the quit asks about and the user discards): the program ends, the Edit sheet ended
// as its Cancel ends it (the profiles' file keeps nothing of the typed change), and nothing is
// left open.
class QuitFromProfileSheets : public ConnectRoadFixture {
protected:
  void quitWithCtrlQ(bool editing) {
    if (!start())
      GTEST_SKIP() << "no session bus";
    parts.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parts.window, testsupport::kBusyCeilingMs));
    const QString path = dir.filePath(QStringLiteral("ModemList/dialConfig.plist"));
    const auto fileNow = [&path] {
      QFile f(path);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = fileNow();
    answers.reset(); // the sheets for real
    // Each sheet holds the call that opened it in a loop of its own until it ends: what the user
    // does in it comes from a timer, which fires in that loop.
    enum { ConfigSheet, EditSheet, Pressed } stage = ConfigSheet;
    QStringList asked;
    // The quit's question over the typed change, answered Discard: a timer of its own, as the
    // question comes while the user's timer is still pressing the keys (a timer never fires inside
    // its own call).
    QTimer answering;
    answering.setInterval(10);
    QObject::connect(&answering, &QTimer::timeout, [&] {
      auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!question || question->objectName() != QLatin1String("threeWayQuestion") || !question->isVisible())
        return;
      asked << question->text();
      for (QAbstractButton *button : question->buttons())
        if (question->buttonRole(button) == QMessageBox::DestructiveRole)
          button->click();
    });
    answering.start();
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (stage == ConfigSheet && dial()->m_dialConfigWindow && dial()->m_dialConfigWindow->isVisible()) {
        if (!editing) {
          stage = Pressed;
          QTest::keyClick(dial()->m_configListView, Qt::Key_Q, Qt::ControlModifier);
          return;
        }
        stage = EditSheet;
        dial()->m_configListView->selectRow(1);
        QTimer::singleShot(0, dial(), [this] { dial()->m_editProfileBtn->click(); });
      } else if (stage == EditSheet && dial()->m_profileEditWin && dial()->m_profileEditWin->isVisible()) {
        stage = Pressed;
        dial()->editForm_.provider->setText(QStringLiteral("Half typed"));
        QTest::keyClick(dial()->editForm_.provider, Qt::Key_Q, Qt::ControlModifier);
      }
    });
    user.start();
    emit dial()->m_DialConfigList->activated(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return stage == Pressed; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return g_MainController->terminating(); }))
        << "Ctrl+Q did nothing while the sheet was open";
    EXPECT_FALSE(dial()->m_dialConfigWindow->isVisible());
    EXPECT_FALSE(dial()->m_profileEditWin && dial()->m_profileEditWin->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(fileNow().contains("Half typed"));
    EXPECT_EQ(fileNow(), before);
    if (editing)
      EXPECT_EQ(asked, QStringList{w("The changes to the profile \"%1\" have not been saved. Save them before "
                                     "quitting?")
                                       .arg(QStringLiteral("Half typed"))});
    else
      EXPECT_TRUE(asked.isEmpty()) << "nothing was typed";
  }
};

TEST_F(QuitFromProfileSheets, CtrlQInTheProfilesSheetQuits) {
  quitWithCtrlQ(false);
}

TEST_F(QuitFromProfileSheets, CtrlQInItsEditSheetQuitsKeepingNothingTyped) {
  quitWithCtrlQ(true);
}

} // namespace

// "Set Limit" cleared is no limit: Apply takes it without asking for a value, the settings file
// holds it off, and a connection past the old limit hears nothing of it. Set again with a value,
// the limit is back and warns at the next connect.
TEST_F(ConnectRoadFixture, TheVolumeLimitSwitchesOffAndOnAgain) {
  NoWaitingAlertInHandlers noWaiting;
  extraSettings.insert(QStringLiteral("ConnectType"), 0);
  for (const auto &[key, value] : oneMbLimitWarnedAt80And100())
    module(QStringLiteral("Record"), QLatin1String(key), value);
  if (!start())
    GTEST_SKIP() << "no session bus";
  parts.window->show();
  DialRecordController *records = g_DialRecordController;
  const auto saved = [this] {
    QVariantMap s;
    Plist::readDictionary(dir.filePath(QStringLiteral("ModemList/settings.plist")), &s);
    return s.value(QStringLiteral("Record")).toMap();
  };
  const QString reached = w("The preset limit on the data volume that is set on the modem has now reached.");
  // Connects, moves the counters past the limit, lets the status poll see them twice, and
  // disconnects: what the limit said meanwhile.
  const auto connectPastTheLimit = [this] {
    answerWith([](const ModalQuestion &) { return ModalQuestions::kDefaultAnswer; });
    button()->click();
    EXPECT_TRUE(waitStatus(DialController::kConnected));
    backend->control(QStringLiteral("SetDataCounters"), {qulonglong(1000), qulonglong(3 << 20)});
    EXPECT_TRUE(testsupport::waitUntil([&] { return dial()->receivedData() >= (3 << 20); }));
    const int polls = received(kDialMajor, kDialStatus);
    EXPECT_TRUE(testsupport::waitUntil([&] { return received(kDialMajor, kDialStatus) >= polls + 2; }));
    EXPECT_TRUE(settle());
    const QStringList said = askedMessages();
    button()->click();
    EXPECT_TRUE(waitStatus(DialController::kDisconnected));
    return said;
  };

  records->viewDialRecordTab_->btnSetLimit->click();
  VolumeLimitPage *page = records->volumeLimitPage();
  ASSERT_TRUE(page->isVisible());
  ASSERT_TRUE(page->checkDataVolumeSet_->isChecked());
  EXPECT_TRUE(page->limit.data.field->isEnabled());

  // Off.
  answerWith([](const ModalQuestion &) { return ModalQuestions::kDefaultAnswer; });
  page->checkDataVolumeSet_->click();
  EXPECT_FALSE(page->limit.data.field->isEnabled()) << "no value is asked for a limit that is off";
  EXPECT_FALSE(page->limit.time.field->isEnabled());
  page->btnSetRecordApply_->click();
  EXPECT_EQ(askedMessages(), QStringList{w("Are you sure you want to change the limit settings?")});
  EXPECT_FALSE(saved().value("DataLimitSet").toBool());
  EXPECT_EQ(saved().value("LimitSetValue").toInt(), 0);
  EXPECT_TRUE(saved().value("WarningForLimit100").toBool()) << "the warnings stay chosen";
  EXPECT_EQ(records->viewDialRecordTab_->labelLimit->text(), QString());
  // The page shown again still says off.
  records->loadRecordSetting();
  EXPECT_FALSE(page->checkDataVolumeSet_->isChecked());
  EXPECT_FALSE(page->limit.data.field->isEnabled());
  EXPECT_EQ(connectPastTheLimit(), QStringList()) << "a limit switched off warns of nothing";

  // On again: the records hold more than the limit now, so the next connect is told at once.
  answerWith([](const ModalQuestion &) { return ModalQuestions::kDefaultAnswer; });
  page->checkDataVolumeSet_->click();
  ASSERT_TRUE(page->limit.data.field->isEnabled());
  page->limit.data.field->setText(QStringLiteral("1"));
  page->btnSetRecordApply_->click();
  EXPECT_EQ(askedMessages(), QStringList{w("Are you sure you want to change the limit settings?")});
  EXPECT_TRUE(saved().value("DataLimitSet").toBool());
  EXPECT_EQ(saved().value("LimitSetValue").toInt(), 1);
  EXPECT_EQ(records->viewDialRecordTab_->labelLimit->text(), QStringLiteral("1 ") + w("MB"));
  EXPECT_EQ(connectPastTheLimit(), QStringList{reached});
}

// The Volume Limit speaks on both roads: over NDIS the modem pushes its counters instead of
// answering a poll, and the first push past the limit warns once.
TEST_F(ConnectRoadFixture, TheVolumeLimitWarnsOverNdisAsOverDialUp) {
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    NoWaitingAlertInHandlers noWaiting;
    extraSettings.insert(QStringLiteral("ConnectType"), type);
    for (const auto &[key, value] : oneMbLimitWarnedAt80And100())
      module(QStringLiteral("Record"), QLatin1String(key), value);
    QFile::remove(dir.filePath(QStringLiteral("ModemList/") + kCMDialRecordFile)); // the other road's record
    if (!start())
      GTEST_SKIP() << "no session bus";
    answerWith([](const ModalQuestion &) { return ModalQuestions::kDefaultAnswer; });
    button()->click();
    ASSERT_TRUE(waitStatus(DialController::kConnected));
    backend->control(QStringLiteral("SetDataCounters"), {qulonglong(1000), qulonglong(3 << 20)});
    const QString reached = w("The preset limit on the data volume that is set on the modem has now reached.");
    EXPECT_TRUE(testsupport::waitUntil([&] { return askedMessages().contains(reached); }))
        << "asked: " << askedMessages().join(QStringLiteral(" | ")).toStdString();
    // Further figures past the limit say nothing more.
    const float seen = dial()->receivedData();
    backend->control(QStringLiteral("SetDataCounters"), {qulonglong(2000), qulonglong(4 << 20)});
    EXPECT_TRUE(testsupport::waitUntil([&] { return dial()->receivedData() > seen; }));
    EXPECT_TRUE(settle());
    EXPECT_EQ(askedMessages().count(reached), 1);
    button()->click();
    EXPECT_TRUE(waitStatus(DialController::kDisconnected));
    NetworkWindowFixture::TearDown();
    parts = {};
    failed.clear();
    answers.reset();
  }
}

// Each NDIS connection is told of the limit anew, as each dial-up one is: the second connection,
// past the limit from its start, warns again.
TEST_F(ConnectRoadFixture, EachNdisConnectionWarnsOfTheVolumeLimit) {
  NoWaitingAlertInHandlers noWaiting;
  extraSettings.insert(QStringLiteral("ConnectType"), 1);
  for (const auto &[key, value] : oneMbLimitWarnedAt80And100())
    module(QStringLiteral("Record"), QLatin1String(key), value);
  if (!start())
    GTEST_SKIP() << "no session bus";
  answerWith([](const ModalQuestion &) { return ModalQuestions::kDefaultAnswer; });
  const QString reached = w("The preset limit on the data volume that is set on the modem has now reached.");
  for (int connection = 1; connection <= 2; ++connection) {
    SCOPED_TRACE(connection);
    button()->click();
    ASSERT_TRUE(waitStatus(DialController::kConnected));
    backend->control(QStringLiteral("SetDataCounters"),
                     {qulonglong(1000 * connection), qulonglong((3 << 20) + connection)});
    EXPECT_TRUE(testsupport::waitUntil([&] { return askedMessages().count(reached) == connection; }))
        << "asked: " << askedMessages().join(QStringLiteral(" | ")).toStdString();
    button()->click();
    ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  }
}
