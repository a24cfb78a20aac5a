// The skinned window after its language is switched while it runs, at the sizes users run it:
// what it draws keeps up with the new words (the toolbar, the outlines, the dates, the lists'
// widths, the notices' titles and pictures) and stays on the screen.
#include "DialRecordController.h"
#include "DialRecordTab.h"
#include "DrawnChecks.h"
#include "InitController.h"
#include "NSViewExt.h"
#include "QELAlertPanel.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SkinnedWindowFixture.h"
#include "SmsArrivalWindows.h"
#include "SmsSendWindows.h"
#include "StartKnobs.h"
#include "TextFormats.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTreeView>

namespace {

struct Switch {
  const char *native, *language;
};
// English to German and back, as the audit did it.
const Switch kSwitches[] = {{"Deutsch", "German"}, {"English", "English"}};

class LanguageSwitch : public SkinnedWindowFixture {
protected:
  // The window in English at `size`, its modem up and its SIM read.
  bool start(const QSize &size) {
    if (!Word_Globe_Init(tokensOf("English")) || !launchSkinned())
      return false;
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return parts.initController->simPinState() == InitController::kSimReady; }));
    EXPECT_TRUE(quiet());
    parts.window->resize(size);
    EXPECT_TRUE(layoutSettled(parts.window));
    return true;
  }
  void show(const char *page) {
    const QStringList errors =
        StartKnobs::apply(QLatin1String(page), QString(), parts.mainController, parts.controllers);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join("; "));
    EXPECT_TRUE(layoutSettled(parts.window));
  }
  void switchTo(const Switch &to) {
    ASSERT_TRUE(switchLanguage(to.native, to.language));
    ASSERT_TRUE(layoutSettled(parts.window));
  }
  static QString lines(const QStringList &faults) { return faults.join(QLatin1Char('\n')); }
};

// At a width where every toolbar item fits, a switch either way keeps every button on the bar,
// titled, uncovered and apart (the bar went empty, the titles faint behind the title buttons).
TEST_F(LanguageSwitch, AWideWindowKeepsItsToolbarButtonsAcrossASwitch) {
  if (!start(QSize(1366, 740)))
    GTEST_SKIP() << "no session bus";
  show("Internet");
  ASSERT_TRUE(parts.mainController->toolbarButtonsInMore().isEmpty()) << "every item fits at this width";
  const int buttons = parts.mainController->toolbarButtonCount();
  EXPECT_TRUE(drawn::toolbarFaults(parts.mainController, "English").isEmpty())
      << qPrintable(lines(drawn::toolbarFaults(parts.mainController, "English")));
  for (const Switch &to : kSwitches) {
    SCOPED_TRACE(to.language);
    switchTo(to);
    EXPECT_EQ(parts.mainController->toolbarButtonCount(), buttons);
    EXPECT_TRUE(parts.mainController->toolbarButtonsInMore().isEmpty());
    const QStringList faults = drawn::toolbarFaults(parts.mainController, to.language);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(lines(faults));
  }
}

// The Statistics tab's two outlines show each of their rows, worded, one under the other, in
// both languages; a click on the top row chooses that row alone.
TEST_F(LanguageSwitch, TheStatisticsOutlinesShowEveryRowInBothLanguages) {
  if (!start(QSize(800, 547)))
    GTEST_SKIP() << "no session bus";
  show("Statistics");
  struct Outline {
    const char *name;
    QStringList keys;
  };
  const Outline outlines[] = {
      {"outlineStatistics",
       {"Statistics", "Time Last Reset:", "Daily", "Upload Data:", "Download Data:", "Monthly",
        "Upload Data:", "Download Data:", "Yearly", "Upload Data:", "Download Data:"}},
      {"outlineTransfer", {"Transfer", "Transfer Time:", "Upload", "Speed:", "Data:", "Download", "Speed:", "Data:"}},
  };
  const auto check = [&](const char *language) {
    for (const Outline &outline : outlines) {
      SCOPED_TRACE(outline.name);
      auto *view = parts.window->findChild<QTreeView *>(QLatin1String(outline.name));
      ASSERT_NE(view, nullptr);
      QStringList rows;
      const QStringList faults = drawn::rowFaults(view, QLatin1String(language), &rows);
      EXPECT_TRUE(faults.isEmpty()) << qPrintable(lines(faults));
      // Each row's caption as worded, and every figure row with its figure.
      ASSERT_EQ(rows.size(), outline.keys.size()) << qPrintable(rows.join(QLatin1Char('\n')));
      for (int i = 0; i < rows.size(); ++i) {
        const QString caption = Map_Name_Item_of_IndexString(QLatin1String(outline.keys[i].toLatin1()));
        EXPECT_TRUE(rows[i].startsWith(caption)) << qPrintable(rows[i]) << " is not " << qPrintable(caption);
        if (outline.keys[i].endsWith(QLatin1Char(':'))) {
          EXPECT_GT(rows[i].size(), caption.size() + 3) << qPrintable(rows[i]) << " shows no figure";
        }
      }
      // A click on the top row chooses it alone.
      const QModelIndex top = view->model()->index(0, 0);
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(top).center());
      const QModelIndexList chosen = view->selectionModel()->selectedRows();
      ASSERT_EQ(chosen.size(), 1);
      EXPECT_EQ(chosen.first(), top);
      view->clearSelection();
    }
  };
  check("English");
  for (const Switch &to : kSwitches) {
    SCOPED_TRACE(to.language);
    switchTo(to);
    show("Statistics");
    check(to.language);
  }
}

// The records' period pickers write their dates as the table does, in the language switched to.
TEST_F(LanguageSwitch, TheRecordsPeriodPickersFollowTheLanguage) {
  if (!start(QSize(800, 547)))
    GTEST_SKIP() << "no session bus";
  show("DialRecord");
  DialRecordTab *tab = g_DialRecordController ? g_DialRecordController->viewDialRecordTab_.data() : nullptr;
  ASSERT_NE(tab, nullptr);
  const QDate day(2026, 12, 13);
  g_DialRecordController->setPeriodDates(day, day);
  for (const Switch &to : kSwitches) {
    SCOPED_TRACE(to.language);
    switchTo(to);
    show("DialRecord");
    // The table's date of that day at noon begins with the day as the pickers write it.
    const QString tableDate = systemDateTimeString(QDateTime(day, QTime(12, 0)));
    for (QDateEdit *picker : {tab->fromDate, tab->toDate}) {
      EXPECT_EQ(picker->date(), day);
      EXPECT_TRUE(tableDate.startsWith(picker->text() + QLatin1Char(' ')))
          << qPrintable(picker->text()) << " beside the table's " << qPrintable(tableDate);
    }
  }
  // In German the day comes first, with points.
  switchTo(kSwitches[0]);
  EXPECT_EQ(tab->fromDate->text(), QStringLiteral("13.12.26"));
}

// The Messages page's lists are as wide as their longest entry needs in the language switched to
// (the save-number list kept its English width and read "Nummer speic").
TEST_F(LanguageSwitch, TheMessagesListsTakeTheWidthOfTheirNewWords) {
  if (!start(QSize(800, 547)))
    GTEST_SKIP() << "no session bus";
  show("SMS");
  ASSERT_NE(g_SMSController, nullptr);
  SMSPage *page = g_SMSController->page;
  for (const Switch &to : kSwitches) {
    SCOPED_TRACE(to.language);
    switchTo(to);
    show("SMS");
    for (QComboBox *list : {page->savePhonePopUp, page->popBtnSaveMessage_}) {
      if (!list->isVisible())
        continue;
      // The width a list made now with the same entries asks for.
      QComboBox fresh;
      fresh.setFont(list->font());
      fresh.setStyle(list->style());
      for (int i = 0; i < list->count(); ++i)
        fresh.addItem(list->itemText(i));
      EXPECT_GE(list->width(), fresh.sizeHint().width())
          << qPrintable(list->objectName()) << " \"" << qPrintable(list->currentText()) << "\"";
    }
  }
}

// The notice F1 brings up shows its information picture beside the title, not over it, however
// far the panel grows for its message.
TEST_F(LanguageSwitch, TheHelpNoticesPictureStaysBesideItsTitle) {
  if (!start(QSize(800, 547)))
    GTEST_SKIP() << "no session bus";
  // The skinned panel, as the program makes it.
  QELAlertPanel *alerts = QELAlertPanel::create(&owner);
  alerts->qelSkinManager = skin.get();
  alerts->awakeFromNib();
  QWidget *panel = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("wndQELAlertPanel"))
      panel = w;
  ASSERT_NE(panel, nullptr);
  auto *content = panel->findChild<NSViewExt *>(QStringLiteral("contentView"));
  auto *title = panel->findChild<QLabel *>(QStringLiteral("labelQELAlertPanelTitle"));
  auto *message = panel->findChild<QLabel *>(QStringLiteral("labelQELAlertPanelMsg"));
  ASSERT_TRUE(content && title && message);
  // The help shown is the file of it: the notice names it.
  QELUIController::setUrlOpener([](const QUrl &) { return false; });
  // The columns of the panel's picture that show its blue information sign.
  const auto blueColumns = [](const QImage &image, int height) {
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
      for (int y = 0; y < std::min(height, image.height()); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (c.blue() > 180 && c.red() < 120) {
          columns << x;
          break;
        }
      }
    return columns;
  };
  // The sign as the skin's picture has it, at the picture's own size.
  const QImage own(testsupport::buildBundlePath() + QStringLiteral("/Resources/defaultSkin/alertPanel.png"));
  const QList<int> sign = blueColumns(own, 80);
  const int skinWidth = own.width();
  ASSERT_FALSE(sign.isEmpty());
  for (const Switch &to : kSwitches) {
    SCOPED_TRACE(to.language);
    switchTo(to);
    QAction *help = nullptr;
    for (QAction *a : parts.window->menuBar()->findChildren<QAction *>())
      if (a->shortcut() == QKeySequence(QKeySequence::HelpContents))
        help = a;
    ASSERT_NE(help, nullptr);
    const qsizetype asked = answers->asked().size();
    help->trigger();
    ASSERT_EQ(answers->asked().size(), asked + 1);
    EXPECT_EQ(title->text(), Map_Name_Item_of_IndexString(QStringLiteral("Help")));
    // The picture alone, without the texts over it.
    title->hide();
    message->hide();
    const QImage picture = content->grab().toImage();
    title->show();
    message->show();
    const QList<int> blue = blueColumns(picture, title->geometry().bottom() + 24);
    ASSERT_FALSE(blue.isEmpty()) << "no sign";
    EXPECT_GT(content->width(), skinWidth) << "the panel grew for its message";
    EXPECT_LT(blue.last() + 8, title->x()) << "the sign reaches " << blue.last() << ", the title starts at "
                                           << title->x() << " in a panel " << content->width() << " wide";
    EXPECT_EQ(blue.size(), sign.size()) << "the sign is drawn stretched";
  }
  QELUIController::setUrlOpener({});
}

// A new message's notice has a worded title of its own, not the program's file name.
TEST_F(LanguageSwitch, TheNewMessageNoticeHasAWordedTitle) {
  if (!start(QSize(800, 547)))
    GTEST_SKIP() << "no session bus";
  ASSERT_NE(g_SMSController, nullptr);
  for (const Switch &to : kSwitches) {
    SCOPED_TRACE(to.language);
    switchTo(to);
    g_SMSController->newSmsArrivedNotification();
    SmsNoteWindow *notice = g_SMSController->newSMSArriveMsg();
    ASSERT_TRUE(testsupport::waitUntil([&] { return notice->isVisible(); }));
    EXPECT_EQ(notice->windowTitle(), Map_Name_Item_of_IndexString(QStringLiteral("Message received")));
    EXPECT_NE(notice->windowTitle(), QCoreApplication::applicationName());
    EXPECT_TRUE(WordGlobe::hasKey(QStringLiteral("Message received")));
    g_SMSController->close_newSMS_Msg();
  }
}

} // namespace

namespace {

// At 1366x740 the composer opens inside the screen's room, its frame included.
TEST_F(LanguageSwitch, TheComposerOpensInsideTheScreen) {
  if (!start(QSize(1366, 740)))
    GTEST_SKIP() << "no session bus";
  show("SMS");
  ASSERT_NE(g_SMSController, nullptr);
  g_SMSController->newMessage();
  QWidget *composer = g_SMSController->messageWindow();
  ASSERT_TRUE(testsupport::waitUntil([&] { return composer->isVisible(); }));
  ASSERT_TRUE(layoutSettled(composer));
  const QRect room = composer->screen()->availableGeometry();
  EXPECT_TRUE(room.contains(composer->frameGeometry()))
      << composer->frameGeometry().bottom() << " below " << room.bottom();
  g_SMSController->closeMessageWin();
}

} // namespace

namespace {

// Words a window already open shows follow a switch at once, not at the user's next key: the
// composer's "Characters/messages" line for the text typed, in each language.
TEST_F(LanguageSwitch, AnOpenComposersCounterFollowsTheSwitch) {
  if (!start(QSize(1366, 740)))
    GTEST_SKIP() << "no session bus";
  show("SMS");
  ASSERT_NE(g_SMSController, nullptr);
  g_SMSController->newMessage();
  SmsEditorWindow *composer = g_SMSController->messageWindow();
  ASSERT_TRUE(testsupport::waitUntil([&] { return composer->isVisible(); }));
  QTest::keyClicks(composer->sendMessageText, QStringLiteral("Hello"));
  // The line as the current wording writes it for five characters in one message.
  const auto counter = [] {
    return fillWordedFormat(Map_Name_Item_of_IndexString(QStringLiteral("%@ %d/%d")),
                            {Map_Name_Item_of_IndexString(QStringLiteral("info:")), 5, 1});
  };
  EXPECT_EQ(composer->textCount->text().toStdString(), counter().toStdString());
  for (const Switch &to : kSwitches) {
    SCOPED_TRACE(to.language);
    switchTo(to);
    EXPECT_EQ(composer->textCount->text().toStdString(), counter().toStdString());
  }
  g_SMSController->closeMessageWin();
}

} // namespace
