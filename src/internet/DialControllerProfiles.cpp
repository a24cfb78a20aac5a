// The profile store of DialController: dialConfig.plist, the profile combo box of the Internet
// page, the table of the management sheet, adding and deleting profiles, per-SIM profiles.
#include "ButtonMatrix.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "DialConfigFile.h"
#include "DialController.h"
#include "DialControllerSupport.h"
#include "QELAlertPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

using namespace dialsupport;

// An index outside the list gives an empty map, so callers get no keys rather than a crash.
QVariantMap DialController::profileAt(int index) const {
  if (index < 0 || index >= dialConfigArray.size())
    return {};
  return dialConfigArray.at(index).toMap();
}

// Combo item n holds profile n-1. Item 0 ("Edit Configuration") or no selection gives an empty
// map.
QVariantMap DialController::currentProfile() const {
  return profileAt(m_IndexOfComboBoxSelectionNow - 1);
}

// Text set aside by the reader replaces dialConfigSetAside_ only when there is some, so an earlier
// one is not wiped. In per-SIM mode the function returns before the combo is filled: until the
// IMSI is known the selection is pinned to item 1, and alreadyGetSimIMSI finishes the load.
void DialController::loadDialConfig() {
  QString aside;
  dialConfigArray = DialConfigFile::read(&aside);
  if (!aside.isEmpty())
    dialConfigSetAside_ = aside;
  if (flagAddMMSConfig_) {
    // The temporary MMS profile is not in the file; it stays in the list until removed.
    dialConfigArray << mmsProfile_;
  }
  if (switchOn(settingDict(), kInternet, QStringLiteral("AddAPNWithSIM"))) {
    if (alreadyGetSimIMSIFlag_)
      loadDialConfigWithSIM();
    else
      m_IndexOfComboBoxSelectionNow = 1;
    return;
  }
  reloadComboBox();
  const int count = int(dialConfigArray.size());
  if (count > 0) {
    int current = readCurrentProfile();
    // Clamps a stored index outside the list and writes it back. Example: stored 5 with 3 profiles
    // becomes 2 and item 3 is shown; stored -1 becomes 0.
    if (current >= count || current < 0) {
      current = current < 0 ? 0 : count - 1;
      writeCurrentProfile(current);
    }
    dialConfigListSelectItemAtIndex(current + 1);
  } else {
    dialConfigListSelectItemAtIndex(1);
    writeCurrentProfile(0);
  }
}

// Profiles tagged with another IMSI are moved into dialConfigArrayWithSIM_. Untagged ones and
// those matching simIMSI remain in dialConfigArray.
void DialController::loadDialConfigWithSIM() {
  dialConfigArrayWithSIM_.clear();
  const QVariant sim = settingDict().value(QStringLiteral("simIMSI"));
  QVariantList mine;
  for (const QVariant &entry : std::as_const(dialConfigArray)) {
    const QVariantMap profile = entry.toMap();
    if (profile.contains(QStringLiteral("IMSI")) && profile.value(QStringLiteral("IMSI")) != sim)
      dialConfigArrayWithSIM_ << entry;
    else
      mine << entry;
  }
  dialConfigArray = mine;
}

// MMS-marked profiles are left out of the file. The other SIMs' profiles set aside at load are
// appended back, so saving does not drop them. Returns false when the write fails.
bool DialController::saveDialConfigFile() {
  QVariantList out;
  for (const QVariant &entry : std::as_const(dialConfigArray))
    if (!entry.toMap().contains(kMMSProfileMark))
      out << entry;
  if (switchOn(settingDict(), kInternet, QStringLiteral("AddAPNWithSIM")))
    out << dialConfigArrayWithSIM_;
  const bool ok = DialConfigFile::write(out);
  if (!ok)
    qWarning() << "dialConfig: could not write" << DialConfigFile::path();
  return ok;
}

// Only the first notification acts, and only in per-SIM mode. The flag is set before
// loadDialConfig so that the load takes the loadDialConfigWithSIM path.
void DialController::alreadyGetSimIMSI(const Notification &notification) {
  if (alreadyGetSimIMSIFlag_ || !switchOn(settingDict(), kInternet, QStringLiteral("AddAPNWithSIM")))
    return;
  alreadyGetSimIMSIFlag_ = true;
  loadDialConfig();
  reloadComboBox();
  if (m_DialConfigList)
    m_DialConfigList->setEnabled(true);
  const int count = int(dialConfigArray.size());
  const int current = readCurrentProfile();
  const bool changed = SettingValue::toBool(notification.userInfo.value(QStringLiteral("imsiInfo")));
  // A true imsiInfo, an empty list or a stored index out of range returns the selection to the
  // first profile.
  if (count > 0 && !changed && current >= 0 && current < count) {
    dialConfigListSelectItemAtIndex(current + 1);
  } else {
    dialConfigListSelectItemAtIndex(1);
    writeCurrentProfile(0);
  }
}

QString DialController::comboBoxObjectValueForItemAtIndex(int index) const {
  if (index == 0)
    return word(QStringLiteral("Edit Configuration"));
  return getApnProviderNameWith(profileAt(index - 1));
}

// updatingCombo_ stops the signals from clear() and addItem() from reaching
// comboBoxSelectionDidChange as if the user had chosen an item.
void DialController::reloadComboBox() {
  if (!m_DialConfigList)
    return;
  updatingCombo_ = true;
  m_DialConfigList->clear();
  const int items = numberOfItemsInComboBox();
  for (int i = 0; i < items; ++i)
    m_DialConfigList->addItem(comboBoxObjectValueForItemAtIndex(i));
  showProfileItem(m_IndexOfComboBoxSelectionNow);
  updatingCombo_ = false;
}

// Callers check that m_DialConfigList exists. When profiles exist but the item is beyond the list,
// the current index is left as it is.
void DialController::showProfileItem(int item) {
  // "Edit Configuration" (item 0) is an action, never shown as the profile in use: with no
  // profile (none made yet, a settings folder that cannot be read) the list shows nothing.
  if (item >= 1 && item < m_DialConfigList->count())
    m_DialConfigList->setCurrentIndex(item);
  else if (item < 1 || dialConfigArray.isEmpty())
    m_DialConfigList->setCurrentIndex(-1);
}

void DialController::dialConfigListSelectItemAtIndex(int item) {
  // Stored even when there is no list widget, so currentProfile and setDialParams still work
  // without windows.
  m_IndexOfComboBoxSelectionNow = item;
  if (!m_DialConfigList)
    return;
  updatingCombo_ = true;
  showProfileItem(item);
  updatingCombo_ = false;
  // The operator's note follows the profile shown, whichever road chose it.
  changeControlsPosForProfile();
}

void DialController::comboBoxSelectionDidChange(int index) {
  // Index -1 arrives when the list is cleared or set to show nothing.
  if (updatingCombo_ || index < 0)
    return;
  if (index == 0) {
    // "Edit Configuration" is an action, not a profile: the list goes on showing the profile in
    // use while the sheet is open.
    dialConfigListSelectItemAtIndex(m_IndexOfComboBoxSelectionNow);
    popUpDialConfigWindow();
    return;
  }
  m_IndexOfComboBoxSelectionNow = index;
  setCurrentProfile();
}

QString DialController::tableViewObjectValueForRow(int row) const {
  if (row < 0 || row >= dialConfigArray.size())
    return QStringLiteral("Something is wrong, please check your code!");
  return getApnProviderNameWith(profileAt(row));
}

// The signal blocker stops the rebuilt rows from firing selection changes. The earlier selection
// is restored only if that row still exists.
void DialController::reloadTable() {
  if (!m_configListView)
    return;
  const int selected = selectedTableRow();
  const QSignalBlocker block(m_configListView);
  const int rows = numberOfRowsInTableView();
  m_configListView->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    auto *item = new QTableWidgetItem(tableViewObjectValueForRow(r));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled); // never edited in place
    m_configListView->setItem(r, 0, item);
  }
  if (selected >= 0 && selected < rows)
    m_configListView->selectRow(selected);
  else
    m_configListView->clearSelection();
}

// The row of the first selected item, or -1 when there is no table or nothing is selected.
int DialController::selectedTableRow() const {
  if (!m_configListView)
    return -1;
  const QList<QTableWidgetItem *> items = m_configListView->selectedItems();
  return items.isEmpty() ? -1 : items.first()->row();
}

void DialController::postTableSelectionChanged() {
  tableViewSelectionDidChange();
}

void DialController::tableViewSelectionDidChange() {
  const int row = selectedTableRow();
  setEidtStatusAtRow(row);
  if (row != -1)
    setBrowseWinValue(profileAt(row));
}

// askUsernameFlag is set only when checkUsernameFlag_ is true, and pdpType only while the edit
// sheet's PDP group is enabled. Other keys get fixed defaults or values from settings.
void DialController::AddAPNInfo(QObject *) {
  QVariantMap profile;
  profile.insert(QStringLiteral("provider"), createNewProvider());
  profile.insert(QStringLiteral("telNumber"), createDialNumber());
  profile.insert(QStringLiteral("accountName"), QString(""));
  profile.insert(QStringLiteral("password"), QString(""));
  profile.insert(QStringLiteral("apnName"), QString(""));
  profile.insert(QStringLiteral("pdpAddress"), QString(""));
  profile.insert(QStringLiteral("preDns"), QString(""));
  profile.insert(QStringLiteral("altDns"), QString(""));
  profile.insert(QStringLiteral("saveUsernameFlag"),
                 switchOn(settingDict(), kInternet, QStringLiteral("AddNewAPNWithSaveUsername")) ? 1 : 0);
  if (checkUsernameFlag_)
    profile.insert(QStringLiteral("askUsernameFlag"), 0);
  if (editForm_.pdpType && editForm_.pdpType->isEnabled())
    profile.insert(QStringLiteral("pdpType"), 0);
  profile.insert(QStringLiteral("apnFlag"),
                 switchOn(settingDict(), QStringLiteral("DialConfigSetting"), QStringLiteral("UsingApnName")) ? 1 : 0);
  profile.insert(QStringLiteral("pdpFlag"), 0);
  profile.insert(QStringLiteral("dnsFlag"), 0);
  profile.insert(QStringLiteral("pppFlag"), defaultAuthMode());
  setDefaultDialParamsForIPv6(profile);
  if (switchOn(settingDict(), kInternet, QStringLiteral("AddAPNWithSIM")))
    profile.insert(QStringLiteral("IMSI"), settingDict().value(QStringLiteral("IMSI")).toString());
  // Appended at the end, so the new profile's row is size()-1, the row selected below.
  dialConfigArray << profile;
  // Without the edit sheet (no windows) there is nothing to fill the profile in with: it is kept
  // as made.
  if (!m_profileEditWin || !m_configListView) {
    saveDialConfigFile();
    reloadTable();
    reloadComboBox();
    postTableSelectionChanged();
    return;
  }
  // The new profile is filled in first: it is kept, and saved, only when its editor's OK takes
  // it; Cancel or Esc leaves the list as it was, with no half-made profile in it.
  const int before = selectedTableRow();
  reloadTable();
  m_configListView->selectRow(int(dialConfigArray.size()) - 1);
  postTableSelectionChanged();
  editDialConfigSettings();
  if (editAccepted_)
    return;
  // Removes the profile appended above, which is still the last one.
  dialConfigArray.removeLast();
  reloadTable();
  if (before >= 0 && before < dialConfigArray.size())
    m_configListView->selectRow(before);
  else
    m_configListView->clearSelection();
  postTableSelectionChanged();
}

void DialController::DelAPNInfo(QObject *) {
  if (dialConfigArray.isEmpty())
    return;
  // The profile chosen when the question is asked is the one that goes: the list may be read
  // again while it is open (a SIM switch, a profile the operator's content adds), and the row
  // then holds another profile.
  int row = selectedTableRow();
  // With no valid selection, the last profile is the one offered for deletion.
  if (row < 0 || row >= dialConfigArray.size())
    row = int(dialConfigArray.size()) - 1;
  const QVariantMap chosen = profileAt(row);
  const int answer = NSRunAlertPanelExt(word(QStringLiteral("Warning")), word(QStringLiteral("Delete item?")),
                                        word(QStringLiteral("OK")), word(QStringLiteral("Cancel")));
  if (answer != 1)
    return;
  // If the row now holds something else, the chosen profile is searched for by content and the
  // first equal one is removed. If it is gone, nothing is deleted.
  if (row >= dialConfigArray.size() || profileAt(row) != chosen) {
    row = -1;
    for (int i = 0; i < dialConfigArray.size() && row < 0; ++i)
      if (profileAt(i) == chosen)
        row = i;
    if (row < 0)
      return;
  }
  const QVariantMap removed = chosen;
  dialConfigArray.removeAt(row);
  // Clearing the flag stops loadDialConfig from adding the MMS profile back.
  if (removed.contains(kMMSProfileMark))
    flagAddMMSConfig_ = false;
  const int presets = readDefaultProfileNum();
  // Presets fill the first rows, so deleting one lowers the preset count.
  if (row < presets)
    writeDefaultProfileNum(presets - 1);
  saveDialConfigFile();
  // The current profile stays the same profile when one before it goes.
  int current = readCurrentProfile();
  // Example: current 3, row 1 deleted gives 2. Deleting the current profile at the end clamps to
  // count-1, and an emptied list gives 0.
  if (row < current)
    --current;
  const int count = int(dialConfigArray.size());
  if (current >= count)
    current = count - 1;
  if (current < 0)
    current = 0;
  if (current != readCurrentProfile())
    writeCurrentProfile(current);
  // The combo item is the profile index plus one, because of the "Edit Configuration" item.
  m_IndexOfComboBoxSelectionNow = current + 1;
  reloadTable();
  reloadComboBox();
  postTableSelectionChanged();
}

void DialController::displayAPNInfo() {
  // Values are read through createSafeDialConfig so that missing keys show as empty text. The
  // username and password appear only when saveUsernameFlag is 1.
  const QVariantMap profile = createSafeDialConfig(currentProfile());
  const QString provider = getApnProviderNameWith(currentProfile());
  if (m_TelephoneNumber)
    m_TelephoneNumber->setText(profile.value(QStringLiteral("telNumber")).toString());
  const bool keep = SettingValue::toInt(profile.value(QStringLiteral("saveUsernameFlag"))) == 1;
  if (m_Username)
    m_Username->setText(keep ? profile.value(QStringLiteral("accountName")).toString() : QString());
  if (m_Password)
    m_Password->setText(keep ? profile.value(QStringLiteral("password")).toString() : QString());
  if (apnProviderLabel_)
    apnProviderLabel_->setText(m_IndexOfComboBoxSelectionNow > readDefaultProfileNum() ? QString() : provider);
  if (postDialListCombox_)
    postDialListCombox_->setText(provider);
  if (Net_CurrentApnName)
    Net_CurrentApnName->setText(profile.value(QStringLiteral("apnName")).toString());
  if (apnProviderLabelForVavav_)
    apnProviderLabelForVavav_->setText(provider);
}

// "CHAP" gives 1; any other value, or none, gives 0. It becomes a new profile's pppFlag.
int DialController::defaultAuthMode() {
  const QString mode = ConfigService::readValue(QString(), QStringLiteral("DefaultAuthMode")).toString();
  return mode == QLatin1String("CHAP") ? 1 : 0;
}

void DialController::setBtnAutoAPNMatchState() {
  if (!btnEnableAutoAPNMatch_)
    return;
  const QVariant v = settingDict().value(QStringLiteral("EnableAutoApnMatch"));
  // With no EnableAutoApnMatch setting at all, the checkbox is hidden rather than shown unchecked.
  if (!v.isValid()) {
    btnEnableAutoAPNMatch_->hide();
    return;
  }
  btnEnableAutoAPNMatch_->setText(word(QStringLiteral("Enable Auto APN Match")));
  btnEnableAutoAPNMatch_->setChecked(SettingValue::toBool(v));
  btnEnableAutoAPNMatch_->show();
}

// Stores the checkbox state in the settings and writes them to file at once, when a ConfigManager
// exists.
void DialController::enableAutoApnMatch(QObject *) {
  if (!btnEnableAutoAPNMatch_)
    return;
  settingDict().insert(QStringLiteral("EnableAutoApnMatch"), btnEnableAutoAPNMatch_->isChecked());
  if (ConfigManager *config = ConfigManager::sharedConfigManager())
    config->writeToFile();
}
