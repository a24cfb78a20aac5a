/*
 * Drives the router page's four tabs: WLAN Basic, WLAN Security, Firewall and Router. Tabs
 * switched off in the WLANTAB configuration are removed, and the rest are worded from each tab's
 * table of controls and keys, again on every language change. Combo lists come from the WLANChecks
 * tables through tableOf, where the rate list follows the chosen mode and the cipher list follows
 * the chosen authentication. Edits run the matching filter and enable the section's Apply and
 * Cancel buttons. Router messages reach twelve handlers, each registered for a set code and a read
 * code.
 */
#include "WLANController.h"

#include "ConfigService.h"
#include "Neighbourhood.h"
#include "QELAlertPanel.h"
#include "QELFormatter.h"
#include "WifiController.h"
#include "WordGlobe.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using namespace WLANChecks;

// Set by the constructor and cleared by the destructor of the same instance only.
WLANController *g_WLANController = nullptr;

namespace {
using WordGlobe::word;
} // namespace

WLANController::WLANController(QObject *parent) : QELUIController(parent) {
  g_WLANController = this;
  Neighbourhood::setWlan(this);
  // keyModel entries are codes into keyFormatTable ({"HEX","ASCII"}), which is why 1 is ASCII. The
  // WEP index starts at key 1.
  wep.wepkeyindex = 1;
  for (quint32 &format : wep.keyModel)
    format = 1; // ASCII
}

WLANController::~WLANController() {
  // Checked so that a newer instance's pointer is not erased when an older instance is destroyed.
  if (g_WLANController == this)
    g_WLANController = nullptr;
  Neighbourhood::leave(static_cast<WlanNeighbour *>(this));
}

const QStringList &WLANController::tabIdentifiers() {
  // The order fixes the tab numbers 0–3 used by rewordTabs, applyWording and wordedControls.
  static const QStringList ids = {QStringLiteral("WLAN Basic"), QStringLiteral("WLAN Security"),
                                  QStringLiteral("Firewall"), QStringLiteral("Router")};
  return ids;
}

namespace {
// Maps a tab identifier to its WLANTAB configuration key; any unknown identifier falls to
// "Router".
const char *switchOfTab(const QString &identifier) {
  if (identifier == QLatin1String("WLAN Basic"))
    return "WLANBasic";
  if (identifier == QLatin1String("WLAN Security"))
    return "WLANSecurity";
  if (identifier == QLatin1String("Firewall"))
    return "Firewall";
  return "Router";
}

// Pages are found by object name rather than tab label, because labels change with the language; a
// null tab widget gives -1.
int tabIndexOf(QTabWidget *tabs, const QString &identifier) {
  if (!tabs)
    return -1;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i) && tabs->widget(i)->objectName() == identifier)
      return i;
  return -1;
}
} // namespace

// A tab counts as on only when its configuration switch is set and its page is still present, so
// code for removed pages is skipped.
bool WLANController::tabIsOn(const QString &identifier) const {
  return ConfigService::readBool(QStringLiteral("WLANTAB"), QLatin1String(switchOfTab(identifier))) &&
         tabIndexOf(WLANTab, identifier) >= 0;
}

// ---- hooks ----

void WLANController::initializeNibResources() {
  // Switched-off pages are removed first, so rewordTabs then finds only the pages that remain.
  initTab();
  rewordTabs();
  // The sheets and tables are built once: a language switch words them anew.
  notificationCenter->addObserver(this, QByteArray("rewordTabs"), QString::fromLatin1(kUpdateLanguage));
}

void WLANController::rewordTabs() {
  for (int t = 0; t < 4; ++t)
    if (tabIsOn(tabIdentifiers().at(t)))
      applyWording(t);
}

void WLANController::initTab() {
  for (const QString &identifier : tabIdentifiers()) {
    if (ConfigService::readBool(QStringLiteral("WLANTAB"), QLatin1String(switchOfTab(identifier))))
      continue;
    const int index = tabIndexOf(WLANTab, identifier);
    if (index >= 0) {
      // The page is taken out of the tab widget first and only scheduled for deletion.
      QWidget *page = WLANTab->widget(index);
      WLANTab->removeTab(index);
      page->deleteLater();
    }
  }
}

namespace {
// A rule table's titles, worded; each column at least as wide as its title.
void wordRuleTableHeaders(QTableWidget *table) {
  QHeaderView *header = table->horizontalHeader();
  const QFontMetrics metrics(header->font());
  for (int column = 0; column < table->columnCount(); ++column) {
    QTableWidgetItem *item = table->horizontalHeaderItem(column);
    if (!item)
      continue;
    // Each header item keeps its wording key in Qt::UserRole, so rewording does not depend on the
    // text currently shown.
    item->setText(Map_Name_Item_of_IndexString(item->data(Qt::UserRole).toString()));
    // Sections only ever grow, to the title's width plus 24 pixels.
    const int needs = metrics.horizontalAdvance(item->text()) + 24;
    if (header->sectionSize(column) < needs)
      header->resizeSection(column, needs);
  }
}
} // namespace

// The texts of a tab, once: its label, its box, labels and buttons, then what its combos start
// with.
void WLANController::applyWording(int tab) {
  const QString identifier = tabIdentifiers().at(tab);
  const int index = tabIndexOf(WLANTab, identifier);
  if (index >= 0)
    WLANTab->setTabText(index, word(identifier));
  // The type of each control decides what receives its wording; a table ignores the key and
  // rewords its headers from their own keys.
  for (const auto &[control, key] : wordedControls[tab]) {
    if (auto *label = qobject_cast<QLabel *>(control.data()))
      label->setText(word(key));
    else if (auto *button = qobject_cast<QAbstractButton *>(control.data()))
      button->setText(word(key));
    else if (auto *box = qobject_cast<QGroupBox *>(control.data()))
      box->setTitle(word(key));
    else if (auto *table = qobject_cast<QTableWidget *>(control.data()))
      wordRuleTableHeaders(table);
    else if (auto *sheet = qobject_cast<QDialog *>(control.data()))
      sheet->setWindowTitle(word(key));
  }
  // Combos are refilled in the new language while reloadComboItems keeps their shown text; the
  // Router tab has no combos here.
  switch (tab) {
  case 0:
    for (QComboBox *c : {channel.data(), WLANMode.data(), WLANRate.data()})
      reloadComboItems(c);
    if (channel)
      channel->setEditText(word(QString()));
    if (WLANRate)
      WLANRate->setEditText(word(QString()));
    break;
  case 1:
    for (QComboBox *c : {authenticationType.data(), encryptionMode.data(), MAXNum.data(), WEPKeyIndex.data()})
      reloadComboItems(c);
    for (const auto &c : WEPKeyModel)
      reloadComboItems(c);
    break;
  case 2:
    for (QComboBox *c : {IPFilterPolicy.data(), IF_Protocol.data(), IF_Action.data(), VS_Protocol.data()})
      reloadComboItems(c);
    if (IPFilterPolicy)
      IPFilterPolicy->setEditText(word(QString()));
    break;
  default:
    break;
  }
}

void WLANController::registerMessages() {
  static const char *const kHandlers[] = {"dealWithWifi:",
                                          "dealWithWifiBasic:",
                                          "dealWithWifiSecurity:",
                                          "dealWithWifiSecurityShare:",
                                          "dealWithWifiSecurityWAP_PSK:",
                                          "dealWithEnableIPFilter:",
                                          "dealWithIPFilterList:",
                                          "dealWithEnableVirtualServer:",
                                          "dealWithVirtualServerList:",
                                          "dealWithDMZ:",
                                          "dealWithDHCP:",
                                          "dealWithUPNP:"};
  // The i-th handler answers both the set code kSetWifi+i and the read code kReadWifi+i. For
  // example, "dealWithDHCP:" at index 10 gets kSetWifi+10 and kReadWifi+10, so the array's order
  // must follow the message codes.
  if (qelMsgCenter) {
    for (int i = 0; i < 12; ++i)
      qelMsgCenter->registerObserver(this, QByteArray(kHandlers[i]), WLANMsg::kSetMajor, WLANMsg::kSetWifi + i);
    for (int i = 0; i < 12; ++i)
      qelMsgCenter->registerObserver(this, QByteArray(kHandlers[i]), WLANMsg::kReadMajor, WLANMsg::kReadWifi + i);
  }
  registerNotification(WLANObserverTable);
}

void WLANController::initializeController() {
  // Every section is disabled and emptied, and the WEP key rows are hidden, until the router first
  // answers.
  set_WLAN_States(false);
  setWEPKeyControlsHidden(true);
  if (showPassPhrase)
    showPassPhrase->setChecked(false);
  // Until the router's first read every control stays disabled: say why.
  setStatusNote(QStringLiteral("WLAN_RouterUnavailable"));
}

void WLANController::showSecrets(bool shown) {
  // One switch sets the echo of the WPA key and of all four WEP keys together.
  const QLineEdit::EchoMode mode = shown ? QLineEdit::Normal : QLineEdit::Password;
  if (WPAPreShredKey)
    WPAPreShredKey->setEchoMode(mode);
  for (const auto &key : WEPKey)
    if (key)
      key->setEchoMode(mode);
}

void WLANController::setStatusNote(const QString &key) {
  // The key is remembered even without a label, because routerAnswered and the timer decide by
  // comparing against it.
  statusNoteKey_ = key;
  if (!statusNote)
    return;
  statusNote->setText(key.isEmpty() ? QString() : word(key));
  statusNote->setVisible(!key.isEmpty());
}

void WLANController::routerAnswered() {
  // Only the "unavailable" note is cleared here, so any other note still showing is kept.
  if (statusNoteKey_ == QLatin1String("WLAN_RouterUnavailable"))
    setStatusNote({});
}

void WLANController::settingApplied() {
  setStatusNote(QStringLiteral("Settings successful!"));
  // The note is feedback, not a state: it goes by itself unless something else took its place.
  QTimer::singleShot(5000, this, [this] {
    // After five seconds the note is cleared only if it is still the success note.
    if (statusNoteKey_ == QLatin1String("Settings successful!"))
      setStatusNote({});
  });
}

void WLANController::loadCommonBundle() {
  // The panel is built only when QEL_WIFI_PANEL is set to a non-empty value, and only once.
  if (qEnvironmentVariableIsEmpty("QEL_WIFI_PANEL") || wifiPanel)
    return;
  wifiPanel = new WifiController(wndMain);
  wifiPanel->awakeFromNib();
  wifiPanel->showAboveParent();
}

void WLANController::deviceRemoved(const Notification &) {
  // An Apply under way gets no more answers.
  beginApply({});
  // The page then returns to its starting state, with sections disabled and emptied.
  initializeController();
}

// ---- section states ----

void WLANController::set_WLAN_States(bool enable) {
  set_Basic_States(enable);
  set_Security_States(enable);
  set_Firewall_States(enable);
  set_Router_States(enable);
}

void WLANController::set_Basic_States(bool enable) {
  // Each section returns at once when its tab is off, because its page may already be deleted.
  if (!tabIsOn(QStringLiteral("WLAN Basic")))
    return;
  for (QWidget *w : std::initializer_list<QWidget *>{wifiRestore, SSIDName, channel, WLANMode, WLANRate, WLANBasicApply,
                                                     WLANBasicCancel})
    if (w)
      w->setEnabled(enable);
  if (brocastEnable)
    for (QAbstractButton *b : brocastEnable->buttons())
      b->setEnabled(enable);
  // Disabling also empties the fields, so values read earlier from the router are not left on
  // show.
  if (!enable) {
    if (SSIDName)
      SSIDName->clear();
    for (QComboBox *c : {channel.data(), WLANMode.data(), WLANRate.data()})
      if (c)
        c->setEditText(QString());
  }
}

void WLANController::set_Security_States(bool enable) {
  if (!tabIsOn(QStringLiteral("WLAN Security")))
    return;
  for (QWidget *w : std::initializer_list<QWidget *>{authenticationType, encryptionMode, MAXNum, WPAPreShredKey,
                                                     WLANSecurityApply, WLANSecurityCancel})
    if (w)
      w->setEnabled(enable);
}

void WLANController::set_Router_States(bool enable) {
  if (!tabIsOn(QStringLiteral("Router")))
    return;
  for (QWidget *w : std::initializer_list<QWidget *>{IPAddress, subnetMask, DHCPStartIP, DHCPEndIP, DHCPLeaseTime,
                                                     DHCPApply, DHCPCancel})
    if (w)
      w->setEnabled(enable);
  if (DHCPServerEnable)
    for (QAbstractButton *b : DHCPServerEnable->buttons())
      b->setEnabled(enable);
  if (!enable) {
    // The address formatter is detached from each field before the field is emptied;
    // setAddressFormatter accepts a null field.
    for (QLineEdit *f : {IPAddress.data(), subnetMask.data(), DHCPStartIP.data(), DHCPEndIP.data()}) {
      setAddressFormatter(f, false);
      if (f)
        f->clear();
    }
    if (DHCPLeaseTime)
      DHCPLeaseTime->clear();
  }
}

// Showing or hiding the WEP rows also refills them from the cached wep values: a format code of 1
// shows the ASCII wording, and the index is shown as its number.
void WLANController::setWEPKeyControlsHidden(bool hidden) {
  if (!tabIsOn(QStringLiteral("WLAN Security")))
    return;
  for (int i = 0; i < 4; ++i)
    for (QWidget *w : std::initializer_list<QWidget *>{WEPKeyLabel[i], WEPKey[i], WEPKeyModel[i]})
      if (w)
        w->setHidden(hidden);
  if (WEPKeyIndexLabel)
    WEPKeyIndexLabel->setHidden(hidden);
  if (WEPKeyIndex)
    WEPKeyIndex->setHidden(hidden);
  for (int i = 0; i < 4; ++i) {
    if (WEPKeyModel[i])
      WEPKeyModel[i]->setEditText(getComboxDisplay(wep.keyModel[i], keyFormatTable()));
    if (WEPKey[i])
      WEPKey[i]->setText(wep.key[i]);
  }
  if (WEPKeyIndex)
    WEPKeyIndex->setEditText(QString::number(wep.wepkeyindex));
}

// ---- combo data ----

namespace {
// Maps a combo to its value table by identity. The rate combo follows the mode's current text, and
// the encryption combo follows the authentication: OPEN or SHARE (0 or 1) get NONE/WEP, while any
// other value, including no match, gets the WPA cipher table.
const ValueTable *tableOf(const WLANController *c, QComboBox *combo) {
  if (!combo)
    return nullptr;
  if (combo == c->channel)
    return &channelTable();
  if (combo == c->WLANMode)
    return &modeTable();
  if (combo == c->WLANRate)
    return rateTableForModeText(c->WLANMode ? c->WLANMode->currentText() : QString());
  if (combo == c->authenticationType)
    return &authenticationTable();
  if (combo == c->encryptionMode) {
    const int auth = getIndexofString(c->authenticationType ? c->authenticationType->currentText() : QString(),
                                      authenticationTable());
    return auth == 0 || auth == 1 ? &encryptionTable() : &wpaCipherTable();
  }
  if (combo == c->MAXNum)
    return &stationTable();
  if (combo == c->WEPKeyIndex)
    return &keyIndexTable();
  for (const auto &m : c->WEPKeyModel)
    if (combo == m)
      return &keyFormatTable();
  if (combo == c->IPFilterPolicy)
    return &policyTable();
  if (combo == c->IF_Action)
    return &actionTable();
  if (combo == c->IF_Protocol || combo == c->VS_Protocol)
    return &protocolTable();
  return nullptr;
}
} // namespace

int WLANController::numberOfItemsInComboBox(QComboBox *combo) const {
  // The virtual-server protocol combo offers only the first three protocol entries (TCP, UDP and
  // TCP&UDP).
  if (combo && combo == VS_Protocol)
    return 3;
  const ValueTable *table = tableOf(this, combo);
  // A rate combo for an unrecognised mode still gets one item, which
  // comboBoxObjectValueForItemAtIndex words as empty.
  if (!table)
    return combo == WLANRate ? 1 : 0; // a rate list for an unknown mode has one empty item
  return int(table->size());
}

QString WLANController::comboBoxObjectValueForItemAtIndex(QComboBox *combo, int index) const {
  const ValueTable *table = tableOf(this, combo);
  return table ? getComboxDisplay(index, *table) : QString();
}

void WLANController::reloadComboItems(QComboBox *combo) {
  if (!combo)
    return;
  const QString shown = combo->currentText();
  // Signals are blocked, so clearing and refilling the list does not fire selection-change
  // handling.
  const QSignalBlocker blocker(combo);
  combo->clear();
  const int n = numberOfItemsInComboBox(combo);
  for (int i = 0; i < n; ++i)
    combo->addItem(comboBoxObjectValueForItemAtIndex(combo, i));
  // No item is selected after the refill, and the text shown before is written back as edit text.
  combo->setCurrentIndex(-1);
  combo->setEditText(shown);
}

// ---- delegate dispatch ----

void WLANController::comboBoxSelectionDidChange(QComboBox *combo) {
  if (!combo)
    return;
  if (combo == channel || combo == WLANMode || combo == WLANRate) {
    setBasicButtons(true);
    // A mode change rebuilds the rate list for the new mode and shows its first entry.
    if (combo == WLANMode) {
      reloadComboItems(WLANRate);
      WLANRate->setEditText(comboBoxObjectValueForItemAtIndex(WLANRate, 0));
    }
    return;
  }
  if (combo == authenticationType || combo == encryptionMode || combo == MAXNum || combo == WEPKeyIndex) {
    setSecurityButtons(true);
    if (combo == authenticationType)
      authenticationChosen();
    else if (combo == encryptionMode)
      encryptionChosen();
    return;
  }
  for (int i = 0; i < 4; ++i) {
    // Changing a key's format empties that key, because its text was filtered for the other
    // format.
    if (combo == WEPKeyModel[i]) {
      setSecurityButtons(true);
      if (WEPKey[i])
        WEPKey[i]->clear();
      return;
    }
  }
  // Firewall combos go to their own handlers and do not enable any Apply button here.
  if (combo == IPFilterPolicy)
    policyChosen();
  else if (combo == IF_Protocol)
    protocolChosen();
}

void WLANController::controlTextDidChange(QLineEdit *field) {
  if (!field)
    return;
  if (field == SSIDName) {
    setBasicButtons(true);
    runFilter(field, asciiFilter(field->text(), true));
  } else if (field == WPAPreShredKey) {
    setSecurityButtons(true);
    const QString text = field->text();
    // Up to 63 characters are filtered as ASCII; at 64 or more the key is filtered as hex and cut
    // to 64 digits.
    runFilter(field, text.size() > 63 ? hexFilter(text, 64) : asciiFilter(text, false));
  } else if (field == IPAddress || field == subnetMask || field == DHCPStartIP || field == DHCPEndIP) {
    // Address fields only enable the buttons here; they are checked later, on Apply.
    setRouterButtons(true);
  } else if (field == DHCPLeaseTime) {
    setRouterButtons(true);
    runFilter(field, leaseFilter(field->text()));
  } else if (field == IF_Name || field == VS_Name) {
    runFilter(field, asciiFilter(field->text(), true));
  } else if (field == IF_SourcePortStart || field == IF_SourcePortEnd || field == IF_DestPortStart ||
             field == IF_DestPortEnd || field == VS_PortStart || field == VS_PortEnd) {
    runFilter(field, portFilter(field->text()));
  } else {
    for (int i = 0; i < 4; ++i) {
      if (field == WEPKey[i]) {
        setSecurityButtons(true);
        // The format is read from the combo's shown wording. ASCII keys are limited to 32
        // characters and hex keys to 26 digits.
        const bool ascii = WEPKeyModel[i] && WEPKeyModel[i]->currentText() == word(QStringLiteral("ASCII"));
        runFilter(field, ascii ? asciiFilter(field->text(), true) : hexFilter(field->text(), 26));
        return;
      }
    }
    // Each MAC field holds one two-digit octet.
    for (const auto &mac : IF_MACAddress)
      if (field == mac)
        runFilter(field, macFilter(field->text()));
  }
}

void WLANController::runFilter(QLineEdit *field, const Filtered &result) {
  // The field is written only when the filter actually changed the text.
  if (result.text != field->text())
    field->setText(result.text);
  if (!result.alert.isEmpty())
    alertOK(result.alert);
}

void WLANController::alertOK(const QString &key) {
  // The alert's title, body and button are all worded here, so callers pass keys only.
  NSRunAlertPanelExt(word(QStringLiteral("Warning!")), word(key), word(QStringLiteral("OK")));
}

void WLANController::setBasicButtons(bool on) {
  for (QPushButton *b : {WLANBasicApply.data(), WLANBasicCancel.data()})
    if (b)
      b->setEnabled(on);
}

void WLANController::setSecurityButtons(bool on) {
  for (QPushButton *b : {WLANSecurityApply.data(), WLANSecurityCancel.data()})
    if (b)
      b->setEnabled(on);
}

void WLANController::setRouterButtons(bool on) {
  for (QPushButton *b : {DHCPApply.data(), DHCPCancel.data()})
    if (b)
      b->setEnabled(on);
}

void WLANController::setAddressFormatter(QLineEdit *field, bool on) {
  if (!field)
    return;
  // Bindings are found among the field's direct children. Switching on attaches the default IP
  // address formatter only when none is present; switching off deletes every binding.
  const auto bindings = field->findChildren<QELFormatterBinding *>(Qt::FindDirectChildrenOnly);
  if (on && bindings.isEmpty())
    setFormatter(field, std::shared_ptr<const QELFormatter>(IPAddressFormatter::defaultIPAddressFormatter()));
  if (!on)
    qDeleteAll(bindings);
}
