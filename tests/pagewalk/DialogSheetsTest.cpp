// The windows that ask or tell something over the main window are sheets as every other: on
// their window (its transient child), titled, offering close only, and grown to their wrapped
// text, in English and German at the window's smallest size.
#include "CallPage.h"
#include "CompoundCallController.h"
#include "ConfigManager.h"
#include "DiagnosticsWindow.h"
#include "DialController.h"
#include "InitController.h"
#include "MainController.h"
#include "PBController.h"
#include "PBPage.h"
#include "RecordLimitWindows.h"
#include "RoamWindows.h"
#include "SkinnedWindowFixture.h"
#include "USSDContrller.h"
#include "UpdatePhonebookWindow.h"
#include "UserRegistrationSheet.h"
#include "WordGlobe.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QWindow>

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

// A label whose text does not fit its room: wrapped, its lines below its height; else its one
// line past its width.
bool labelCut(const QLabel *label) {
  return label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                           : label->minimumSizeHint().width() > label->width();
}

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
        EXPECT_FALSE(labelCut(label)) << "cut: " << qPrintable(label->text());
      }
      if (auto *notice = qobject_cast<LimitNoticeWindow *>(dialog))
        notice->withdraw(); // ends its question
      else if (c.close)
        c.close();
      else
        dialog->hide();
      ASSERT_TRUE(testsupport::waitUntil([&] { return !dialog->isVisible(); }));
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
      EXPECT_FALSE(labelCut(text)) << text->height() << " for " << text->heightForWidth(text->width());
      // A longer one while it is up: the window grows again rather than cutting it.
      text->setText(longText + QLatin1Char(' ') + longText);
      ASSERT_TRUE(layoutSettled(window));
      EXPECT_FALSE(labelCut(text)) << "while up: " << text->height() << " for " << text->heightForWidth(text->width());
      window->hide();
    }
    // The next language gets a window of its own.
    delete parts.mainController;
    parts.mainController = nullptr;
    MainWindowFixture::TearDown();
    skin.reset();
    MainWindowFixture::SetUp();
  }
}

} // namespace
