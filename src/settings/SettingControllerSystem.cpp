// The general pages of the settings window: auto connect, start-up options, connection type and
// service number, the four event sounds, the language, online update and the operator's update
// check. Each choice is written at once.
#include "SettingController.h"

#include "AutostartEntries.h"
#include "ButtonMatrix.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "GetSystemInfo.h"
#include "LanguageOperation.h"
#include "MainWindowNeighbour.h"
#include "ModalQuestions.h"
#include "Neighbourhood.h"
#include "OwnedDialog.h"
#include "PanelSettingsFile.h"
#include "PhonebookNeighbour.h"
#include "Platform.h"
#include "QELAlertPanel.h"
#include "WordGlobe.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QUrl>

namespace {
using WordGlobe::word;

// A null sender, or one that is not a button, counts as unchecked, so the writers below store
// false for it.
bool checked(QObject *sender) {
  auto *box = qobject_cast<QAbstractButton *>(sender);
  return box && box->isChecked();
}

// Gives -1 for a null matrix, for no selection, and for a row past the last cell, because
// QList::value returns nullptr out of range; for example, selectedIndex 2 with two cells gives -1.
int selectedTag(const ButtonMatrix *matrix) {
  if (!matrix)
    return -1;
  const int row = matrix->selectedIndex();
  QAbstractButton *cell = row >= 0 ? matrix->cells().value(row) : nullptr;
  return cell ? cell->property("tag").toInt() : -1;
}

// Calls setChecked(true) on every cell whose tag matches; when no cell matches, the matrix keeps
// its current choice.
void selectTag(ButtonMatrix *matrix, int tag) {
  if (!matrix)
    return;
  for (QAbstractButton *cell : matrix->cells())
    if (cell->property("tag").toInt() == tag)
      cell->setChecked(true);
}

// english is the value stored in the settings and matched against language folder names; native is
// the text shown in the selector and the menu. Both lookups below scan the table linearly and
// match exactly.
struct Language {
  const char *english;
  const char *native;
};
// Native names are shown; English names are stored.
constexpr Language kLanguages[] = {
    {"Arabic", "العربية"},       {"Bulgarian", "Български"}, {"Croatian", "Hrvatski"}, {"Czech", "Česky"},
    {"Danish", "Dansk"},         {"Dutch", "Nederlands"},    {"English", "English"},   {"Estonian", "Eesti"},
    {"French", "Français"},      {"German", "Deutsch"},      {"Hungarian", "Magyar"},  {"Indonesian", "Indonesia"},
    {"Italian", "Italiano"},     {"Japanese", "日本語"},     {"Norwegian", "Norsk"},   {"Polish", "Polski"},
    {"Portuguese", "Português"}, {"Romanian", "Română"},     {"Russian", "Русский"},   {"Slovak", "Slovenčina"},
    {"Spanish", "Español"},      {"Swedish", "Svenska"},     {"Turkish", "Türkçe"},    {"zh_CN", "简体中文"},
    {"zh_TW", "繁體中文"},       {"Albanian", "Shqip"},      {"Serbian", "Српски"},    {"Vietnamese", "Tiếng Việt"},
    {"Armenian", "Հայերեն"},     {"Lithuanian", "Lietuvių"},
};

// Indexed by sound type 0 to 3, in the order of the alert page's rows: connect, disconnect,
// incoming SMS, incoming call.
const char *kSoundDefaultKeys[4] = {"/sound/online.wav", "/sound/offline.wav", "/sound/sms.wav", "/sound/call.wav"};

// The wording key of the operator's update-check address; a build without it has no button.
const QString kUpdateCheckAddressKey = QStringLiteral("Setting_CheckForUpdateAddress");
} // namespace

// ---- auto connect and start-up ----

void SettingController::auto_Connect(QObject *sender) {
  // Only switching auto connect on asks anything; switching it off goes straight to the write at
  // the end.
  auto *box = qobject_cast<QCheckBox *>(sender);
  if (box && box->isChecked()) {
    const QString title = word(QStringLiteral("Warning!"));
    const QString text = word(QStringLiteral("Do you start the autoconnect function?"));
    // autoConnectAsked_ is true only while the panel runs and gets its old value back when the
    // lambda returns.
    const auto confirmed = [&] {
      const QScopedValueRollback asked(autoConnectAsked_, true);
      return NSRunAlertPanelExt(title, text, word(QStringLiteral("OK")), word(QStringLiteral("Cancel"))) == 1;
    };
    // With this configuration flag the panel only informs, with a single button: the box stays
    // checked and no dial is started.
    if (ConfigService::readBool(QStringLiteral("Setting"), QStringLiteral("NoStartAutoConnectWhenClickAutoBtn"))) {
      NSRunAlertPanelExt(title, text, word(QStringLiteral("OK")));
    } else if (!confirmed()) {
      // A refused confirmation unchecks the box, so the write below stores false.
      box->setChecked(false);
    } else if (ConnectionNeighbour *dial = Neighbourhood::connection(); dial && !dial->GetisDialNow()) {
      notifyChangeTabViewItem(QStringLiteral("Internet"));
      // The skin update needs both the skin manager and the main window; the reconnect runs either
      // way.
      if (auto *main = Neighbourhood::mainWindow(); qelSkinManager && main)
        main->updateUIForBraVavav(QStringLiteral("Internet"));
      dial->reconnect(true);
      dial->setApnCycleEnable(true);
    }
  }
  // Reached on every path and reads the box after any panel, so the stored value is what the box
  // finally shows.
  writeSetting(QStringLiteral("AutoConnect"), checked(sender));
}

// Matrix form of the same setting, with no confirmation: row 0 means on, and any other row or a
// sender that is not a matrix means off.
void SettingController::auto_Connect_Ruvoz(QObject *sender) {
  auto *matrix = qobject_cast<ButtonMatrix *>(sender);
  const bool on = matrix && matrix->selectedIndex() == 0;
  ConnectionNeighbour *dial = Neighbourhood::connection();
  if (on && dial && !dial->GetisDialNow()) {
    dial->reconnect(true);
    dial->setApnCycleEnable(true);
  }
  writeSetting(QStringLiteral("AutoConnect"), on);
}

// The box's choice as an autostart entry of the desktop; an entry that cannot be written or
// removed is told, and the box shows what is in force.
void SettingController::setStartUpEntry(QObject *sender, int kind, const QString &key) {
  // The sender's check state is the wish; the entry is written for the running executable's path.
  auto *box = qobject_cast<QAbstractButton *>(sender);
  const bool on = checked(sender);
  const auto entry = AutostartEntries::Kind(kind);
  if (!AutostartEntries::set(entry, on, QCoreApplication::applicationFilePath())) {
    if (box) {
      // The blocker keeps the correction from emitting the box's signals, so resetting the box
      // does not run a handler again.
      const QSignalBlocker quiet(box);
      // The box goes back to what the system actually has: checking it when the write fails leaves
      // it unchecked if no entry exists.
      box->setChecked(AutostartEntries::isSet(entry));
    }
    NSBeginAlertPanelExt(
        word(QStringLiteral("Warning")),
        word(QStringLiteral("The start-up entry %1 could not be changed.")).arg(AutostartEntries::path(entry)),
        word(QStringLiteral("OK")));
    // On failure the stored value follows the entry in force, not the click.
    writeSetting(key, AutostartEntries::isSet(entry));
    return;
  }
  writeSetting(key, on);
}

void SettingController::StartWithSystem(QObject *sender) {
  // The kind travels as an int and setStartUpEntry converts it back to AutostartEntries::Kind.
  setStartUpEntry(sender, int(AutostartEntries::Kind::AtLogin), QStringLiteral("StartUIWithSystem"));
}

void SettingController::StartWithPluginDevice(QObject *sender) {
  setStartUpEntry(sender, int(AutostartEntries::Kind::WhenDevice), QStringLiteral("StartUIWithPluginDevice"));
}

void SettingController::setLPMEnable(QObject *sender) {
  // Only inside the existing dictionary: a build without low-power mode gets no entry.
  if (settingDict().value(QStringLiteral("LPMinfo")).typeId() != QMetaType::QVariantMap)
    return;
  // Written under the "LPMinfo" dictionary, next to the values that module already holds.
  writeModuleSetting(QStringLiteral("LPMinfo"), QStringLiteral("btnLPMBState"), checked(sender));
}

void SettingController::enableConnectWarningDisplay(QObject *sender) {
  writeModuleSetting(QStringLiteral("Setting"), QStringLiteral("connectWarningsDisplay"), checked(sender));
}

void SettingController::DisconnectAsk(QObject *sender) {
  // Stored through the configuration service rather than the settings dictionary;
  // initDisconnectAskSate reads it back from the same place.
  ConfigService::sharedConfigService()->writeDisconnectAskState(checked(sender));
}

void SettingController::initDisconnectAskSate() {
  if (btnDisconnectAsk)
    btnDisconnectAsk->setChecked(ConfigService::sharedConfigService()->isDisconnectAsk());
}

// ---- connection type and service number ----

void SettingController::writeConnectType(int type) {
  writeSetting(QStringLiteral("ConnectType"), type);
}

void SettingController::SelectConnectType(QObject *sender) {
  // The selected cell's tag is written: on the connect page 0 is RAS and 1 is NDIS.
  writeConnectType(selectedTag(qobject_cast<ButtonMatrix *>(sender)));
  // Other parts learn of the change by notification only when the platform reports 1.
  if (Platform::sharedPlatform() && Platform::sharedPlatform()->platform() == 1)
    notificationCenter->postNotificationName(QLatin1String(kConnectTypeChange), this);
}

void SettingController::setServicesNum(QObject *sender) {
  auto *field = qobject_cast<QLineEdit *>(sender);
  if (!field || field->text().isNull())
    return;
  // Runs on editingFinished, so the number is written once editing ends, not on each keystroke.
  writeSetting(QStringLiteral("serviceNumber"), field->text());
}

void SettingController::loadServicesNum() {
  if (tfdServiceNumber)
    tfdServiceNumber->setText(settingDict().value(QStringLiteral("serviceNumber"), QString()).toString());
}

// ---- sounds ----

QString SettingController::defaultSoundFile(int type) const {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  // Types outside 0 to 3, or no configuration manager, give an empty path instead of indexing past
  // kSoundDefaultKeys.
  if (type < 0 || type > 3 || !config)
    return {};
  return config->configFilePathOfKey(QLatin1String(kSoundDefaultKeys[type]));
}

void SettingController::updateSoundFile(int type, const QString &defaultKey) {
  QString file = soundFileName(type);
  // A stored file that is empty, missing or not a regular file is replaced by the default path and
  // that default is stored, so the next load finds it directly.
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    ConfigManager *config = ConfigManager::sharedConfigManager();
    file = config ? config->configFilePathOfKey(defaultKey) : QString();
    setSoundFileName(type, file);
  }
  // Row fields are guarded pointers: a deleted field or an out-of-range type gives null and only
  // the file choice above is kept.
  QLineEdit *field = type >= 0 && type < 4 ? soundRows[type].fileName.data() : nullptr;
  if (!field)
    return;
  const bool onlyName = ConfigService::readBool(QStringLiteral("Setting"), QStringLiteral("DisplayOnlySoundFileName"));
  // Only the display is shortened; the stored name stays the full path.
  field->setText(onlyName ? QFileInfo(file).fileName() : file);
}

void SettingController::configSoundRow(int type) {
  if (type < 0 || type > 3)
    return;
  const bool muted = isSoundMute(type);
  const SoundRow &row = soundRows[type];
  if (row.mute) {
    // Under "AlertNotMuteSet" the box says "plays" rather than "muted".
    const bool inverted = ConfigService::readBool(QStringLiteral("Setting"), QStringLiteral("AlertNotMuteSet"));
    // For example, a muted sound under "AlertNotMuteSet" leaves the box unchecked.
    row.mute->setChecked(inverted ? !muted : muted);
  }
  // While a sound is muted its file field and its browse and play buttons are disabled; the row's
  // label stays enabled.
  for (QWidget *w :
       {static_cast<QWidget *>(row.fileName), static_cast<QWidget *>(row.browse), static_cast<QWidget *>(row.play)})
    if (w)
      w->setEnabled(!muted);
}

void SettingController::ConfigAlert() {
  // Refreshes all four rows, connect, disconnect, SMS and call, from the stored mute states.
  for (int type = 0; type < 4; ++type)
    configSoundRow(type);
}

void SettingController::setSoundMute(int type) {
  if (type < 0 || type > 3 || !soundRows[type].mute)
    return;
  // The box's check state is passed on as it is, and the row is refreshed so its controls follow
  // the new state.
  setSoundType(type, soundRows[type].mute->isChecked());
  configSoundRow(type);
}

void SettingController::takeSoundFile(int type, const QString &path) {
  // An empty path is ignored, so an empty choice keeps the previous file.
  if (type < 0 || type > 3 || path.isEmpty())
    return;
  setSoundFileName(type, path);
  if (QLineEdit *field = soundRows[type].fileName) {
    const bool onlyName =
        ConfigService::readBool(QStringLiteral("Setting"), QStringLiteral("DisplayOnlySoundFileName"));
    field->setText(onlyName ? QFileInfo(path).fileName() : path);
  }
}

// Only WAV sounds play: the chooser offers nothing else.
QString SettingController::soundFileFilter() {
  return word(QStringLiteral("WAV sound")) + QStringLiteral(" (*.wav *.WAV *.wave *.WAVE)");
}

void SettingController::browseSoundFile(int type) {
  if (type < 0 || type > 3)
    return;
  const PanelSettingsFile privateSettings;
  // The settings window may be deleted while the panel waits: it takes the panel along.
  OwnedDialog<QFileDialog> panel(wndMain);
  // Qt's own file dialog is used rather than the platform's.
  panel->setOption(QFileDialog::DontUseNativeDialog);
  panel->setFileMode(QFileDialog::ExistingFile);
  panel->setWindowTitle(word(QStringLiteral("Select one or more audio files.")));
  panel->setNameFilter(soundFileFilter());
  const int answer =
      ModalQuestions::runDialog(panel.get(), {QStringLiteral("openPanel"), panel->windowTitle(), QString(),
                                              word(QStringLiteral("OK")), word(QStringLiteral("Cancel"))});
  // The panel is tested again because the window may have been deleted while it ran; only the
  // first selected file is taken.
  if (answer == QDialog::Accepted && panel && !panel->selectedFiles().isEmpty())
    takeSoundFile(type, panel->selectedFiles().constFirst());
}

void SettingController::playSoundOfType(int type) {
  // The incoming-call type has its own player; other types from 0 to 2 play as a short sound, and
  // anything else plays nothing.
  if (type == kSoundIncomingCall)
    experienceIncomingcallSond(type);
  else if (type >= 0 && type < 3)
    playShortSound(type);
}

// ---- language ----

QString SettingController::EnglishToNative(const QString &english) {
  // A name missing from the table gives an empty string, which callers take as an unknown
  // language.
  for (const Language &l : kLanguages)
    if (english == QLatin1String(l.english))
      return QString::fromUtf8(l.native);
  return {};
}

QString SettingController::NativeToEnglish(const QString &native) {
  // The reverse lookup: "Deutsch" gives "German", and a text outside the table gives an empty
  // string.
  for (const Language &l : kLanguages)
    if (native == QString::fromUtf8(l.native))
      return QLatin1String(l.english);
  return {};
}

namespace {
// Runs an action each time the watched widget is shown.
class ShowWatch : public QObject {
public:
  // The object name lets loadLanguageList find an existing watcher, so repeated loads add only
  // one.
  static constexpr const char *kName = "languageShowWatch";
  // Parented to the watched widget, so the watcher is deleted along with it.
  ShowWatch(QWidget *watched, std::function<void()> action) : QObject(watched), action_(std::move(action)) {
    setObjectName(QLatin1String(kName));
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Show)
      action_();
    // Returning false lets the show event reach the widget as usual.
    return false;
  }

private:
  std::function<void()> action_;
};
} // namespace

void SettingController::loadLanguageList() {
  const QStringList languages = LanguageOperation::sharedLanguageOperation()->getSupportLanguageArray();
  if (languages.isEmpty() || !popupLanguage)
    return;
  // With a single language there is nothing to choose: the selector and its label are hidden, but
  // the list is still filled so the current name can be found in it.
  if (languages.size() == 1) {
    popupLanguage->hide();
    if (labelLanguage)
      labelLanguage->hide();
  }
  // Cleared before refilling, so calling this again does not repeat items.
  popupLanguage->clear();
  for (const QString &english : languages) {
    const QString native = EnglishToNative(english);
    // A language outside the table shows by its stored name.
    popupLanguage->addItem(native.isEmpty() ? english : native);
  }
  // A switch made elsewhere (the menu, another page, a script) while the page was hidden shows
  // the next time the page does.
  if (!popupLanguage->findChild<QObject *>(QLatin1String(ShowWatch::kName), Qt::FindDirectChildrenOnly))
    new ShowWatch(popupLanguage, [this] { showCurrentLanguage(); });
  // Selects the language now in force and syncs the menu.
  showCurrentLanguage();
}

QString SettingController::currentLanguage() {
  // The words on screen are the loaded list's: its language folder names it. The setting names it
  // where the list lies outside a language folder.
  const QString folder = QFileInfo(WordGlobe::currentTokenListPath()).dir().dirName();
  // The folder of the loaded token list names the language when it ends in ".lproj".
  if (folder.endsWith(QLatin1String(".lproj"))) {
    // chopped(6) drops ".lproj": "German.lproj" gives "German".
    const QString english = folder.chopped(6);
    // A folder name outside the language table is not taken; the stored setting decides instead.
    if (!EnglishToNative(english).isEmpty())
      return english;
  }
  return settingDict().value(QStringLiteral("CurrentLanguage")).toString();
}

void SettingController::showCurrentLanguage() {
  const QString current = EnglishToNative(currentLanguage());
  if (popupLanguage && !current.isEmpty()) {
    const int row = popupLanguage->findText(current);
    // The index is set only when it differs; setCurrentIndex does not emit activated, so this
    // never starts a language change.
    if (row >= 0 && row != popupLanguage->currentIndex())
      popupLanguage->setCurrentIndex(row);
  }
  initLanguageStateInMenu();
}

namespace {
// The language a menu item stands for: its native name, kept apart from the title a mnemonic
// may have been put into.
QString nativeOf(const QAction *item) {
  // Removes every ampersand from the title: "&Deutsch" gives "Deutsch".
  const QString kept = item->data().toString();
  return kept.isEmpty() ? QString(item->text()).remove(u'&') : kept;
}
} // namespace

void SettingController::initLanguageStateInMenu() {
  const QString current = EnglishToNative(currentLanguage());
  if (!menuLanguageFirst || !menuLanguageSecond)
    return;
  // When the current language matches neither item, both keep their check states.
  if (nativeOf(menuLanguageFirst) == current) {
    menuLanguageFirst->setChecked(true);
    menuLanguageSecond->setChecked(false);
  } else if (nativeOf(menuLanguageSecond) == current) {
    menuLanguageSecond->setChecked(true);
    menuLanguageFirst->setChecked(false);
  }
}

void SettingController::changeLanguageTo(QObject *sender) {
  auto *box = qobject_cast<QComboBox *>(sender);
  // The combo's text is a native name, or the stored name for a language outside the table, which
  // NativeToEnglish does not find.
  if (box)
    changeLanguageby(box->currentText());
  initLanguageStateInMenu();
}

void SettingController::changeLanguageToFirst(QObject *) {
  if (!menuLanguageFirst)
    return;
  // The menu checks are set before the switch, so they are right even when the language is not in
  // the table.
  menuLanguageFirst->setChecked(true);
  if (menuLanguageSecond)
    menuLanguageSecond->setChecked(false);
  changeLanguageby(nativeOf(menuLanguageFirst));
}

void SettingController::changeLanguageToSecond(QObject *) {
  if (!menuLanguageSecond)
    return;
  menuLanguageSecond->setChecked(true);
  if (menuLanguageFirst)
    menuLanguageFirst->setChecked(false);
  changeLanguageby(nativeOf(menuLanguageSecond));
}

void SettingController::changeLanguageby(const QString &native) {
  const QString english = NativeToEnglish(native);
  // An unknown name leaves CurrentLanguage as it was, but the steps below still run.
  if (!english.isEmpty())
    settingDict().insert(QStringLiteral("CurrentLanguage"), english);
  // The default group is named in the new language once its words are loaded.
  if (ConfigManager *config = ConfigManager::sharedConfigManager())
    config->writeToFile();
  // The order matters: the new words must be loaded before the default group is renamed and the
  // window's wording is reapplied.
  LanguageOperation::sharedLanguageOperation()->loadTokenList();
  if (PhonebookNeighbour *phonebook = Neighbourhood::phonebook())
    phonebook->setCurDefGrpName();
  reloadNibWording();
}

// ---- online update ----

void SettingController::initUpdateNibWording() {
  if (btnAutoUpdate)
    btnAutoUpdate->setText(word(QStringLiteral("Auto Update")));
  if (labelServer)
    labelServer->setText(word(QStringLiteral("Server")));
  if (btnApplyServer)
    btnApplyServer->setText(word(QStringLiteral("Apply")));
  if (btnUpdateNow)
    btnUpdateNow->setText(word(QStringLiteral("Update Now")));
  if (labelUpdate)
    labelUpdate->setText(word(QStringLiteral("Update")));
  // The cell tagged 1 gets the two-week wording and every other cell the disable wording, in
  // whatever order the cells are.
  if (matrixAutoUpdate)
    for (QAbstractButton *cell : matrixAutoUpdate->cells())
      cell->setText(word(cell->property("tag").toInt() == 1 ? QStringLiteral("Check automatically every two weeks")
                                                            : QStringLiteral("Disable checking automatically")));
}

void SettingController::initUpdateNibState() {
  MainWindowNeighbour *main = Neighbourhood::mainWindow();
  // Without a main window that supports the updater, every update control is hidden and nothing is
  // read or written.
  if (!main || !main->updaterSupported()) {
    for (QWidget *w : {static_cast<QWidget *>(btnAutoUpdate), static_cast<QWidget *>(matrixAutoUpdate),
                       static_cast<QWidget *>(tfdServerAddress), static_cast<QWidget *>(labelServer),
                       static_cast<QWidget *>(btnApplyServer), static_cast<QWidget *>(btnUpdateNow),
                       static_cast<QWidget *>(boxUpdate), static_cast<QWidget *>(cboxUpdateDuration),
                       static_cast<QWidget *>(labelUpdateDuration)})
      if (w)
        w->hide();
    return;
  }
  // Missing keys are created with defaults, an empty address and auto update off, so the reads
  // below and later pages find them.
  if (!settingDict().contains(QStringLiteral("SERVICE_ADDRESS")))
    writeSetting(QStringLiteral("SERVICE_ADDRESS"), QString());
  if (tfdServerAddress)
    tfdServerAddress->setText(settingDict().value(QStringLiteral("SERVICE_ADDRESS")).toString());
  if (!settingDict().contains(QStringLiteral("AUTOUPDATE_ENABLE")))
    writeSetting(QStringLiteral("AUTOUPDATE_ENABLE"), false);
  const bool autoUpdate = settingDict().value(QStringLiteral("AUTOUPDATE_ENABLE")).toBool();
  if (btnAutoUpdate)
    btnAutoUpdate->setChecked(autoUpdate);
  // The matrix shows the same flag as the checkbox: tag 1 for on, tag 0 for off.
  selectTag(matrixAutoUpdate, autoUpdate ? 1 : 0);
  // The stored interval is matched by its text; a value that is not among the items leaves the
  // current choice as it is.
  if (cboxUpdateDuration && settingDict().contains(QStringLiteral("UPDATE_DURATION")))
    cboxUpdateDuration->setCurrentText(QString::number(settingDict().value(QStringLiteral("UPDATE_DURATION")).toInt()));
}

bool SettingController::isRadioModeAutoUpdate(QObject *control) {
  // Matrix and checkbox both work: a matrix is on when its selected cell has tag 1, a checkbox
  // when checked, and any other control counts as off.
  if (auto *matrix = qobject_cast<ButtonMatrix *>(control))
    return selectedTag(matrix) == 1;
  if (auto *box = qobject_cast<QCheckBox *>(control))
    return box->isChecked();
  return false;
}

void SettingController::CheckAutoUpdate(QObject *sender) {
  MainWindowNeighbour *updater = Neighbourhood::mainWindow();
  if (!updater || !updater->updaterSupported())
    return;
  const bool on = isRadioModeAutoUpdate(sender);
  writeSetting(QStringLiteral("AUTOUPDATE_ENABLE"), on);
  updater->setUpdaterAutoUpdate(on);
  // The updater gets the new flag first, then is re-initialised so it takes effect.
  updater->sendUpdaterInit();
}

void SettingController::ApplyServerAddress(QObject *) {
  MainWindowNeighbour *updater = Neighbourhood::mainWindow();
  if (!updater || !updater->updaterSupported())
    return;
  // The flag comes from the checkbox and the address from the field as they are now, not from
  // stored values.
  const bool on = btnAutoUpdate && btnAutoUpdate->isChecked();
  const QString address = tfdServerAddress ? tfdServerAddress->text() : QString();
  settingDict().insert(QStringLiteral("AUTOUPDATE_ENABLE"), on);
  writeSetting(QStringLiteral("SERVICE_ADDRESS"), address);
  updater->setUpdaterAutoUpdate(on);
  updater->setUpdaterServiceAddress(address);
  // Both values are handed to the updater before it is re-initialised.
  updater->sendUpdaterInit();
}

void SettingController::SendManualUpdate(QObject *) {
  MainWindowNeighbour *updater = Neighbourhood::mainWindow();
  if (!updater || !updater->updaterSupported())
    return;
  // Without a server there is nothing to ask: the user is told where the address goes, and the
  // field gets the keys once the notice is answered.
  const QString typed = tfdServerAddress ? tfdServerAddress->text().trimmed() : QString();
  // Blocked only when both the typed and the stored address are blank after trimming; a typed
  // address that was never applied still lets the request go.
  if (typed.isEmpty() && settingDict().value(QStringLiteral("SERVICE_ADDRESS")).toString().trimmed().isEmpty()) {
    // Guarded pointer: if the field is gone when the notice is answered, focus is not set.
    const QPointer<QLineEdit> field = tfdServerAddress.data();
    NSBeginAlertPanelExt(word(QStringLiteral("Warning")),
                         word(QStringLiteral("No update server is set. Enter the server's address in the Server "
                                             "field, click Apply, then Update Now.")),
                         word(QStringLiteral("OK")), QString(), [field](int, bool) {
                           if (field)
                             field->setFocus(Qt::OtherFocusReason);
                         });
    return;
  }
  // Otherwise the updater is asked to check now.
  updater->sendUpdaterManualUpdate();
}

// interval is a number of days, taken from the selected item's data on the System page.
void SettingController::SetUpdateDuration(int interval) {
  MainWindowNeighbour *updater = Neighbourhood::mainWindow();
  if (!updater || !updater->updaterSupported())
    return;
  // Stored, handed to the updater, then the updater is re-initialised.
  writeSetting(QStringLiteral("UPDATE_DURATION"), interval);
  updater->setUpdaterDuration(interval);
  updater->sendUpdaterInit();
}

// ---- the operator's update check ----

QString SettingController::fillWebLinkTemplate(const QString &pattern, const QStringList &values) {
  // Each "%@" takes the next value, percent-encoded, so that a value cannot change the address.
  QString out;
  // Index of the next value to insert; values beyond the list insert empty text.
  int next = 0;
  for (int i = 0; i < pattern.size(); ++i) {
    // Only the pair "%@" is a slot; a lone "%" or a trailing "%" is copied as it is.
    if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u'@') {
      // For example, "v=%@" with the value "1.0 b" gives "v=1.0%20b".
      out += QString::fromLatin1(QUrl::toPercentEncoding(values.value(next++)));
      // Skips the "@" of the slot just filled.
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

QString SettingController::updateCheckAddress() const {
  const QString pattern = word(kUpdateCheckAddressKey);
  // A wording lookup that gives back the key itself, or empty text, means no address is
  // configured.
  if (pattern == kUpdateCheckAddressKey || pattern.isEmpty())
    return {};
  // The slots are filled in order with the application version, the device firmware version (empty
  // without device status) and the OS language.
  return fillWebLinkTemplate(
      pattern, {QCoreApplication::applicationVersion(),
                Neighbourhood::deviceStatus() ? Neighbourhood::deviceStatus()->getFWVersionWithCGMR() : QString(),
                GetSystemInfo::sharedGetSystemInfo()->getOSLanguage()});
}

void SettingController::checkForUpdateRizora(QObject *) {
  const QString address = updateCheckAddress();
  // Nothing opens when no address is configured.
  if (!address.isEmpty())
    openSafari(address);
}

void SettingController::setCheckForUpdateRizoraEnable(bool enableIt) {
  // Does nothing before the page has built the button.
  if (btnCheckForUpdateRizora)
    btnCheckForUpdateRizora->setEnabled(enableIt);
}
