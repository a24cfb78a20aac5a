// The Browser and FavoriteLinks pages: the start-page list and its sheets, the address rule, the
// favourite links' order, saving and launching, without a modem.
#include "ButtonMatrix.h"
#include "ConfigService.h"
#include "DialController.h"
#include "Plist.h"
#include "SettingFixture.h"
#include "SettingPages.h"
#include "WordGlobe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>

namespace {

// Looks up the text stored for a message key through Map_Name_Item_of_IndexString, so askedCount
// is matched against the same string the page's dialogs receive for that key.
QString word(const char *key) {
  return Map_Name_Item_of_IndexString(QLatin1String(key));
}

// Fixture for every test below. It builds a settings page over SettingFixture's configuration and
// reads and writes the browser-list and favourite-links plists in the ModemList folder of the
// fixture's directory.
class LinkPages : public SettingFixture {
protected:
  // The link launcher and URL opener are static hooks. They are reset to empty before the base
  // tear-down, so a lambda that captures a finished test's local list does not stay installed for
  // the next test.
  void TearDown() override {
    SettingController::setLinkLauncher({});
    QELUIController::setUrlOpener({});
    SettingFixture::TearDown();
  }
  // Applies the optional edit to the live configuration map before the controller is built, so
  // awakeFromNib already sees it. Assigning tabs destroys the previous tab widget. The tests
  // delete each returned controller themselves.
  SettingController *fresh(const std::function<void(QVariantMap &)> &edit = {}) {
    if (edit)
      edit(config->getConfiguration());
    tabs = std::make_unique<QTabWidget>();
    auto *c = new SettingController(&owner);
    SettingPages::build(c, tabs.get());
    c->awakeFromNib();
    return c;
  }
  QString modemList() const { return dir.filePath(QStringLiteral("ModemList")); }
  // Each entry is a dictionary with the description under the key spelled browserdiscription and
  // DonotOpenTheBrowser set to the string "0". The whole list overwrites browserList.plist.
  void writeBrowserList(const QStringList &pages) {
    QVariantList list;
    for (const QString &p : pages)
      list << QVariantMap{{QStringLiteral("browserdiscription"), p}, {QStringLiteral("DonotOpenTheBrowser"), "0"}};
    Plist::writeFile(modemList() + QStringLiteral("/browserList.plist"), list);
  }
  // Returns each entry's description in file order. A missing or non-list file gives an empty
  // list, because toList on an invalid QVariant is empty.
  QStringList storedBrowserList() const {
    QVariant root;
    Plist::readFile(modemList() + QStringLiteral("/browserList.plist"), &root);
    QStringList out;
    for (const QVariant &v : root.toList())
      out << v.toMap().value(QStringLiteral("browserdiscription")).toString();
    return out;
  }
  // Builds one favourite-link dictionary with every stored key, including the LaunchaWhenConnected
  // spelling; Image is always empty. Below, Type 0 marks application links (their Para field is
  // enabled) and Type 1 marks web links (they go through the URL opener).
  static QVariantMap link(int index, const QString &name, int type, const QString &path, int atStart = 0,
                          int whenConnected = 0, const QString &para = {}) {
    return {{QStringLiteral("Index"), index},
            {QStringLiteral("Name"), name},
            {QStringLiteral("Type"), type},
            {QStringLiteral("Path"), path},
            {QStringLiteral("Para"), para},
            {QStringLiteral("Image"), QString()},
            {QStringLiteral("LaunchAtStartup"), atStart},
            {QStringLiteral("LaunchaWhenConnected"), whenConnected}};
  }
  void writeLinks(const QVariantList &links) {
    Plist::writeFile(modemList() + QStringLiteral("/FavoriteLinks.plist"), links);
  }
  // Reads the whole link file back as a list; a missing file gives an empty list.
  QVariantList storedLinks() const {
    QVariant root;
    Plist::readFile(modemList() + QStringLiteral("/FavoriteLinks.plist"), &root);
    return root.toList();
  }
  std::unique_ptr<QTabWidget> tabs;
};

TEST_F(LinkPages, TheStartPageAddressRule) {
  const QList<QPair<QString, QString>> cases = {
      {"www.example.com", "http://www.example.com"},
      {"http://a.example", "http://a.example"},
      {"https://a.example", "https://a.example"},
      {"https:/odd", "https:/odd"},
      {"http:/", "http://http:/"}, // six characters: too short for a scheme
      {"ftp://files.example", "http://ftp://files.example"},
      {"", ""},
  };
  // The typed text is streamed into the failure message, so a failing case names itself.
  for (const auto &[typed, opened] : cases)
    EXPECT_EQ(SettingController::browserAddress(typed), opened) << typed.toStdString();
}

TEST_F(LinkPages, TheStartPageOpensAfterConnectingUnlessSuppressed) {
  writeBrowserList({QStringLiteral("one.example"), QStringLiteral("https://two.example")});
  config->getConfiguration().insert(QStringLiteral("BrowserID"), 1);
  config->getConfiguration().insert(QStringLiteral("NotAutolaunch"), false);
  QStringList opened;
  QELUIController::setUrlOpener([&](const QUrl &u) {
    opened << u.toString();
    return true;
  });
  SettingController *s = fresh();
  EXPECT_EQ(s->cbboxBrowserList->count(), 2);
  EXPECT_EQ(s->cbboxBrowserList->currentIndex(), 1);
  EXPECT_TRUE(s->btnAdvanced->isEnabled());
  // AutoLaunchURL is the after-connecting call; here it opens the chosen entry exactly once.
  s->AutoLaunchURL();
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://two.example")});
  // The suppression box, once saved by the sheet's OK, stops it.
  s->advancedbrowserlist(s->btnAdvanced);
  s->btnNotAutolaunch->setChecked(true);
  s->okAddBrowser(s->btnOKAddBrowser);
  EXPECT_TRUE(config->getConfiguration().value(QStringLiteral("NotAutolaunch")).toBool());
  s->AutoLaunchURL();
  EXPECT_EQ(opened.size(), 1);
  delete s;

  // Without a list the page's controls are off.
  QFile::remove(modemList() + QStringLiteral("/browserList.plist"));
  // With browserList.plist removed, the rebuilt page has no entries, so both the page combo box
  // and Advanced are disabled.
  SettingController *empty = fresh();
  EXPECT_FALSE(empty->btnAdvanced->isEnabled());
  EXPECT_FALSE(empty->cbboxBrowserList->isEnabled());
  delete empty;
}

// DefaultBrowserNum 1 makes the first entry the fixed one, and BrowserID 2 chooses b.example at
// index 2.
TEST_F(LinkPages, TheListSheetAddsEditsAndRemovesWithItsChecks) {
  writeBrowserList({QStringLiteral("fixed.example"), QStringLiteral("a.example"), QStringLiteral("b.example")});
  config->getConfiguration().insert(QStringLiteral("DefaultBrowserNum"), 1);
  config->getConfiguration().insert(QStringLiteral("BrowserID"), 2);
  SettingController *s = fresh();
  s->advancedbrowserlist(s->btnAdvanced);
  // A blank anywhere, or a name that exists, is refused; an empty text does nothing.
  for (const char *bad : {"with blank.example", "a.example"}) {
    s->textAddBrowser->setText(QLatin1String(bad));
    s->addlink(s->btnAddLink);
  }
  EXPECT_EQ(askedCount(word("Invalid Profile!")), 1);
  EXPECT_EQ(askedCount(word("Name already exists, please rename!")), 1);
  // An empty field is ignored without a message. Adding c.example afterwards brings the list from
  // three to four entries.
  s->textAddBrowser->clear();
  s->addlink(s->btnAddLink);
  s->textAddBrowser->setText(QStringLiteral("c.example"));
  s->addlink(s->btnAddLink);
  EXPECT_EQ(s->browserList().size(), 4);

  // The fixed entry cannot be edited or removed.
  s->cbboxAddBrowserList->setCurrentIndex(0);
  s->comboBoxSelectionDidChange(s->cbboxAddBrowserList);
  EXPECT_FALSE(s->btnEditAvailable->isEnabled());
  EXPECT_FALSE(s->btnRemoveAvailable->isEnabled());
  s->removAvailableLinks(s->btnRemoveAvailable);
  EXPECT_EQ(s->browserList().size(), 4);

  // Edit: a blank is refused, another entry's name too; a new name replaces the entry in place.
  s->cbboxAddBrowserList->setCurrentIndex(1);
  s->comboBoxSelectionDidChange(s->cbboxAddBrowserList);
  EXPECT_TRUE(s->btnEditAvailable->isEnabled());
  // editAvailableLinks copies the selected name into the edit field. okEditBrowser applies the
  // same two checks as adding, so each failure raises its message count to 2. A valid name then
  // replaces index 1 in place and keeps it selected.
  s->editAvailableLinks(s->btnEditAvailable);
  EXPECT_EQ(s->textEditBrowser->text(), QStringLiteral("a.example"));
  s->textEditBrowser->setText(QStringLiteral("a b"));
  s->okEditBrowser(s->btnOKEditBrowser);
  EXPECT_EQ(askedCount(word("Invalid Profile!")), 2);
  s->textEditBrowser->setText(QStringLiteral("b.example"));
  s->okEditBrowser(s->btnOKEditBrowser);
  EXPECT_EQ(askedCount(word("Name already exists, please rename!")), 2);
  s->textEditBrowser->setText(QStringLiteral("a2.example"));
  s->okEditBrowser(s->btnOKEditBrowser);
  EXPECT_EQ(s->browserComboBoxItemAtIndex(1), QStringLiteral("a2.example"));
  EXPECT_EQ(s->cbboxAddBrowserList->currentIndex(), 1);

  // Removing an entry at or before the chosen page moves the choice up with it, and OK stores it.
  s->removAvailableLinks(s->btnRemoveAvailable);
  EXPECT_EQ(s->browserChoice(), 1);
  s->okAddBrowser(s->btnOKAddBrowser);
  EXPECT_EQ(storedBrowserList(),
            (QStringList{QStringLiteral("fixed.example"), QStringLiteral("b.example"), QStringLiteral("c.example")}));
  EXPECT_EQ(config->getConfiguration().value(QStringLiteral("BrowserID")).toInt(), 1);
  EXPECT_EQ(s->cbboxBrowserList->currentText(), QStringLiteral("b.example"));

  // Cancel drops the sheet's edits.
  s->advancedbrowserlist(s->btnAdvanced);
  s->textAddBrowser->setText(QStringLiteral("d.example"));
  s->addlink(s->btnAddLink);
  s->cancelAddBrowser(s->btnCancelAddBrowser);
  EXPECT_EQ(s->browserList().size(), 3);
  delete s;
}

// Three links at indexes 0, 1 and 2. buildOffline also creates the connection controller, so
// g_DialController can be checked after saving.
TEST_F(LinkPages, FavouriteLinksMoveAndSaveOnlyOnModify) {
  writeLinks({link(0, QStringLiteral("Mail"), 0, QStringLiteral("/usr/bin/mail-client")),
              link(1, QStringLiteral("News"), 1, QStringLiteral("http://news.example")),
              link(2, QStringLiteral("Docs"), 1, QStringLiteral("http://docs.example"))});
  buildOffline(); // with the connection controller, which shows the links too
  SettingController *s = settings();
  ASSERT_EQ(s->favoriteLinksProperties().size(), 3);
  // Setting cell 0 and sending the matrix click loads Mail into the form. Mail is an application
  // link, so its Para field is enabled.
  s->iconMatrixFavoriteLinks->setCurcellIndex(0);
  s->iconMatrixClicked(s->iconMatrixFavoriteLinks);
  EXPECT_EQ(s->tfdLinkName->text(), QStringLiteral("Mail"));
  EXPECT_TRUE(s->tfdLinkPara->isEnabled()); // an application may open a file
  // Backward from the first wraps to the last.
  s->moveLinkBackward(s->btnMoveLinkBackward);
  EXPECT_EQ(s->iconMatrixFavoriteLinks->curcellIndex(), 2);
  EXPECT_EQ(s->findLinkPropertiesByIndex(2).value(QStringLiteral("Name")).toString(), QStringLiteral("Mail"));
  EXPECT_EQ(s->findLinkPropertiesByIndex(0).value(QStringLiteral("Name")).toString(), QStringLiteral("Docs"));
  s->moveLinkForward(s->btnMoveLinkForward);
  EXPECT_EQ(s->iconMatrixFavoriteLinks->curcellIndex(), 0);
  EXPECT_EQ(s->findLinkPropertiesByIndex(0).value(QStringLiteral("Name")).toString(), QStringLiteral("Mail"));
  // The file changes only on Modify.
  s->moveLinkForward(s->btnMoveLinkForward);
  EXPECT_EQ(storedLinks()[0].toMap().value(QStringLiteral("Index")).toInt(), 0);
  // Index 1 now holds Mail, so switchInterfaceToIndexedLink(1) loads it. Modify renames it to Post
  // and writes the list: the file's first record, Mail's, now carries index 1 and the new name.
  // The dial controller also sees all three links.
  s->switchInterfaceToIndexedLink(1);
  EXPECT_EQ(s->tfdLinkName->text(), QStringLiteral("Mail"));
  s->tfdLinkName->setText(QStringLiteral("Post"));
  s->modifyFavoriteLink(s->btnModifyFavoriteLink);
  const QVariantList stored = storedLinks();
  ASSERT_EQ(stored.size(), 3);
  EXPECT_EQ(stored[0].toMap().value(QStringLiteral("Index")).toInt(), 1);
  EXPECT_EQ(stored[0].toMap().value(QStringLiteral("Name")).toString(), QStringLiteral("Post"));
  ASSERT_TRUE(g_DialController);
  EXPECT_EQ(g_DialController->favoritesLinkProperties().size(), 3);

  // The only link keeps its index when moved.
  writeLinks({link(0, QStringLiteral("Only"), 1, QStringLiteral("http://only.example"))});
  SettingController *one = fresh();
  one->iconMatrixFavoriteLinks->setCurcellIndex(0);
  one->moveLinkForward(one->btnMoveLinkForward);
  one->moveLinkBackward(one->btnMoveLinkBackward);
  EXPECT_EQ(one->findLinkPropertiesByIndex(0).value(QStringLiteral("Name")).toString(), QStringLiteral("Only"));
  delete one;
}

// Mend: New adds a link in the next cell and chooses it; Modify saves it, Cancel drops it, and New
// is off once every cell holds a link.
TEST_F(LinkPages, NewAddsALinkThatModifySavesAndCancelDrops) {
  // One link fills cell 0, so New selects cell 1 and enables the form. Cancel drops the unsaved
  // link, both in memory and on disk.
  writeLinks({link(0, QStringLiteral("Mail"), 0, QStringLiteral("/usr/bin/mail-client"))});
  buildOffline();
  SettingController *s = settings();
  ASSERT_TRUE(s->btnAddFavoriteLink->isEnabled());
  s->btnAddFavoriteLink->click();
  EXPECT_EQ(s->iconMatrixFavoriteLinks->curcellIndex(), 1);
  EXPECT_TRUE(s->tfdLinkName->isEnabled());
  s->tfdLinkName->setText(QStringLiteral("Weather"));
  s->tfdLinkPath->setText(QStringLiteral("https://weather.example"));
  s->btnCancelFavoriteLink->click();
  EXPECT_EQ(storedLinks().size(), 1);
  EXPECT_EQ(s->favoriteLinksProperties().size(), 1);

  s->btnAddFavoriteLink->click();
  s->tfdLinkName->setText(QStringLiteral("Weather"));
  s->tfdLinkPath->setText(QStringLiteral("https://weather.example"));
  // Modify saves the new link as the second record at index 1, with the typed name and path and
  // Type 1, the value these tests use for web links.
  s->btnModifyFavoriteLink->click();
  const QVariantList stored = storedLinks();
  ASSERT_EQ(stored.size(), 2);
  EXPECT_EQ(stored[1].toMap().value(QStringLiteral("Index")).toInt(), 1);
  EXPECT_EQ(stored[1].toMap().value(QStringLiteral("Name")).toString(), QStringLiteral("Weather"));
  EXPECT_EQ(stored[1].toMap().value(QStringLiteral("Path")).toString(), QStringLiteral("https://weather.example"));
  EXPECT_EQ(stored[1].toMap().value(QStringLiteral("Type")).toInt(), 1);
  // Six more clicks fill cells 2 to 7. With eight links, New is disabled.
  for (int i = 2; i < 8; ++i)
    s->btnAddFavoriteLink->click();
  EXPECT_EQ(s->favoriteLinksProperties().size(), 8);
  EXPECT_FALSE(s->btnAddFavoriteLink->isEnabled());
}

// The page's own "do not open" box counts when clicked, without the Advanced sheet.
TEST_F(LinkPages, TheSuppressionBoxIsStoredWhenClicked) {
  writeBrowserList({QStringLiteral("one.example")});
  config->getConfiguration().insert(QStringLiteral("NotAutolaunch"), false);
  QStringList opened;
  QELUIController::setUrlOpener([&](const QUrl &u) {
    opened << u.toString();
    return true;
  });
  SettingController *s = fresh();
  s->btnNotAutolaunch->click();
  QVariantMap onDisk;
  ASSERT_TRUE(Plist::readDictionary(modemList() + QStringLiteral("/settings.plist"), &onDisk));
  EXPECT_TRUE(onDisk.value(QStringLiteral("NotAutolaunch")).toBool());
  s->AutoLaunchURL();
  EXPECT_TRUE(opened.isEmpty());
  s->btnNotAutolaunch->click();
  ASSERT_TRUE(Plist::readDictionary(modemList() + QStringLiteral("/settings.plist"), &onDisk));
  EXPECT_FALSE(onDisk.value(QStringLiteral("NotAutolaunch")).toBool());
  s->AutoLaunchURL();
  EXPECT_EQ(opened, QStringList{QStringLiteral("http://one.example")});
  delete s;
}

// Without a link to edit, the favourite links' form is off and its Save writes nothing.
TEST_F(LinkPages, TheLinkFormIsOffUntilALinkIsChosen) {
  // Runs once with no link file and once with an empty one. Both times the form's widgets are
  // disabled, and Modify neither creates the file nor writes an entry, so the file exists
  // afterwards only when it did before.
  for (const bool withFile : {false, true}) {
    SCOPED_TRACE(withFile ? "empty list" : "no file");
    QFile::remove(modemList() + QStringLiteral("/FavoriteLinks.plist"));
    if (withFile)
      writeLinks({});
    SettingController *s = fresh();
    for (QWidget *w : std::initializer_list<QWidget *>{s->tfdLinkName, s->tfdLinkPath, s->cboxLinkType, s->tfdLinkPara,
                                                       s->btnLaunchAtStartup, s->btnModifyFavoriteLink})
      EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    s->modifyFavoriteLink(s->btnModifyFavoriteLink);
    EXPECT_EQ(QFile::exists(modemList() + QStringLiteral("/FavoriteLinks.plist")), withFile);
    EXPECT_TRUE(storedLinks().isEmpty());
    delete s;
  }
  // With one link on disk the form stays off until a cell is clicked; then the name field and
  // Modify are enabled.
  writeLinks({link(0, QStringLiteral("Mail"), 0, QStringLiteral("/usr/bin/mail-client"))});
  SettingController *s = fresh();
  s->iconMatrixFavoriteLinks->setCurcellIndex(0);
  s->iconMatrixClicked(s->iconMatrixFavoriteLinks);
  EXPECT_TRUE(s->tfdLinkName->isEnabled());
  EXPECT_TRUE(s->btnModifyFavoriteLink->isEnabled());
  delete s;
}

TEST_F(LinkPages, AWebLinkWithoutASchemeIsRefusedUnderTheOperatorSwitch) {
  writeLinks({link(0, QStringLiteral("Web"), 1, QStringLiteral("http://ok.example"))});
  SettingController *s =
      fresh([](QVariantMap &d) { d.insert(QStringLiteral("DifferentWorkingMothodForRadirer"), true); });
  s->iconMatrixFavoriteLinks->setCurcellIndex(0);
  s->switchInterfaceToIndexedLink(0);
  s->tfdLinkPath->setText(QStringLiteral("bad.example"));
  s->modifyFavoriteLink(s->btnModifyFavoriteLink);
  EXPECT_EQ(askedCount(word("URL must start with \"http://\" or \"https://\"")), 1);
  EXPECT_EQ(storedLinks()[0].toMap().value(QStringLiteral("Path")).toString(), QStringLiteral("http://ok.example"));
  s->tfdLinkPath->setText(QStringLiteral("https://good.example"));
  s->modifyFavoriteLink(s->btnModifyFavoriteLink);
  EXPECT_EQ(storedLinks()[0].toMap().value(QStringLiteral("Path")).toString(), QStringLiteral("https://good.example"));
  delete s;
}

// Four links: Tool is an application launched at start-up, Viewer a desktop entry launched on
// connect, Site a web link opened on connect, and Odd has Type 5 with both flags set. Odd is
// launched at neither moment.
TEST_F(LinkPages, LinksLaunchThroughTheReplaceableLauncherWithoutAShell) {
  const QString desktop = dir.filePath(QStringLiteral("viewer.desktop"));
  QFile f(desktop);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Desktop Entry]\nType=Application\nName=Viewer\nExec=/usr/bin/viewer --new-window %f\n");
  f.close();
  writeLinks(
      {link(0, QStringLiteral("Tool"), 0, QStringLiteral("/opt/tool; rm -rf x"), 1, 0, QStringLiteral("a b.txt")),
       link(1, QStringLiteral("Viewer"), 0, desktop, 0, 1, QStringLiteral("/tmp/doc.pdf")),
       link(2, QStringLiteral("Site"), 1, QStringLiteral("site.example"), 0, 1),
       link(3, QStringLiteral("Odd"), 5, QStringLiteral("/bin/true"), 1, 1)});
  QList<QPair<QString, QStringList>> launched;
  SettingController::setLinkLauncher([&](const QString &program, const QStringList &args) {
    launched << qMakePair(program, args);
    return true;
  });
  QStringList opened;
  QELUIController::setUrlOpener([&](const QUrl &u) {
    opened << u.toString();
    return true;
  });
  // The page's set-up launches the start-up links.
  SettingController *s = fresh();
  // Building the page launches only Tool. Its whole path goes to the launcher hook as one program
  // name, and its Para goes as one argument even though it contains a blank.
  ASSERT_EQ(launched.size(), 1);
  EXPECT_EQ(launched[0].first, QStringLiteral("/opt/tool; rm -rf x")); // one program name, never a command line
  EXPECT_EQ(launched[0].second, QStringList{QStringLiteral("a b.txt")});
  EXPECT_TRUE(opened.isEmpty());
  launched.clear();
  s->checkLauchWebLinksAtMoment(true);
  ASSERT_EQ(launched.size(), 1);
  EXPECT_EQ(launched[0].first, QStringLiteral("/usr/bin/viewer"));
  EXPECT_EQ(launched[0].second, (QStringList{QStringLiteral("--new-window"), QStringLiteral("/tmp/doc.pdf")}));
  EXPECT_EQ(opened, QStringList{QStringLiteral("http://site.example")});
  delete s;
}

// A desktop entry's command follows freedesktop.org desktop-entry rules: quoted words whole, the
// string's and the quotes' escapes, the file in its field code, other field codes dropped, and
// only the Exec key of the [Desktop Entry] group.
TEST_F(LinkPages, ADesktopEntrysCommandFollowsItsQuotingAndFieldCodes) {
  // Each case pairs an Exec value with the expected program followed by its arguments. An empty
  // expected list means applicationCommand must fail.
  struct Case {
    const char *exec;
    QStringList expected;
  };
  const QString doc = QStringLiteral("/tmp/my doc.pdf");
  // Quoted "%f" stays literal, while "--file=%f" substitutes inside its word. %U also takes the
  // document, %i, %c and %k vanish, and "%%" gives "%". In the sh case the string escape turns
  // each "\\" into "\" before the quote rules read \" and \$. An unquoted \s and a tab both split
  // words, and an unclosed quote fails.
  const Case cases[] = {
      {R"(viewer "quoted %f")", {"viewer", "quoted %f"}},
      {R"(viewer --new-window %f)", {"viewer", "--new-window", doc}},
      {R"("/opt/My App/run" %U --x)", {"/opt/My App/run", doc, "--x"}},
      {R"(viewer --file=%f %i %c %k 100%%)", {"viewer", "--file=" + doc, "100%"}},
      {R"(sh -c "echo \\"a b\\" \\$HOME")", {"sh", "-c", R"(echo "a b" $HOME)"}},
      {R"(viewer a\sb	c)", {"viewer", "a", "b", "c"}},
      {R"(viewer "unbalanced)", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.exec);
    const QString desktop = dir.filePath(QStringLiteral("entry.desktop"));
    QFile f(desktop);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The Exec line sits between an action group and an [Other] group that both have Exec keys,
    // and Name contains a comma, so only the [Desktop Entry] Exec value may be used.
    f.write(QByteArray("[Desktop Action other]\nExec=wrong\n[Desktop Entry]\nName=A, B\nExec=") + c.exec +
            "\n[Other]\nExec=wrong too\n");
    f.close();
    QString program;
    QStringList arguments;
    const bool ok = SettingController::applicationCommand(desktop, doc, &program, &arguments);
    EXPECT_EQ(ok, !c.expected.isEmpty());
    if (ok) {
      EXPECT_EQ(QStringList{program} + arguments, c.expected);
    }
  }
  // Without a file the file's field code goes.
  QString program;
  QStringList arguments;
  const QString desktop = dir.filePath(QStringLiteral("entry.desktop"));
  QFile f(desktop);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("[Desktop Entry]\nExec=viewer %f --x\n");
  f.close();
  ASSERT_TRUE(SettingController::applicationCommand(desktop, QString(), &program, &arguments));
  EXPECT_EQ(arguments, QStringList{"--x"});
}

} // namespace
