// The SMS page of the settings window: centre number, validity, delivery report, the store
// position of new messages, the routing and the national table. Edits wait for Apply or Cancel;
// the centre number is stored only when the modem confirms it.
#include "SettingController.h"

#include "ButtonMatrix.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ModalQuestions.h"
#include "QELAlertPanel.h"
#include "ThreeWayQuestion.h"
#include "WordGlobe.h"
#include <QDebug>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtEndian>

namespace {
using WordGlobe::word;

// The centre number is a fixed 32-byte field: requests are padded to it, typed text is cut to it,
// and only replies of exactly this length carry a number.
constexpr int kCentreWidth = 32;
constexpr int kModuleSmsSetting = 5; // the centre, national table and restore requests

struct PositionName {
  const char *name;
  int code;
  const char *wordingKey;
};
// Codes run 0 to 4, and reloadSmsCombos shows only positions in that range.
constexpr PositionName kPositions[] = {
    {"SetAtDefault", 0, "Default"},
    {"SetAtSIM", 1, "(U)SIM"},
    {"SetAtPC", 2, "PC"},
    {"SetAtME", 3, "SetMEPosition"},
    {"SetAtTcard", 4, "SetSDCardPosition"},
};

// A code not in the table gives an empty label.
QString positionWording(int code) {
  for (const PositionName &p : kPositions)
    if (p.code == code)
      return word(QLatin1String(p.wordingKey));
  return {};
}

const char *kNationalNames[] = {"SpanishSingle", "PortugueseSingle"};
} // namespace

// Builds the position list from a config map when one is given. Each key is matched against
// kPositions for its code and passed with the map value as the second argument. For example,
// {"SetAtSIM":0,"SetAtME":1} yields codes 1 and 3. Any other input, an invalid QVariant included,
// falls back to the fixed lists below.
QelPositionManager SettingController::smsSettingPositions(const QVariant &positionOrder, int platformType) {
  QelPositionManager manager;
  if (positionOrder.typeId() == QMetaType::QVariantMap) {
    const QVariantMap order = positionOrder.toMap();
    for (auto it = order.cbegin(); it != order.cend(); ++it) {
      int code = -1;
      for (const PositionName &p : kPositions)
        if (it.key() == QLatin1String(p.name))
          code = p.code;
      // An unknown key is still added under its own name, but with code 2, the SetAtPC code, after
      // a warning.
      if (code < 0) {
        qWarning().noquote() << QStringLiteral("error://position config file read error...");
        code = 2;
      }
      manager.addQelpositionWithPositionName(it.key(), it.value().toInt(), code);
    }
    return manager;
  }
  // Platform 1 has no Default entry, so SIM and PC take orders 0 and 1; every other platform lists
  // Default, SIM and PC at 0, 1 and 2.
  if (platformType == 1) {
    manager.addQelpositionWithPositionName(QStringLiteral("SetAtSIM"), 0, 1);
    manager.addQelpositionWithPositionName(QStringLiteral("SetAtPC"), 1, 2);
  } else {
    manager.addQelpositionWithPositionName(QStringLiteral("SetAtDefault"), 0, 0);
    manager.addQelpositionWithPositionName(QStringLiteral("SetAtSIM"), 1, 1);
    manager.addQelpositionWithPositionName(QStringLiteral("SetAtPC"), 2, 2);
  }
  return manager;
}

// ---- settings ----

QString SettingController::readMessageCenter() const {
  // settingDict() is non-const, hence the cast; a missing key reads as an empty string.
  return const_cast<SettingController *>(this)->settingDict().value(QStringLiteral("MessageCenterNum")).toString();
}

int SettingController::readValidityPeriod() const {
  const QVariant v = const_cast<SettingController *>(this)->settingDict().value(QStringLiteral("MessageValidPeriod"));
  // A missing value reads as 3, the last of the four validity items built in reloadSmsCombos;
  // stored values are clamped so they always name an item, e.g. 7 becomes 3 and -1 becomes 0.
  return v.isValid() ? std::clamp(v.toInt(), 0, 3) : 3;
}

bool SettingController::readDeliveryReport() const {
  // A missing key reads as off.
  return const_cast<SettingController *>(this)->settingDict().value(QStringLiteral("SwitchDeliveryReport")).toBool();
}

// A missing SMS map or routing key reads as 0.
int SettingController::readMessageRouting() const {
  return const_cast<SettingController *>(this)
      ->settingDict()
      .value(QStringLiteral("SMS"))
      .toMap()
      .value(QStringLiteral("MessageRouting"))
      .toInt();
}

int SettingController::readMessageStoreLoc() const {
  const QVariant v = const_cast<SettingController *>(this)->settingDict().value(QStringLiteral("NewSMSLoc"));
  if (v.isValid())
    return v.toInt();
  // With no stored value, the default depends on bHideSMSStoreDefault_: 1 when it is set, else 2.
  return bHideSMSStoreDefault_ ? 1 : 2;
}

void SettingController::writeMessageCenter(const QString &number) {
  writeSetting(QStringLiteral("MessageCenterNum"), number);
}

void SettingController::writeValidityPeriod(int index) {
  writeSetting(QStringLiteral("MessageValidPeriod"), index);
}

void SettingController::writeDeliveryReport(bool on) {
  writeSetting(QStringLiteral("SwitchDeliveryReport"), on);
}

// Routing is only overwritten, never added, so setups without a MessageRouting entry stay without
// one.
void SettingController::writeMessageRouting(int value) {
  QVariantMap sms = settingDict().value(QStringLiteral("SMS")).toMap();
  if (!sms.contains(QStringLiteral("MessageRouting")))
    return;
  writeModuleSetting(QStringLiteral("SMS"), QStringLiteral("MessageRouting"), value);
}

void SettingController::writeMessageStoreLoc(int position) {
  // The in-memory dictionary is updated first, then the module copy when the T-card option is on,
  // shifted by one (2 is stored as 3), then the setting itself.
  settingDict().insert(QStringLiteral("NewSMSLoc"), position);
  if (ConfigService::readBool(QStringLiteral("Setting"), QStringLiteral("hasTcardPosition")))
    writeCurrentSmsStoredPosition(position + 1);
  writeSetting(QStringLiteral("NewSMSLoc"), position);
}

void SettingController::writeCurrentSmsStoredPosition(int position) {
  writeModuleSetting(QStringLiteral("Setting"), QStringLiteral("smsStoredPosition"), position);
}

// Combo row 0 stores SpanishSingle and row 1 PortugueseSingle; an empty combo (-1) or any other
// row warns and skips both the write and the module notice.
void SettingController::writeSMSNationalIdentifier() {
  if (!cbxSingleLanguageSet_)
    return;
  const int index = cbxSingleLanguageSet_->currentIndex();
  if (index < 0 || index > 1) {
    qWarning().noquote() << QStringLiteral("only support spanish and portugues in setting table!");
    return;
  }
  writeSetting(QStringLiteral("SMSNationalIdentifier"), QLatin1String(kNationalNames[index]));
  // The notice carries no payload and goes out only after the new name is written.
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSmsSetting, 768, 111, 0, 0);
}

// ---- requests ----

void SettingController::REQMessageCenter(const QString &number) {
  // The UTF-8 bytes are cut to 32 and padded with NULs to exactly 32, e.g. "+3460012" becomes 8
  // bytes followed by 24 zeros.
  QByteArray field = number.toUtf8().left(kCentreWidth);
  field.append(QByteArray(kCentreWidth - field.size(), '\0'));
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSmsSetting, 768, 96, 0, 0, field);
}

void SettingController::REQMessageStoreLoc(int position) {
  // The store position goes to kModuleSetting, not kModuleSmsSetting, as a single 32-bit word.
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, 768, 97, 0, 0, UIMsg::wordBytes(quint32(position)));
}

void SettingController::setMessageRouting(int value) {
  // Uses the same guard as writeMessageRouting, so no request is sent for setups without routing.
  if (!settingDict().value(QStringLiteral("SMS")).toMap().contains(QStringLiteral("MessageRouting")))
    return;
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, 768, 107, 0, 0, UIMsg::wordBytes(quint32(value)));
}

void SettingController::checkMessageCenter() {
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSmsSetting, 768, 110, 0, 0);
}

// ---- the page ----

void SettingController::setSmsPageButtonsEnabled(bool enabled) {
  // Both buttons always move together; enabled means the page holds edits not yet applied or
  // cancelled.
  if (MessageSetApplyBtn)
    MessageSetApplyBtn->setEnabled(enabled);
  if (MessageSetCancelBtn)
    MessageSetCancelBtn->setEnabled(enabled);
}

// Any edit on the page enables Apply and Cancel; the sender is ignored.
void SettingController::setSMSPageEdited(QObject *) {
  setSmsPageButtonsEnabled(true);
}

// Cells tagged 1 mean on and 0 mean off, the same tags MessageSetApply reads back.
void SettingController::selectDeliveryReport(bool on) {
  if (!MessageDeliveryReport)
    return;
  for (QAbstractButton *cell : MessageDeliveryReport->cells())
    if (cell->property("tag").toInt() == (on ? 1 : 0))
      cell->setChecked(true);
}

// Rebuilds the combos from the word tables so labels follow the current language, then restores
// each selection.
void SettingController::reloadSmsCombos() {
  if (MessageValidityPeriod) {
    MessageValidityPeriod->clear();
    for (const char *key : {"12 hours", "A day", "A week", "A longest period"})
      MessageValidityPeriod->addItem(word(QLatin1String(key)));
    MessageValidityPeriod->setCurrentIndex(readValidityPeriod());
  }
  if (MessageStoreLoc) {
    MessageStoreLoc->clear();
    QList<QelPosition> positions = positionManager_.getAllPositions();
    // A stable sort keeps positions with equal displayOrder in the manager's order.
    std::stable_sort(positions.begin(), positions.end(),
                     [](const QelPosition &a, const QelPosition &b) { return a.displayOrder() < b.displayOrder(); });
    for (const QelPosition &p : positions)
      if (p.positon() >= 0 && p.positon() <= 4)
        MessageStoreLoc->addItem(positionWording(p.positon()));
    // Restores the last applied row, not the stored NewSMSLoc value.
    MessageStoreLoc->setCurrentIndex(currentSetSMSPositionIndex_);
  }
  if (cboxMsgRouting_) {
    cboxMsgRouting_->clear();
    // Routing labels come from the SMS MessageRoutingList, one item per key, in list order.
    for (const QVariant &key :
         settingDict().value(QStringLiteral("SMS")).toMap().value(QStringLiteral("MessageRoutingList")).toList())
      cboxMsgRouting_->addItem(word(key.toString()));
    selectMessageRouting(readMessageRouting());
  }
  if (cbxSingleLanguageSet_) {
    cbxSingleLanguageSet_->clear();
    cbxSingleLanguageSet_->addItem(word(QStringLiteral("spanish identifier")));
    cbxSingleLanguageSet_->addItem(word(QStringLiteral("portuguese identifier")));
    cbxSingleLanguageSet_->setToolTip(word(QStringLiteral("single language support tip:")));
    const QString stored = settingDict().value(QStringLiteral("SMSNationalIdentifier")).toString();
    // A stored name that matches neither entry warns and leaves index -1, which clears the combo's
    // selection.
    int index = -1;
    for (int i = 0; i < 2; ++i)
      if (stored == QLatin1String(kNationalNames[i]))
        index = i;
    if (index < 0)
      qWarning().noquote() << QStringLiteral("only support spanish and portugues in setting table!");
    cbxSingleLanguageSet_->setCurrentIndex(index);
  }
}

// Runs only when an SMS module exists. The store position and centre start disabled until the
// modem replies; dealWithMsgOfSMSRevPos and dealWithMsgOfSMSCenter enable them again.
void SettingController::InitSMSSettingNib() {
  if (!sethasModuleWith(QStringLiteral("SMS")))
    return;
  setSmsPageButtonsEnabled(false);
  if (MessageStoreLoc)
    MessageStoreLoc->setEnabled(false);
  if (MessageCenter) {
    MessageCenter->setEnabled(false);
    MessageCenter->setReadOnly(true);
  }
  selectDeliveryReport(readDeliveryReport());
  if (MessageValidityPeriod)
    MessageValidityPeriod->setCurrentIndex(readValidityPeriod());
  // Routing controls are shown only when the SMS map has a routing entry, and the combo stays
  // disabled here.
  if (settingDict().value(QStringLiteral("SMS")).toMap().contains(QStringLiteral("MessageRouting"))) {
    if (tfMsgRouting_)
      tfMsgRouting_->show();
    if (cboxMsgRouting_) {
      cboxMsgRouting_->show();
      selectMessageRouting(readMessageRouting());
      cboxMsgRouting_->setEnabled(false);
    }
  }
}

void SettingController::updateSet() {
  // Connect and disconnect can always be tried out; then the four sound files.
  for (int type : {kSoundOnline, kSoundOffline})
    if (soundRows[type].play)
      soundRows[type].play->show();
  updateSoundFile(kSoundSMS, QStringLiteral("/sound/sms.wav"));
  updateSoundFile(kSoundIncomingCall, QStringLiteral("/sound/call.wav"));
  updateSoundFile(kSoundOnline, QStringLiteral("/sound/online.wav"));
  updateSoundFile(kSoundOffline, QStringLiteral("/sound/offline.wav"));
  // Only ConnectType 1 is pushed to the matrix; other values leave its cells as they are.
  if (matrixConnectType && settingDict().value(QStringLiteral("ConnectType")).toInt() == 1)
    for (QAbstractButton *cell : matrixConnectType->cells())
      if (cell->property("tag").toInt() == 1)
        cell->setChecked(true);
  loadServicesNum();
  // Reverting the SMS page here drops any unapplied edits before the stored values are shown
  // again.
  MessageSetCancel(nullptr);
  selectDeliveryReport(readDeliveryReport());
  if (MessageValidityPeriod)
    MessageValidityPeriod->setCurrentIndex(readValidityPeriod());
  selectMessageRouting(readMessageRouting());
  // The centre text is replaced only when a number is stored.
  if (MessageCenter && settingDict().contains(QStringLiteral("MessageCenterNum")))
    MessageCenter->setText(readMessageCenter());
  // Ends with both buttons off, since the page now matches the settings.
  setSmsPageButtonsEnabled(false);
}

// Keeps digits and '+' wherever they occur, up to 32 characters; e.g. "+34 (600) 12" becomes
// "+3460012". Its output is what is sent to the modem.
QString SettingController::filterMessageCenter(const QString &text) {
  QString kept;
  for (QChar c : text)
    if ((c >= u'0' && c <= u'9') || c == u'+')
      kept.append(c);
  return kept.left(kCentreWidth);
}

// Strips only separators and keeps letters, so isMessageCenterNumber can still reject them; e.g.
// "+34 600-12a" becomes "+3460012a".
QString SettingController::typedMessageCenter(const QString &text) {
  static const QString separators = QStringLiteral(" -()/.\t");
  QString kept;
  for (QChar c : text)
    if (!separators.contains(c))
      kept.append(c);
  return kept.left(kCentreWidth);
}

// Allows a '+' only in first place; an empty string passes as a number.
bool SettingController::isMessageCenterNumber(const QString &text) {
  for (qsizetype i = 0; i < text.size(); ++i)
    if (!(text[i] >= u'0' && text[i] <= u'9') && !(i == 0 && text[i] == u'+'))
      return false;
  return true;
}

void SettingController::MessageSetApply(QObject *) {
  // A centre with a letter in it is not sent in part: nothing is applied, and the field keeps
  // what was typed for the user to mend.
  if (MessageCenter && !isMessageCenterNumber(typedMessageCenter(MessageCenter->text()))) {
    NSBeginAlertPanelExt(word(QStringLiteral("Warning")), word(QStringLiteral("Setting_CentreNotANumber")),
                         word(QStringLiteral("OK")));
    return;
  }
  // Buttons go off before anything is written, so a second Apply cannot repeat the requests.
  setSmsPageButtonsEnabled(false);
  if (MessageDeliveryReport) {
    const int row = MessageDeliveryReport->selectedIndex();
    // A row with no cell skips the delivery report write.
    QAbstractButton *cell = row >= 0 ? MessageDeliveryReport->cells().value(row) : nullptr;
    if (cell)
      writeDeliveryReport(cell->property("tag").toInt() == 1);
  }
  if (MessageValidityPeriod && MessageValidityPeriod->currentIndex() >= 0)
    writeValidityPeriod(MessageValidityPeriod->currentIndex());
  // A hidden combo or one with no selection leaves the store position untouched. Otherwise the row
  // is mapped to its code, and both the code and the row are remembered for Cancel.
  if (MessageStoreLoc && !MessageStoreLoc->isHidden() && MessageStoreLoc->currentIndex() >= 0) {
    const int code = positionManager_.getPositionByPositionOrder(MessageStoreLoc->currentIndex());
    setCurrentSetSMSPostion_(code);
    REQMessageStoreLoc(code);
    currentSetSMSPositionIndex_ = MessageStoreLoc->currentIndex();
  }
  // The centre is only requested here; it is written to the settings when the modem's reply
  // arrives in dealWithMsgOfSMSCenter.
  if (MessageCenter)
    REQMessageCenter(filterMessageCenter(MessageCenter->text()));
  if (cboxMsgRouting_)
    setMessageRouting(indexOfMsgRoutingArray(cboxMsgRouting_->currentText()));
  if (cbxSingleLanguageSet_)
    writeSMSNationalIdentifier();
}

// Returns whether the page may be left. The user is asked only when the centre field is enabled,
// Apply is enabled, and the typed number without separators differs from the stored one.
bool SettingController::leaveSmsPage() {
  const QString typed = MessageCenter ? MessageCenter->text() : QString();
  const bool centreTyped = MessageCenter && MessageCenter->isEnabled() && MessageSetApplyBtn &&
                           MessageSetApplyBtn->isEnabled() && typedMessageCenter(typed) != readMessageCenter();
  if (centreTyped) {
    const int answer = ThreeWayQuestion::ask(
        questionTitle(), word(QStringLiteral("Setting_CentreNotApplied")).arg(typed), word(QStringLiteral("Apply")),
        word(QStringLiteral("Discard")), word(QStringLiteral("Cancel")));
    // The third answer keeps the user on the page.
    if (answer == ThreeWayQuestion::kThirdAnswer)
      return false;
    if (answer == ModalQuestions::kDefaultAnswer) {
      // A number with a letter in it is said and stays on the page for the user to mend.
      const bool number = isMessageCenterNumber(typedMessageCenter(typed));
      MessageSetApply(nullptr);
      return number;
    }
  }
  // Any other answer, or no centre change, reverts unapplied edits and lets the page go.
  MessageSetCancel(nullptr);
  return true;
}

// Reverts every control to the stored values and the last applied store row, then turns the
// buttons off.
void SettingController::MessageSetCancel(QObject *) {
  setSmsPageButtonsEnabled(false);
  selectDeliveryReport(readDeliveryReport());
  if (MessageValidityPeriod)
    MessageValidityPeriod->setCurrentIndex(readValidityPeriod());
  if (MessageCenter)
    MessageCenter->setText(readMessageCenter());
  if (MessageStoreLoc)
    MessageStoreLoc->setCurrentIndex(currentSetSMSPositionIndex_);
  selectMessageRouting(readMessageRouting());
}

// Only type-1 packages are handled. On a failure result the field is re-enabled with the stored
// number and a warning is shown. A 32-byte payload is stored and shown. An empty payload stores
// whatever the field holds. Any other length is ignored, read-only setting included.
void SettingController::dealWithMsgOfSMSCenter(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.type != 1)
    return;
  if (msg.result != 0) {
    if (MessageCenter) {
      MessageCenter->setEnabled(true);
      MessageCenter->setText(readMessageCenter());
    }
    NSBeginAlertPanelExt(word(QStringLiteral("Warning")), word(QStringLiteral("Fail to set message center!")),
                         word(QStringLiteral("OK")));
  } else if (msg.dataLength == kCentreWidth) {
    // Bytes up to the first NUL form the number, e.g. "+3460012" and 24 zeros gives "+3460012";
    // with no NUL all 32 bytes are used.
    const QByteArray bytes = msg.payload();
    const int end = bytes.indexOf('\0');
    const QString number = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    writeMessageCenter(number);
    if (MessageCenter) {
      MessageCenter->setEnabled(true);
      MessageCenter->setText(number);
    }
  } else if (msg.dataLength == 0) {
    if (MessageCenter) {
      MessageCenter->setEnabled(true);
      writeMessageCenter(MessageCenter->text());
    }
  } else {
    return;
  }
  // The read-only state follows the MessageCenterEditFobidden setting after every handled reply.
  if (MessageCenter)
    MessageCenter->setReadOnly(
        ConfigService::readBool(QStringLiteral("Setting"), QStringLiteral("MessageCenterEditFobidden")));
}

// Acts only with an SMS module, a type-1 package and a zero result. An empty payload only
// re-evaluates whether the store combo is enabled.
void SettingController::dealWithMsgOfSMSRevPos(const Notification &n) {
  UIMsg msg;
  if (!sethasModuleWith(QStringLiteral("SMS")) || !QELMsgCenter::getMsgPackage(&msg, n) || msg.type != 1 ||
      msg.result != 0)
    return;
  if (msg.dataLength == 0) {
    setMessageStoreLocEnable();
    return;
  }
  if (msg.dataLength != 4)
    return;
  // A 4-byte payload holds the modem's store position code, read as little-endian.
  const int code = int(qFromLittleEndian<quint32>(msg.data.data()));
  setMessageStoreLocEnable();
  ConfigService *config = ConfigService::sharedConfigService();
  // When first-start defaults are supported, that routine takes over and the reported code is not
  // shown.
  if (config->isSupportSetSMSDefaultStorePosWhenFirstStartUpUI()) {
    setSMSStoreLocWhenFirstStartupUI();
    return;
  }
  int order = positionManager_.getPositionOrderByPositon(code);
  // Code 0 on a list without a Default entry, such as platform 1's, is shown as the PC row; with
  // SIM at 0 and PC at 1, row 1 is chosen.
  if (code == 0 && !positionManager_.hasPosition(0))
    order = positionManager_.getPositionOrderByPositon(2);
  if (order >= 0 && MessageStoreLoc)
    MessageStoreLoc->setCurrentIndex(order);
  // An unknown code leaves the combo as it is but still records row -1.
  currentSetSMSPositionIndex_ = order;
  setCurrentSetSMSPostion_(code);
}

void SettingController::setIsSimCardFull(bool full) {
  // The flag is stored first because setMessageStoreLocEnable reads it.
  isSMSInSimCardFull_ = full;
  setMessageStoreLocEnable();
}

void SettingController::setMessageStoreLocEnable() {
  // When the SIM is full and the SetSMSSavePosToPCWhenSIMFull option is on, PC is forced and the
  // combo is locked; otherwise the combo is enabled.
  if (ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("SetSMSSavePosToPCWhenSIMFull")) &&
      isSMSInSimCardFull_) {
    setMessageSelectPC();
    if (MessageStoreLoc)
      MessageStoreLoc->setEnabled(false);
  } else if (MessageStoreLoc) {
    MessageStoreLoc->setEnabled(true);
  }
}

// Selects and remembers PC (code 2) locally without sending a request; with no PC entry the order
// is -1, which clears the selection.
void SettingController::setMessageSelectPC() {
  const int order = positionManager_.getPositionOrderByPositon(2);
  if (MessageStoreLoc)
    MessageStoreLoc->setCurrentIndex(order);
  currentSetSMSPositionIndex_ = order;
  setCurrentSetSMSPostion_(2);
}
