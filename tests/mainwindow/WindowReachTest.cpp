// What a user reaches from the window's menus, keys and toolbar: every menu item acts, the
// standard keys and mnemonics are there, the toolbar's items that do not fit go into its "more"
// menu, and the skinned window grows from the skin's size.
#include "AEMessage.h"
#include "Bundle.h"
#include "CocoaExt.h"
#include "DesktopIdentity.h"
#include "MainWindowFixture.h"
#include "MenuKeys.h"
#include "NSButtonExt.h"
#include "NSViewExt.h"
#include "Plist.h"
#include "QELUIManager.h"
#include "SkinCanvas.h"
#include "WordGlobe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>

namespace {

class WindowReach : public MainWindowFixture {
protected:
  QList<QUrl> opened;
  bool opens = true;
  std::unique_ptr<QELUIManager> skin;
  QString before;

  void SetUp() override {
    MainWindowFixture::SetUp();
    before = WordGlobe::currentTokenListPath();
    Word_Globe_Init(testsupport::buildBundlePath() + QStringLiteral("/Resources/English.lproj/LanguageTokenList.txt"));
    QELUIController::setUrlOpener([this](const QUrl &u) {
      opened << u;
      return opens;
    });
  }
  void TearDown() override {
    delete parts.mainController; // it watches the window
    parts.mainController = nullptr;
    MainWindowFixture::TearDown();
    skin.reset();
    QELUIController::setUrlOpener({});
    // The wording the other tests of this process started with, none included.
    if (before.isEmpty())
      WordGlobe::reset();
    else
      Word_Globe_Init(before);
  }
  // The shipped skin and configuration, as the program starts with them.
  void buildSkinned() {
    skin = std::make_unique<QELUIManager>(config.get());
    ASSERT_TRUE(skin->loadUIResource(testsupport::buildBundlePath() + QStringLiteral("/Resources/defaultSkin")));
    parts = MainWindowBuilder::build(nullptr, skin.get(), &owner);
    main()->setStartsBackend(false);
  }
  MainController *main() const { return parts.mainController; }
  const QList<ModalQuestion> &answers_() const { return answers->asked(); }
  QString lastMessage() const { return answers->asked().isEmpty() ? QString() : answers->asked().last().message; }
};

TEST_F(WindowReach, TheApplicationAndHelpItemsActOrSayWhyNot) {
  buildSkinned();
  // About: the name and the build's one version, the one Diagnostics and the updater read.
  QVariantMap info;
  ASSERT_TRUE(Plist::readDictionary(testsupport::buildBundlePath() + "/Info.plist", &info));
  const QString version = info.value("CFBundleShortVersionString").toString();
  ASSERT_FALSE(version.isEmpty());
  Bundle::setMainBundlePath(testsupport::buildBundlePath());
  DesktopIdentity::apply(Bundle::mainBundle());
  EXPECT_EQ(QCoreApplication::applicationVersion(), version) << "the settings' version field shows this";
  QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
  main()->menuItem("About...")->trigger();
  EXPECT_TRUE(lastMessage().contains("Connection Manager")) << qPrintable(lastMessage());
  EXPECT_TRUE(lastMessage().contains(version)) << qPrintable(lastMessage());
  EXPECT_FALSE(lastMessage().contains("1.0")) << qPrintable(lastMessage());
  // Help: the page that ships opens, in the language of the window (the settings folder is the
  // user's own: the help is the bundle's), with F1 as its key.
  const int asked = int(answers->asked().size());
  QAction *helpItem = main()->menuItem("MyApp Help");
  EXPECT_EQ(helpItem->shortcut(), QKeySequence(QKeySequence::HelpContents));
  for (const char *language : {"German", "English"}) {
    ASSERT_TRUE(Word_Globe_Init(testsupport::buildBundlePath() +
                                QStringLiteral("/Resources/%1.lproj/LanguageTokenList.txt").arg(language)));
    opened.clear();
    helpItem->trigger();
    ASSERT_EQ(opened.size(), 1) << language;
    const QString page = opened[0].toLocalFile();
    EXPECT_EQ(QFileInfo(page).fileName(), QStringLiteral("%1_Help.html").arg(language));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(page);
    const QString help = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(help.contains(Map_Name_Item_of_IndexString("MyApp Help"))) << "the page is titled as its menu item";
    // The help names the button and the menu item as the window shows them.
    for (const QString &named :
         {Map_Name_Item_of_IndexString("Connect"),
          Map_Name_Item_of_IndexString("Operation") + " &gt; " + Map_Name_Item_of_IndexString("Options")}) {
      EXPECT_TRUE(help.contains("<b>" + named + "</b>")) << language << " help lacks " << named.toStdString();
    }
  }
  EXPECT_EQ(answers->asked().size(), asked) << "nothing to say when the help opens";
  // Where nothing opens it, the user is told where it is.
  opens = false;
  helpItem->trigger();
  ASSERT_EQ(answers->asked().size(), asked + 1);
  EXPECT_TRUE(lastMessage().contains("English_Help.html")) << qPrintable(lastMessage());
  opens = true;
  opened.clear();
  main()->menuItem("Online Help")->trigger();
  EXPECT_EQ(opened.size(), 1);
  // Logs: the folder is opened; where nothing opens it, the user is told where it is.
  if (MainController::logFolder().isEmpty() || !QFileInfo(MainController::logFolder()).isDir()) {
    main()->menuItem("Logs")->trigger();
    EXPECT_EQ(lastMessage(), Map_Name_Item_of_IndexString("No log has been written yet."));
  } else {
    opened.clear();
    main()->menuItem("Logs")->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), MainController::logFolder());
    opens = false;
    main()->menuItem("Logs")->trigger();
    EXPECT_TRUE(lastMessage().contains(QDir::toNativeSeparators(MainController::logFolder())));
  }
}

TEST_F(WindowReach, CheckForUpdatesTalksToTheUpdaterOrSaysThereIsNone) {
  buildSkinned();
  // Without the updater's files there is no updater.
  QList<QByteArray> sent;
  AEMessage::defaultAEMessage()->setSender([&sent](const QByteArray &xml) {
    sent << xml;
    return 0;
  });
  if (!main()->updaterSupported()) {
    main()->menuItem("Update")->trigger();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(lastMessage(), Map_Name_Item_of_IndexString("No updater is installed with this program."));
  }
  AEMessage::defaultAEMessage()->setSender({});

  // With the shipped updater's files: the user is told it was asked, and what it answered.
  const QString shipped = testsupport::buildBundlePath() + "/Resources/ModemList/Update";
  QDir().mkpath(dir.filePath("ModemList/Update"));
  for (const QString &name : QDir(shipped).entryList(QDir::Files))
    QFile::copy(shipped + '/' + name, dir.filePath("ModemList/Update/" + name));
  AEMessage updater;
  AEMessage::setDefaultAEMessage(&updater);
  struct Reset {
    ~Reset() { AEMessage::setDefaultAEMessage(nullptr); }
  } reset;
  ASSERT_TRUE(main()->updaterSupported());
  QString reply;
  bool answers = true;
  QList<QVariantMap> commands;
  updater.setAsker([&](const QByteArray &xml, UpdaterLink::Answer answer) {
    QVariant v;
    Plist::fromData(xml, &v);
    commands << v.toMap();
    answer(answers, reply);
    return 0;
  });
  const auto said = [](const char *key, const QString &value = {}) {
    return Map_Name_Item_of_IndexString(QLatin1String(key)).replace("%@", value);
  };
  struct Case {
    bool answers;
    QString reply;
    QString told;
  };
  const QList<Case> cases = {
      {true, QString::fromUtf8(Plist::toXml(QVariantMap{{"RESULT", "UpToDate"}, {"SV", "V7.7B07"}})),
       said("The updater was asked to look for updates and answered that this version (%@) is the newest.", "V7.7B07")},
      {true, QString::fromUtf8(Plist::toXml(QVariantMap{{"RESULT", "Available"}, {"NEW_VERSION", "V0.2B01"}})),
       said("The updater was asked to look for updates and answered that version %@ is available.", "V0.2B01")},
      {true, QString::fromUtf8(Plist::toXml(QVariantMap{{"RESULT", "NoServer"}})),
       said("The updater was asked to look for updates, but no update server answered. Whether a newer version "
            "exists is not known.")},
      {true, QString(), said("The updater was asked to look for updates and took the request without a result.")},
      {false, QString(), said("The updater was asked to look for updates and has not answered.")}};
  for (const Case &c : cases) {
    answers = c.answers;
    reply = c.reply;
    const int asked = int(answers_().size());
    main()->menuItem("Update")->trigger();
    ASSERT_EQ(answers_().size(), asked + 1) << qPrintable(c.told);
    EXPECT_EQ(lastMessage(), c.told);
  }
  ASSERT_EQ(commands.size(), cases.size());
  EXPECT_EQ(commands[0].value("CMD_ID").toInt(), 2);
  EXPECT_EQ(commands[0].value("UPDATE_MODE").toInt(), 1) << "a manual update";
  // An updater that does not take the command: the user hears of it.
  updater.setAsker({});
  updater.setSender([](const QByteArray &) { return 5; });
  main()->menuItem("Update")->trigger();
  EXPECT_EQ(lastMessage(), Map_Name_Item_of_IndexString("The updater did not answer. Please try again later."));
}

TEST_F(WindowReach, SettingsItemsAndKeysOpenTheSettingsPage) {
  buildSkinned();
  const int settings = parts.tabs->indexOf(parts.tabs->findChild<QWidget *>("Setting"));
  ASSERT_GE(settings, 0);
  struct Case {
    const char *item;
    QKeySequence keys;
    const char *shown; // the item's words, as every other place names the page
  };
  const Case cases[] = {{"Preferences...", QKeySequence("Ctrl+,"), "Settings…"}, {"Options", QKeySequence(), nullptr}};
  for (const Case &c : cases) {
    parts.tabs->setCurrentIndex(0);
    QAction *item = main()->menuItem(c.item);
    ASSERT_NE(item, nullptr) << c.item;
    EXPECT_EQ(item->shortcut(), c.keys) << c.item;
    if (c.shown) {
      EXPECT_EQ(QString(item->text()).remove(QLatin1Char('&')), QString::fromUtf8(c.shown)) << c.item;
    }
    item->setEnabled(true);
    item->trigger();
    EXPECT_EQ(parts.tabs->currentIndex(), settings) << c.item;
  }
  EXPECT_EQ(main()->menuItem("Quit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_EQ(main()->menuItem("MyApp Help")->shortcut(), QKeySequence(QKeySequence::HelpContents));
}

TEST_F(WindowReach, EveryMenuHasMnemonicsOfItsOwn) {
  buildSkinned();
  auto check = [](const QList<QAction *> &actions, const QString &where) {
    QSet<QChar> keys;
    for (QAction *a : actions) {
      if (a->isSeparator() || a->text().isEmpty())
        continue;
      const int amp = a->text().indexOf(QRegularExpression("&[^&]"));
      ASSERT_GE(amp, 0) << qPrintable(where + " > " + a->text());
      const QChar key = a->text().at(amp + 1).toLower();
      EXPECT_FALSE(keys.contains(key)) << qPrintable(where + " > " + a->text());
      keys.insert(key);
    }
  };
  check(main()->menuBar->actions(), "bar");
  for (QAction *top : main()->menuBar->actions())
    check(top->menu()->actions(), top->text());
  // A worded title keeps its mnemonic across a change of language.
  main()->Init_UIMenu();
  check(main()->menuBar->actions(), "bar again");
}

TEST_F(WindowReach, TheEditMenuActsOnTheFocusedField) {
  buildSkinned();
  parts.window->show();
  auto *field = new QLineEdit(parts.window);
  field->show();
  field->setText("hello");
  field->setFocus();
  QApplication::setActiveWindow(parts.window);
  ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == field; }));
  main()->menuItem("Select All")->trigger();
  EXPECT_EQ(field->selectedText(), "hello");
  main()->menuItem("Cut")->trigger();
  EXPECT_TRUE(field->text().isEmpty());
  main()->menuItem("Undo")->trigger();
  EXPECT_EQ(field->text(), "hello");
  field->setReadOnly(true);
  main()->menuItem("Select All")->trigger();
  main()->menuItem("Delete")->trigger();
  EXPECT_EQ(field->text(), "hello"); // a read-only field keeps its text
  EXPECT_FALSE(MenuKeys::runEditCommand(nullptr, MenuKeys::EditCommand::Paste));
}

TEST_F(WindowReach, TheToolbarShowsEveryItemOrOffersItInItsMoreMenu) {
  buildSkinned();
  parts.window->show();
  QWidget *bar = main()->toolbarView();
  ASSERT_NE(bar, nullptr);
  const QVariantList entries = main()->uiConfigDict().value("ToolbarItems").toList();
  QStringList configured;
  for (const QVariant &v : entries)
    configured << v.toMap().value("itemIdentifier").toString();
  EXPECT_EQ(configured.size(), QSet<QString>(configured.begin(), configured.end()).size())
      << "an item is configured twice: " << qPrintable(configured.join(", "));
  auto reachable = [&] {
    QStringList seen;
    for (auto *button : bar->findChildren<NSButtonExt *>())
      if ((button->isVisible() && button->geometry().right() < bar->width()) ||
          main()->toolbarButtonsInMore().contains(button))
        seen << button->itemIdentifier();
    return seen;
  };
  // At the skin's size the last items do not fit: they are in the "more" menu, and choosing one
  // there acts as the button does.
  ASSERT_TRUE(main()->toolbarMoreButton());
  for (const QString &id : configured)
    EXPECT_TRUE(reachable().contains(id)) << qPrintable(id);
  if (!main()->toolbarButtonsInMore().isEmpty()) {
    EXPECT_TRUE(main()->toolbarMoreButton()->isVisible());
    QMenu *menu = main()->toolbarMoreButton()->menu();
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), main()->toolbarButtonsInMore().size());
    QAction *setting = nullptr;
    for (QAction *a : menu->actions())
      if (a->objectName() == "btnSetting")
        setting = a;
    if (setting) {
      setting->setEnabled(true);
      main()->toolbarButtonsInMore().value(menu->actions().indexOf(setting))->setEnabled(true);
      setting->trigger();
      EXPECT_EQ(parts.tabs->currentWidget()->objectName(), "Setting");
      // A click does not leave the button with the focus (and its frame) once its page is shown.
      EXPECT_EQ(main()->toolbarMoreButton()->focusPolicy(), Qt::TabFocus);
    }
  }
  // Wide enough, every button is on the bar and the menu goes.
  parts.window->resize(1400, parts.window->height());
  QCoreApplication::processEvents();
  EXPECT_TRUE(main()->toolbarButtonsInMore().isEmpty());
  EXPECT_FALSE(main()->toolbarMoreButton()->isVisible());
  for (const QString &id : configured)
    EXPECT_TRUE(reachable().contains(id)) << qPrintable(id);
}

TEST_F(WindowReach, TheSkinnedWindowGrowsFromTheSkinsSizeAndThePagesWithIt) {
  buildSkinned();
  parts.window->show();
  QCoreApplication::processEvents();
  const QSize skinSize = parts.window->size();
  EXPECT_EQ(parts.window->minimumSize(), skinSize);
  EXPECT_NE(parts.window->maximumSize(), skinSize); // not fixed any more
  const QRect pages = parts.tabs->geometry();
  const QRect toolbar = main()->toolbarView()->geometry();
  parts.window->resize(1200, 800);
  QCoreApplication::processEvents();
  const QSize grown = parts.window->size() - skinSize;
  ASSERT_GT(grown.width(), 0);
  ASSERT_GT(grown.height(), 0);
  // The pages take what the window adds; the toolbar widens and stays at the top.
  EXPECT_EQ(parts.tabs->geometry().size(), pages.size() + grown);
  EXPECT_EQ(parts.tabs->geometry().topLeft(), pages.topLeft());
  EXPECT_EQ(main()->toolbarView()->geometry().top(), toolbar.top());
  EXPECT_EQ(main()->toolbarView()->width(), toolbar.width() + grown.width());
  // The page's white card grows with the pages and is drawn to its new edges.
  auto *card = qobject_cast<NSViewExt *>(parts.window->findChild<QWidget *>(QStringLiteral("wndMainTabviewBack")));
  ASSERT_NE(card, nullptr);
  EXPECT_GE(card->width(), parts.tabs->width() - 40);
  EXPECT_GE(card->height(), parts.tabs->height() - 80);
  const QImage drawn = card->grab().toImage();
  const QPoint nearRight(drawn.width() - 40, drawn.height() / 2), nearBottom(drawn.width() / 2, drawn.height() - 40);
  for (const QPoint &at : {nearRight, nearBottom})
    EXPECT_EQ(QColor(drawn.pixel(at * drawn.devicePixelRatio())).lightness(), 255) << at.x() << "," << at.y();
  // Back at the skin's size, everything is where the skin put it.
  parts.window->resize(skinSize);
  QCoreApplication::processEvents();
  EXPECT_EQ(parts.tabs->geometry(), pages);
}

} // namespace
namespace {

// Tab walks the toolbar and the shown page in one chain (no control is skipped or holds the
// focus), a toolbar button reached so is seen to have it, and the menus show their keys: the
// edit keys, Ctrl+F into the page's search field and Ctrl+N to a new message.
TEST_F(WindowReach, TheKeyboardWalksTheToolbarAndThePage) {
  buildSkinned();
  parts.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(parts.window, testsupport::kBusyCeilingMs));
  // The keys start on the page, not on the toolbar's "more" button.
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_TRUE(parts.tabs->currentWidget()->isAncestorOf(QApplication::focusWidget()))
      << "focus starts on " << qPrintable(QApplication::focusWidget()->objectName());
  main()->toolbarSetEnable(true);
  auto *profile = parts.window->findChild<QWidget *>(QStringLiteral("m_DialConfigList"));
  ASSERT_NE(profile, nullptr);
  profile->setFocus(Qt::TabFocusReason);
  QList<QWidget *> walked{profile};
  for (int i = 0; i < 60; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    ASSERT_NE(now, walked.last()) << "Tab held by " << qPrintable(now->objectName());
    EXPECT_TRUE(now->isVisible() && now->isEnabled()) << qPrintable(now->objectName());
    if (now == profile)
      break;
    walked << now;
  }
  EXPECT_EQ(QApplication::focusWidget(), profile) << "the chain comes back round";
  const auto toolbarButtons = std::count_if(walked.cbegin(), walked.cend(), [](QWidget *w) {
    return qobject_cast<NSButtonExt *>(w) && w->objectName().startsWith(QLatin1String("btn"));
  });
  EXPECT_GE(toolbarButtons, 5);

  auto *button = qobject_cast<NSButtonExt *>(*std::find_if(
      walked.cbegin(), walked.cend(), [](QWidget *w) { return qobject_cast<NSButtonExt *>(w) != nullptr; }));
  ASSERT_NE(button, nullptr);
  const QImage unfocused = button->grab().toImage();
  while (QApplication::focusWidget() != button)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_NE(button->grab().toImage(), unfocused) << "the focus shows";

  const struct {
    const char *item;
    QKeySequence keys;
  } shown[] = {{"Undo", QKeySequence::Undo},
               {"Cut", QKeySequence::Cut},
               {"Copy", QKeySequence::Copy},
               {"Paste", QKeySequence::Paste},
               {"Delete", QKeySequence::Delete},
               {"Select All", QKeySequence::SelectAll},
               {"Find...", QKeySequence::Find},
               {"New Message", QKeySequence::New},
               {"Minimize", QKeySequence(Qt::CTRL | Qt::Key_M)}};
  for (const auto &c : shown) {
    QAction *item = main()->menuItem(QLatin1String(c.item));
    ASSERT_NE(item, nullptr) << c.item;
    EXPECT_EQ(item->shortcut(), c.keys) << c.item;
  }

  main()->notifyChangeTabViewItem(QStringLiteral("Internet"));
  QTest::keyClick(parts.window, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(parts.tabs->currentIndex(), NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, QStringLiteral("SMS")));
  QTest::keyClick(parts.window, Qt::Key_F, Qt::ControlModifier);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("textSearchSMS"));
  QTest::keyClick(parts.window, Qt::Key_M, Qt::ControlModifier);
  EXPECT_TRUE(testsupport::waitUntil([&] { return parts.window->isMinimized(); })) << "Ctrl+M minimizes";
}

// The window opens with the keys on the shown page, whichever page that is, while the toolbar is
// still grey (no card yet): never on the toolbar's "more" button, where Space or Return would open
// its menu. A control the user chose keeps them while another window is in front.
TEST_F(WindowReach, TheKeysStartOnTheShownPage) {
  buildSkinned();
  parts.window->resize(800, 547);
  ASSERT_NE(main()->toolbarMoreButton(), nullptr);
  const auto shownPage = [&] { return parts.tabs->currentWidget(); };
  const auto focusIsOnPage = [&] {
    QWidget *f = QApplication::focusWidget();
    return f && (f == shownPage() || shownPage()->isAncestorOf(f));
  };
  const auto focusName = [] {
    QWidget *f = QApplication::focusWidget();
    return f ? f->metaObject()->className() + QStringLiteral(" ") + f->objectName() : QStringLiteral("nothing");
  };
  // First shown on a page whose controls come after the toolbar in the window's chain.
  main()->notifyChangeTabViewItem(QStringLiteral("USSD1"));
  parts.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(parts.window, testsupport::kBusyCeilingMs));
  ASSERT_TRUE(main()->toolbarMoreButton()->isVisible() && main()->toolbarMoreButton()->isEnabled())
      << "the case needs the more button on screen";
  EXPECT_TRUE(testsupport::waitUntil(focusIsOnPage)) << "focus on " << qPrintable(focusName());
  // The page changed while another window was in front: the focused control went with its page.
  QWidget other;
  for (const char *identifier : {"Internet", "SMS", "Phonebook", "Call", "USSD1"}) {
    SCOPED_TRACE(identifier);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, testsupport::kBusyCeilingMs));
    main()->notifyChangeTabViewItem(QLatin1String(identifier));
    parts.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parts.window, testsupport::kBusyCeilingMs));
    EXPECT_TRUE(testsupport::waitUntil(focusIsOnPage)) << "focus on " << qPrintable(focusName());
  }

  // A control the user put the keys on keeps them when the window comes back, the "more"
  // button included.
  QWidget *last = main()->toolbarMoreButton();
  last->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), last);
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other, testsupport::kBusyCeilingMs));
  parts.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(parts.window, testsupport::kBusyCeilingMs));
  EXPECT_EQ(QApplication::focusWidget(), last) << "focus on " << qPrintable(focusName());
}

// A dialog's frame offers close only, also when its native window was made before it was first
// polished and when it is shown again.
TEST_F(WindowReach, DialogsOfferCloseOnly) {
  buildSkinned();
  parts.window->show();
  QDialog early(parts.window);
  early.winId(); // the native window first
  QDialog plain(parts.window);
  for (QDialog *dialog : {&early, &plain}) {
    for (int showing = 0; showing < 2; ++showing) {
      dialog->show();
      ASSERT_NE(dialog->windowHandle(), nullptr);
      const Qt::WindowFlags flags = dialog->windowHandle()->flags();
      // Without the customize hint the window manager draws its own choice of buttons.
      EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << showing;
      EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << showing;
      EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << showing;
      EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << showing;
      EXPECT_FALSE(dialog->windowTitle().isEmpty());
      dialog->hide();
    }
  }
}

} // namespace
namespace {

// The toolbar lights the shown page's button and no other: after a click, a menu item, a page
// changed from code, and a page without a button of its own (the Home page).
TEST_F(WindowReach, TheToolbarLightsOnlyTheShownPagesButton) {
  buildSkinned();
  parts.window->resize(1400, parts.window->height()); // every button on the bar
  parts.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(parts.window, testsupport::kBusyCeilingMs));
  main()->toolbarSetEnable(true);
  QList<NSFlickerButton *> buttons;
  for (auto *b : main()->toolbarView()->findChildren<NSFlickerButton *>())
    if (!b->groupID().isEmpty())
      buttons << b;
  ASSERT_GE(buttons.size(), 5);
  auto lit = [&] {
    QStringList on;
    for (NSFlickerButton *b : buttons)
      if (!b->imageDn().isNull() && b->groupImage() == b->imageDn())
        on << b->itemIdentifier();
    return on;
  };
  auto button = [&](const QString &id) -> NSFlickerButton * {
    for (NSFlickerButton *b : buttons)
      if (b->itemIdentifier() == id)
        return b;
    return nullptr;
  };
  auto shown = [&] { return parts.tabs->currentWidget()->property("itemIdentifier").toString(); };
  struct Step {
    const char *what;
    std::function<void()> act;
    QString page;       // the page shown afterwards
    QStringList lights; // the buttons lit
  };
  const QList<Step> steps = {
      {"click Settings", [&] { QTest::mouseClick(button("Setting"), Qt::LeftButton); }, "Setting", {"Setting"}},
      {"menu Home Page", [&] { main()->menuItem("HomePage")->trigger(); }, "HomePage", {}},
      {"click USSD", [&] { QTest::mouseClick(button("USSD1"), Qt::LeftButton); }, "USSD1", {"USSD1"}},
      {"menu Internet", [&] { main()->menuItem("Internet")->trigger(); }, "Internet", {"Internet"}},
      {"page from code",
       [&] { parts.tabs->setCurrentIndex(NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, "Phonebook")); },
       "Phonebook",
       {"Phonebook"}},
      {"click Settings again", [&] { QTest::mouseClick(button("Setting"), Qt::LeftButton); }, "Setting", {"Setting"}},
      {"page from code without a button",
       [&] { parts.tabs->setCurrentIndex(NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, "HomePage")); },
       "HomePage",
       {}},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    QCoreApplication::processEvents(); // a click's own light is settled after its action
    ASSERT_EQ(shown(), step.page);
    EXPECT_EQ(lit().join(","), step.lights.join(","));
  }
  // A button whose page is not there lights nothing: the shown page keeps its light.
  main()->menuItem("Internet")->trigger();
  NSFlickerButton *settings = button("Setting");
  const int index = NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, "Setting");
  QWidget *page = parts.tabs->widget(index);
  const QString title = parts.tabs->tabText(index);
  parts.tabs->removeTab(index);
  QTest::mouseClick(settings, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(shown(), "Internet");
  EXPECT_EQ(lit().join(","), "Internet");
  parts.tabs->insertTab(index, page, title);
}

} // namespace
namespace {

// The logo at the toolbar's end is the program's mark: a picture that takes no click, focus or
// pointing hand, and names the program when pointed at.
TEST_F(WindowReach, TheLogoIsAMarkNotAButton) {
  buildSkinned();
  parts.window->show();
  auto *logo = parts.window->findChild<QWidget *>(QStringLiteral("viewextProviderLogo"));
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(qobject_cast<QAbstractButton *>(logo), nullptr);
  EXPECT_EQ(logo->focusPolicy(), Qt::NoFocus);
  EXPECT_NE(logo->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(logo->toolTip(), Map_Name_Item_of_IndexString(QStringLiteral("Title")));
  EXPECT_FALSE(logo->toolTip().isEmpty());
  auto *image = qobject_cast<ImageView *>(logo);
  ASSERT_NE(image, nullptr);
  EXPECT_FALSE(image->image().isNull());
}

} // namespace
