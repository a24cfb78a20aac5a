// The Browser page (the start page opened after a connection comes up) and the FavoriteLinks
// page (links to programs and addresses, launched at start-up or on connection).
#include "SettingController.h"

#include "ConfigManager.h"
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "FilePanels.h"
#include "Neighbourhood.h"
#include "PhonebookNeighbour.h"
#include "Plist.h"
#include "QELAlertPanel.h"
#include "SettingControllerSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

using namespace settingsupport;

namespace {
// Key of each browser entry's display name. The same name fills both combo boxes, and the
// duplicate check compares against it.
const QString kDescription = QStringLiteral("browserdiscription");
const QString kDoNotOpen = QStringLiteral("DonotOpenTheBrowser");

// Shows a modal alert whose text is the translation of `key`, with a translated "Warning!" title
// and an OK button.
void warn(const QString &key) {
  NSRunAlertPanelExt(word(QStringLiteral("Warning!")), word(key), word(QStringLiteral("OK")));
}

// A name another browser of the list already has is refused with a warning, an empty one
// without a word; a new name is taken.
bool isNewBrowserName(const QVariantList &browsers, const QString &text) {
  // An empty name returns false with no alert, so an empty field is ignored quietly.
  if (text.isEmpty())
    return false;
  // Names are compared exactly, so "Foo" and "foo" count as different names.
  for (const QVariant &v : browsers)
    if (v.toMap().value(kDescription).toString() == text) {
      warn(QStringLiteral("Name already exists, please rename!"));
      return false;
    }
  return true;
}

// Empty when there is no config manager; every caller then skips reading or writing the file.
QString browserListPath() {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  return config ? config->configFilePathOfKey(QStringLiteral("browserList.plist")) : QString();
}

QString favoriteLinksPath() {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  return config ? config->getFilePathWithFileName(QStringLiteral("FavoriteLinks.plist")) : QString();
}

void writeSettings() {
  if (ConfigManager *config = ConfigManager::sharedConfigManager())
    config->writeToFile();
}

// A function-local static shared by every controller. setLinkLauncher replaces it, and while it is
// empty, launches fall through to QProcess.
SettingController::LinkLauncher &linkLauncher() {
  static SettingController::LinkLauncher launcher;
  return launcher;
}

// The installed launcher's return value is passed on. Without one, the program is started
// detached, so it is not tied to this process.
bool launchDetached(const QString &program, const QStringList &arguments) {
  if (linkLauncher())
    return linkLauncher()(program, arguments);
  return QProcess::startDetached(program, arguments);
}

// A text with a blank anywhere cannot be a start page.
bool hasBlank(const QString &text) {
  // isSpace counts tabs, newlines and other Unicode spaces as well as the plain space.
  for (QChar c : text)
    if (c.isSpace())
      return true;
  return false;
}
} // namespace

// ---- browser list ----

void SettingController::LoadBrowserList() {
  // Anything other than a readable plist whose root is an array gives an empty list, as does a
  // missing path.
  QVariant root;
  const QString path = browserListPath();
  browserList_ = (!path.isEmpty() && Plist::readFile(path, &root) && root.typeId() == QMetaType::QVariantList)
                     ? root.toList()
                     : QVariantList();
  // Signals are blocked while the boxes are rebuilt, so clear and addItem do not reach the
  // selection handler and overwrite BrowserID. At least one visible item is kept even when the
  // list is empty.
  const auto fill = [this](QComboBox *box) {
    if (!box)
      return;
    const QSignalBlocker block(box);
    box->clear();
    for (int i = 0; i < browserList_.size(); ++i)
      box->addItem(browserComboBoxItemAtIndex(i));
    box->setMaxVisibleItems(qMax(1, int(browserList_.size())));
  };
  fill(cbboxBrowserList);
  fill(cbboxAddBrowserList);
  // BrowserID is the saved start page. The entries below DefaultBrowserNum are the fixed ones,
  // which cannot be edited or removed.
  m_Browser = settingDict().value(QStringLiteral("BrowserID"), 0).toInt();
  m_default_Browser_num = settingDict().value(QStringLiteral("DefaultBrowserNum"), 0).toInt();
  m_addBrowserBtnState = settingDict().value(QStringLiteral("NotAutolaunch")).toBool();
  const bool any = !browserList_.isEmpty();
  for (QComboBox *box : {cbboxBrowserList.data(), cbboxAddBrowserList.data()})
    if (box) {
      box->setEnabled(any);
      const QSignalBlocker block(box);
      // A stored ID outside the list falls back to the first entry: ID 5 with 3 entries selects
      // index 0. An empty list selects nothing (-1) and is disabled.
      box->setCurrentIndex(any ? (m_Browser >= 0 && m_Browser < browserList_.size() ? m_Browser : 0) : -1);
    }
  enable(btnAdvanced, any);
}

QString SettingController::browserComboBoxItemAtIndex(int index) const {
  if (index < 0 || index >= browserList_.size())
    return {};
  // An index outside the list gives an empty string rather than failing.
  return browserList_[index].toMap().value(kDescription).toString();
}

// Only the main box persists its choice, and a negative index is saved as 0. Both boxes then
// decide the edit and remove buttons from the sheet box.
void SettingController::comboBoxSelectionDidChange(QObject *box) {
  if (box && box == cbboxBrowserList) {
    m_Browser = qMax(0, cbboxBrowserList->currentIndex());
    settingDict().insert(QStringLiteral("BrowserID"), m_Browser);
    writeSettings();
  }
  // An entry counts as fixed below m_default_Browser_num. With 2 fixed entries, index 1 disables
  // edit and remove, while index 2 enables them. A missing sheet box counts as fixed.
  const bool fixed = !cbboxAddBrowserList || cbboxAddBrowserList->currentIndex() < m_default_Browser_num;
  enable(btnEditAvailable, !fixed);
  enable(btnRemoveAvailable, !fixed);
}

void SettingController::advancedbrowserlist(QObject *) {
  if (cbboxBrowserList) {
    // Re-selecting by the shown text keeps the box's index in step with its text before that index
    // is saved below.
    const int i = cbboxBrowserList->findText(cbboxBrowserList->currentText());
    if (i >= 0)
      cbboxBrowserList->setCurrentIndex(i);
  }
  if (cbboxAddBrowserList) {
    cbboxAddBrowserList->setMaxVisibleItems(qMax(1, int(browserList_.size())));
    if (m_Browser >= 0 && m_Browser < browserList_.size())
      cbboxAddBrowserList->setCurrentIndex(m_Browser);
  }
  // Sets the sheet's edit and remove buttons for the entry it now shows.
  comboBoxSelectionDidChange(cbboxAddBrowserList);
  if (textAddBrowser)
    textAddBrowser->clear();
  // Kept so that cancelAddBrowser can put the main box back where it was before the sheet opened.
  mainBoxIndexBeforeSheet_ = cbboxBrowserList ? cbboxBrowserList->currentIndex() : 0;
  if (wndAddBrowser)
    wndAddBrowser->open();
}

// Adds a browser name to the in-memory list and the sheet's box only. Nothing reaches the file
// until okAddBrowser.
void SettingController::addlink(QObject *) {
  const QString text = textAddBrowser ? textAddBrowser->text() : QString();
  if (hasBlank(text)) {
    warn(QStringLiteral("Invalid Profile!"));
    return;
  }
  if (!isNewBrowserName(browserList_, text))
    return;
  // A new entry always starts with DonotOpenTheBrowser set to "0".
  browserList_ << QVariantMap{{kDescription, text}, {kDoNotOpen, QStringLiteral("0")}};
  textAddBrowser->clear();
  if (cbboxAddBrowserList) {
    cbboxAddBrowserList->addItem(text);
    cbboxAddBrowserList->setEnabled(true);
  }
}

void SettingController::editAvailableLinks(QObject *) {
  if (!cbboxAddBrowserList)
    return;
  const int i = cbboxAddBrowserList->findText(cbboxAddBrowserList->currentText());
  // Fixed entries, and text that matches no entry, open no edit sheet.
  if (i < 0 || i < m_default_Browser_num)
    return;
  cbboxAddBrowserList->setCurrentIndex(i);
  if (textEditBrowser)
    textEditBrowser->setText(browserComboBoxItemAtIndex(i));
  if (wndEditBrowser)
    wndEditBrowser->open();
}

void SettingController::okEditBrowser(QObject *) {
  if (!cbboxAddBrowserList || !textEditBrowser)
    return;
  const int index = cbboxAddBrowserList->currentIndex();
  if (index < 0 || index >= browserList_.size())
    return;
  const QString text = textEditBrowser->text();
  if (hasBlank(text)) {
    warn(QStringLiteral("Invalid Profile!"));
    return;
  }
  // An unchanged name just closes the sheet. Without this step, the duplicate check would refuse
  // the name because it matches the entry itself.
  if (text == browserComboBoxItemAtIndex(index)) {
    if (wndEditBrowser)
      wndEditBrowser->hide();
    return;
  }
  if (!isNewBrowserName(browserList_, text))
    return;
  // The entry is rebuilt with only the name and DonotOpenTheBrowser "0".
  browserList_[index] = QVariantMap{{kDescription, text}, {kDoNotOpen, QStringLiteral("0")}};
  textEditBrowser->clear();
  cbboxAddBrowserList->setItemText(index, text);
  if (wndEditBrowser)
    wndEditBrowser->hide();
  cbboxAddBrowserList->setCurrentIndex(index);
}

void SettingController::cancelEditBrowser(QObject *) {
  if (wndEditBrowser)
    wndEditBrowser->hide();
}

// Removes a non-fixed entry from the in-memory list and the sheet box, keeping the chosen start
// page on the same browser where it can.
void SettingController::removAvailableLinks(QObject *) {
  if (!cbboxAddBrowserList)
    return;
  const int index = cbboxAddBrowserList->findText(cbboxAddBrowserList->currentText());
  if (index < 0 || index >= browserList_.size() || index < m_default_Browser_num)
    return;
  browserList_.removeAt(index);
  cbboxAddBrowserList->removeItem(index);
  // The chosen start page moves with the list (never below the first entry); the sheet's OK
  // stores it.
  if (index <= m_Browser)
    m_Browser = qMax(0, m_Browser - 1);
  if (!browserList_.isEmpty())
    cbboxAddBrowserList->setCurrentIndex(0);
  cbboxAddBrowserList->setMaxVisibleItems(qMax(1, int(browserList_.size())));
  // Refreshes the edit and remove buttons for the entry now shown at index 0.
  comboBoxSelectionDidChange(cbboxAddBrowserList);
}

// Commits the sheet. It writes the list file, then BrowserID and NotAutolaunch to the settings,
// then reloads so both boxes are rebuilt from what was stored.
void SettingController::okAddBrowser(QObject *) {
  const QString path = browserListPath();
  if (!path.isEmpty())
    Plist::writeFile(path, browserList_);
  if (wndAddBrowser)
    wndAddBrowser->hide();
  settingDict().insert(QStringLiteral("BrowserID"), m_Browser);
  m_addBrowserBtnState = btnNotAutolaunch && btnNotAutolaunch->isChecked();
  settingDict().insert(QStringLiteral("NotAutolaunch"), m_addBrowserBtnState);
  writeSettings();
  LoadBrowserList();
}

// The checkbox is stored at once, without waiting for the sheet's OK.
void SettingController::notAutolaunchClicked(QObject *) {
  m_addBrowserBtnState = btnNotAutolaunch && btnNotAutolaunch->isChecked();
  settingDict().insert(QStringLiteral("NotAutolaunch"), m_addBrowserBtnState);
  writeSettings();
}

// Reloading from the file drops the names added, edited or removed since the last OK. The main box
// then gets back its index from before the sheet, if that index still exists.
void SettingController::cancelAddBrowser(QObject *) {
  if (btnNotAutolaunch)
    btnNotAutolaunch->setChecked(m_addBrowserBtnState);
  if (wndAddBrowser)
    wndAddBrowser->hide();
  LoadBrowserList();
  if (cbboxBrowserList && mainBoxIndexBeforeSheet_ >= 0 && mainBoxIndexBeforeSheet_ < cbboxBrowserList->count())
    cbboxBrowserList->setCurrentIndex(mainBoxIndexBeforeSheet_);
}

// ---- opening the start page ----

QString SettingController::browserAddress(const QString &text) {
  if (text.isEmpty())
    return {};
  if (text.size() <= 6 || (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https:/"))))
    return QStringLiteral("http://") + text;
  return text;
}

// Opens the custom URL on one connection only. A missing CustomURLHasOpened key, or one already
// true, does nothing.
void SettingController::openURLFirstConnectOnly() {
  const QVariant opened =
      settingDict().value(QStringLiteral("Internet")).toMap().value(QStringLiteral("CustomURLHasOpened"));
  if (!opened.isValid() || opened.toBool())
    return;
  openSafari(word(QStringLiteral("The Custom URL")));
  // The flag is set and written after opening, so later connections skip the custom URL.
  QVariantMap internet = settingDict().value(QStringLiteral("Internet")).toMap();
  internet.insert(QStringLiteral("CustomURLHasOpened"), true);
  settingDict().insert(QStringLiteral("Internet"), internet);
  writeSettings();
}

// Without the Browser module, only the one-time custom URL applies. With it, the main box's
// current text is opened unless NotAutolaunch is set.
void SettingController::AutoLaunchURL() {
  if (!sethasModuleWith(QStringLiteral("Browser"))) {
    openURLFirstConnectOnly();
    return;
  }
  const QString address = browserAddress(cbboxBrowserList ? cbboxBrowserList->currentText() : QString());
  if (address.isEmpty() || m_addBrowserBtnState)
    return;
  openSafari(address);
}

// ---- favourite links ----

void SettingController::loadFavoriteLinks() {
  QVariant root;
  const QString path = favoriteLinksPath();
  // As with the browser list, anything other than an array root leaves an empty list.
  favoriteLinksProperties_ =
      (!path.isEmpty() && Plist::readFile(path, &root) && root.typeId() == QMetaType::QVariantList) ? root.toList()
                                                                                                    : QVariantList();
}

// False when there is no path or the write fails.
bool SettingController::saveFavoriteLinks() {
  const QString path = favoriteLinksPath();
  return !path.isEmpty() && Plist::writeFile(path, favoriteLinksProperties_);
}

// Reloads the links from the file, so unsaved changes are dropped, then shows the matrix's current
// cell and refreshes the add button.
void SettingController::initFavoriteLinksSettings() {
  loadFavoriteLinks();
  if (!iconMatrixFavoriteLinks)
    return;
  iconMatrixFavoriteLinks->setList(favoriteLinksProperties_);
  iconMatrixFavoriteLinks->refresh();
  switchInterfaceToIndexedLink(iconMatrixFavoriteLinks->curcellIndex());
  enableAddFavoriteLink();
}

// Matches on each link's "Index" value, not its position in the list. The first match wins, and an
// empty map means no link has that index.
QVariantMap SettingController::findLinkPropertiesByIndex(int index) const {
  for (const QVariant &v : favoriteLinksProperties_) {
    const QVariantMap link = v.toMap();
    if (link.contains(QStringLiteral("Index")) && link.value(QStringLiteral("Index")).toInt() == index)
      return link;
  }
  return {};
}

// toMap returns a copy, so the changed map must be assigned back into the list. Only the first
// link with the current cell's Index changes, and only in memory. saveFavoriteLinks writes it out.
void SettingController::setCurLinkPropertyValue(const QVariant &value, const QString &key) {
  if (!iconMatrixFavoriteLinks)
    return;
  const int index = iconMatrixFavoriteLinks->curcellIndex();
  for (QVariant &v : favoriteLinksProperties_) {
    QVariantMap link = v.toMap();
    if (!link.contains(QStringLiteral("Index")) || link.value(QStringLiteral("Index")).toInt() != index)
      continue;
    link.insert(key, value);
    v = link;
    iconMatrixFavoriteLinks->setList(favoriteLinksProperties_);
    return;
  }
}

// A missing value sets the control to index 0, empty text or unchecked. A checkbox counts as
// checked for any non-zero integer. Controls of any other kind are left as they are.
void SettingController::SetControl(QWidget *control, const QVariantMap &link, const QString &key) {
  if (!control || link.isEmpty() || key.isEmpty())
    return;
  const QVariant value = link.value(key);
  if (auto *box = qobject_cast<QComboBox *>(control))
    box->setCurrentIndex(value.isValid() ? value.toInt() : 0);
  else if (auto *field = qobject_cast<QLineEdit *>(control))
    field->setText(value.isValid() ? value.toString() : QString());
  else if (auto *button = qobject_cast<QAbstractButton *>(control))
    button->setChecked(value.isValid() && value.toInt() != 0);
}

// Shows the link whose Index is `index` in the form, enabling the form only when such a link
// exists.
void SettingController::switchInterfaceToIndexedLink(int index) {
  const QVariantMap link = findLinkPropertiesByIndex(index);
  // The form edits the chosen link: without one it has nothing to show or save.
  const bool chosen = index >= 0 && !link.isEmpty();
  for (QWidget *w :
       {static_cast<QWidget *>(tfdLinkName), static_cast<QWidget *>(tfdLinkPath), static_cast<QWidget *>(cboxLinkType),
        static_cast<QWidget *>(tfdLinkImage), static_cast<QWidget *>(tfdLinkPara),
        static_cast<QWidget *>(btnBrowseLinkPath), static_cast<QWidget *>(btnBrowseLinkImage),
        static_cast<QWidget *>(btnLaunchAtStartup), static_cast<QWidget *>(btnLaunchWhenConnected),
        static_cast<QWidget *>(btnModifyFavoriteLink), static_cast<QWidget *>(btnCancelFavoriteLink)})
    if (w)
      w->setEnabled(chosen);
  if (!chosen) {
    for (QLineEdit *f : {tfdLinkName.data(), tfdLinkPath.data(), tfdLinkImage.data(), tfdLinkPara.data()})
      if (f)
        f->clear();
    return;
  }
  SetControl(tfdLinkName, link, QStringLiteral("Name"));
  SetControl(tfdLinkPath, link, QStringLiteral("Path"));
  SetControl(cboxLinkType, link, QStringLiteral("Type"));
  SetControl(tfdLinkImage, link, QStringLiteral("Image"));
  SetControl(tfdLinkPara, link, QStringLiteral("Para"));
  SetControl(btnLaunchAtStartup, link, QStringLiteral("LaunchAtStartup"));
  SetControl(btnLaunchWhenConnected, link, QStringLiteral("LaunchaWhenConnected"));
  // Besides setting the enabled state, this writes the combo's type back into the link. Here that
  // is the value just shown.
  setLinkTypeComboxStatus();
}

// Type 0 (program) enables the parameter field and path browsing. Type 1 (address) disables both.
// Other types leave them as they were.
void SettingController::setLinkTypeComboxStatus() {
  if (!cboxLinkType)
    return;
  const int type = cboxLinkType->currentIndex();
  setCurLinkPropertyValue(type, QStringLiteral("Type"));
  if (type == 0 || type == 1) {
    enable(tfdLinkPara, type == 0);
    enable(btnBrowseLinkPath, type == 0);
  }
}

void SettingController::iconMatrixClicked(QObject *) {
  if (iconMatrixFavoriteLinks)
    switchInterfaceToIndexedLink(iconMatrixFavoriteLinks->curcellIndex());
}

namespace {
// Swaps the "Index" of the links at `from` and `to`.
void swapIndexes(QVariantList &links, int from, int to) {
  // Only the first link holding each index is changed. If one index is absent, only the other link
  // moves. Swapping 2 and 3 gives the link at 2 the index 3 and the link at 3 the index 2.
  int a = -1, b = -1;
  for (int i = 0; i < links.size(); ++i) {
    const int index = links[i].toMap().value(QStringLiteral("Index"), -1).toInt();
    if (index == from && a < 0)
      a = i;
    else if (index == to && b < 0)
      b = i;
  }
  const auto setIndex = [&links](int at, int value) {
    if (at < 0)
      return;
    QVariantMap link = links[at].toMap();
    link.insert(QStringLiteral("Index"), value);
    links[at] = link;
  };
  setIndex(a, to);
  setIndex(b, from);
}
} // namespace

void SettingController::moveLinkBackward(QObject *) {
  const int n = int(favoriteLinksProperties_.size());
  if (!iconMatrixFavoriteLinks || n == 0)
    return;
  const int current = iconMatrixFavoriteLinks->curcellIndex();
  // Wraps around the list. With 4 links, 0 goes to 3. The outer "+ n) % n" keeps the result within
  // 0..n-1 even for a current cell of -1: ((−1+3)%4+4)%4 = 2.
  const int target = ((current + n - 1) % n + n) % n;
  swapIndexes(favoriteLinksProperties_, current, target);
  iconMatrixFavoriteLinks->setList(favoriteLinksProperties_);
  iconMatrixFavoriteLinks->refresh();
  // The cell selection follows the moved link to its new index.
  iconMatrixFavoriteLinks->setCurcellIndex(target);
}

void SettingController::moveLinkForward(QObject *) {
  const int n = int(favoriteLinksProperties_.size());
  if (!iconMatrixFavoriteLinks || n == 0)
    return;
  const int current = iconMatrixFavoriteLinks->curcellIndex();
  // With 4 links, 3 wraps to 0.
  const int target = ((current + 1) % n + n) % n;
  swapIndexes(favoriteLinksProperties_, current, target);
  iconMatrixFavoriteLinks->setList(favoriteLinksProperties_);
  iconMatrixFavoriteLinks->refresh();
  iconMatrixFavoriteLinks->setCurcellIndex(target);
}

bool SettingController::checkFavoriteURL() const {
  const QString path = tfdLinkPath ? tfdLinkPath->text() : QString();
  // True only for a path of at least 7 characters that starts with one of the two accepted
  // prefixes.
  return path.size() >= 7 && (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https:/")));
}

void SettingController::modifyFavoriteLink(QObject *) {
  if (!iconMatrixFavoriteLinks || findLinkPropertiesByIndex(iconMatrixFavoriteLinks->curcellIndex()).isEmpty())
    return; // no link chosen: nothing to save
  // This check applies only to that skin. An address link (type 1) must pass checkFavoriteURL or
  // nothing is saved.
  if (ConfigService::sharedConfigService()->isSkinVersionForRAdirer() && cboxLinkType &&
      cboxLinkType->currentIndex() == 1 && !checkFavoriteURL()) {
    const QString key = QStringLiteral("URL must start with \"http://\" or \"https://\"");
    // The alert goes through the phonebook window when one exists, and otherwise through a plain
    // warning.
    if (PhonebookNeighbour *phonebook = Neighbourhood::phonebook())
      phonebook->popupAlertOk(key);
    else
      warn(key);
    return;
  }
  // Only name, path and parameters are taken from the fields here. Type, image and the launch
  // flags were already stored in the link by their own handlers.
  setCurLinkPropertyValue(tfdLinkName ? tfdLinkName->text() : QString(), QStringLiteral("Name"));
  setCurLinkPropertyValue(tfdLinkPath ? tfdLinkPath->text() : QString(), QStringLiteral("Path"));
  setCurLinkPropertyValue(tfdLinkPara ? tfdLinkPara->text() : QString(), QStringLiteral("Para"));
  // The write result is not checked. The connection window then reloads the links from the file.
  saveFavoriteLinks();
  if (auto *dial = Neighbourhood::connection())
    dial->loadFavoritesLinkPropeties();
}

void SettingController::addFavoriteLink(QObject *) {
  if (!iconMatrixFavoriteLinks)
    return;
  // The matrix holds at most rows × columns links, and once it is full, adding does nothing.
  const int cells = iconMatrixFavoriteLinks->numberOfRows() * iconMatrixFavoriteLinks->numberOfColumns();
  if (favoriteLinksProperties_.size() >= cells)
    return;
  // The new index is one past the highest one in use, with links lacking "Index" counting as −1.
  // Existing indexes 0, 1 and 4 give 5, and an empty list gives 0.
  int index = 0;
  for (const QVariant &v : std::as_const(favoriteLinksProperties_))
    index = std::max(index, v.toMap().value(QStringLiteral("Index"), -1).toInt() + 1);
  favoriteLinksProperties_ << QVariantMap{{QStringLiteral("Index"), index},
                                          {QStringLiteral("Name"), word(QStringLiteral("New link"))},
                                          {QStringLiteral("Type"), 1},
                                          {QStringLiteral("Path"), QStringLiteral("http://")},
                                          {QStringLiteral("Para"), QString()},
                                          {QStringLiteral("Image"), QString()},
                                          {QStringLiteral("LaunchAtStartup"), 0},
                                          {QStringLiteral("LaunchaWhenConnected"), 0}};
  iconMatrixFavoriteLinks->setList(favoriteLinksProperties_);
  iconMatrixFavoriteLinks->refresh();
  iconMatrixFavoriteLinks->setCurcellIndex(index);
  switchInterfaceToIndexedLink(index);
  enableAddFavoriteLink();
  // Focus and selection let the user type over the default name at once.
  if (tfdLinkName) {
    tfdLinkName->setFocus();
    tfdLinkName->selectAll();
  }
}

void SettingController::enableAddFavoriteLink() {
  // Enabled while the list is below the matrix's capacity. With 2 × 4 cells, the eighth link
  // disables it.
  if (btnAddFavoriteLink && iconMatrixFavoriteLinks)
    btnAddFavoriteLink->setEnabled(favoriteLinksProperties_.size() < iconMatrixFavoriteLinks->numberOfRows() *
                                                                         iconMatrixFavoriteLinks->numberOfColumns());
}

// Throws away every unsaved change by re-reading the file.
void SettingController::cancelFavoriteLink(QObject *) {
  initFavoriteLinksSettings();
}

void SettingController::launchLinkWhenConnectedChanged(QObject *) {
  // Stored as 1 or 0, the integer form that checkLauchWebLinksAtMoment tests.
  setCurLinkPropertyValue(btnLaunchWhenConnected && btnLaunchWhenConnected->isChecked() ? 1 : 0,
                          QStringLiteral("LaunchaWhenConnected"));
}

void SettingController::launchLinkAtStartupChanged(QObject *) {
  setCurLinkPropertyValue(btnLaunchAtStartup && btnLaunchAtStartup->isChecked() ? 1 : 0,
                          QStringLiteral("LaunchAtStartup"));
}

void SettingController::browseLinkPath(QObject *) {
  browseLinkFile(QStringLiteral("favoriteLinkPath"), tfdLinkPath, QStringLiteral("Path"));
}

void SettingController::browseLinkImage(QObject *) {
  browseLinkFile(QStringLiteral("favoriteLinkImage"), tfdLinkImage, QStringLiteral("Image"));
}

// A file chosen for the chosen link's `key` goes into its field and the link at once.
void SettingController::browseLinkFile(const QString &panel, QLineEdit *field, const QString &key) {
  // An empty path means the panel was cancelled, and nothing changes.
  const QString path = FilePanels::run({panel, false, QString(), QString()}, wndMain);
  if (path.isEmpty())
    return;
  if (field)
    field->setText(path);
  // The chosen file goes into the link in memory at once, as well as into the field.
  setCurLinkPropertyValue(path, key);
  if (iconMatrixFavoriteLinks)
    iconMatrixFavoriteLinks->refresh();
}

// Reads the file, not the in-memory list, so unsaved edits never launch. `connected` picks the
// flag that is tested: LaunchaWhenConnected after a connection, LaunchAtStartup otherwise.
void SettingController::checkLauchWebLinksAtMoment(bool connected) {
  QVariant root;
  const QString path = favoriteLinksPath();
  if (path.isEmpty() || !Plist::readFile(path, &root) || root.typeId() != QMetaType::QVariantList)
    return;
  const QString key = connected ? QStringLiteral("LaunchaWhenConnected") : QStringLiteral("LaunchAtStartup");
  for (const QVariant &v : root.toList()) {
    const QVariantMap link = v.toMap();
    if (link.value(key).toInt() != 0)
      launchFavoriteLinksBy(link);
  }
}

void SettingController::setLinkLauncher(LinkLauncher launcher) {
  // An empty launcher brings back the default detached QProcess start.
  linkLauncher() = std::move(launcher);
}

namespace {

// Far above any desktop entry; a larger file is no launcher.
constexpr qint64 kMostDesktopEntryBytes = 1 << 20;

// The Exec key of a desktop entry's [Desktop Entry] group as freedesktop.org desktop entries
// reads it: the string's escapes (\s, \n, \t, \r, \\) first, then words split at unquoted
// spaces, a double-quoted word taken whole (a backslash there escapes the next character). In a
// word outside quotes "%f", "%F", "%u" and "%U" stand for `file` (a word that is only the code
// goes when there is no file), "%%" for '%', and every other field code for nothing; within
// quotes the text is taken as written. Empty for no Exec key or unbalanced quotes.
QStringList desktopExecWords(const QString &text, const QString &file) {
  // The first pass takes the first Exec key inside a [Desktop Entry] group. Exec keys in other
  // groups are ignored. Spaces around the key are trimmed, so "Exec = app" matches.
  QString exec;
  bool inGroup = false, found = false;
  for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
    const QString line = rawLine.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inGroup = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (!inGroup || eq < 0 || line.left(eq).trimmed() != QLatin1String("Exec"))
      continue;
    exec = line.mid(eq + 1).trimmed();
    found = true;
    break;
  }
  if (!found)
    return {};
  QString value;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec.at(i);
    // A plain character, or a backslash that ends the value, is kept as it stands.
    if (c != QLatin1Char('\\') || i + 1 == exec.size()) {
      value += c;
      continue;
    }
    const QChar next = exec.at(++i);
    switch (next.unicode()) {
    case 's':
      value += QLatin1Char(' ');
      break;
    case 'n':
      value += QLatin1Char('\n');
      break;
    case 't':
      value += QLatin1Char('\t');
      break;
    case 'r':
      value += QLatin1Char('\r');
      break;
    case '\\':
      value += QLatin1Char('\\');
      break;
    default:
      // Not a string escape: left for the quoting below.
      value += QLatin1Char('\\');
      value += next;
    }
  }
  // `finish` drops a word that was only a dropped field code. With file "a.txt", "app %U" gives
  // [app, a.txt]. With no file it gives [app]. "--file=%f" with no file keeps "--file=", because
  // the code was not alone.
  QStringList words;
  QString word;
  bool inWord = false, onlyCode = false, codeDropped = false;
  const auto finish = [&] {
    if (inWord && !(onlyCode && codeDropped))
      words << word;
    word.clear();
    inWord = onlyCode = codeDropped = false;
  };
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value.at(i);
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
      finish();
    } else if (c == QLatin1Char('"')) {
      inWord = true;
      onlyCode = false;
      for (++i;; ++i) {
        if (i >= value.size())
          return {};
        const QChar q = value.at(i);
        if (q == QLatin1Char('"'))
          break;
        if (q == QLatin1Char('\\') && i + 1 < value.size())
          word += value.at(++i);
        else
          word += q;
      }
    } else if (c == QLatin1Char('%') && i + 1 < value.size()) {
      const QChar code = value.at(++i);
      // A code counts as alone when no word has started and a space or the end follows. For "x%f",
      // alone is false, so the file is appended to "x".
      const bool alone = !inWord && (i + 1 == value.size() || value.at(i + 1).isSpace());
      inWord = true;
      // "%%" gives a single '%'. A code such as %i that stands alone produces no word at all.
      if (code == QLatin1Char('%')) {
        word += QLatin1Char('%');
      } else if (QStringLiteral("fFuU").contains(code)) {
        word += file;
        onlyCode = alone;
        codeDropped = alone && file.isEmpty();
      } else {
        onlyCode = alone;
        codeDropped = alone;
      }
    } else {
      inWord = true;
      onlyCode = false;
      word += c;
    }
  }
  finish();
  return words;
}

} // namespace

// Turns a link path into a program and its arguments. False for an empty path, an oversized or
// unreadable desktop entry, or one without a usable Exec.
bool SettingController::applicationCommand(const QString &path, const QString &para, QString *program,
                                           QStringList *arguments) {
  if (path.isEmpty())
    return false;
  // A path that is not a desktop entry is run itself, with the parameter text passed as one
  // argument, never split at spaces.
  if (!path.endsWith(QLatin1String(".desktop"))) {
    *program = path;
    *arguments = para.isEmpty() ? QStringList() : QStringList{para};
    return true;
  }
  // A desktop entry: its command, with the file in its file or address field.
  QFile file(path);
  // The size test comes before opening. A file that does not exist reports size 0 and then fails
  // to open.
  if (file.size() > kMostDesktopEntryBytes || !file.open(QIODevice::ReadOnly))
    return false;
  // The link's parameter text fills the entry's file and URL field codes.
  const QStringList words = desktopExecWords(QString::fromUtf8(file.readAll()), para);
  if (words.isEmpty())
    return false;
  *program = words.constFirst();
  *arguments = words.mid(1);
  return true;
}

// Type 0 runs a program or desktop entry, and type 1 opens an address. A missing Type reads as −1
// and, like any other type, launches nothing. A failed start is not reported.
void SettingController::launchFavoriteLinksBy(const QVariantMap &link) {
  const int type = link.value(QStringLiteral("Type"), -1).toInt();
  const QString path = link.value(QStringLiteral("Path")).toString();
  if (type == 0) {
    QString program;
    QStringList arguments;
    if (applicationCommand(path, link.value(QStringLiteral("Para")).toString(), &program, &arguments))
      launchDetached(program, arguments);
  } else if (type == 1) {
    openSafari(browserAddress(path));
  }
}
