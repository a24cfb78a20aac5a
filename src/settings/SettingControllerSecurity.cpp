// The Security page: the SIM PIN lock (on/off, change, automatic validation), the PUK, and the
// modem's device lock code. Requests go out under module 3; the device status controller handles
// the same SIM at start-up under module 1, so the shared answers act here only on module 3.
#include "SettingController.h"

#include "ActionFailureLayout.h"
#include "CodeSheet.h"
#include "ConfigService.h"
#include "DeviceCodes.h"
#include "MainWindowNeighbour.h"
#include "Neighbourhood.h"
#include "QELAlertPanel.h"
#include "SettingService.h"
#include "UIMsg.h"
#include "WordGlobe.h"

#include <QCheckBox>
#include <QPushButton>
#include <utility>

namespace {
using WordGlobe::word;

// The alert of a backend answer: it does not wait, so packages keep arriving while it is up;
// `then` runs after the answer, never when the device went meanwhile.
void tell(const QString &title, const QString &messageKey, std::function<void()> then = {}) {
  NSBeginAlertPanelExt(title.isEmpty() ? QString() : word(title), word(messageKey), word(QStringLiteral("OK")),
                       QString(), [then](int, bool closedByRemoval) {
                         if (then && !closedByRemoval)
                           then();
                       });
}

// A refused entry's warning over a sheet that stays up: once it is answered the sheet has the
// keyboard again (a window manager gives it back to the main window), emptied for the next try.
void warnOver(CodeSheet *sheet, const QString &title, const QString &messageKey) {
  const QPointer<CodeSheet> guard(sheet);
  sheet->askAgain();
  tell(title, messageKey, [guard] {
    if (!guard || !guard->isVisible())
      return;
    guard->raise();
    guard->activateWindow();
    guard->askAgain();
  });
}

QString checkCodes(const QString &puk, const QString &pin, const QString &newPin) {
  return DeviceCodes::pinPukProblem(puk, pin, newPin);
}

QString leftText(int tries) {
  return word(QStringLiteral("You only have %d time(s) left!")).replace(QStringLiteral("%d"), QString::number(tries));
}

QString unlockLeftText(int tries) {
  return word(QStringLiteral("You have only %d time(s) to unlock!"))
      .replace(QStringLiteral("%d"), QString::number(tries));
}

bool isSettingAnswer(const UIMsg &msg) {
  return msg.type == 1 && msg.moduleId == kModuleSetting;
}
} // namespace

// ---- alerts ----

void SettingController::dealWithMsgOfActionFailure(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  const ActionFailureLayout::Failure failure = ActionFailureLayout::decode(msg.payload());
  if (failure.reason == ActionFailureLayout::kRefusedBySystem && failure.major == 4 &&
      failure.module == quint32(kModuleSetting))
    codeRefusedBySystem_ = true;
}

QString SettingController::codeFailureKey(const QString &usual) {
  return std::exchange(codeRefusedBySystem_, false) ? QStringLiteral("Init_SystemRefusedAction") : usual;
}

void SettingController::tellWrongCode(const QString &title, const QString &wordingKey) {
  wrongCodeAlert_.tell(word(title), word(wordingKey), word(QStringLiteral("OK")));
}

void SettingController::afterWrongCodeAlert(std::function<void()> next) {
  wrongCodeAlert_.then(std::move(next));
}

void SettingController::refreshTries() {
  triesRefreshOnly_ = true;
  CheckPinPukRemainCount(nullptr);
}

void SettingController::runAlertPanel(const QString &wordingKey) {
  tell(QStringLiteral("Warning!"), wordingKey);
}

void SettingController::runInformationPanel(const QString &text) {
  beginSystemAlertPanel(QStringLiteral(" "), text, word(QStringLiteral("OK")));
}

// ---- sheets ----

namespace {
void wire(CodeSheet *sheet, SettingController *c, void (SettingController::*ok)(QObject *),
          void (SettingController::*cancel)(QObject *)) {
  QObject::connect(sheet->ok, &QPushButton::clicked, c, [c, sheet, ok] { (c->*ok)(sheet->ok); });
  QObject::connect(sheet->cancel, &QPushButton::clicked, c, [c, sheet, cancel] { (c->*cancel)(sheet->cancel); });
  // Escape and the close button are a Cancel; the sheet's own ending is not.
  QObject::connect(sheet, &QDialog::rejected, c, [c, sheet, cancel] {
    if (!sheet->property("closing").toBool())
      (c->*cancel)(sheet->cancel);
  });
  for (int i = 0; i < sheet->fieldCount(); ++i) {
    QLineEdit *f = sheet->field(i);
    QObject::connect(f, &QLineEdit::textEdited, c, [c, f] { c->controlTextDidChange(f); });
  }
}
} // namespace

CodeSheet *SettingController::codeSheet(QPointer<CodeSheet> &slot, const QString &name, int fields,
                                        void (SettingController::*ok)(QObject *),
                                        void (SettingController::*cancel)(QObject *)) {
  if (!slot) {
    slot = new CodeSheet(name, fields, wndMain);
    wire(slot, this, ok, cancel);
    wordSheets();
  }
  return slot;
}

CodeSheet *SettingController::enablePinSheet() {
  return codeSheet(m_EnablePinWin, QStringLiteral("m_EnablePinWin"), 1, &SettingController::ChangePinActiveStatusOK,
                   &SettingController::ChangePinActiveStatusCancel);
}

CodeSheet *SettingController::revisePinSheet() {
  return codeSheet(m_RevisePinWin, QStringLiteral("m_RevisePinWin"), 3, &SettingController::ChangePinOK,
                   &SettingController::ChangePinCancel);
}

CodeSheet *SettingController::pukSheet() {
  return codeSheet(m_PukWin, QStringLiteral("m_PukWin"), 3, &SettingController::CheckoutPukOK,
                   &SettingController::CheckoutPukCancel);
}

CodeSheet *SettingController::unlockDeviceSheet() {
  return codeSheet(wndSetingUnlockDevice_, QStringLiteral("wndSetingUnlockDevice"), 1,
                   &SettingController::enableDeviceUnlockCodeOK, &SettingController::enableDeviceUnlockCodeCancel);
}

CodeSheet *SettingController::modifyUnlockDeviceSheet() {
  return codeSheet(wndModifyUnlockDevice_, QStringLiteral("wndModifyUnlockDevice"), 3,
                   &SettingController::modifyDeviceUnlockCodeOK, &SettingController::modifyDeviceUnlockCodeCancel);
}

void SettingController::wordSheets() {
  const auto words = [](CodeSheet *sheet, const char *title, const char *prompt, QList<const char *> labels) {
    if (!sheet)
      return;
    sheet->setWindowTitle(word(QLatin1String(title)));
    sheet->prompt->setText(word(QLatin1String(prompt)));
    for (int i = 0; i < labels.size() && i < sheet->fieldCount(); ++i)
      sheet->label(i)->setText(word(QLatin1String(labels[i])));
    sheet->ok->setText(word(QStringLiteral("OK")));
    sheet->cancel->setText(word(QStringLiteral("Cancel")));
  };
  words(m_EnablePinWin, "PIN Enable", "Please input PIN:", {"PIN:"});
  words(m_RevisePinWin, "Revise PIN", "Change PIN prompt", {"Old PIN:", "New PIN:", "Repeat New PIN:"});
  words(m_PukWin, "Unlock PIN", "Please input:", {"PUK:", "New PIN:", "Repeat New PIN:"});
  words(wndSetingUnlockDevice_, "Device function lock Enable",
        "Please input the unlock device code:", {"Unlock Code:"});
  words(wndModifyUnlockDevice_, "Change Unlock Code", "Change Unlock Code prompt",
        {"Old Unlock Code:", "New Unlock Code:", "Verify Unlock Code:"});
  setTimeLeftLabels();
}

void SettingController::setTimeLeftLabels() {
  if (pinNum >= 0) {
    if (m_EnablePinWin)
      m_EnablePinWin->timeLeft->setText(leftText(pinNum));
    if (m_RevisePinWin)
      m_RevisePinWin->timeLeft->setText(leftText(pinNum));
  }
  if (pukNum >= 0 && m_PukWin)
    m_PukWin->timeLeft->setText(leftText(pukNum));
}

// ---- PIN buttons ----

void SettingController::setBtnPinState(bool on) {
  if (m_PINEnable)
    m_PINEnable->setChecked(on);
  if (m_RevisePinButton)
    m_RevisePinButton->setEnabled(on);
  if (labelPinModify_)
    labelPinModify_->setEnabled(on);
  if (btnPINAutoValidat_)
    btnPINAutoValidat_->setEnabled(on && m_PINEnable && m_PINEnable->isEnabled());
}

void SettingController::setBtnPinEnable(bool enableIt) {
  if (m_PINEnable)
    m_PINEnable->setEnabled(enableIt);
  if (btnPINAutoValidat_)
    btnPINAutoValidat_->setEnabled(enableIt && m_PINEnable && m_PINEnable->isChecked());
}

void SettingController::setPinMenuItems(bool on) {
  if (labelPINEnable_)
    labelPINEnable_->setEnabled(!on);
  if (labelPINDisable_)
    labelPINDisable_->setEnabled(on);
}

void SettingController::setPinActiveStatus(quint32 status) {
  // While the user's choice is open the card's state waits (see setDeviceUnlockCodeState).
  if (pinLockAsked_) {
    pinLockReported_ = status != 0;
    setBtnPinEnable(true);
    return;
  }
  pinActive_ = status != 0;
  setBtnPinEnable(true);
  setBtnPinState(pinActive_);
  if (m_RevisePinButton)
    m_RevisePinButton->setEnabled(pinActive_);
  if (labelPinModify_)
    labelPinModify_->setEnabled(pinActive_);
  setPinMenuItems(pinActive_);
}

bool SettingController::pinActiveStatus() const {
  return m_PINEnable ? m_PINEnable->isChecked() : pinActive_;
}

void SettingController::setPinTimeLeft(int tries) {
  pinNum = tries;
  setTimeLeftLabels();
}

void SettingController::setPukTimeLeft(int tries) {
  pukNum = tries;
  setTimeLeftLabels();
}

void SettingController::invertPinCheckbox() {
  showPinLock(!pinActiveStatus());
}

void SettingController::showPinLock(bool on) {
  pinActive_ = on;
  if (m_PINEnable)
    m_PINEnable->setChecked(on);
  setPinMenuItems(on);
}

void SettingController::settlePinLockChoice(std::optional<bool> modemState) {
  const std::optional<bool> reported = std::exchange(pinLockReported_, std::nullopt);
  pinLockAsked_.reset();
  if (!modemState)
    modemState = reported;
  if (modemState)
    setPinActiveStatus(*modemState ? 1 : 0);
}

void SettingController::sendPinPayload(int minor, const QByteArray &payload, int type) {
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, 4, minor, type, 0, payload);
}

// ---- lock on/off ----

void SettingController::EnablePIN(QObject *) {
  pinActive_ = true;
  if (m_PINEnable)
    m_PINEnable->setChecked(true);
  setPinMenuItems(true);
  ChangePinActiveStatus(nullptr);
}

void SettingController::DisablePIN(QObject *) {
  pinActive_ = false;
  if (m_PINEnable)
    m_PINEnable->setChecked(false);
  setPinMenuItems(false);
  ChangePinActiveStatus(nullptr);
}

void SettingController::ChangePinActiveStatus(QObject *sender) {
  // A click on the box has flipped it already; the box now shows the state asked for.
  if (sender && sender == m_PINEnable)
    pinActive_ = m_PINEnable->isChecked();
  pinLockAsked_ = pinActive_;
  m_PinEnableFlag = 1;
  if (ConfigService::readBool(QStringLiteral("Main"), QStringLiteral("pinAutoValidation")))
    pinAutoValidationStatusWinFlag_ = false;
  enablePinSheet()->openBlank();
}

void SettingController::ChangePinActiveStatusOK(QObject *) {
  CodeSheet *sheet = enablePinSheet();
  const QString pin = sheet->field(0)->text();
  const QString problem = checkCodes(QString(), pin, QString());
  if (!problem.isNull()) {
    warnOver(sheet, QStringLiteral("Warning"), problem);
    return;
  }
  sheet->end();
  if (pinAutoValidationStatusWinFlag_)
    SendCPWD();
  else
    SendCLCK();
}

void SettingController::ChangePinActiveStatusCancel(QObject *) {
  if (pinAutoValidationStatusWinFlag_) {
    if (btnPINAutoValidat_)
      btnPINAutoValidat_->setChecked(!btnPINAutoValidat_->isChecked());
  } else if (pinLockAsked_) {
    // Back to the card's state: the one reported while the sheet was up, or the one before.
    settlePinLockChoice(pinLockReported_.value_or(!*pinLockAsked_));
  } else {
    invertPinCheckbox();
  }
  enablePinSheet()->end();
}

void SettingController::SendCLCK() {
  QByteArray payload = DeviceCodes::requestField(enablePinSheet()->field(0)->text(), 12);
  // What the user chose when the sheet opened, whatever the box was set to since.
  payload += UIMsg::wordBytes(pinLockAsked_.value_or(pinActiveStatus()) ? 1 : 0);
  sendPinPayload(14, payload);
}

void SettingController::SendCPWD() {
  CodeSheet *sheet = pinAutoValidationStatusWinFlag_ ? enablePinSheet() : revisePinSheet();
  QString oldPin, newPin;
  if (pinAutoValidationStatusWinFlag_) {
    oldPin = newPin = sheet->field(0)->text();
  } else {
    oldPin = sheet->field(0)->text();
    newPin = sheet->field(1)->text();
  }
  sentNewPin_ = newPin;
  sendPinPayload(12, DeviceCodes::requestField(oldPin, 10) + DeviceCodes::requestField(newPin, 10));
}

void SettingController::dealWithMsgOfChangePinActiveStatus(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.type != 1)
    return;
  SettingService *service = SettingService::sharedSettingService();
  if (msg.result != 0) {
    const QString key = codeFailureKey(QStringLiteral("Incorrect PIN code!"));
    // A refusal of the system's cost no try: nothing to count down.
    service->setNeedAlertLeftTimesFlag(key == QLatin1String("Incorrect PIN code!"));
    // The card kept its state; the tries' answer shows the choice again when the sheet comes back.
    if (pinLockAsked_) {
      const bool card = pinLockReported_.value_or(!*pinLockAsked_);
      pinLockReported_.reset();
      pinLockAsked_.reset();
      showPinLock(card);
    } else {
      invertPinCheckbox();
    }
    tellWrongCode(QStringLiteral("Warning"), key);
    return;
  }
  service->setNeedAlertLeftTimesFlag(false);
  m_PinEnableFlag = 0;
  // Done as asked: the card's state is the choice, whatever was reported before the answer.
  if (pinLockAsked_) {
    const bool asked = *pinLockAsked_;
    pinLockReported_.reset();
    pinLockAsked_.reset();
    showPinLock(asked);
  }
  // A right PIN gives the card its tries back.
  refreshTries();
  const bool on = pinActiveStatus();
  // Without the lock a saved PIN has no use left: it goes.
  if (auto *device = Neighbourhood::deviceStatus(); device && !on)
    device->cardPinChanged(QString());
  if (m_RevisePinButton)
    m_RevisePinButton->setEnabled(on);
  if (labelPinModify_)
    labelPinModify_->setEnabled(on);
  setPinMenuItems(on);
  if (btnPINAutoValidat_)
    btnPINAutoValidat_->setEnabled(on);
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("changePinActiveStatusSuccessful"), this);
  tell(QStringLiteral(" "), QStringLiteral("Settings successful!"));
}

// ---- change PIN ----

void SettingController::ChangePin(QObject *) {
  m_PinEnableFlag = 0;
  // A blocked card takes no PIN: its PUK first.
  if (pinNum == 0) {
    CheckoutPuk(nullptr);
    return;
  }
  revisePinSheet()->openBlank();
}

void SettingController::ChangePinOK(QObject *) {
  if (ConfigService::readBool(QStringLiteral("Main"), QStringLiteral("pinAutoValidation")))
    pinAutoValidationStatusWinFlag_ = false;
  CodeSheet *sheet = revisePinSheet();
  QString problem = checkCodes(QString(), sheet->field(0)->text(), QString());
  if (problem.isNull())
    problem = checkCodes(QString(), sheet->field(1)->text(), sheet->field(2)->text());
  if (codesTaken(sheet, problem))
    SendCPWD();
}

// A refused entry keeps the sheet up, emptied for another try; a taken one ends it.
bool SettingController::codesTaken(CodeSheet *sheet, const QString &problem) {
  if (!problem.isNull()) {
    warnOver(sheet, QStringLiteral("Warning"), problem);
    return false;
  }
  sheet->end();
  return true;
}

void SettingController::ChangePinCancel(QObject *) {
  revisePinSheet()->end();
}

void SettingController::dealWithMsgOfChangePin(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || !isSettingAnswer(msg))
    return;
  SettingService *service = SettingService::sharedSettingService();
  if (msg.result != 0) {
    const QString key = codeFailureKey(QStringLiteral("Incorrect PIN code!"));
    service->setNeedAlertLeftTimesFlag(key == QLatin1String("Incorrect PIN code!"));
    // A warning, as on the lock's road; the tries that follow say when one is left.
    changePinRefused_ = key == QLatin1String("Incorrect PIN code!");
    tellWrongCode(QStringLiteral("Warning"), key);
    return;
  }
  service->setNeedAlertLeftTimesFlag(false);
  // A PIN saved on this computer for the card follows its change.
  if (auto *device = Neighbourhood::deviceStatus(); device && !sentNewPin_.isEmpty())
    device->cardPinChanged(sentNewPin_);
  sentNewPin_.clear();
  if (!pinAutoValidationStatusWinFlag_)
    tell(QStringLiteral(" "), QStringLiteral("New PIN enabled!"));
}

// ---- tries ----

void SettingController::CheckPinPukRemainCount(QObject *) {
  sendPinPayload(8, QByteArray(8, '\0'));
}

void SettingController::dealWithMsgOfCountPinPukRemain(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || !isSettingAnswer(msg) || msg.result != 0)
    return;
  const int pinTries = int(std::min<quint32>(msg.wordAt(0), 99));
  const int pukTries = int(std::min<quint32>(msg.wordAt(4), 99));
  setPinTimeLeft(pinTries);
  setPukTimeLeft(pukTries);
  if (std::exchange(triesRefreshOnly_, false))
    return;
  SettingService *service = SettingService::sharedSettingService();
  QPointer<SettingController> self(this);
  if (m_PinEnableFlag == 1 && service->checkPinInputStatusByLeftTimes(pinTries) == 1) {
    // The box shows again the state the user asked for, and the sheet comes back once the
    // wrong code's warning is answered.
    invertPinCheckbox();
    afterWrongCodeAlert([self, pinTries] {
      const auto reopen = [self] {
        if (self)
          self->ChangePinActiveStatus(nullptr);
      };
      if (auto *device = Neighbourhood::deviceStatus())
        device->alertWithPinOrPukLeftTimes(pinTries, true, reopen);
      else
        reopen();
    });
  } else if (pinAutoValidationStatusWinFlag_) {
    afterWrongCodeAlert([self, pinTries] {
      if (self)
        self->setPinAutoValidationStatusWithLeftPinTimes(pinTries);
    });
  } else if (std::exchange(changePinRefused_, false) && pinTries == 1) {
    // A wrong old PIN on Change PIN: before the last try the user is told, as on the lock's road.
    // The sheet is not opened again for it; but the tries may come late (a daemon shows them
    // after a while), once the user has opened the sheet for the last try: the sheet then has
    // the keyboard back, with what was typed.
    const QPointer<CodeSheet> sheet(m_RevisePinWin);
    afterWrongCodeAlert([pinTries, sheet] {
      const auto keysBack = [sheet] {
        if (!sheet || !sheet->isVisible())
          return;
        sheet->raise();
        sheet->activateWindow();
      };
      if (auto *device = Neighbourhood::deviceStatus())
        device->alertWithPinOrPukLeftTimes(pinTries, true, keysBack);
    });
  }
  if (pinTries <= 0) {
    const auto unblock = [self] {
      if (!self)
        return;
      if (ConfigService::readBool(QStringLiteral("Setting"), QStringLiteral("IsPUKwinBeginSheetForDidoro")))
        NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("setPinUnlockStatusForBundle"),
                                                                 nullptr);
      else
        self->CheckoutPuk(nullptr);
    };
    afterWrongCodeAlert([unblock, pukTries] {
      if (auto *device = Neighbourhood::deviceStatus())
        device->alertWithPinOrPukLeftTimes(pukTries, false, unblock);
      else
        unblock();
    });
  }
}

// ---- automatic validation ----

void SettingController::pinAutoValidation(QObject *sender) {
  pinAutoValidationStatusWinFlag_ = true;
  m_PinEnableFlag = 0;
  auto *box = qobject_cast<QCheckBox *>(sender);
  writeSetting(QStringLiteral("pinAutoValidationState"), box ? box->isChecked() : false);
  CodeSheet *sheet = enablePinSheet();
  sheet->clearFields();
  sheet->open();
}

void SettingController::setPinAutoValidationStatusWithLeftPinTimes(int tries) {
  switch (SettingService::sharedSettingService()->checkPinInputStatusByLeftTimes(tries)) {
  case 1:
    enablePinSheet()->clearFields();
    enablePinSheet()->open();
    break;
  case 0: {
    sendPinPayload(17, DeviceCodes::requestField(enablePinSheet()->field(0)->text(), 10));
    const bool on = btnPINAutoValidat_ && btnPINAutoValidat_->isChecked();
    sendPinPayload(18, UIMsg::wordBytes(on ? 1 : 0) + UIMsg::wordBytes(0));
    break;
  }
  default:
    break;
  }
}

void SettingController::dealWithMsgOfChangePinAutoValidationStatus(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.type != 1)
    return;
  if (msg.result != 0) {
    if (btnPINAutoValidat_)
      btnPINAutoValidat_->setChecked(!btnPINAutoValidat_->isChecked());
    tell(QStringLiteral("Warning!"), QStringLiteral("The operation failed!"));
    return;
  }
  tell(QStringLiteral(" "), QStringLiteral("Settings successful!"));
}

void SettingController::dealWithMsgOfSetPinAutoValidationStatus(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || !isSettingAnswer(msg))
    return;
  SettingService *service = SettingService::sharedSettingService();
  service->setNeedAlertLeftTimesFlag(msg.result != 0);
  if (msg.result != 0)
    tellWrongCode(QStringLiteral(" "), QStringLiteral("Incorrect PIN code!"));
}

// ---- PUK ----

void SettingController::CheckoutPuk(QObject *) {
  pukSheet()->openBlank();
}

void SettingController::CheckoutPukOK(QObject *) {
  CodeSheet *sheet = pukSheet();
  const QString problem = checkCodes(sheet->field(0)->text(), sheet->field(1)->text(), sheet->field(2)->text());
  if (codesTaken(sheet, problem))
    SendPukCheckout();
}

void SettingController::SendPukCheckout() {
  CodeSheet *sheet = pukSheet();
  sentNewPin_ = sheet->field(1)->text();
  sendPinPayload(11, DeviceCodes::requestField(sheet->field(1)->text(), 10) +
                         DeviceCodes::requestField(sheet->field(0)->text(), 10));
}

void SettingController::CheckoutPukCancel(QObject *) {
  pukSheet()->end();
  // A blocked card is of no use: the controllers treat the device as gone. The card still
  // waits for its PUK, and the device status keeps the way to it open.
  notifyDeviceRemoved();
  if (auto *device = Neighbourhood::deviceStatus())
    device->pukEntryCancelled();
}

void SettingController::dealWithMsgOfCheckoutPuk(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || !isSettingAnswer(msg))
    return;
  pinActive_ = true;
  if (m_PINEnable)
    m_PINEnable->setChecked(true);
  setPinMenuItems(true);
  if (msg.result != 0) {
    tellWrongCode(QStringLiteral(" "), codeFailureKey(QStringLiteral("Incorrect PUK code!")));
    return;
  }
  refreshTries();
  tell(QStringLiteral(" "), QStringLiteral("New PIN enabled!"));
  if (auto *device = Neighbourhood::deviceStatus(); device && !sentNewPin_.isEmpty())
    device->cardPinChanged(sentNewPin_);
  sentNewPin_.clear();
  if (ConfigService::readBool(QStringLiteral("Setting"), QStringLiteral("IsPUKwinBeginSheetForDidoro")))
    NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("changePukStatusSuccessfulForBundle"),
                                                             nullptr);
}

// ---- the PIN saved on this computer ----

void SettingController::refreshSavedPinControls() {
  DeviceStatusNeighbour *device = Neighbourhood::deviceStatus();
  if (btnPinNumSavedInConfigFile_)
    btnPinNumSavedInConfigFile_->setChecked(device && device->isSavingPin());
  if (btnPinNumSavedInConfigFile_)
    btnPinNumSavedInConfigFile_->setEnabled(device != nullptr);
  // Nothing to remove before a PIN was really kept.
  if (btnRemovePinAutoCheckByICCID_)
    btnRemovePinAutoCheckByICCID_->setEnabled(device && device->hasSavedPin());
}

void SettingController::enableSavePinNum(QObject *sender) {
  auto *box = qobject_cast<QCheckBox *>(sender);
  if (auto *device = Neighbourhood::deviceStatus())
    device->setSavingPin(box ? box->isChecked() : !device->isSavingPin());
  refreshSavedPinControls();
}

void SettingController::removeAutoCheckPinByICCID(QObject *) {
  if (auto *device = Neighbourhood::deviceStatus())
    device->forgetSavedPin();
  refreshSavedPinControls();
}

// ---- device lock code ----

void SettingController::setDeviceUnlockCodeState(bool on) {
  // The modem's lock status comes by itself (at the start, after a plug): while the user's
  // choice is open it waits, or the code typed would go out as the opposite of that choice.
  if (deviceLockAsked_) {
    deviceLockReported_ = on;
    return;
  }
  deviceUnlockCodeState_ = on;
  deviceLockKnown_ = true;
  if (btnCheckDeviceUnlockCodeEnable)
    btnCheckDeviceUnlockCodeEnable->setChecked(on);
  refreshDeviceLockControls();
}

void SettingController::refreshDeviceLockControls() {
  // Without a modem there is no lock to switch (its answer would only be a refusal), and a code
  // is changed only while the box says the lock is on.
  if (btnCheckDeviceUnlockCodeEnable)
    btnCheckDeviceUnlockCodeEnable->setEnabled(deviceLockKnown_);
  if (btnModifyDeviceUnlockCode)
    btnModifyDeviceUnlockCode->setEnabled(deviceLockKnown_ && getDeviceUnlockCodeState());
}

bool SettingController::getDeviceUnlockCodeState() const {
  // The lock is the modem's: without one that told its state nothing is locked (a guard would
  // ask for a code nobody can check, and answer the right one as wrong).
  if (!deviceLockKnown_ && !deviceLockAsked_)
    return false;
  return btnCheckDeviceUnlockCodeEnable ? btnCheckDeviceUnlockCodeEnable->isChecked() : deviceUnlockCodeState_;
}

void SettingController::checkDeviceUnlockCodeStatus(QObject *sender) {
  // The click flipped the box (a caller without the box flips the state here).
  if (sender != btnCheckDeviceUnlockCodeEnable || !btnCheckDeviceUnlockCodeEnable)
    deviceUnlockCodeState_ = !deviceUnlockCodeState_;
  else
    deviceUnlockCodeState_ = btnCheckDeviceUnlockCodeEnable->isChecked();
  deviceLockAsked_ = deviceUnlockCodeState_;
  refreshDeviceLockControls();
  openUnlockDeviceWindow();
}

void SettingController::settleDeviceLockChoice(std::optional<bool> modemState) {
  const std::optional<bool> reported = std::exchange(deviceLockReported_, std::nullopt);
  deviceLockAsked_.reset();
  if (!modemState)
    modemState = reported;
  if (modemState)
    setDeviceUnlockCodeState(*modemState);
}

void SettingController::openUnlockDeviceWindow() {
  unlockDeviceSheet()->openBlank();
}

void SettingController::enableDeviceUnlockCodeOK(QObject *) {
  CodeSheet *sheet = unlockDeviceSheet();
  const QString code = sheet->field(0)->text();
  if (!DeviceCodes::isValidDeviceUnlockCode(code)) {
    // Typed anew, not after the refused entry.
    warnOver(sheet, QStringLiteral("Warning"), QStringLiteral("The unlock device code must be 4 digitals"));
    return;
  }
  // What the user chose when the sheet opened, whatever the box was set to since.
  const bool on = deviceLockAsked_.value_or(getDeviceUnlockCodeState());
  deviceLockAsked_ = on;
  refreshDeviceLockControls();
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, 5, 29, 1, 0,
                                      UIMsg::wordBytes(on ? 1 : 0) + DeviceCodes::requestField(code, 8));
  sheet->end();
}

void SettingController::enableDeviceUnlockCodeCancel(QObject *) {
  // The box goes back to the modem's state: the one it reported while the sheet was up, or the
  // one before the click.
  const bool before = deviceLockReported_.value_or(!deviceLockAsked_.value_or(getDeviceUnlockCodeState()));
  settleDeviceLockChoice(before);
  unlockDeviceSheet()->end();
}

void SettingController::dealWithMsgOfCheckDeviceLockStatus(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  bool on = deviceLockAsked_.value_or(getDeviceUnlockCodeState());
  if (msg.result != 0) {
    // The choice stays open: the sheet comes back for another code.
    unlockCount_ = std::max(0, unlockCount_ - 1);
    unlockDeviceSheet()->timeLeft->setText(unlockLeftText(unlockCount_));
    refreshDeviceLockControls();
    QPointer<SettingController> self(this);
    tell(QStringLiteral("Warning"), QStringLiteral("Invalid password!"), [self] {
      if (self)
        self->openUnlockDeviceWindow();
    });
    return;
  }
  // The answer carries the lock's state now; what was reported before it is older.
  if (msg.dataLength >= 4)
    on = msg.wordAt(0) != 0;
  deviceLockReported_.reset();
  settleDeviceLockChoice(on);
  // Done as asked: a notice, not a warning.
  tell(QStringLiteral(" "), on ? QStringLiteral("Device lock enabled!") : QStringLiteral("Device lock disabled!"));
}

void SettingController::modifyDeviceUnlockCode(QObject *) {
  CodeSheet *sheet = modifyUnlockDeviceSheet();
  sheet->timeLeft->setText(unlockLeftText(unlockCount_));
  sheet->openBlank();
}

void SettingController::modifyDeviceUnlockCodeOK(QObject *) {
  CodeSheet *sheet = modifyUnlockDeviceSheet();
  for (int i = 0; i < 3; ++i) {
    if (!DeviceCodes::isValidDeviceUnlockCode(sheet->field(i)->text())) {
      warnOver(sheet, QStringLiteral("Warning"), QStringLiteral("The unlock device code must be 4 digitals"));
      return;
    }
  }
  if (sheet->field(1)->text() != sheet->field(2)->text()) {
    warnOver(sheet, QStringLiteral("Warning"), QStringLiteral("Please input same unlock code!"));
    return;
  }
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, 5, 31, 1, 0,
                                      DeviceCodes::requestField(sheet->field(0)->text(), 5) +
                                          DeviceCodes::requestField(sheet->field(1)->text(), 5));
  sheet->end();
}

void SettingController::modifyDeviceUnlockCodeCancel(QObject *) {
  modifyUnlockDeviceSheet()->end();
}

void SettingController::dealWithMsgOfModifyDeviceLockCodeStatus(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  // Only a result of 0 is a success; a wrong old code (255) may be typed again.
  if (msg.result == 0) {
    tell(QStringLiteral(" "), QStringLiteral("Modify device unlock code successfully!"));
  } else if (msg.result == UIMsg::kResultFailure) {
    QPointer<SettingController> self(this);
    tell(QStringLiteral("Warning"), QStringLiteral("Invalid password!"), [self] {
      if (self)
        self->modifyDeviceUnlockCode(nullptr);
    });
  } else {
    tell(QStringLiteral("Warning"), QStringLiteral("The operation failed!"));
  }
}

void SettingController::dealWithMsgOfCheckDeviceUnLockResult(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  if (msg.result == 0) {
    if (auto *device = Neighbourhood::deviceStatus())
      device->deviceUnlockAccepted(this);
    else
      NotificationCenter::defaultCenter().postNotificationName(QLatin1String(kDeviceUnlockSuccess), this);
  } else if (msg.result == UIMsg::kResultFailure) {
    // A wrong code is another try, as at start-up: the page that asked keeps waiting for the
    // sheet, which comes back for the next code once the warning is answered. Only Cancel gives
    // up (the device-status controller tells the pages then).
    QPointer<SettingController> self(this);
    tell(QStringLiteral("Warning"), QStringLiteral("Invalid password!"), [self] {
      if (!self)
        return;
      if (auto *device = Neighbourhood::deviceStatus())
        device->openUnlockDeviceWindow(self->wndMain);
    });
  }
}

void SettingController::dealWithMsgOfCheckDeviceUnLockCount(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  const int tries = int(std::min<quint32>(msg.wordAt(0), 99));
  if (msg.result == 0 && tries < 1) {
    tell(QStringLiteral("Warning"), QStringLiteral("Device has been locked, please contact service provider!"));
    return;
  }
  unlockCount_ = tries;
  unlockDeviceSheet()->timeLeft->setText(unlockLeftText(unlockCount_));
  openUnlockDeviceWindow();
}

void SettingController::notifyDeviceUnlockSuccess(const Notification &) {
  if (auto *device = Neighbourhood::deviceStatus(); device && device->getDeviceLockFunctionModule() == 6) {
    // The tab opens on the code just accepted, without asking for it again.
    settingTabUnlocked_ = true;
    notifyChangeTabViewItem(QStringLiteral("Setting"));
  }
}

void SettingController::notifyDeviceUnlockFailed(const Notification &) {
  if (auto *device = Neighbourhood::deviceStatus(); device && device->getDeviceLockFunctionModule() == 6)
    notifyChangeTabViewItem(QStringLiteral("Internet"));
}

void SettingController::activePinStatus(const Notification &) {
  invertPinCheckbox();
  ChangePinActiveStatus(nullptr);
}

void SettingController::pinModifyClicked(const Notification &) {
  ChangePin(m_RevisePinButton);
}

void SettingController::pinUnlockClicked(const Notification &) {
  CheckoutPuk(nullptr);
}
