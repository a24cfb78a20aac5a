// SIM code entry of InitController: the PIN and PUK sheets, the tries, automatic validation
// with a saved PIN, and the user's choices about saving it.
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "DeviceCodes.h"
#include "InitController.h"
#include "InitStatusView.h"
#include "Neighbourhood.h"
#include "PinSheets.h"
#include "QELAlertPanel.h"
#include "QELMsgCenter.h"
#include "SettingsNeighbour.h"
#include "WordGlobe.h"

#include <QRegularExpression>
#include <QtEndian>
#include <utility>

namespace {
using WordGlobe::word;

bool mainSwitch(const char *key) {
  return ConfigService::readBool(QStringLiteral("Main"), QLatin1String(key));
}

void alertKey(const QString &key) {
  if (auto *settings = Neighbourhood::settings())
    settings->runAlertPanel(key);
  else
    NSBeginAlertPanelExt(word(QStringLiteral("Warning!")), word(key), word(QStringLiteral("OK")));
}
} // namespace

QString InitController::checkPinPukAlertMsg(const QString &puk, const QString &pin, const QString &newPin) {
  return DeviceCodes::pinPukProblem(puk, pin, newPin);
}

PinSheet *InitController::pinSheet() {
  if (!pinSheet_) {
    pinSheet_ = new PinSheet(wndMain);
    wirePinSheets();
  }
  return pinSheet_;
}

PukSheet *InitController::pukSheet() {
  if (!pukSheet_) {
    pukSheet_ = new PukSheet(wndMain);
    wirePinSheets();
  }
  return pukSheet_;
}

ReAlertSheet *InitController::reAlertSheet() {
  if (!reAlertSheet_) {
    reAlertSheet_ = new ReAlertSheet(wndMain);
    wirePinSheets();
  }
  return reAlertSheet_;
}

// Texts and button actions of whichever sheets exist; run again on a language change.
void InitController::wirePinSheets() {
  if (PinSheet *s = pinSheet_) {
    s->setWindowTitle(word(QStringLiteral("Enter PIN")));
    s->prompt->setText(word(QStringLiteral("Please input PIN:")));
    s->pinLabel->setText(word(QStringLiteral("PIN:")));
    s->savePin->setText(word(QStringLiteral("Save Pin")));
    s->ok->setText(word(QStringLiteral("OK")));
    s->cancel->setText(word(QStringLiteral("Cancel")));
    if (!s->property("wired").toBool()) {
      s->setProperty("wired", true);
      connect(s->ok, &QPushButton::clicked, this, [this, s] { closePinWindow(s->ok); });
      connect(s->cancel, &QPushButton::clicked, this, [this, s] { cancelPinWindow(s->cancel); });
      connect(s, &QDialog::rejected, this, [this, s] {
        if (!s->property("closing").toBool())
          cancelPinWindow(s->cancel);
      });
      connect(s->savePin, &QCheckBox::clicked, this, [this, s] { savePinNum(s->savePin); });
      connect(s->pinCode, &QLineEdit::textEdited, this, [this, s] { controlTextDidChange(s->pinCode); });
    }
  }
  if (PukSheet *s = pukSheet_) {
    s->setWindowTitle(word(QStringLiteral("Unlock PIN")));
    s->prompt->setText(word(QStringLiteral("Please input:")));
    s->pukLabel->setText(word(QStringLiteral("PUK:")));
    s->newPinLabel->setText(word(QStringLiteral("New PIN:")));
    s->repeatLabel->setText(word(QStringLiteral("Repeat New PIN:")));
    s->ok->setText(word(QStringLiteral("OK")));
    s->cancel->setText(word(QStringLiteral("Cancel")));
    if (!s->property("wired").toBool()) {
      s->setProperty("wired", true);
      connect(s->ok, &QPushButton::clicked, this, [this, s] { closePukWindow(s->ok); });
      connect(s->cancel, &QPushButton::clicked, this, [this, s] { cancelPukWindow(s->cancel); });
      connect(s, &QDialog::rejected, this, [this, s] {
        if (!s->property("closing").toBool())
          cancelPukWindow(s->cancel);
      });
      for (QLineEdit *f : {s->newPinCode, s->repNewPinCode})
        connect(f, &QLineEdit::textEdited, this, [this, f] { controlTextDidChange(f); });
    }
  }
  if (ReAlertSheet *s = reAlertSheet_) {
    s->message->setText(word(QStringLiteral("reAlert PIN")));
    s->yes->setText(word(QStringLiteral("YES")));
    s->no->setText(word(QStringLiteral("NO")));
    if (!s->property("wired").toBool()) {
      s->setProperty("wired", true);
      connect(s->yes, &QPushButton::clicked, this, [this, s] { clickYESOfReAlertPinWindow(s->yes); });
      connect(s->no, &QPushButton::clicked, this, [this, s] { clickNOOfReAlertPinWindow(s->no); });
    }
  }
}

void InitController::alertWithPinOrPukLeftTimes(int tries, bool pinAlert, std::function<void()> then) {
  if (tries != 1 || ConfigService::readBool(QString(), QStringLiteral("NoNeedAlertOnlyOneLeftTimePinOrPuk"))) {
    if (then)
      then();
    return;
  }
  const QString text = pinAlert ? QStringLiteral("Only one chance left! If you input the wrong PIN code, your (U)SIM "
                                                 "card will be locked.")
                                : QStringLiteral("Only one chance left! If you input the wrong PUK code, your (U)SIM "
                                                 "card will be destroyed.");
  // Without waiting, so that the device's removal still arrives; the sheet that follows the
  // warning is not opened for a device that went while it was up.
  NSBeginAlertPanelExt(word(QStringLiteral("Warning")), word(text), word(QStringLiteral("OK")), QString(),
                       [then](int, bool closedByRemoval) {
                         if (then && !closedByRemoval)
                           then();
                       });
}

void InitController::dealWithMsgOfCountPinPukRemain(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg) || msg.type != 1 || msg.moduleId != 1 || msg.result != 0)
    return;
  const int pinTries = int(std::min<quint32>(msg.wordAt(0), 99));
  const int pukTries = int(std::min<quint32>(msg.wordAt(4), 99));
  const QString left = word(QStringLiteral("You only have %d time(s) left!"));
  pinSheet()->timeLeft->setText(QString(left).replace(QStringLiteral("%d"), QString::number(pinTries)));
  pukSheet()->timeLeft->setText(QString(left).replace(QStringLiteral("%d"), QString::number(pukTries)));
  if (auto *settings = Neighbourhood::settings()) {
    settings->setPinTimeLeft(pinTries);
    settings->setPukTimeLeft(pukTries);
  }
  if (std::exchange(autoPinAwaitsTries_, false) && pinTries < autoPinTriesBefore_) {
    // The card spent a try on the saved PIN: its own refusal.
    autoPinFailed_ = true; // the sheet that follows says why it is there
    savedPinRefused();
  }
  if (m_SimPinState != kSimCheckingCode)
    return;
  QPointer<InitController> self(this);
  if (pinTries > 0) {
    // A saved PIN is tried once per insertion, and never on the last try: a wrong saved PIN
    // must not be what blocks the card.
    if (pinTries > 1 && isNeedPinAutoValidation()) {
      hadDoPinAutoValidation_ = true;
      autoPinTriesBefore_ = pinTries;
      pinAutoValidation();
    } else {
      afterWrongCodeAlert([self, pinTries] {
        if (self)
          self->alertWithPinOrPukLeftTimes(pinTries, true, [self] {
            if (self)
              self->openPinWindow();
          });
      });
    }
  } else if (pukTries > 0) {
    afterWrongCodeAlert([self, pukTries] {
      if (self)
        self->alertWithPinOrPukLeftTimes(pukTries, false, [self] {
          if (self)
            self->openPukWindow();
        });
    });
  } else {
    // No try is left: no code unlocks this card any more, so nothing asks for one.
    if (pukSheet_)
      pukSheet_->end();
    if (labelPINUnlock_)
      labelPINUnlock_->setEnabled(false);
    if (auto *dial = Neighbourhood::connection())
      dial->setModemAndSimStateString(QStringLiteral("Init_SimPermanentlyBlocked"));
  }
}

void InitController::tellWrongCode(const QString &wordingKey) {
  // Without waiting, as every alert of a backend handler; the sheet that follows opens from the
  // answer (and not for a device that went meanwhile).
  wrongCodeAlert_.tell(word(QStringLiteral("Warning")), word(wordingKey), word(QStringLiteral("OK")));
}

void InitController::afterWrongCodeAlert(std::function<void()> next) {
  wrongCodeAlert_.then(std::move(next));
}

bool InitController::isNeedPinAutoValidation() const {
  if (hadDoPinAutoValidation_ || pinNum_.isEmpty())
    return false;
  if (mainSwitch("pinAutoValidation") && pinAutoValidationChecked_ && mainSwitch("hadDosavePinToModemByUser"))
    return true;
  const QString savedIccid =
      const_cast<InitController *>(this)->settingDict().value(QStringLiteral("Iccid")).toString();
  if (!mainSwitch("AtuoCheckPinAndIccidSavedInConfigFile") || !pinNumSavedInConfigChecked_ || savedIccid.isEmpty())
    return false;
  // A modem that names its card only once it is unlocked cannot tell which card asks: the saved
  // PIN is tried (once, never on the last try), and a card it unlocks is the one it is kept for.
  return iccid().isEmpty() || iccid() == savedIccid;
}

void InitController::pinAutoValidation() {
  checkPinPukStatus_ = kCheckPin;
  pinSheet()->pinCode->setText(pinNum_);
  closePinWindow(nullptr);
  pinSheet()->pinCode->clear();
}

void InitController::openPinWindow() {
  if (auto *dial = Neighbourhood::connection())
    dial->setModemAndSimStateString(QStringLiteral("The SIM card is locked. Enter the PIN to unlock it."));
  checkPinPukStatus_ = kCheckPin;
  PinSheet *s = pinSheet();
  s->prompt->setText(
      word(autoPinFailed_ ? QStringLiteral("Incorrect PIN code!") : QStringLiteral("Please input PIN:")));
  autoPinFailed_ = false;
  // The box shows the choice as it stands (and decides it again on OK); it means nothing when
  // the PIN is kept neither in the modem nor on this computer.
  const bool inModem = mainSwitch("pinAutoValidation");
  s->savePin->setVisible(inModem || mainSwitch("AtuoCheckPinAndIccidSavedInConfigFile"));
  s->savePin->setChecked(inModem ? pinAutoValidationChecked_ : pinNumSavedInConfigChecked_);
  s->savePin->setEnabled(true);
  if (labelPINEnter_)
    labelPINEnter_->setEnabled(false);
  s->openBlank();
}

void InitController::openPukWindow() {
  if (auto *dial = Neighbourhood::connection())
    dial->setModemAndSimStateString(QStringLiteral("The SIM card is blocked. Enter the PUK to unlock it."));
  checkPinPukStatus_ = kCheckPuk;
  PukSheet *s = pukSheet();
  if (labelPINUnlock_)
    labelPINUnlock_->setEnabled(false);
  s->openBlank();
}

void InitController::sendPinCheck(const QString &pin) {
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleInit, 4, 10, 1, 0, DeviceCodes::requestField(pin, 10));
}

void InitController::sendPukCheck(const QString &newPin, const QString &puk) {
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleInit, 4, 11, 1, 0,
                                      DeviceCodes::requestField(newPin, 10) + DeviceCodes::requestField(puk, 10));
}

void InitController::closePinWindow(QObject *sender) {
  manuuallyInputPinFlag_ = sender != nullptr;
  PinSheet *s = pinSheet();
  const QString pin = s->pinCode->text();
  const QString problem = checkPinPukAlertMsg(QString(), pin, QString());
  if (!problem.isNull()) {
    alertKey(problem);
    s->pinCode->clear();
    return;
  }
  s->end();
  pinNum_ = pin;
  sendPinCheck(pin);
}

void InitController::closePukWindow(QObject *) {
  manuuallyInputPinFlag_ = true;
  PukSheet *s = pukSheet();
  const QString puk = s->pukCode->text(), newPin = s->newPinCode->text(), repeat = s->repNewPinCode->text();
  const QString problem = checkPinPukAlertMsg(puk, newPin, repeat);
  if (!problem.isNull()) {
    alertKey(problem);
    s->askAgain();
    return;
  }
  s->end();
  sendPukCheck(newPin, puk);
  pinNum_ = newPin;
}

void InitController::dealWithMsgOfCheckoutPin(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg))
    return;
  if (msg.type == 1) {
    if (msg.result == 0) {
      setSimStatus(true);
      askCodeTries();
    }
    return;
  }
  if (msg.type != 0 || msg.moduleId != 1)
    return;
  m_SimPinState = kSimCheckingCode;
  if (msg.result == 0) {
    if (pinNum_ == refusedSavedPin_)
      refusedSavedPin_.clear(); // the card takes it again (its PIN was changed back)
    if (mainSwitch("pinAutoValidation")) {
      if (manuuallyInputPinFlag_) {
        const bool save = pinSheet()->savePin->isChecked();
        pinAutoValidationChecked_ = save;
        sendPinAutoValidationSwitch(save);
      }
    } else if (mainSwitch("AtuoCheckPinAndIccidSavedInConfigFile")) {
      // A typed PIN is kept as the sheet's box says; a saved one that just worked stays.
      if (manuuallyInputPinFlag_)
        pinNumSavedInConfigChecked_ = pinSheet()->savePin->isChecked();
      keepPinOnComputer(pinNumSavedInConfigChecked_);
    }
  } else if (msg.result == UIMsg::kResultFailure) {
    if (std::exchange(codeRefusedBySystem_, false))
      tellWrongCode(QStringLiteral("Init_SystemRefusedAction"));
    else if (checkPinPukStatus_ == kCheckPin && manuuallyInputPinFlag_)
      tellWrongCode(QStringLiteral("Incorrect PIN code!"));
    else if (checkPinPukStatus_ == kCheckPin && hadDoPinAutoValidation_) {
      // Not yet the card's refusal: the tries that follow tell whether it spent one on it.
      autoPinAwaitsTries_ = true;
    } else if (checkPinPukStatus_ == kCheckPuk)
      tellWrongCode(QStringLiteral("Incorrect PUK code!"));
  }
}

void InitController::savedPinRefused() {
  // The user hears that it was the saved PIN, not one typed, that the card refused. One kept on
  // this computer goes: tried again at each plug, it would spend a try every time.
  const bool inModem = mainSwitch("pinAutoValidation") && pinAutoValidationChecked_;
  if (!inModem && mainSwitch("AtuoCheckPinAndIccidSavedInConfigFile")) {
    if (ConfigManager *config = ConfigManager::sharedConfigManager()) {
      config->getConfiguration().remove(kCMSavedPinKey);
      config->getConfiguration().remove(kCMSavedIccidKey);
      config->writeToFile();
    }
    pinNum_.clear();
    tellSavedPinChanged();
    tellWrongCode(QStringLiteral("The PIN saved on this computer was refused by the SIM card, so it was removed. "
                                 "Please enter the PIN."));
    return;
  }
  // The modem's copy cannot be taken back from here, but this program no longer offers it: the
  // next plug asks rather than spending a try, and a PIN the user types replaces it in the modem.
  refusedSavedPin_ = pinNum_;
  pinNum_.clear();
  tellWrongCode(QStringLiteral("The PIN saved in the modem was refused by the SIM card. Please enter the PIN."));
}

void InitController::sendPinAutoValidationSwitch(bool on) {
  QByteArray payload(8, '\0');
  qToLittleEndian<quint32>(on ? 1 : 0, payload.data());
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleInit, 4, 18, 0, 0, payload);
}

void InitController::dealWithMsgOfCheckoutPuk(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg) || msg.moduleId != 1)
    return;
  if (msg.type == 1 && msg.result == 0) {
    if (std::exchange(blockedCardSetAside_, false))
      notifyDevicePlugin();
    setSimStatus(true);
    askCodeTries();
  } else if (msg.type == 0) {
    m_SimPinState = kSimCheckingCode;
    // The card has a new PIN: the one kept on this computer for it is now that one (or, with
    // saving off, none), so that the next start does not spend a try on the old one.
    if (msg.result == 0 && checkPinPukStatus_ == kCheckPuk && mainSwitch("AtuoCheckPinAndIccidSavedInConfigFile") &&
        !mainSwitch("pinAutoValidation"))
      keepPinOnComputer(pinNumSavedInConfigChecked_);
  }
}

void InitController::keepPinOnComputer(bool keep) {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  if (!config)
    return;
  QVariantMap &settings = config->getConfiguration();
  pinAwaitingCardName_ = keep && !pinNum_.isEmpty() && iccid().isEmpty();
  if (keep && !pinNum_.isEmpty() && !iccid().isEmpty()) {
    settings.insert(kCMSavedPinKey, pinNum_);
    settings.insert(kCMSavedIccidKey, iccid());
    config->writeToFile();
  } else if (!keep && settings.contains(kCMSavedPinKey)) {
    // Saving is off: nothing of it stays behind.
    settings.remove(kCMSavedPinKey);
    settings.remove(kCMSavedIccidKey);
    config->writeToFile();
  }
  tellSavedPinChanged();
}

void InitController::tellSavedPinChanged() {
  if (auto *settings = Neighbourhood::settings())
    settings->savedPinChanged();
}

// The tries are the card's again after a code was accepted (a PUK sets them back to the full
// count); the sheets and the settings window learn them from the answer.
void InitController::askCodeTries() {
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleInit, 4, 8, 0, 0, QByteArray(8, '\0'));
}

void InitController::dealWithMsgOfPinAutoValidation(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg) || msg.type != 1)
    return;
  if (msg.result != 0 || msg.dataLength == 0) {
    pinAutoValidationChecked_ = false;
  } else if (msg.dataLength >= 8) {
    pinAutoValidationChecked_ = msg.wordAt(0) == 1;
    ConfigManager *config = ConfigManager::sharedConfigManager();
    if (config && !config->getConfigurationByModule(QStringLiteral("Main")).isValid())
      config->setConfigurationByModule(QStringLiteral("Main"), QVariantMap());
    if (config)
      config->setConfigurationByModuleKeyAndValue(QStringLiteral("Main"), QStringLiteral("hadDosavePinToModemByUser"),
                                                  msg.wordAt(4) == 1);
  }
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleInit, 4, 16, 0, 0);
}

void InitController::dealWithMsgOfReadPin(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg) || msg.type != 1 || msg.result != 0 || msg.dataLength != 10)
    return;
  const QByteArray bytes = msg.payload();
  const int end = bytes.indexOf('\0');
  const QString pin = QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
  // The modem reads back what it holds as the card turns ready, which may still be the PIN the
  // card refused even as the one typed now is on its way to it.
  if (refusedSavedPin_.isEmpty() || pin != refusedSavedPin_)
    pinNum_ = pin;
}

void InitController::dealWithMsgOfSavePin(const Notification &n) {
  UIMsg msg;
  readPackage(n, &msg);
}

void InitController::dealWithMsgOfCheckPinActiveStatus(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg) || msg.type != 1 || msg.result != 0)
    return;
  const quint32 status = msg.wordAt(0);
  if (auto *settings = Neighbourhood::settings())
    settings->setPinActiveStatus(status);
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("pinActiveStatusForBundle"), this,
                                                           {{QStringLiteral("pinActiveStatusForBundle"), status}});
}

void InitController::savePinToModem() {
  if (!pinNum_.isEmpty() && qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleInit, 4, 17, 0, 0, DeviceCodes::requestField(pinNum_, 10));
}

void InitController::cancelPinWindow(QObject *sender) {
  if (mainSwitch("reAlertWhenCancelPINOrPUKwindow") && sender) {
    pinInputWndDisplayFlag_ = true;
    reAlertSheet()->open();
    return;
  }
  if (pinSheet_)
    pinSheet_->end();
  // The card still waits for its PIN: the menu item reopens the sheet, and the page says where it
  // is (without it the only way back would be a replug).
  if (m_SimPinState == kSimCheckingCode) {
    if (labelPINEnter_)
      labelPINEnter_->setEnabled(true);
    if (auto *dial = Neighbourhood::connection())
      dial->setModemAndSimStateString(QStringLiteral("Init_PinCancelled"));
  }
  if (ConfigService::readBool(QString(), QStringLiteral("needReenterPIN")))
    return;
  notificationCenter->postNotificationName(QStringLiteral("changePinActiveStatusCancel"));
  if (!ConfigService::readBool(QStringLiteral("Setting"), QStringLiteral("IsPUKwinBeginSheetForDidoro")) &&
      qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleInit, 4, 15, 1, 0);
}

void InitController::cancelPukWindow(QObject *sender) {
  if (mainSwitch("reAlertWhenCancelPINOrPUKwindow") && sender) {
    pinInputWndDisplayFlag_ = false;
    reAlertSheet()->open();
    return;
  }
  if (pukSheet_)
    pukSheet_->end();
  if (m_SimPinState != kSimCheckingCode)
    return;
  if (labelPINUnlock_)
    labelPINUnlock_->setEnabled(true);
  if (auto *dial = Neighbourhood::connection())
    dial->setModemAndSimStateString(QStringLiteral("Init_PukCancelled"));
}

void InitController::pukEntryCancelled() {
  // As after a Cancel of the start-up PUK sheet: the card waits for its PUK, and the menu item
  // reopens the sheet.
  m_SimPinState = kSimCheckingCode;
  blockedCardSetAside_ = true;
  // The card is still there, of the kind it was: the status bar keeps saying so once it is
  // unlocked (nothing tells the kind again then).
  showSimKind();
  if (labelPINUnlock_)
    labelPINUnlock_->setEnabled(true);
  if (auto *dial = Neighbourhood::connection())
    dial->setModemAndSimStateString(QStringLiteral("Init_PukCancelled"));
}

void InitController::clickNOOfReAlertPinWindow(QObject *) {
  if (reAlertSheet_)
    reAlertSheet_->end();
}

void InitController::clickYESOfReAlertPinWindow(QObject *sender) {
  if (reAlertSheet_)
    reAlertSheet_->end();
  if (!sender) {
    setLockTip(QString());
    // Device removal: whatever code entry was open goes away quietly.
    if (pinSheet_ && pinSheet_->isVisible())
      cancelPinWindow(nullptr);
    if (pukSheet_ && pukSheet_->isVisible())
      cancelPukWindow(nullptr);
    return;
  }
  if (pinInputWndDisplayFlag_)
    cancelPinWindow(nullptr);
  else
    cancelPukWindow(nullptr);
  setLockTip(pinInputWndDisplayFlag_ ? QStringLiteral("PIN is locked") : QStringLiteral("PUK is locked"));
  networkStatusViewHidden_ = true;
}

void InitController::setLockTip(const QString &wordingKey) {
  if (!statusView)
    return;
  // A backend that could not be brought back is what the user must know above all; the device
  // removal that follows its end (and resets the status area) does not hide it.
  const QString key = qelMsgCenter && qelMsgCenter->hasGivenUp() ? QStringLiteral("Init_BackendStopped") : wordingKey;
  // The key is kept so that a change of language re-words the tip.
  statusView->lockTipLabel->setProperty("wordingKey", key);
  statusView->lockTipLabel->setText(key.isEmpty() ? QString() : word(key));
}

void InitController::openPINWindow(const Notification &) {
  openPinWindow();
}

void InitController::savePinNum(QObject *sender) {
  auto *box = qobject_cast<QCheckBox *>(sender);
  const bool on = box ? box->isChecked() : false;
  // Both boxes stand for Main/"EnableSavePINNum": the sheet's box is what the user sees of the
  // saved-in-configuration choice too.
  if (mainSwitch("AtuoCheckPinAndIccidSavedInConfigFile"))
    pinNumSavedInConfigChecked_ = on;
  writeSavePinChoice(on);
}

void InitController::enableSavePinNum(QObject *sender) {
  auto *box = qobject_cast<QCheckBox *>(sender);
  pinNumSavedInConfigChecked_ = box ? box->isChecked() : !pinNumSavedInConfigChecked_;
  writeSavePinChoice(pinNumSavedInConfigChecked_);
}

bool InitController::writeSavePinChoice(bool on) {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  if (!config)
    return false;
  if (!config->getConfigurationByModule(QStringLiteral("Main")).isValid())
    config->setConfigurationByModule(QStringLiteral("Main"), QVariantMap());
  config->setConfigurationByModuleKeyAndValue(QStringLiteral("Main"), QStringLiteral("EnableSavePINNum"), on);
  const bool written = config->writeToFile();
  tellSavedPinChanged();
  return written;
}

bool InitController::isSavingPin() const {
  return mainSwitch("EnableSavePINNum");
}

void InitController::setSavingPin(bool on) {
  pinNumSavedInConfigChecked_ = on;
  ConfigManager *config = ConfigManager::sharedConfigManager();
  if (!on && config) {
    // Saving switched off: nothing of it stays behind.
    config->getConfiguration().remove(kCMSavedPinKey);
    config->getConfiguration().remove(kCMSavedIccidKey);
  }
  writeSavePinChoice(on);
}

bool InitController::hasSavedPin() const {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  return config && !config->getConfiguration().value(kCMSavedPinKey).toString().isEmpty();
}

void InitController::cardPinChanged(const QString &newPin) {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  if (!config)
    return;
  QVariantMap &settings = config->getConfiguration();
  // Only a PIN saved for this very card follows it; another card's stays as it is.
  if (!settings.contains(kCMSavedPinKey) || iccid().isEmpty() || settings.value(kCMSavedIccidKey).toString() != iccid())
    return;
  if (newPin.isEmpty()) {
    settings.remove(kCMSavedPinKey);
    settings.remove(kCMSavedIccidKey);
  } else {
    settings.insert(kCMSavedPinKey, newPin);
  }
  pinNum_ = newPin;
  config->writeToFile();
  tellSavedPinChanged();
}

void InitController::removeAutoCheckPinByICCID(QObject *) {
  // The saved PIN leaves the computer: the PIN and its ICCID go, the box is unticked, and
  // success is told only when the file really changed.
  ConfigManager *config = ConfigManager::sharedConfigManager();
  bool ok = false;
  if (config) {
    config->getConfiguration().remove(kCMSavedPinKey);
    config->getConfiguration().remove(kCMSavedIccidKey);
    pinNumSavedInConfigChecked_ = false;
    ok = writeSavePinChoice(false);
  }
  // A success is an information, not a warning.
  NSRunAlertPanelExt(ok ? QString() : word(QStringLiteral("Warning")),
                     word(ok ? QStringLiteral("Remove saved PIN from computer successfully!")
                             : QStringLiteral("Remove saved PIN from computer failed!")),
                     word(QStringLiteral("OK")));
}

void InitController::controlTextDidChange(QObject *field) {
  auto *edit = qobject_cast<QLineEdit *>(field);
  if (!edit || !ConfigService::readBool(QStringLiteral("Setting"), QStringLiteral("PinLimitFourDigitals")))
    return;
  const bool pinField = (pinSheet_ && edit == pinSheet_->pinCode) ||
                        (pukSheet_ && (edit == pukSheet_->newPinCode || edit == pukSheet_->repNewPinCode));
  if (!pinField)
    return;
  static const QRegularExpression leadingDigits(QStringLiteral("^[0-9]{0,4}"));
  edit->setText(leadingDigits.match(edit->text()).captured(0));
}
