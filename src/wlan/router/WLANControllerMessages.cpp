// The router's messages: the senders fill their records from the held values, the handlers
// take the backend's reads and answers (module 10).
#include "WLANController.h"

#include "QELAlertPanel.h"
#include "WordGlobe.h"

#include <QDebug>

namespace {
using WordGlobe::word;
} // namespace

// Routes every request: to sendHook when one is set, otherwise to the message centre under module
// WLANMsg::kModule; with neither, the request is dropped without notice.
void WLANController::send(uint16_t minor, const QByteArray &data, uint16_t major) {
  if (sendHook)
    sendHook(major, minor, data);
  else if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(WLANMsg::kModule, major, minor, 0, 0, data);
}

// Encodes the held record, not the controls, so the caller copies the edits into basic first, as
// applyBasic does before calling this.
void WLANController::sendApplyWifiBasic() {
  send(WLANMsg::kSetBasic, basic.encode());
}

void WLANController::sendApplyWifiSecurity() {
  send(WLANMsg::kSetSecurity, security.encode());
}

void WLANController::sendApplyWifiSecurityShare() {
  send(WLANMsg::kSetWEP, wep.encode());
}

// Works on a copy so the held wpa keeps its own authentication; the sent value is derived from
// security.aumode, so the security mode must be held before this is sent.
void WLANController::sendApplyWifiSecurityWAP_PSK() {
  WPAKeyRecord record = wpa;
  record.authentication = WPAKeyRecord::authenticationOf(security.aumode);
  send(WLANMsg::kSetWPA, record.encode());
}

// The switch and the policy travel in one record, so changing either one sends both held values.
void WLANController::sendEnableIPFilter() {
  send(WLANMsg::kSetFilterSwitch, FilterSwitchRecord{IF_enable, IPPolicy}.encode());
}

void WLANController::sendApplyIPFilter() {
  send(WLANMsg::kSetFilterRule, ipRule.encode());
}

// Goes under the read major; the answer comes back to dealWithIPFilterList.
void WLANController::sendReadIPFilter() {
  send(WLANMsg::kReadFilterList, ListReadRequest::encode(), WLANMsg::kReadMajor);
}

void WLANController::sendEnableVirtualServer() {
  send(WLANMsg::kSetVirtualSwitch, EnableWordRecord{VS_enable}.encode());
}

void WLANController::sendApplyVirtualServer() {
  send(WLANMsg::kSetVirtualRule, vsRule.encode());
}

void WLANController::sendReadVirtualServer() {
  send(WLANMsg::kReadVirtualList, ListReadRequest::encode(), WLANMsg::kReadMajor);
}

void WLANController::sendApplyDHCP() {
  send(WLANMsg::kSetDHCP, dhcp.encode());
}

void WLANController::sendRestoreFactoryDefault() {
  send(WLANMsg::kRestoreFactory, restoreFactoryPayload());
}

// ---- handlers ----

bool WLANController::takePackage(const Notification &n, UIMsg *msg) const {
  // A package that cannot be taken, or whose major is neither read nor set, is ignored by every
  // handler.
  if (!QELMsgCenter::getMsgPackage(msg, n))
    return false;
  return msg->majorId == WLANMsg::kReadMajor || msg->majorId == WLANMsg::kSetMajor;
}

// Clears a success note first, so it does not stand beside the failure alert.
void WLANController::failedSetting() {
  if (statusNoteKey_ == QLatin1String("Settings successful!"))
    setStatusNote({});
  // Told from the reply's handler: the notice must not hold back the packages after it.
  NSBeginAlertPanelExt(word("Warning!"), word("Setting Failed!"), word("OK"));
}

namespace {
bool isRead(const UIMsg &m) {
  return m.majorId == WLANMsg::kReadMajor;
}
bool succeeded(const UIMsg &m) {
  return m.result == UIMsg::kResultSuccess;
}
// Only answers to a set count here; a failed read is neither this nor a good read, so the handlers
// let it fall through every branch.
bool failedSet(const UIMsg &m) {
  return m.majorId == WLANMsg::kSetMajor && !succeeded(m);
}
// A read the router sends must hold its whole record; a short one is not shown.
template <typename Record> std::optional<Record> readRecord(const UIMsg &m) {
  // A payload too short for the record decodes to an empty optional; it is logged, and the caller
  // shows nothing.
  const auto record = Record::decode(m.payload());
  if (!record)
    qWarning() << "WLANController: short router read" << m.majorId << "/" << m.minorId << "of" << m.dataLength
               << "bytes";
  return record;
}
} // namespace

// Replaces any Apply still under way, so late answers to the earlier one no longer match a part.
void WLANController::beginApply(const QList<ApplyPart> &parts) {
  applyParts_ = parts;
  applyTaken_.clear();
  applyRefused_.clear();
}

bool WLANController::takeApplyPart(const UIMsg &m) {
  if (m.majorId != WLANMsg::kSetMajor)
    return false;
  // Parts are matched by minor only, and the first match is removed, so two parts with the same
  // minor need two answers.
  const auto at =
      std::find_if(applyParts_.cbegin(), applyParts_.cend(), [&m](const ApplyPart &p) { return p.minor == m.minorId; });
  if (at == applyParts_.cend())
    return false;
  (succeeded(m) ? applyTaken_ : applyRefused_) << word(QString::fromLatin1(at->nameKey));
  applyParts_.erase(at);
  // For example, with the security and WPA parts pending, the first answer only records its
  // outcome; the second empties the list and tells the whole result.
  if (!applyParts_.isEmpty())
    return true;
  // Every part was taken, so success is told once, for the whole Apply.
  if (applyRefused_.isEmpty()) {
    settingApplied();
    return true;
  }
  if (statusNoteKey_ == QLatin1String("Settings successful!"))
    setStatusNote({});
  // Which part the router took and which it refused: the settings it holds now are of both.
  const QString text = applyTaken_.isEmpty()
                           ? word(QStringLiteral("Setting Failed!"))
                           : word(QStringLiteral("WLAN_ApplyPartRefused"))
                                 .arg(applyTaken_.join(QStringLiteral(", ")), applyRefused_.join(QStringLiteral(", ")));
  NSBeginAlertPanelExt(word("Warning!"), text, word("OK"));
  return true;
}

template <typename Record, typename AfterFailure, typename Show>
void WLANController::takeRecordAnswer(const Notification &n, AfterFailure afterFailure, Show show) {
  UIMsg m;
  if (!takePackage(n, &m))
    return;
  // The outcome of an Apply part is told by takeApplyPart; here each refused part only runs its
  // follow-up, such as re-enabling the tab's buttons.
  if (takeApplyPart(m)) {
    if (!succeeded(m))
      afterFailure();
    return;
  }
  // The order matters: a failed set alerts, a good read shows its record, and any other successful
  // answer is a set taken outside an Apply; a failed read matches none.
  if (failedSet(m)) {
    failedSetting();
    afterFailure();
  } else if (isRead(m) && succeeded(m)) {
    // routerAnswered runs only when the record decodes, so a short read leaves the status as it
    // was.
    if (const auto r = readRecord<Record>(m)) {
      routerAnswered();
      show(*r);
    }
  } else if (succeeded(m)) {
    settingApplied();
  }
}

void WLANController::dealWithWifi(const Notification &n) {
  // The read is decoded and then dropped, and only when it succeeded.
  UIMsg m;
  if (takePackage(n, &m) && succeeded(m))
    (void)EnableWordRecord::decode(m.payload()); // taken, never shown
}

void WLANController::dealWithDMZ(const Notification &n) {
  // Every DMZ package is taken and dropped, whatever its result.
  UIMsg m;
  (void)takePackage(n, &m); // taken, never shown
}

void WLANController::dealWithUPNP(const Notification &n) {
  UIMsg m;
  if (takePackage(n, &m) && succeeded(m))
    (void)EnableWordRecord::decode(m.payload());
}

void WLANController::dealWithWifiBasic(const Notification &n) {
  // A refused set re-enables Apply and Cancel, which applyBasic disabled, so the user can try
  // again.
  takeRecordAnswer<WLANBasicRecord>(
      n, [this] { setBasicButtons(true); }, [this](const WLANBasicRecord &r) { showBasic(r); });
}

void WLANController::dealWithWifiSecurity(const Notification &n) {
  takeRecordAnswer<WLANSecurityRecord>(
      n, [this] { setSecurityButtons(true); }, [this](const WLANSecurityRecord &r) { showSecurity(r); });
}

void WLANController::dealWithWifiSecurityShare(const Notification &n) {
  takeRecordAnswer<WEPKeyRecord>(
      n, [this] { setSecurityButtons(true); }, [this](const WEPKeyRecord &r) { showWEP(r); });
}

void WLANController::dealWithWifiSecurityWAP_PSK(const Notification &n) {
  takeRecordAnswer<WPAKeyRecord>(
      n, [this] { setSecurityButtons(true); }, [this](const WPAKeyRecord &r) { showWPA(r); });
}

void WLANController::dealWithDHCP(const Notification &n) {
  takeRecordAnswer<DHCPRecord>(
      n, [this] { setRouterButtons(true); }, [this](const DHCPRecord &r) { showDHCP(r); });
}

void WLANController::dealWithEnableIPFilter(const Notification &n) {
  // A refused change puts the switches back to their values from before the user's last change.
  takeRecordAnswer<FilterSwitchRecord>(
      n, [this] { restoreFilterSwitch(); }, [this](const FilterSwitchRecord &r) { showFilterSwitch(r); });
}

void WLANController::dealWithEnableVirtualServer(const Notification &n) {
  takeRecordAnswer<EnableWordRecord>(
      n, [this] { restoreVirtualSwitch(); }, [this](const EnableWordRecord &r) { showVirtualSwitch(r.enable); });
}

// Rule answers skip the Apply bookkeeping, and the list is decoded without the short-read check.
void WLANController::dealWithIPFilterList(const Notification &n) {
  UIMsg m;
  if (!takePackage(n, &m))
    return;
  if (failedSet(m)) {
    failedSetting();
    IFCANCEL();
  } else if (succeeded(m) && isRead(m)) {
    routerAnswered();
    showIPFilterList(IPFilterListReply::decode(m.payload()));
  } else if (succeeded(m)) {
    settingApplied();
    cleanIPList();
    refreshIPTable();
    sendReadIPFilter();
  }
}

void WLANController::dealWithVirtualServerList(const Notification &n) {
  UIMsg m;
  if (!takePackage(n, &m))
    return;
  // A refused rule alerts and cancels the edit in the sheet.
  if (failedSet(m)) {
    failedSetting();
    VSCANCEL();
  } else if (succeeded(m) && isRead(m)) {
    routerAnswered();
    showVirtualServerList(VirtualServerListReply::decode(m.payload()));
  } else if (succeeded(m)) {
    settingApplied();
    cleanVSList();
    refreshVSTable();
    sendReadVirtualServer();
  }
}
