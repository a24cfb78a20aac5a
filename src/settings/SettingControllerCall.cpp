// The Call page: call forwarding, waiting and barring read from and written to the network, one
// service at a time, each change read back before the next.
#include "SettingController.h"

#include "ConfigService.h"
#include "QELAlertPanel.h"
#include "SettingControllerSupport.h"

#include <QtEndian>
#include <cstring>

using namespace settingsupport;

namespace {
// Ends a read chain. Its result is said only when the chain had finished once before: the first
// read after start-up stays quiet.
bool endReadChain(bool &reading, bool &finished) {
  const bool say = finished;
  finished = true;
  reading = false;
  return say;
}
} // namespace

namespace {
constexpr int kCallMajor = 2307;
// The three minor ids, one per service; a read and a write of a service go out under the same id
// and differ only in the mode word, with mode 2 being what every read sends.
constexpr int kForwardSet = 154, kBarSet = 155, kWaitSet = 156;
// Field widths in bytes, counting a closing zero byte, which is why text is always cut to width -
// 1: a number keeps at most 31 bytes and a password at most 11.
constexpr int kNumberField = 32, kPasswordField = 12;
// Read-back entries follow one leading count word, so entry i starts at 4 + i * size; for example,
// the third forwarding entry (i = 2) starts at 4 + 2 * 84 = 172.
constexpr int kMaxEntries = 20, kForwardEntrySize = 84, kWaitEntrySize = 8;
// Every send asks for the voice class, and a read-back entry is used only when its class word is
// one of these two values.
constexpr quint32 kVoiceClass = 1, kAnyClass = 0xFF;

// Shows a modal panel with a blank title, the key passed through word() as the message, and an OK
// button.
void tellCall(const QString &key) {
  NSBeginAlertPanelExt(QStringLiteral(" "), word(key), word(QStringLiteral("OK")));
}

// QByteArray::mid clips at the payload end, so a short payload gives a shorter field rather than
// reading past it; the text stops at the first zero byte.
QString textAt(const UIMsg &msg, int offset, int width) {
  QByteArray field = msg.payload().mid(offset, width);
  const int end = field.indexOf('\0');
  if (end >= 0)
    field.truncate(end);
  return QString::fromUtf8(field);
}

// Writes exactly text.size() bytes and no terminator, so the caller must cut text to fit and rely
// on the buffer being zero-filled for the closing zero.
void putText(QByteArray &data, int offset, const QByteArray &text) {
  std::memcpy(data.data() + offset, text.constData(), size_t(text.size()));
}

// A null box counts as unchecked.
bool checked(const QCheckBox *box) {
  return box && box->isChecked();
}
} // namespace

QString SettingController::callBarringFacilityString(int index) {
  static const char *facilities[] = {"AO", "OI", "OX", "AI", "IR"};
  // The barring tag indexes this table; a tag outside 0..4 gives no text, and the facility field
  // of the request then stays all zero bytes.
  return index >= 0 && index < 5 ? QLatin1String(facilities[index]) : QString();
}

// ---- the frame's part: reset, enabling, the first read ----

void SettingController::resetCallSetting() {
  // Clearing the last-read values and setting needReadCallSetting_ makes the next usable network
  // status start all three reads afresh. The finished flags go false, which keeps Apply and Read
  // disabled and keeps the first read quiet.
  divertWhenBusyState_ = divertWhenNotReachableState_ = divertWhenNotAnswerState_ = divertAllState_ = 0;
  divertWhenBusyNumber_.clear();
  divertWhenNotReachableNumber_.clear();
  divertWhenNotAnswerNumber_.clear();
  divertAllNumber_.clear();
  callSettingNibEnable(false);
  needReadCallSetting_ = true;
  callForwardReadFinsihed_ = callBarReadFinsihed_ = callWaitReadFinsihed_ = false;
  barAllOutgoingState_ = barInternationalState_ = barInternationalEXHCState_ = barAllIncomingState_ =
      barIncomingWhenRoamingState_ = 0;
}

// The box list covers the forwarding, waiting and barring boxes, all switched together.
void SettingController::callSettingNibEnable(bool on) {
  for (QCheckBox *box :
       {btnDivertWhenBusy_.data(), btnDivertWhenNotReachable_.data(), btnDivertWhenNotAnswer_.data(),
        btnDivertAll_.data(), btnCallWaitSetting_.data(), btnBarAllOutgoing_.data(), btnBarInternational_.data(),
        btnBarInternationalEXHC_.data(), btnBarAllIncoming_.data(), btnBarIncomingWhenRoaming_.data()})
    if (box)
      box->setEnabled(on);
  enable(txdCallBarPassword_, on);
  // The number fields are disabled whatever on is; checkCallForwardBtnState later enables each one
  // from its box.
  for (QLineEdit *field : {txdDivertWhenBusy_.data(), txdDivertWhenNotReachable_.data(), txdDivertWhenNotAnswer_.data(),
                           txdDivertAll_.data()})
    if (field)
      field->setEnabled(false);
  // Apply and Read are always switched off here and only come back once every read chain has
  // finished.
  enable(btnCallSettingApply_, false);
  enable(btnReadCallSetStatus_, false);
}

void SettingController::updateNetworkStatus(const Notification &n) {
  const QString status = n.userInfo.value(QStringLiteral("init_NetworkStatus")).toString();
  // With no usable network, the buttons go off and no read is started; needReadCallSetting_ stays
  // set, so the reads wait for a later status.
  if (status.isEmpty() || status == QLatin1String("No Service") || status == QLatin1String("Limited Service")) {
    enable(btnCallSettingApply_, false);
    enable(btnReadCallSetStatus_, false);
    return;
  }
  // Only the first usable status after a reset starts the reads; later statuses can only bring the
  // buttons back.
  if (needReadCallSetting_) {
    needReadCallSetting_ = false;
    callSettingNibEnable(true);
    readCallForwardSetting();
    readCallWaitSetting();
    // When the config service reports barring this way, the barring read is skipped and marked
    // finished, so it does not hold back the buttons.
    if (ConfigService::sharedConfigService()->isCallBarringSetting())
      callBarReadFinsihed_ = true;
    else
      readCallBarSetting();
  }
  if (callSettingsAllFinished()) {
    enable(btnCallSettingApply_, true);
    enable(btnReadCallSetStatus_, true);
  }
}

namespace {
// Same check as in updateNetworkStatus, but it ignores the network status; it is called at the end
// of every chain and on every early exit of an Apply.
void enableCallButtonsWhenFinished(SettingController *c) {
  if (!c->callSettingsAllFinished())
    return;
  if (c->btnCallSettingApply_)
    c->btnCallSettingApply_->setEnabled(true);
  if (c->btnReadCallSetStatus_)
    c->btnReadCallSetStatus_->setEnabled(true);
}

// The end of an Apply, once every change is sent and read back or one is refused: said, the page
// back to what it read when the network did not take it all, and the buttons come back.
void endCallApply(SettingController *c, bool confirmed, auto &asked, auto restore) {
  tellCall(confirmed ? QStringLiteral("Settings successful!") : QStringLiteral("Settings Failed!"));
  if (!confirmed)
    restore();
  // Emptying the asked map lets the next Apply send every changed row again; auto makes this a
  // template, so it serves both the forwarding map and the barring map.
  asked.clear();
  enableCallButtonsWhenFinished(c);
}

// The end of a read chain, read through or broken off: said once, and the buttons come back.
void endCallRead(SettingController *c, bool &reading, bool &finished, const QString &key) {
  if (endReadChain(reading, finished))
    tellCall(key);
  enableCallButtonsWhenFinished(c);
}

// A forwarding number as the network takes it: the blanks, dashes, brackets, slashes and dots a
// number is often written with left out.
QString dialNumber(const QString &typed) {
  // For example, "(012) 345-678" becomes "012345678"; a "+" is kept, so "+44 20" becomes "+4420".
  static const QString separators = QStringLiteral(" -()/.\t");
  QString kept;
  for (QChar c : typed)
    if (!separators.contains(c))
      kept.append(c);
  return kept;
}

// Digits, "*" and "#", with one leading "+".
bool isDialNumber(const QString &number) {
  for (qsizetype i = 0; i < number.size(); ++i) {
    const QChar c = number[i];
    // "+12*#" passes, "1+2" fails because the "+" is not first, and letters fail.
    if (!(c >= u'0' && c <= u'9') && c != u'*' && c != u'#' && !(i == 0 && c == u'+'))
      return false;
  }
  // The loop accepts an empty string, so emptiness is rejected here.
  return !number.isEmpty();
}

QString currentCallTab(const SettingController *c) {
  // With no view or no current page, the page counts as the forwarding tab; otherwise the tab is
  // named by the page's "itemIdentifier" property.
  if (!c->callSettingView_ || !c->callSettingView_->currentWidget())
    return QStringLiteral("CallForward");
  return c->callSettingView_->currentWidget()->property("itemIdentifier").toString();
}
} // namespace

// ---- actions ----

void SettingController::callSettingApply(QObject *) {
  // The buttons stay off for the whole exchange; each early return below brings them back itself,
  // and a started chain brings them back when it ends.
  enable(btnCallSettingApply_, false);
  enable(btnReadCallSetStatus_, false);
  const QString tab = currentCallTab(this);
  if (tab == QLatin1String("CallForward")) {
    // Numbers that do not fit their field are refused before anything is sent.
    for (QLineEdit *field : {txdDivertWhenBusy_.data(), txdDivertWhenNotReachable_.data(),
                             txdDivertWhenNotAnswer_.data(), txdDivertAll_.data()})
      if (field && dialNumber(field->text()).toUtf8().size() > kNumberField - 1) {
        runAlertPanel(QStringLiteral("The number is too long!"));
        enableCallButtonsWhenFinished(this);
        return;
      }
    // A condition switched on needs a number the network can take; the field keeps what was typed.
    const std::pair<QCheckBox *, QLineEdit *> ticked[] = {{btnDivertAll_, txdDivertAll_},
                                                          {btnDivertWhenBusy_, txdDivertWhenBusy_},
                                                          {btnDivertWhenNotReachable_, txdDivertWhenNotReachable_},
                                                          {btnDivertWhenNotAnswer_, txdDivertWhenNotAnswer_}};
    for (const auto &[box, field] : ticked) {
      // Only enabled boxes are checked; while divert-all is on, the three conditional boxes are
      // disabled, so their numbers are not demanded.
      if (!box || !box->isChecked() || !box->isEnabled() || !field)
        continue;
      const QString number = dialNumber(field->text());
      if (number.isEmpty() || !isDialNumber(number)) {
        runAlertPanel(number.isEmpty() ? QStringLiteral("Setting_ForwardNeedsNumber")
                                       : QStringLiteral("Setting_ForwardNotANumber"));
        enableCallButtonsWhenFinished(this);
        if (field->isEnabled())
          field->setFocus();
        return;
      }
    }
    callForwardAsked_.clear();
    sendCallForwardSetting();
  } else if (tab == QLatin1String("CallWaiting")) {
    // Waiting has nothing to validate and goes out as a single request.
    sendCallWaitSetting();
  } else if (tab == QLatin1String("CallBarring")) {
    // Measured in UTF-8 bytes, as it is written into the 12-byte field.
    if (txdCallBarPassword_ && txdCallBarPassword_->text().toUtf8().size() > kPasswordField - 1) {
      runAlertPanel(QStringLiteral("The password is too long!"));
      enableCallButtonsWhenFinished(this);
      return;
    }
    callBarAsked_.clear();
    sendCallBarSetting();
  }
}

void SettingController::readCallSettingStatues(QObject *) {
  enable(btnCallSettingApply_, false);
  enable(btnReadCallSetStatus_, false);
  const QString tab = currentCallTab(this);
  // Only the visible tab is read again; the buttons return when that chain ends.
  if (tab == QLatin1String("CallForward"))
    readCallForwardSetting();
  else if (tab == QLatin1String("CallWaiting"))
    readCallWaitSetting();
  else if (tab == QLatin1String("CallBarring"))
    readCallBarSetting();
}

void SettingController::setCallForward(QObject *) {
  checkCallForwardBtnState();
}

void SettingController::checkCallForwardBtnState() {
  const bool all = checked(btnDivertAll_);
  const QList<QPair<QCheckBox *, QLineEdit *>> others = {{btnDivertWhenBusy_, txdDivertWhenBusy_},
                                                         {btnDivertWhenNotReachable_, txdDivertWhenNotReachable_},
                                                         {btnDivertWhenNotAnswer_, txdDivertWhenNotAnswer_}};
  // While divert-all is on, the three conditional boxes and their fields are disabled; otherwise a
  // field is editable only while its box is checked.
  for (const auto &[box, field] : others) {
    if (box)
      box->setEnabled(!all);
    if (field)
      field->setEnabled(!all && checked(box));
  }
  enable(txdDivertAll_, all);
}

void SettingController::setCallBarring(QObject *) {
  // Bar-all-outgoing disables international and international-EXHC; international alone disables
  // only EXHC; bar-all-incoming disables roaming. Disabled boxes of these dependent kinds are
  // skipped when sending.
  if (btnBarInternational_)
    btnBarInternational_->setEnabled(!checked(btnBarAllOutgoing_));
  if (btnBarInternationalEXHC_)
    btnBarInternationalEXHC_->setEnabled(!checked(btnBarAllOutgoing_) && !checked(btnBarInternational_));
  if (btnBarIncomingWhenRoaming_)
    btnBarIncomingWhenRoaming_->setEnabled(!checked(btnBarAllIncoming_));
}

// ---- senders ----

void SettingController::sendCallForwardSetWithMode(int mode, int reason, const QString &number) {
  // Layout of the 88 zero-filled bytes: reason at 0, mode at 4, number at 8 (up to 31 bytes, then
  // a zero), a word at 40, class at 44; the rest stays zero.
  QByteArray data(88, '\0');
  qToLittleEndian<quint32>(quint32(reason), data.data());
  qToLittleEndian<quint32>(quint32(mode), data.data() + 4);
  putText(data, 8, number.toUtf8().left(kNumberField - 1));
  qToLittleEndian<quint32>(129, data.data() + 40);
  qToLittleEndian<quint32>(kVoiceClass, data.data() + 44);
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, kCallMajor, kForwardSet, 0, 0, data);
}

void SettingController::sendCallBarSetWithMode(int mode, int reason) {
  // Remembered so the reply and read-back handlers know which facility they answer; reads also
  // pass through here, which is how the read chain moves on.
  callBarSettingFlag_ = reason;
  // Layout of the 32 bytes: facility text at 0, mode at 12, password at 16 (up to 11 bytes, then a
  // zero), class at 28.
  QByteArray data(32, '\0');
  putText(data, 0, callBarringFacilityString(reason).toLatin1());
  qToLittleEndian<quint32>(quint32(mode), data.data() + 12);
  // Reads (mode 2) carry no password.
  if (mode != 2 && txdCallBarPassword_)
    putText(data, 16, txdCallBarPassword_->text().toUtf8().left(kPasswordField - 1));
  qToLittleEndian<quint32>(kVoiceClass, data.data() + 28);
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, kCallMajor, kBarSet, 0, 0, data);
}

void SettingController::sendCallWaitSetWithMode(int mode, int enableIt) {
  // Layout: the enable value at 0, mode at 4, class at 8.
  QByteArray data(12, '\0');
  qToLittleEndian<quint32>(quint32(enableIt), data.data());
  qToLittleEndian<quint32>(quint32(mode), data.data() + 4);
  qToLittleEndian<quint32>(kVoiceClass, data.data() + 8);
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, kCallMajor, kWaitSet, 0, 0, data);
}

// ---- forwarding ----

namespace {
// Ties a row's box and field to the controller's last-read state and number, so one loop can
// compare, restore or update them together.
struct ForwardRow {
  QCheckBox *box;
  QLineEdit *field;
  int *state;
  QString *number;
};
} // namespace

// Declares a local named rows inside a member function. Its order (busy, not reachable, no answer,
// all) is the order of the read chain and of the sends in an Apply.
#define FORWARD_ROWS                                                                                                   \
  QList<ForwardRow> rows = {                                                                                           \
      {btnDivertWhenBusy_, txdDivertWhenBusy_, &divertWhenBusyState_, &divertWhenBusyNumber_},                         \
      {btnDivertWhenNotReachable_, txdDivertWhenNotReachable_, &divertWhenNotReachableState_,                          \
       &divertWhenNotReachableNumber_},                                                                                \
      {btnDivertWhenNotAnswer_, txdDivertWhenNotAnswer_, &divertWhenNotAnswerState_, &divertWhenNotAnswerNumber_},     \
      {btnDivertAll_, txdDivertAll_, &divertAllState_, &divertAllNumber_}}

void SettingController::readCallForwardSetting() {
  callForwardRead_ = true;
  // The read chain starts at the busy row and falls back to tag 1 when that box is missing.
  callForwardSettingFlag_ = btnDivertWhenBusy_ ? btnDivertWhenBusy_->property("tag").toInt() : 1;
  sendCallForwardSetWithMode(2, callForwardSettingFlag_, QString());
}

// Runs once per step: it sends the first row that differs from the last read and has not been
// asked in this Apply, then returns. After the read-back, the handlers call it again, until no row
// is left.
void SettingController::sendCallForwardSetting() {
  callForwardRead_ = false;
  FORWARD_ROWS;
  for (const ForwardRow &r : rows) {
    if (!r.box)
      continue;
    const int tag = r.box->property("tag").toInt();
    const QString text = r.field ? dialNumber(r.field->text()) : QString();
    const int state = r.box->isChecked() ? 1 : 0;
    // A row is unchanged when its state matches and, if on, so does its number; for example, a box
    // that is off and was read as 0 is skipped whatever its field holds.
    if (state == *r.state && (state == 0 || text == *r.number))
      continue;
    // A condition the network did not take in this Apply is not sent again.
    if (callForwardAsked_.contains(tag))
      continue;
    // The number is stored only when switching on, so the later comparison ignores text for rows
    // switched off.
    callForwardAsked_.insert(tag, {state, state ? text : QString()});
    callForwardSettingFlag_ = tag;
    sendCallForwardSetWithMode(state ? 3 : 4, tag, text);
    return;
  }
  bool failed = false;
  for (const ForwardRow &r : rows) {
    if (!r.box || !callForwardAsked_.contains(r.box->property("tag").toInt()))
      continue;
    const QPair<int, QString> asked = callForwardAsked_.value(r.box->property("tag").toInt());
    // An asked row fails when the read-back state differs or, when on, the read-back number
    // differs; for example, asked {1, "123"} and read back 1 with "0123" counts as failed.
    if (asked.first != (*r.state ? 1 : 0) || (asked.first && asked.second != *r.number))
      failed = true;
  }
  // When the network did not confirm what was asked, the page shows what it has.
  endCallForwardApply(!failed);
}

void SettingController::endCallForwardApply(bool confirmed) {
  // A failed Apply puts back the last-read boxes and numbers, then reapplies the divert-all
  // enabling rules.
  endCallApply(this, confirmed, callForwardAsked_, [this] {
    resetCallForwardStates();
    checkCallForwardBtnState();
  });
}

void SettingController::resetCallForwardStates() {
  FORWARD_ROWS;
  for (const ForwardRow &r : rows) {
    if (r.box)
      r.box->setChecked(*r.state != 0);
    if (r.field)
      r.field->setText(*r.number);
  }
}

void SettingController::continueReadCallForwardSetting(int status, const QString &number) {
  FORWARD_ROWS;
  for (int i = 0; i < rows.size(); ++i) {
    const ForwardRow &r = rows[i];
    // Only the row whose tag matches callForwardSettingFlag_ takes the reply; other rows are
    // untouched.
    if (!r.box || r.box->property("tag").toInt() != callForwardSettingFlag_)
      continue;
    r.box->setChecked(status != 0);
    if (r.field) {
      // The field is enabled here from the status alone; the divert-all rule is applied only at
      // the end of the chain.
      r.field->setEnabled(status != 0);
      r.field->setText(number);
    }
    *r.state = status;
    *r.number = number;
    // During an Apply, this returns here and the caller sends the next change.
    if (!callForwardRead_)
      return;
    if (i + 1 < rows.size() && rows[i + 1].box) {
      // The flag moves to the next row before the send, so the next reply lands on that row.
      callForwardSettingFlag_ = rows[i + 1].box->property("tag").toInt();
      sendCallForwardSetWithMode(2, callForwardSettingFlag_, QString());
      return;
    }
    // The last condition: the read chain ends.
    checkCallForwardBtnState();
    endCallRead(this, callForwardRead_, callForwardReadFinsihed_,
                QStringLiteral("Read Call Forwarding Status Successful!"));
    return;
  }
}

void SettingController::dealWithMsgOfReadCallForwardSetting(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.moduleId != kModuleSetting)
    return;
  // A result of 0xFF or more counts as a failure.
  if (msg.result >= 0xFF) {
    if (callForwardRead_) {
      if (endReadChain(callForwardRead_, callForwardReadFinsihed_))
        tellCall(QStringLiteral("Read Call Forwarding Status Failed!"));
      // The page goes back to the stored values, which already hold any rows read earlier in this
      // chain.
      resetCallForwardStates();
      enableCallButtonsWhenFinished(this);
      return;
    }
    // A failed read-back of an Apply: the page keeps what it last read.
    endCallForwardApply(false);
    return;
  }
  // A read-back without a voice entry counts as off with no number.
  int status = 0;
  QString number;
  // The count word is capped at 20, so at most 20 entries are parsed; when several entries match,
  // the last one wins.
  const int count = int(qMin<quint32>(msg.wordAt(0), kMaxEntries));
  for (int i = 0; i < count; ++i) {
    const int base = 4 + i * kForwardEntrySize;
    const quint32 cls = msg.wordAt(base + 4);
    if (cls != kVoiceClass && cls != kAnyClass)
      continue;
    status = int(msg.wordAt(base));
    // The number starts 8 bytes into the entry and can fill the remaining 76 bytes.
    number = textAt(msg, base + 8, kForwardEntrySize - 8);
  }
  // An Apply's read-back goes on with the next change; a read chain goes on by itself.
  const bool applying = !callForwardRead_;
  continueReadCallForwardSetting(status, number);
  if (applying)
    sendCallForwardSetting();
}

void SettingController::dealWithCallForwardSettingResult(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.moduleId != kModuleSetting)
    return;
  if (msg.result >= 0xFF && !callForwardRead_) {
    endCallForwardApply(false);
    return;
  }
  // After a successful set, or any reply during a read, the same condition is queried with mode 2,
  // so every change is read back before the next one is sent.
  sendCallForwardSetWithMode(2, callForwardSettingFlag_, QString());
}

// ---- waiting ----

void SettingController::readCallWaitSetting() {
  sendCallWaitSetWithMode(2, 1);
}

void SettingController::sendCallWaitSetting() {
  const int on = checked(btnCallWaitSetting_) ? 1 : 0;
  // Kept so that a refused change can put the box back; reset to -1 once the reply arrives.
  callWaitAsked_ = on;
  // The checked value, 0 or 1, is sent both as the mode and as the enable word.
  sendCallWaitSetWithMode(on, on);
}

void SettingController::dealWithMsgOfReadCallWaitSetting(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.moduleId != kModuleSetting)
    return;
  if (msg.result < 0xFF) {
    const int count = int(qMin<quint32>(msg.wordAt(0), kMaxEntries));
    for (int i = 0; i < count; ++i) {
      const int base = 4 + i * kWaitEntrySize;
      const quint32 cls = msg.wordAt(base + 4);
      // The last voice or any-class entry decides the box.
      if ((cls == kVoiceClass || cls == kAnyClass) && btnCallWaitSetting_)
        btnCallWaitSetting_->setChecked(msg.wordAt(base) != 0);
    }
    if (callWaitReadFinsihed_)
      tellCall(QStringLiteral("Read Call Waiting Status Successful!"));
  } else if (callWaitReadFinsihed_) {
    tellCall(QStringLiteral("Read Call Waiting Status Failed!"));
  }
  // Set after success and failure alike, so the first read stays quiet and the buttons can come
  // back.
  callWaitReadFinsihed_ = true;
  enableCallButtonsWhenFinished(this);
}

void SettingController::dealWithCallWaitSettingResult(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.moduleId != kModuleSetting)
    return;
  // Only 0 is a success; any other result (not only 255) left the setting as it was, and so
  // does the box.
  if (msg.result != 0 && callWaitAsked_ >= 0 && btnCallWaitSetting_)
    btnCallWaitSetting_->setChecked(callWaitAsked_ == 0);
  callWaitAsked_ = -1;
  tellCall(msg.result == 0 ? QStringLiteral("Settings successful!") : QStringLiteral("Settings Failed!"));
  enableCallButtonsWhenFinished(this);
}

// ---- barring ----

namespace {
// dependent marks rows that another box can disable; a disabled dependent row is not sent in an
// Apply.
struct BarRow {
  QCheckBox *box;
  int *state;
  bool dependent;
};
} // namespace

// Declares a local named rows; its order is the order of the read chain and of the Apply sends.
#define BAR_ROWS                                                                                                       \
  QList<BarRow> rows = {{btnBarAllOutgoing_, &barAllOutgoingState_, false},                                            \
                        {btnBarInternational_, &barInternationalState_, true},                                         \
                        {btnBarInternationalEXHC_, &barInternationalEXHCState_, true},                                 \
                        {btnBarAllIncoming_, &barAllIncomingState_, false},                                            \
                        {btnBarIncomingWhenRoaming_, &barIncomingWhenRoamingState_, true}}

void SettingController::readCallBarSetting() {
  callBarRead_ = true;
  // Starts the chain at bar-all-outgoing, with tag 0 when that box is missing.
  sendCallBarSetWithMode(2, btnBarAllOutgoing_ ? btnBarAllOutgoing_->property("tag").toInt() : 0);
}

void SettingController::sendCallBarSetting() {
  callBarRead_ = false;
  BAR_ROWS;
  for (const BarRow &r : rows) {
    // Works one facility per call like sendCallForwardSetting, but there is no number to compare,
    // only the checked state.
    if (!r.box || (r.dependent && !r.box->isEnabled()))
      continue;
    const int state = r.box->isChecked() ? 1 : 0;
    const int tag = r.box->property("tag").toInt();
    if (state == *r.state || callBarAsked_.contains(tag))
      continue;
    callBarAsked_.insert(tag, state);
    sendCallBarSetWithMode(state, tag);
    return;
  }
  // After the last send, each asked facility is compared with the state that was read back.
  bool failed = false;
  for (const BarRow &r : rows)
    if (r.box && callBarAsked_.contains(r.box->property("tag").toInt()) &&
        callBarAsked_.value(r.box->property("tag").toInt()) != (*r.state ? 1 : 0))
      failed = true;
  endCallBarApply(!failed);
}

void SettingController::endCallBarApply(bool confirmed) {
  endCallApply(this, confirmed, callBarAsked_, [this] { resetCallBarStates(); });
}

void SettingController::resetCallBarStates() {
  BAR_ROWS;
  for (const BarRow &r : rows)
    if (r.box)
      r.box->setChecked(*r.state != 0);
  setCallBarring(nullptr);
  // The password is cleared after a failed Apply as well as after a successful one.
  if (txdCallBarPassword_)
    txdCallBarPassword_->clear();
}

void SettingController::readCallBarSettingSuccess(int status) {
  BAR_ROWS;
  for (int i = 0; i < rows.size(); ++i) {
    const BarRow &r = rows[i];
    // Matched by the tag that sendCallBarSetWithMode stored in callBarSettingFlag_.
    if (!r.box || r.box->property("tag").toInt() != callBarSettingFlag_)
      continue;
    r.box->setChecked(status != 0);
    *r.state = status;
    // Reapplies the enabling rules after each facility, as each one can disable a later box.
    setCallBarring(nullptr);
    if (!callBarRead_)
      return;
    if (i + 1 < rows.size() && rows[i + 1].box) {
      sendCallBarSetWithMode(2, rows[i + 1].box->property("tag").toInt());
      return;
    }
    endCallRead(this, callBarRead_, callBarReadFinsihed_, QStringLiteral("Read Call Barring Status Successful!"));
    return;
  }
}

void SettingController::dealWithMsgOfReadCallBarSetting(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.moduleId != kModuleSetting)
    return;
  if (msg.result >= 0xFF) {
    if (callBarRead_)
      endCallRead(this, callBarRead_, callBarReadFinsihed_, QStringLiteral("Read Call Barring Status Failed!"));
    else // A failed read-back of an Apply: the controls show the last state read.
      endCallBarApply(false);
    return;
  }
  // A change read back goes on with the next changed facility.
  const bool applying = !callBarRead_;
  readCallBarSettingSuccess(int(msg.wordAt(0)));
  if (applying)
    sendCallBarSetting();
}

void SettingController::dealWithCallBarSettingResult(const Notification &n) {
  UIMsg msg;
  // Replies that arrive while a read chain runs are ignored here.
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.moduleId != kModuleSetting || callBarRead_)
    return;
  if (msg.result >= 0xFF) {
    endCallBarApply(false);
    return;
  }
  // A successful set is followed by a read-back of the same facility, whose reply goes on to the
  // next change.
  sendCallBarSetWithMode(2, callBarSettingFlag_);
}
