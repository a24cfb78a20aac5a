// The account sheet asked before a connect, the input filters of the profile and account fields,
// and the wording of the profile windows.
#include "ButtonMatrix.h"
#include "ConfigService.h"
#include "DialController.h"
#include "DialControllerSupport.h"
#include "DialServiceTransplant.h"
#include "QELAlertPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

using namespace dialsupport;

// ---- input filters ----

QString DialController::formatTelephoneNumber(const QString &text) const {
  return DialServiceTransplant::checkToFormatTelephoneNumber(text);
}

QString DialController::formatAPN(const QString &text) const {
  return DialServiceTransplant::checkToFormatAPN(text);
}

QString DialController::formatPassword(const QString &text) const {
  ConfigService *config = ConfigService::sharedConfigService();
  // Without a config service the limit is 0, and any limit below 1 falls back to 30: a configured
  // 0 or -1 gives 30, while 16 gives 16.
  const int limit = config ? config->getPassWordLimitLen() : 0;
  return DialServiceTransplant::checkToFormatPassword(text, limit < 1 ? 30 : limit);
}

QString DialController::formatIPv6DNS(const QString &text) const {
  return DialServiceTransplant::checkToFormatIPv6DNS(text);
}

// Picks the filter by which field changed: the account fields of both the edit form and the
// account sheet share the password filter, and fields not listed here are left as typed.
void DialController::controlTextDidChange(QLineEdit *field) {
  if (!field)
    return;
  QString filtered;
  if (field == editForm_.telNumber)
    filtered = formatTelephoneNumber(field->text());
  else if (field == editForm_.apn)
    filtered = formatAPN(field->text());
  else if (field == editForm_.username || field == editForm_.password || field == winUernameText_ ||
           field == winPasswordText_)
    filtered = formatPassword(field->text());
  else if (field == tfPreferDNSIPv6_ || field == tfAltDNSIPv6_)
    filtered = formatIPv6DNS(field->text());
  else
    return;
  if (filtered != field->text()) {
    // What was typed or pasted is cut to what the field allows, never refused.
    const int cursor = std::min(field->cursorPosition(), int(filtered.size()));
    // setText moves the cursor to the end, so the clamped position is put back right after.
    field->setText(filtered);
    field->setCursorPosition(cursor);
  }
}

// ---- account sheet ----

bool DialController::checkAPNAccountFlag() const {
  // settingDict() is not const, hence the cast; the flag decides whether the account sheet is
  // worded in Init_config_nib.
  return SettingValue::toBool(
      moduleValue(const_cast<DialController *>(this)->settingDict(), kInternet, QStringLiteral("CheckAPNAccount")));
}

// Returns false only when the profile does not ask for the account; any other path returns true,
// which makes DialOption and runPreConnectChecks stop, and the connect goes on, if at all, from
// checkWindowOK's timer.
bool DialController::checkAPNAccount() {
  const QVariantMap profile = currentProfile();
  if (!SettingValue::toBool(profile.value(QStringLiteral("askUsernameFlag"))))
    return false;
  if (winUernameText_)
    winUernameText_->setText(profile.value(QStringLiteral("accountName")).toString());
  if (winPasswordText_)
    winPasswordText_->setText(profile.value(QStringLiteral("password")).toString());
  // The save box shows ticked only when saveUsernameFlag is exactly 1.
  if (winAskUsernameCheck_)
    winAskUsernameCheck_->setChecked(SettingValue::toInt(profile.value(QStringLiteral("saveUsernameFlag"))) == 1);
  // The OK and Cancel buttons set accountAccepted_ themselves; if the sheet closed without them,
  // the handler matching its answer runs here, so the sheet's end is handled once.
  accountAccepted_ = false;
  const int answer = runProfileSheet(checkUernameWin_, QStringLiteral("checkUernameWin"));
  if (!accountAccepted_) {
    if (answer == 1)
      checkWindowOK();
    else
      checkWindowCancel();
  }
  return true;
}

void DialController::checkWindowOK(QObject *) {
  // The combo box's selection is one ahead of dialConfigArray, so selection 1 edits entry 0; with
  // selection 0 or past the end, the sheet still closes but nothing is stored and the connect is
  // not resumed.
  const int index = m_IndexOfComboBoxSelectionNow - 1;
  accountAccepted_ = true;
  if (checkUernameWin_ && checkUernameWin_->isVisible())
    checkUernameWin_->done(QDialog::Accepted);
  if (index < 0 || index >= dialConfigArray.size())
    return;
  // The typed account goes in first so that setDialParams sends it; the second write below decides
  // what is kept on disk.
  QVariantMap profile = dialConfigArray.at(index).toMap();
  profile.insert(QStringLiteral("accountName"), winUernameText_ ? winUernameText_->text() : QString());
  profile.insert(QStringLiteral("password"), winPasswordText_ ? winPasswordText_->text() : QString());
  dialConfigArray[index] = profile;
  // The backend gets the typed account for this connect whatever is kept afterwards.
  setDialParams();
  if (winAskUsernameCheck_ && winAskUsernameCheck_->isChecked()) {
    profile.insert(QStringLiteral("saveUsernameFlag"), 1);
  } else {
    // Unticked, the stored account is emptied, so the next sheet opens with blank fields.
    profile.insert(QStringLiteral("saveUsernameFlag"), 0);
    profile.insert(QStringLiteral("accountName"), QString(""));
    profile.insert(QStringLiteral("password"), QString(""));
  }
  dialConfigArray[index] = profile;
  saveDialConfigFile();
  displayAPNInfo();
  // The button stays off while the connect resumes; resumeConnectAfterAccount turns it back on if
  // a later check refuses.
  setConnectBtnEnable(false);
  // The account step is one of the checks before a connect: the ones after it still apply.
  QTimer::singleShot(50, this, [this] {
    ++performDialOptionRequests_;
    // With the connect button as sender, finishConnectChecks marks the connect as manual.
    resumeConnectAfterAccount(m_ConnectButton ? static_cast<QObject *>(m_ConnectButton.data()) : this);
  });
}

void DialController::checkWindowCancel(QObject *) {
  // Cancel stores nothing and resumes nothing; the connect that asked for the account simply ends.
  accountAccepted_ = true;
  if (checkUernameWin_ && checkUernameWin_->isVisible())
    checkUernameWin_->done(QDialog::Rejected);
}

// ---- wording ----

namespace {
// Each helper skips a null widget, so a layout without some label or button is still worded
// without checks by the caller.
void setWording(QLabel *label, const char *key) {
  if (label)
    label->setText(word(QLatin1String(key)));
}
void setTitle(QAbstractButton *button, const char *key) {
  if (button)
    button->setText(word(QLatin1String(key)));
}
// Keys go to rows 0, 1, 2… of column 0 in order; a missing cell skips its key but the row still
// advances, so each key stays on its own row.
void setCells(ButtonMatrix *group, std::initializer_list<const char *> keys) {
  if (!group)
    return;
  int row = 0;
  for (const char *key : keys)
    if (QAbstractButton *cell = group->cellAtRow(row++, 0))
      cell->setText(word(QLatin1String(key)));
  // A language with longer words widens the cells rather than cutting the titles.
  group->fitCellsToTitles();
}
// With withNone there are 3 rows (NONE, PAP, CHAP), otherwise 2.
void setAuthCells(ButtonMatrix *group, bool withNone) {
  if (!group)
    return;
  const int rows = withNone ? 3 : 2;
  if (group->numberOfRows() != rows) {
    // The selection is kept when it still fits: going from 3 rows with index 2 selected to 2 rows
    // leaves 2 out of range, so row 0 is checked instead.
    const int selected = group->selectedIndex();
    group->renewRows(rows, 1);
    if (selected >= 0 && selected < rows)
      group->cellAtRow(selected, 0)->setChecked(true);
    else
      group->cellAtRow(0, 0)->setChecked(true);
  }
  if (withNone)
    setCells(group, {"NONE", "PAP", "CHAP"});
  else
    setCells(group, {"PAP", "CHAP"});
}
// The browse view and the edit sheet are worded alike.
void wordForm(ProfileForm &form, bool authWithNone) {
  const ProfileForm::Captions &c = form.captions;
  setWording(c.profile, "Profile:");
  setWording(c.telNumber, "Telephone Number:");
  setWording(c.userName, "UserName:");
  setWording(c.password, "Password:");
  setWording(c.apn, "APN:");
  setWording(c.preferredDns, "Preferred DNS:");
  setWording(c.alternateDns, "Alternate DNS:");
  setWording(c.address, "Address:");
  setWording(c.authMode, "Authertication Mode:");
  setTitle(form.saveUserInfo, "Save Username and Password");
  setTitle(form.askUsername, "Ask for User Name and Password");
  setCells(form.obtainApn, {"Obtain APN address automatically", "Use the following APN name"});
  setCells(form.obtainDns, {"Obtain DNS server address automatically", "Use the following DNS server address"});
  setCells(form.obtainPdp, {"Obtain PDP address automatically", "Use the following PDP address"});
  setAuthCells(form.authMode, authWithNone);
}
} // namespace

// Words the Internet page's profile box, the browse form, the list and the account sheet.
void DialController::Init_config_nib() {
  // The profile box of the Internet page.
  setWording(Net_DefaultConfiguration, "Default Configuration:");
  setWording(Net_TelNumber, "Telephone Number:");
  setWording(Net_UserName, "UserName:");
  setWording(Net_Password, "Password:");
  // HavePPPAuthNone decides whether the authentication group offers NONE.
  wordForm(browseForm_, switchOn(settingDict(), kInternet, QStringLiteral("HavePPPAuthNone")));
  setWording(labelPreDNSIPv6_, "Preferred DNS:");
  setWording(labelAltDNSIPv6_, "Alternate DNS:");
  setTitle(m_editProfileBtn, "Edit");
  // The button reads "APN Browse" only when specialSoftVersion matches that value.
  setTitle(m_browseProfileBtn, switchOn(settingDict(), QStringLiteral("specialSoftVersion"), QStringLiteral("DAVU&ZID"))
                                   ? "APN Browse"
                                   : "Browse");
  setTitle(m_closeBtnForConfig, "Close");
  setTitle(m_AddAPNInfoBtn, "Add");
  setTitle(m_DelAPNInfoBtn, "Delete");
  if (m_configListView)
    m_configListView->setHorizontalHeaderLabels({word(QStringLiteral("Configurations"))});
  setCells(radioObtainDNSIPv6_,
           {"Obtain IPv6 DNS server address automatically", "Use the following IPv6 DNS server address"});
  // The account sheet is worded only when CheckAPNAccount is on.
  if (checkAPNAccountFlag()) {
    setWording(winUernameLabel_, "UserName:");
    setWording(winPasswordLabel_, "Password:");
    setTitle(winAskUsernameCheck_, "Save Username and Password");
    setTitle(askWinOK_, "OK");
    setTitle(askWinCancel_, "Cancel");
  }
  if (m_dialConfigWindow)
    m_dialConfigWindow->setWindowTitle(word(QStringLiteral("Edit Configuration")));
  // The account is asked for the connect it holds back; the two connect questions are questions.
  if (checkUernameWin_)
    checkUernameWin_->setWindowTitle(word(QStringLiteral("Connect")));
  // Both connect questions get the same questionTitle(); one not made is skipped.
  for (QDialog *question : {wndConnectWarning_.data(), promptOfAPNWinForZIZ_.data()})
    if (question)
      question->setWindowTitle(questionTitle());
}

void DialController::Init_editConfig_nib() {
  // The edit sheet uses the same wording as the browse form, while its IPv6 authentication group
  // always has two rows, without NONE.
  wordForm(editForm_, switchOn(settingDict(), kInternet, QStringLiteral("HavePPPAuthNone")));
  setTitle(m_profileEditOKBtn, "OK");
  setTitle(m_profileEditCancelBtn, "Cancel");
  setCells(radioObtainApnIPv6_, {"Obtain APN address automatically", "Use the following APN name"});
  setCells(radioObtainPdpIPv6_, {"Obtain PDP address automatically", "Use the following PDP address"});
  setTitle(checkSavePasswordForIPv6_, "Save Username and Password");
  setAuthCells(radioAuthModeIPv6_, false);
  // Tab 0 is Common and tab 1 Advanced; with fewer than two tabs neither is renamed.
  if (tabviewApnSettings_ && tabviewApnSettings_->count() >= 2) {
    tabviewApnSettings_->setTabText(0, word(QStringLiteral("Common")));
    tabviewApnSettings_->setTabText(1, word(QStringLiteral("Advanced")));
  }
  if (m_profileEditWin)
    m_profileEditWin->setWindowTitle(word(QStringLiteral("Edit")));
}

// Each call adds another set of connections, so after a second call every click would run its
// handler twice.
void DialController::setNewDialConfig() {
  // Every handler gets the clicked button itself as its QObject* argument; a button not made gets
  // no connection.
  const auto wire = [this](QAbstractButton *button, void (DialController::*action)(QObject *)) {
    if (button)
      connect(button, &QAbstractButton::clicked, this, [this, button, action] { (this->*action)(button); });
  };
  wire(m_editProfileBtn, &DialController::editDialConfigSettings);
  wire(m_browseProfileBtn, &DialController::browseDialConfigSettings);
  wire(m_closeBtnForConfig, &DialController::closeDialConfigSettings);
  wire(m_AddAPNInfoBtn, &DialController::AddAPNInfo);
  wire(m_DelAPNInfoBtn, &DialController::DelAPNInfo);
  wire(m_profileEditCancelBtn, &DialController::editWindowCancel);
  wire(m_profileEditOKBtn, &DialController::editWindowOK);
  wire(editForm_.saveUserInfo, &DialController::saveAPNPassword);
  wire(askWinOK_, &DialController::checkWindowOK);
  wire(askWinCancel_, &DialController::checkWindowCancel);
  wire(checkSinglePdp_, &DialController::setUseSinglePdpForIPv6);
  wire(checkSavePasswordForIPv6_, &DialController::saveAPNPasswordIPv6);
  // Groups are wired on cellActivated and hand themselves to their handler the same way.
  const auto wireGroup = [this](ButtonMatrix *group, void (DialController::*action)(QObject *)) {
    if (group)
      connect(group, &ButtonMatrix::cellActivated, this, [this, group, action] { (this->*action)(group); });
  };
  wireGroup(editForm_.obtainApn, &DialController::selectObtainAPNType);
  wireGroup(editForm_.obtainPdp, &DialController::selectObtainPDPType);
  wireGroup(editForm_.obtainDns, &DialController::selectObtainDNSType);
  wireGroup(editForm_.pdpType, &DialController::setPdpTypeStatus);
  wireGroup(radioObtainPdpIPv6_, &DialController::selectObtainPDPTypeIPv6);
  wireGroup(radioObtainDNSIPv6_, &DialController::selectObtainDNSTypeIPv6);
  // textEdited comes only from the user's typing or pasting, not from setText, so the filter's own
  // setText in controlTextDidChange does not come back here.
  for (QLineEdit *field :
       {editForm_.username.data(), editForm_.password.data(), editForm_.telNumber.data(), editForm_.apn.data(),
        winUernameText_.data(), winPasswordText_.data(), tfPreferDNSIPv6_.data(), tfAltDNSIPv6_.data()})
    if (field)
      connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
  if (m_configListView)
    connect(m_configListView, &QTableWidget::itemSelectionChanged, this, [this] { tableViewSelectionDidChange(); });
  // Queued: comboBoxSelectionDidChange runs from the event loop after the combo box's activated
  // signal has returned.
  if (m_DialConfigList)
    connect(
        m_DialConfigList, qOverload<int>(&QComboBox::activated), this,
        [this](int index) { comboBoxSelectionDidChange(index); }, Qt::QueuedConnection);
  // The checkbox is handed to enableAutoApnMatch as its own sender.
  if (btnEnableAutoAPNMatch_)
    connect(btnEnableAutoAPNMatch_, &QCheckBox::clicked, this, [this] { enableAutoApnMatch(btnEnableAutoAPNMatch_); });
  if (tabviewApnSettings_) {
    // Its tabs follow the buttons only, never a click on a tab.
    tabviewApnSettings_->tabBar()->setEnabled(false);
  }
}
