// The windows that ask or tell something over the main window are sheets as every other: on
// their window (its transient child), titled, offering close only, and grown to their wrapped
// text, in English and German at the window's smallest size.
#include "CallPage.h"
#include "CompoundCallController.h"
#include "ConfigManager.h"
#include "DiagnosticsWindow.h"
#include "DialController.h"
#include "DialRecordController.h"
#include "DrawnChecks.h"
#include "InitController.h"
#include "InternetPage.h"
#include "MainController.h"
#include "PBContactDialog.h"
#include "PBController.h"
#include "PBPage.h"
#include "RecordLimitWindows.h"
#include "RoamWindows.h"
#include "SMSController.h"
#include "SkinnedWindowFixture.h"
#include "SmsSendWindows.h"
#include "USSDContrller.h"
#include "UpdatePhonebookWindow.h"
#include "UserRegistrationSheet.h"
#include "WLANController.h"
#include "WLANPage.h"
#include "WordGlobe.h"

#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWindow>
#include <functional>

namespace {

using WordGlobe::word;

// One dialog: how the program fills and shows it, the window it belongs to (none: the main
// window), the key of its title (its kind for a notice or a question, else its matter) and how the
// program takes it down (none: hidden).
struct SheetDialogCase {
  const char *name;
  QDialog *(*open)();
  QWidget *(*owner)();
  const char *title;
  void (*close)() = nullptr;
};

// The router's rule sheets, on a router page built beside the window's own pages (the shipped
// settings have no router tab): worded and opened as the page does.
QDialog *routerSheet(QPointer<QDialog> WLANController::*sheet) {
  if (!g_WLANController) {
    QWidget *main = g_MainController->mainWindow;
    auto *tabs = new QTabWidget(main);
    tabs->hide();
    auto *c = new WLANController(main);
    tabs->addTab(WLANPage::build(c, tabs), QStringLiteral("WLAN"));
    c->wndMain = main;
    c->tabviewMain = tabs;
    c->qelMsgCenter = g_MainController->qelMsgCenter;
    c->sendHook = [](int, int, const QByteArray &) {};
    c->awakeFromNib();
  }
  QDialog *dialog = g_WLANController->*sheet;
  if (dialog)
    dialog->show();
  return dialog;
}

QDialog *shownSheet(QDialog *dialog) {
  if (dialog)
    dialog->show();
  return dialog;
}

const SheetDialogCase kDialogs[] = {
    {"limit warning",
     [] {
       // Through the controller's own road: the notice opens as the counters bring it.
       g_DialController->runLimitWarning(word(QStringLiteral("Total data is reaching 80 percent of the limit")));
       return static_cast<QDialog *>(g_DialController->wndLimitWarning_.data());
     },
     nullptr, "Warning"},
    {"profile list", [] { return shownSheet(g_DialController->m_dialConfigWindow); }, nullptr, "Edit Configuration"},
    {"profile editor", [] { return shownSheet(g_DialController->m_profileEditWin); },
     [] { return static_cast<QWidget *>(g_DialController->m_dialConfigWindow.data()); }, "Edit"},
    {"profile account", [] { return shownSheet(g_DialController->checkUernameWin_); }, nullptr, "Connect"},
    {"connect warning", [] { return shownSheet(g_DialController->wndConnectWarning_); }, nullptr, "Confirm"},
    {"APN prompt",
     [] {
       g_DialController->promptOfAPNForZIZ_->setText(word(QStringLiteral("Detail Service Hyper.NET")));
       return shownSheet(g_DialController->promptOfAPNWinForZIZ_);
     },
     nullptr, "Confirm"},
    {"call kind", [] { return shownSheet(g_CompoundCallController->page->selectDialCallStyleWin); }, nullptr, "Call"},
    {"user registration", [] { return shownSheet(g_MainController->userRegisteWnd()); }, nullptr, "User Registration"},
    {"service provider code",
     [] {
       // Built where the configuration asks for the code at the start.
       ConfigManager::sharedConfigManager()->getConfiguration().insert(QStringLiteral("CheckSPCode"), true);
       g_MainController->initCheckSPCodeWin();
       // Once built, the next launch asks no more (the language round after this one).
       ConfigManager::sharedConfigManager()->getConfiguration().insert(QStringLiteral("CheckSPCode"), false);
       return shownSheet(g_MainController->spCodeWindow());
     },
     nullptr, "Service Provider Code"},
    {"operator's close", [] { return shownSheet(g_MainController->closeAppSheetForDidoro()); }, nullptr, "Quit"},
    {"roaming billed as home", [] { return shownSheet(g_InitController->whiteListReminderSheet()); }, nullptr,
     "Information"},
    {"network list", [] { return shownSheet(g_SettingController->netSelectWindow); }, nullptr, "Network"},
    {"browser pages", [] { return shownSheet(g_SettingController->wndAddBrowser); }, nullptr, "Browser"},
    {"browser page edit",
     [] {
       shownSheet(g_SettingController->wndAddBrowser);
       return shownSheet(g_SettingController->wndEditBrowser);
     },
     [] { return static_cast<QWidget *>(g_SettingController->wndAddBrowser.data()); }, "Edit"},
    {"IP filter rules", [] { return routerSheet(&WLANController::IPFilterWindow); }, nullptr, "IP Filter"},
    {"virtual server rules", [] { return routerSheet(&WLANController::VirtualServicesWindow); }, nullptr,
     "Virtual Server"},
    {"contact",
     [] {
       // Its fields as a new contact offers them.
       auto *dialog = new PBContactDialog(PBContactRecord(), 20, 40, g_MainController->mainWindow);
       dialog->setAttribute(Qt::WA_DeleteOnClose);
       return shownSheet(dialog);
     },
     nullptr, "PhoneBook_NewContactTitle"},
    {"contacts update",
     [] {
       // As the page shows it while the SIM's numbers are rewritten: through the phonebook's
       // controller, whose word the page follows. A window opened on the page behind its back
       // is taken down again at the page's next refresh (the phonebook's first read ending late
       // in a slow build), and a hidden window's text is laid out no more.
       auto *page = g_MainController->mainWindow->findChild<PBPage *>();
       if (!page || !g_PBController)
         return static_cast<QDialog *>(nullptr);
       g_PBController->beginToCheckUpdate(QStringLiteral("Contacts are already transformed to new format."));
       return static_cast<QDialog *>(page->updateWindow);
     },
     nullptr, "Phonebook", [] { g_PBController->endModalWindow(); }},
};

// The notes (windows that come by themselves with a text of the modem's or the network's, and the
// program's own words over the main window): a long text is read whole, the window grown to it.
struct NoteCase {
  const char *name;
  QWidget *(*window)();
  QLabel *(*text)();
};
const NoteCase kNotes[] = {
    {"broadcast", [] { return g_MainController->wndBroadcastReport_.data(); },
     [] { return g_MainController->tfdBroadCast_.data(); }},
    {"USSD time-out", [] { return g_USSDController ? g_USSDController->wndUssdTimeOutPopup_.data() : nullptr; },
     [] { return g_USSDController ? g_USSDController->tfdUssdTimeOutInfo_.data() : nullptr; }},
    {"connect failed", [] { return static_cast<QWidget *>(g_DialController->connectFailedWindowForDidoro()); },
     [] { return g_DialController->labelOfConnectFailedForDidoro_.data(); }},
    {"USSD pop-up",
     [] {
       if (!g_USSDController)
         return static_cast<QWidget *>(nullptr);
       g_USSDController->openPopUpUssdWnd(nullptr);
       return g_USSDController->popUpUssdWnd.data();
     },
     [] { return g_USSDController ? g_USSDController->popupUssdStatus_.data() : nullptr; }},
    {"connect state",
     [] {
       // As a connect the program started itself shows it.
       QWidget *window = g_DialController->connectStateWindowForDidoro();
       g_DialController->labelOfConnectStateForDidoro_->setText(word(QStringLiteral("Connecting Didoro Internet")));
       return window;
     },
     [] { return g_DialController->labelOfConnectStateForDidoro_.data(); }},
    {"welcome",
     [] {
       // Built where the configuration asks for it at the start.
       QVariantMap &config = ConfigManager::sharedConfigManager()->getConfiguration();
       QVariantMap form = config.value(QStringLiteral("MAINFORM")).toMap();
       form.insert(QStringLiteral("ShowWelcomeWindow"), true);
       config.insert(QStringLiteral("MAINFORM"), form);
       g_MainController->initWelcomeWindow();
       form.insert(QStringLiteral("ShowWelcomeWindow"), false);
       config.insert(QStringLiteral("MAINFORM"), form);
       return g_MainController->wndWelcom_.data();
     },
     [] {
       QWidget *window = g_MainController->wndWelcom_;
       return window ? window->findChild<QLabel *>(QStringLiteral("labelWelcome")) : nullptr;
     }},
    {"quick tips", [] { return g_MainController->wndVovudiQuickTips_.data(); },
     [] {
       return g_MainController->wndVovudiQuickTips_->findChild<QLabel *>(QStringLiteral("wndVovudiQuickTipsText"));
     }},
    {"support", [] { return g_MainController->wndSupportForZudovid_.data(); },
     [] {
       return g_MainController->wndSupportForZudovid_->findChild<QLabel *>(QStringLiteral("wndSupportForZudovidText"));
     }},
    {"USSD guide", [] { return g_MainController->wndUSSDGuideForZudovid_.data(); },
     [] {
       return g_MainController->wndUSSDGuideForZudovid_->findChild<QLabel *>(
           QStringLiteral("wndUSSDGuideForZudovidText"));
     }},
    {"roam alert", [] { return static_cast<QWidget *>(g_InitController->roamAlertWnd()); },
     [] { return g_InitController->roamAlertWnd()->roamwarnningText; }},
    {"SIM update", [] { return static_cast<QWidget *>(g_InitController->simCardUpdateSheet()); },
     [] { return g_InitController->simCardUpdateSheet()->labelSimCardUpdate_; }},
    {"call end", [] { return static_cast<QWidget *>(g_CompoundCallController->page->endSheet.data()); },
     [] { return g_CompoundCallController->page->endSheet->text; }},
};

// Every page of a window's stacks and tabs in turn (the window as it is shown counts as one).
void forEachPage(QWidget *window, const std::function<void(const QString &)> &check) {
  check(QStringLiteral("as shown"));
  for (auto *tabs : window->findChildren<QTabWidget *>())
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      check(tabs->tabText(i));
    }
  for (auto *stack : window->findChildren<QStackedWidget *>()) {
    if (qobject_cast<QTabWidget *>(stack->parentWidget()))
      continue;
    for (int i = 0; i < stack->count(); ++i) {
      stack->setCurrentIndex(i);
      check(stack->widget(i)->objectName());
    }
  }
}

// The words of the English list that the German one words otherwise: shown in a German window,
// a text left English.
QSet<QString> englishOnlyWords() {
  const auto read = [](const char *language) {
    QHash<QString, QString> words;
    QFile file(SkinnedWindowFixture::tokensOf(language));
    if (!file.open(QIODevice::ReadOnly))
      return words;
    static const QRegularExpression entry(QStringLiteral(R"re(^"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;)re"));
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
      const QRegularExpressionMatch m = entry.match(line.trimmed());
      if (m.hasMatch())
        words.insert(m.captured(1), m.captured(2));
    }
    return words;
  };
  const QHash<QString, QString> english = read("English"), german = read("German");
  QSet<QString> germanWords;
  for (const QString &w : german)
    germanWords.insert(w);
  QSet<QString> only;
  for (auto it = english.cbegin(); it != english.cend(); ++it)
    if (german.value(it.key()) != it.value() && !germanWords.contains(it.value()))
      only.insert(it.value());
  return only;
}

QString englishLeftovers(QWidget *window) {
  static const QSet<QString> only = englishOnlyWords();
  QStringList left;
  QStringList texts{window->windowTitle()};
  for (QWidget *w : window->findChildren<QWidget *>()) {
    if (!w->isVisibleTo(window))
      continue;
    if (auto *label = qobject_cast<QLabel *>(w))
      texts << label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
      texts << button->text();
    else if (auto *group = qobject_cast<QGroupBox *>(w))
      texts << group->title();
  }
  for (const QString &text : texts)
    if (only.contains(text))
      left << text;
  return left.join(QStringLiteral(" | "));
}

// The room a 2x scale leaves a window on a 1920x1080 screen.
constexpr QSize kRoomAt2x(960, 540);

class DialogSheets : public SkinnedWindowFixture {};

TEST_F(DialogSheets, OnTheirWindowTitledCloseOnlyAndGrownToTheirText) {
  for (const char *language : {"English", "German"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(Word_Globe_Init(tokensOf(language)));
    if (!launchSkinned())
      GTEST_SKIP() << "no session bus";
    parts.window->resize(800, 547);
    ASSERT_TRUE(layoutSettled(parts.window));
    ASSERT_TRUE(g_DialController && g_CompoundCallController && g_CompoundCallController->page && g_InitController);
    for (const SheetDialogCase &c : kDialogs) {
      SCOPED_TRACE(c.name);
      // The program's own windows, shown as a user meets them, not answered by the script.
      answers.reset();
      QDialog *dialog = c.open();
      answers = std::make_unique<ScriptedAnswers>();
      ASSERT_NE(dialog, nullptr);
      ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->isVisible() && dialog->windowHandle(); }));
      ASSERT_TRUE(layoutSettled(dialog));
      // Still up: a window the program took down meanwhile is laid out no more, and its text would
      // read as cut.
      ASSERT_TRUE(dialog->isVisible()) << "taken down before it was measured";
      const QWidget *owner = c.owner ? c.owner() : parts.window;
      ASSERT_NE(owner, nullptr);
      EXPECT_EQ(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr, owner);
      EXPECT_EQ(dialog->windowHandle()->transientParent(), owner->windowHandle()) << "not attached to its window";
      const Qt::WindowFlags flags = dialog->windowHandle()->flags();
      EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
      EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
      EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
      EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
      EXPECT_EQ(dialog->windowTitle().toStdString(), word(QLatin1String(c.title)).toStdString());
      for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(dialog) || label->text().isEmpty())
          continue;
        EXPECT_FALSE(drawn::labelCut(label)) << "cut: " << qPrintable(label->text());
      }
      // In the room a 2x scale leaves, too: the sheet fits it and its texts are read whole there.
      EXPECT_LE(dialog->minimumSize().width(), kRoomAt2x.width()) << "wider than the room";
      EXPECT_LE(dialog->minimumSize().height(), kRoomAt2x.height()) << "taller than the room";
      // A sheet the program ended meanwhile (the update it told of finished) is read as it comes.
      if (!dialog->isVisible())
        dialog->show();
      dialog->resize(dialog->size().boundedTo(kRoomAt2x));
      ASSERT_TRUE(layoutSettled(dialog));
      EXPECT_EQ(drawn::cutTexts(dialog).join(QStringLiteral(" | ")).toStdString(), "") << "at a 2x scale";
      if (auto *notice = qobject_cast<LimitNoticeWindow *>(dialog))
        notice->withdraw(); // ends its question
      else if (c.close)
        c.close();
      else
        dialog->hide();
      ASSERT_TRUE(testsupport::waitUntil([&] { return !dialog->isVisible(); }));
      if (owner != parts.window)
        const_cast<QWidget *>(owner)->hide();
    }
    // A text of five long sentences, in the language's words.
    QStringList sentences;
    for (int i = 0; i < 5; ++i)
      sentences << word(QStringLiteral("Please input your information for registration:"));
    const QString longText = sentences.join(QLatin1Char(' '));
    for (const NoteCase &c : kNotes) {
      SCOPED_TRACE(c.name);
      QWidget *window = c.window();
      QLabel *text = c.text();
      ASSERT_TRUE(window && text);
      text->setText(longText);
      window->show();
      ASSERT_TRUE(testsupport::waitUntil([&] { return window->isVisible(); }));
      ASSERT_TRUE(layoutSettled(window));
      EXPECT_FALSE(drawn::labelCut(text)) << text->height() << " for " << text->heightForWidth(text->width());
      // Wrapped, not one line past the screen's edge (nor past a 2x scale's room).
      EXPECT_LE(window->width(), kRoomAt2x.width()) << "wider than the room";
      // A longer one while it is up: the window grows again rather than cutting it.
      text->setText(longText + QLatin1Char(' ') + longText);
      ASSERT_TRUE(layoutSettled(window));
      EXPECT_FALSE(drawn::labelCut(text))
          << "while up: " << text->height() << " for " << text->heightForWidth(text->width());
      window->hide();
    }
    // The next language gets a window of its own.
    windowAnew();
  }
}

} // namespace

namespace {

// The windows that are not sheets: windows of their own (they stay beside the main window while
// the user works) and the operator's small tool windows and notes. Each read whole on every page,
// in English and German, in the screen's room and in the room of a 2x scale; a dialog's title
// is the worded one of its matter and its frame offers close only.
struct OwnWindowCase {
  const char *name;
  QWidget *(*open)();
  const char *title; // none: a frameless note
  bool closeOnly;
};

const OwnWindowCase kOwnWindows[] = {
    {"diagnostics",
     [] {
       g_InitController->showDiagInfo(nullptr);
       return static_cast<QWidget *>(g_InitController->diagWindow());
     },
     "Diagnostics", true},
    {"signal detail",
     [] {
       g_InitController->openRssiLacCiWindow(nullptr);
       return static_cast<QWidget *>(g_InitController->rssiLacCiWindow());
     },
     "Signal", true},
    {"message editor",
     [] {
       if (!g_SMSController)
         return static_cast<QWidget *>(nullptr);
       g_SMSController->openMessageWin(true);
       return static_cast<QWidget *>(g_SMSController->messageWindow());
     },
     "New Message", false},
    {"record settings",
     [] {
       // A page of the settings where they are shown in the main window, else a window.
       if (!g_DialRecordController)
         return static_cast<QWidget *>(nullptr);
       QWidget *page = g_DialRecordController->recordSettingWindow();
       if (page->isWindow())
         page->show();
       else
         drawn::turnTo(page);
       return page;
     },
     nullptr, false},
    {"statistics",
     [] {
       // As a disconnect shows it.
       g_DialController->displayStatisticsForDisconnect();
       return static_cast<QWidget *>(g_DialController->wndStatisticsWin_.data());
     },
     "Statistics", true},
    {"favourite-icon hint",
     [] {
       // Built as the operator's split layout builds it, and worded as the page words it.
       if (!g_DialController->favoriteIconHintWindow_)
         InternetPage::buildFavoriteIconHint(g_DialController, g_MainController->mainWindow);
       g_DialController->favoriteHintTextfield_->setText(
           word(QStringLiteral("Go to \"     \"  to change any of the below icons settings")));
       g_DialController->stopNotifyHintCheckbox_->setText(word(QStringLiteral("Do not notify me again")));
       QWidget *window = g_DialController->favoriteIconHintWindow_;
       window->show();
       return window;
     },
     nullptr, false},
    {"connect state",
     [] {
       QWidget *window = g_DialController->connectStateWindowForDidoro();
       g_DialController->labelOfConnectStateForDidoro_->setText(word(QStringLiteral("Disconnecting...")));
       window->show();
       return window;
     },
     nullptr, false},
};

TEST_F(DialogSheets, WindowsOfTheirOwnAreReadWholeAt1xAnd2x) {
  for (const char *language : {"English", "German"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(Word_Globe_Init(tokensOf(language)));
    if (!launchSkinned())
      GTEST_SKIP() << "no session bus";
    parts.window->resize(800, 547);
    ASSERT_TRUE(layoutSettled(parts.window));
    ASSERT_TRUE(g_DialController && g_InitController);
    for (const OwnWindowCase &c : kOwnWindows) {
      SCOPED_TRACE(c.name);
      answers.reset();
      QWidget *window = c.open();
      answers = std::make_unique<ScriptedAnswers>();
      ASSERT_NE(window, nullptr);
      ASSERT_TRUE(testsupport::waitUntil([&] { return window->isVisible() && window->window()->windowHandle(); }));
      ASSERT_TRUE(layoutSettled(window->window()));
      if (!window->isWindow()) {
        // A page of a window: read whole there (the window's own room is its own test's).
        EXPECT_EQ(drawn::cutTexts(window).join(QStringLiteral(" | ")).toStdString(), "");
        if (QByteArray(language) == "German") {
          EXPECT_EQ(englishLeftovers(window).toStdString(), "") << "left English";
        }
        continue;
      }
      if (c.title) {
        EXPECT_EQ(window->windowTitle().toStdString(), word(QLatin1String(c.title)).toStdString());
      }
      if (QByteArray(language) == "German") {
        EXPECT_EQ(englishLeftovers(window).toStdString(), "") << "left English";
      }
      if (c.closeOnly) {
        const Qt::WindowFlags flags = window->windowHandle()->flags();
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) << "minimise, maximise";
      }
      const QRect screen = window->screen()->availableGeometry();
      // The screen's room at 1x, then the 2x scale's, as the window's frame is kept in either.
      for (const QSize room : {screen.size(), kRoomAt2x.boundedTo(screen.size())}) {
        SCOPED_TRACE(room.width());
        window->resize(window->size().boundedTo(room));
        ASSERT_TRUE(layoutSettled(window));
        EXPECT_LE(window->minimumSize().width(), room.width()) << "wider than the room";
        EXPECT_LE(window->minimumSize().height(), room.height()) << "taller than the room";
        forEachPage(window, [&](const QString &page) {
          ASSERT_TRUE(layoutSettled(window));
          EXPECT_EQ(drawn::cutTexts(window).join(QStringLiteral(" | ")).toStdString(), "")
              << "cut on " << page.toStdString();
        });
      }
      window->hide();
    }
    // The next language gets a window of its own.
    windowAnew();
  }
}

} // namespace
