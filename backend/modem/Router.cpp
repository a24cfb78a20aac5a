/*
 * Simulates the modem's Wi-Fi router settings from the scenario's Router section. followScenario
 * loads that section into typed records only when it differs from the one last loaded, and each
 * request handler, state and pushReads call it first. The records therefore follow a newly loaded
 * scenario but otherwise keep the changes made through requests. Read requests are answered by
 * pushing the current record. Set requests validate a decoded record, answer success or failure
 * and, on success, push the matching read so the program sees what was stored. state turns the
 * records back into the section's dictionary shape.
 */
#include "Router.h"

#include "SimulatedModem.h"

namespace {
constexpr uint8_t kFail = UIMsg::kResultFailure;

// A missing key gives the fallback; a present one is read as a 64-bit integer and truncated, so -1
// becomes 4294967295 and a non-numeric string becomes 0.
quint32 u(const QVariantMap &m, const char *key, quint32 fallback = 0) {
  const QVariant v = m.value(QLatin1String(key));
  return v.isValid() ? quint32(v.toLongLong()) : fallback;
}
QString s(const QVariantMap &m, const char *key, const QString &fallback = {}) {
  return m.value(QLatin1String(key), fallback).toString();
}
// A missing or non-dictionary value gives an empty map, so every field of that section falls back
// to its default.
QVariantMap dict(const QVariantMap &m, const char *key) {
  return m.value(QLatin1String(key)).toMap();
}

// Example: 11 passes and 10 is refused.
bool validRate(quint32 rate) {
  for (quint32 r : {0u, 1u, 2u, 5u, 6u, 9u, 11u, 12u, 18u, 24u, 36u, 48u, 54u})
    if (r == rate)
      return true;
  return false;
}

// Both ends must lie within 0..65535 and must not be reversed: 80..80 passes, 90..80 is refused.
bool validPorts(quint32 begin, quint32 end) {
  return begin <= 65535 && end <= 65535 && begin <= end;
}

IPFilterListEntry filterEntry(const QVariantMap &m) {
  IPFilterListEntry e;
  e.index = u(m, "Index");
  e.comment = s(m, "Comment");
  e.destIp = s(m, "DestIP", QStringLiteral("0.0.0.0"));
  e.sourceIp = s(m, "SourceIP", QStringLiteral("0.0.0.0"));
  e.destPortBegin = u(m, "DestPortStart");
  e.destPortEnd = u(m, "DestPortEnd");
  e.sourcePortBegin = u(m, "SourcePortStart");
  e.sourcePortEnd = u(m, "SourcePortEnd");
  e.protocol = u(m, "Protocol", 1);
  e.action = u(m, "Action");
  e.mac = s(m, "MAC", QString::fromLatin1(WLANMsg::kEmptyMac));
  return e;
}

// Uses the same keys that filterEntry reads, with numbers widened to qint64.
QVariantMap filterMap(const IPFilterListEntry &e) {
  return {{QStringLiteral("Index"), qint64(e.index)},
          {QStringLiteral("Comment"), e.comment},
          {QStringLiteral("DestIP"), e.destIp},
          {QStringLiteral("SourceIP"), e.sourceIp},
          {QStringLiteral("DestPortStart"), qint64(e.destPortBegin)},
          {QStringLiteral("DestPortEnd"), qint64(e.destPortEnd)},
          {QStringLiteral("SourcePortStart"), qint64(e.sourcePortBegin)},
          {QStringLiteral("SourcePortEnd"), qint64(e.sourcePortEnd)},
          {QStringLiteral("Protocol"), qint64(e.protocol)},
          {QStringLiteral("Action"), qint64(e.action)},
          {QStringLiteral("MAC"), e.mac}};
}

// Same approach as filterEntry: a missing IP stays empty and a missing protocol is 1.
VirtualServerListEntry virtualEntry(const QVariantMap &m) {
  VirtualServerListEntry e;
  e.index = u(m, "Index");
  e.comment = s(m, "Comment");
  e.ip = s(m, "IP");
  e.portBegin = u(m, "PortStart");
  e.portEnd = u(m, "PortEnd");
  e.protocol = u(m, "Protocol", 1);
  return e;
}

QVariantMap virtualMap(const VirtualServerListEntry &e) {
  return {{QStringLiteral("Index"), qint64(e.index)},
          {QStringLiteral("Comment"), e.comment},
          {QStringLiteral("IP"), e.ip},
          {QStringLiteral("PortStart"), qint64(e.portBegin)},
          {QStringLiteral("PortEnd"), qint64(e.portEnd)},
          {QStringLiteral("Protocol"), qint64(e.protocol)}};
}

// Returns the position of the first rule with that index, or -1.
template <typename Entry> int indexOfRule(const QList<Entry> &rules, quint32 index) {
  for (int i = 0; i < rules.size(); ++i)
    if (rules.at(i).index == index)
      return i;
  return -1;
}
} // namespace

// Every minor from kReadWifi to kReadUPNP and from kSetWifi to kRestoreFactory gets a handler. The
// scenario is followed at once, so state answers before any request arrives.
Router::Router(SimulatedModem &modem) : ModemPartOf(modem) {
  for (uint16_t minor = WLANMsg::kReadWifi; minor <= WLANMsg::kReadUPNP; ++minor)
    modem_.on(WLANMsg::kReadMajor, minor, [this](const UIMsg &m) { handleRead(m); });
  for (uint16_t minor = WLANMsg::kSetWifi; minor <= WLANMsg::kRestoreFactory; ++minor)
    modem_.on(WLANMsg::kSetMajor, minor, [this](const UIMsg &m) { handleSet(m); });
  modem_.onSimReady([this] { pushReads(); });
  followScenario();
}

void Router::followScenario() {
  // Only a new router section starts the router afresh: a SIM swap keeps its settings.
  const QVariant router = modem_.scenario().value(QStringLiteral("Router"));
  // followed_ forces the first call to load even without a Router section, because an absent
  // section compares equal to the still invalid baseRouter_. Reloading also clears any pending
  // forced failures.
  if (followed_ && router == baseRouter_)
    return;
  followed_ = true;
  baseRouter_ = router;
  // present_ records only whether the key exists; an empty dictionary still counts as a router.
  present_ = router.isValid();
  failNext_ = 0;
  loadFrom(router.toMap());
}

void Router::loadFrom(const QVariantMap &router) {
  const QVariantMap basic = dict(router, "Basic");
  basic_.apmode = u(basic, "Mode");
  basic_.ssid = s(basic, "SSID");
  basic_.apchannel = u(basic, "Channel");
  basic_.hidessid = u(basic, "HideSSID");
  basic_.aprate = u(basic, "Rate");

  const QVariantMap security = dict(router, "Security");
  security_.aumode = u(security, "Mode");
  security_.maxnum = u(security, "MaxStations", 5);

  const QVariantMap wep = dict(router, "WEP");
  // The WEP record is reset first so that keys from an earlier section do not survive. All four
  // slots are filled: missing keys stay empty and missing formats become 1.
  wep_ = WEPKeyRecord();
  wep_.shmode = u(wep, "Encryption");
  wep_.wepkeyindex = u(wep, "DefaultKey", 1);
  const QVariantList keys = wep.value(QStringLiteral("Keys")).toList();
  const QVariantList formats = wep.value(QStringLiteral("KeyFormats")).toList();
  for (int i = 0; i < 4; ++i) {
    wep_.key[i] = keys.value(i).toString();
    wep_.keyModel[i] = quint32(formats.value(i, 1).toLongLong());
  }

  const QVariantMap wpa = dict(router, "WPA");
  wpa_.wpamode = u(wpa, "Cipher");
  wpa_.presharekey = s(wpa, "PassPhrase");

  const QVariantMap filter = dict(router, "IPFilter");
  filter_.enable = u(filter, "Enable");
  filter_.policy = u(filter, "Policy");
  filterRules_.clear();
  // Filter and virtual-server rules share one numbering counter. Rules beyond kListCapacity are
  // ignored, and a rule without an index takes the number after the highest one seen so far.
  // Example: filter indices 3 and then a missing one give 3 and 4, and a following virtual rule
  // without an index gets 5.
  nextIndex_ = 1;
  for (const QVariant &v : filter.value(QStringLiteral("Rules")).toList().mid(0, WLANMsg::kListCapacity)) {
    IPFilterListEntry e = filterEntry(v.toMap());
    if (e.index == 0)
      e.index = nextIndex_;
    nextIndex_ = std::max(nextIndex_, e.index + 1);
    filterRules_ << e;
  }

  const QVariantMap virt = dict(router, "VirtualServer");
  virtualEnable_ = u(virt, "Enable");
  virtualRules_.clear();
  for (const QVariant &v : virt.value(QStringLiteral("Rules")).toList().mid(0, WLANMsg::kListCapacity)) {
    VirtualServerListEntry e = virtualEntry(v.toMap());
    if (e.index == 0)
      e.index = nextIndex_;
    nextIndex_ = std::max(nextIndex_, e.index + 1);
    virtualRules_ << e;
  }

  const QVariantMap dhcp = dict(router, "DHCP");
  dhcp_.ip_address = s(dhcp, "IPAddress", QStringLiteral("192.168.1.1"));
  dhcp_.subnet_mask = s(dhcp, "SubnetMask", QStringLiteral("255.255.255.0"));
  dhcp_.dhcp_enable = u(dhcp, "Enable");
  dhcp_.dhcp_lease = u(dhcp, "Lease");
  dhcp_.start_ip = s(dhcp, "StartIP");
  dhcp_.end_ip = s(dhcp, "EndIP");
}

QVariantMap Router::state() {
  // Returns empty when the scenario has no Router section. The keys match those loadFrom reads, so
  // loading the result gives back the same records.
  followScenario();
  if (!present_)
    return {};
  QVariantList keys, formats, filterRules, virtualRules;
  for (int i = 0; i < 4; ++i) {
    keys << wep_.key[i];
    formats << qint64(wep_.keyModel[i]);
  }
  for (const IPFilterListEntry &e : filterRules_)
    filterRules << filterMap(e);
  for (const VirtualServerListEntry &e : virtualRules_)
    virtualRules << virtualMap(e);
  return {
      {QStringLiteral("Basic"), QVariantMap{{QStringLiteral("Mode"), qint64(basic_.apmode)},
                                            {QStringLiteral("SSID"), basic_.ssid},
                                            {QStringLiteral("Channel"), qint64(basic_.apchannel)},
                                            {QStringLiteral("HideSSID"), qint64(basic_.hidessid)},
                                            {QStringLiteral("Rate"), qint64(basic_.aprate)}}},
      {QStringLiteral("Security"), QVariantMap{{QStringLiteral("Mode"), qint64(security_.aumode)},
                                               {QStringLiteral("MaxStations"), qint64(security_.maxnum)}}},
      {QStringLiteral("WEP"), QVariantMap{{QStringLiteral("Encryption"), qint64(wep_.shmode)},
                                          {QStringLiteral("DefaultKey"), qint64(wep_.wepkeyindex)},
                                          {QStringLiteral("Keys"), keys},
                                          {QStringLiteral("KeyFormats"), formats}}},
      {QStringLiteral("WPA"),
       QVariantMap{{QStringLiteral("Cipher"), qint64(wpa_.wpamode)}, {QStringLiteral("PassPhrase"), wpa_.presharekey}}},
      {QStringLiteral("IPFilter"), QVariantMap{{QStringLiteral("Enable"), qint64(filter_.enable)},
                                               {QStringLiteral("Policy"), qint64(filter_.policy)},
                                               {QStringLiteral("Rules"), filterRules}}},
      {QStringLiteral("VirtualServer"),
       QVariantMap{{QStringLiteral("Enable"), qint64(virtualEnable_)}, {QStringLiteral("Rules"), virtualRules}}},
      {QStringLiteral("DHCP"), QVariantMap{{QStringLiteral("IPAddress"), dhcp_.ip_address},
                                           {QStringLiteral("SubnetMask"), dhcp_.subnet_mask},
                                           {QStringLiteral("Enable"), qint64(dhcp_.dhcp_enable)},
                                           {QStringLiteral("Lease"), qint64(dhcp_.dhcp_lease)},
                                           {QStringLiteral("StartIP"), dhcp_.start_ip},
                                           {QStringLiteral("EndIP"), dhcp_.end_ip}}},
  };
}

bool Router::pushReads() {
  followScenario();
  if (!present_)
    return false;
  // Pushes every read record in minor order. Returns false, with nothing sent, when there is no
  // router.
  for (uint16_t minor = WLANMsg::kReadWifi; minor <= WLANMsg::kReadUPNP; ++minor)
    pushRead(minor);
  return true;
}

void Router::pushRead(uint16_t minor) {
  modem_.send(WLANMsg::kReadMajor, minor, 0, 0, readPayload(minor), WLANMsg::kModule);
}

QByteArray Router::readPayload(uint16_t minor) const {
  switch (minor) {
  case WLANMsg::kReadWifi:
  case WLANMsg::kReadUPNP:
    // Wi-Fi and UPnP always report enabled.
    return EnableWordRecord{1}.encode();
  case WLANMsg::kReadBasic:
    return basic_.encode();
  case WLANMsg::kReadSecurity:
    return security_.encode();
  case WLANMsg::kReadWEP: {
    // A read carries the keys even with encryption off, as a router keeps them.
    wlanwire::Writer w(WEPKeyRecord::kSize);
    // Layout: mode at byte 0, default key at 4, the four keys in fixed-width text slots from byte
    // 8, and their formats as four words from byte 116.
    w.u32(0, wep_.shmode);
    w.u32(4, wep_.wepkeyindex);
    for (int i = 0; i < 4; ++i) {
      w.text(8 + i * WEPKeyRecord::kKeyWidth, WEPKeyRecord::kKeyWidth, wep_.key[i]);
      w.u32(116 + i * 4, wep_.keyModel[i]);
    }
    return w.bytes();
  }
  case WLANMsg::kReadWPA: {
    WPAKeyRecord rec = wpa_;
    // The authentication word is derived from the security mode at read time, so a security change
    // shows in the next WPA read without any WPA set.
    rec.authentication = WPAKeyRecord::authenticationOf(security_.aumode);
    return rec.encode();
  }
  case WLANMsg::kReadFilterSwitch: {
    wlanwire::Writer w(FilterSwitchRecord::kSize);
    // Enable sits at byte 0 and policy at byte 4.
    w.u32(0, filter_.enable);
    w.u32(4, filter_.policy);
    return w.bytes();
  }
  case WLANMsg::kReadFilterList:
    return IPFilterListReply{filterRules_}.encode();
  case WLANMsg::kReadVirtualSwitch:
    return EnableWordRecord{virtualEnable_}.encode();
  case WLANMsg::kReadVirtualList:
    return VirtualServerListReply{virtualRules_}.encode();
  case WLANMsg::kReadDMZ:
    // DMZ is not kept, so its read is 20 zero bytes.
    return QByteArray(20, '\0');
  case WLANMsg::kReadDHCP: {
    // The router reports its pool even while its DHCP server is off.
    wlanwire::Writer w(DHCPRecord::kSize);
    // The addresses are 16-byte text fields at offsets 0, 16, 40 and 56; the enable and lease
    // words sit at 32 and 36.
    w.text(0, 16, dhcp_.ip_address);
    w.text(16, 16, dhcp_.subnet_mask);
    w.u32(32, dhcp_.dhcp_enable);
    w.u32(36, dhcp_.dhcp_lease);
    w.text(40, 16, dhcp_.start_ip);
    w.text(56, 16, dhcp_.end_ip);
    return w.bytes();
  }
  default:
    // Any other minor carries no payload.
    return {};
  }
}

void Router::handleRead(const UIMsg &request) {
  followScenario();
  // Without a router the read is answered with the failure result and no payload; with one, the
  // pushed record itself is the answer.
  if (!present_) {
    modem_.send(WLANMsg::kReadMajor, request.minorId, 0, kFail, {}, WLANMsg::kModule);
    return;
  }
  pushRead(request.minorId);
}

void Router::handleSet(const UIMsg &request) {
  followScenario();
  const uint16_t minor = request.minorId;
  // Restore factory reloads the section last followed, discarding every change made by requests,
  // answers success and pushes every read. It does not spend a forced failure.
  if (minor == WLANMsg::kRestoreFactory) {
    if (!present_) {
      modem_.send(WLANMsg::kSetMajor, minor, 0, kFail, {}, WLANMsg::kModule);
      return;
    }
    loadFrom(baseRouter_.toMap());
    modem_.send(WLANMsg::kSetMajor, minor, 0, 0, {}, WLANMsg::kModule);
    pushReads();
    return;
  }
  bool ok = present_;
  // A forced failure is spent only while a router is present, so requests to an absent router
  // leave the count unchanged.
  if (ok && failNext_ > 0) {
    --failNext_;
    ok = false;
  }
  ok = ok && apply(minor, request.payload());
  modem_.send(WLANMsg::kSetMajor, minor, 0, ok ? 0 : kFail, {}, WLANMsg::kModule);
  // After a successful set of a stored record, the matching read is pushed; its minor is the set
  // minor less kSetOffset. Sets outside kSetBasic..kSetDHCP push nothing.
  if (ok && minor >= WLANMsg::kSetBasic && minor <= WLANMsg::kSetDHCP)
    pushRead(uint16_t(minor - WLANMsg::kSetOffset));
}

bool Router::apply(uint16_t minor, const QByteArray &data) {
  switch (minor) {
  case WLANMsg::kSetWifi:
  case WLANMsg::kSetDMZ:
  case WLANMsg::kSetUPNP:
    return true; // nothing kept: the program sends none of these
  case WLANMsg::kSetBasic: {
    const auto rec = WLANBasicRecord::decode(data);
    // The mode must be at most 2, the channel at most 13 (14 is refused), the hide flag 0 or 1,
    // and the rate one that validRate accepts. A valid record replaces the whole basic record.
    if (!rec || rec->apmode > 2 || rec->apchannel > 13 || rec->hidessid > 1 || !validRate(rec->aprate))
      return false;
    basic_ = *rec;
    return true;
  }
  case WLANMsg::kSetSecurity: {
    const auto rec = WLANSecurityRecord::decode(data);
    // The mode must be at most 4 and the station count from 1 to 5.
    if (!rec || rec->aumode > 4 || rec->maxnum < 1 || rec->maxnum > 5)
      return false;
    security_ = *rec;
    return true;
  }
  case WLANMsg::kSetWEP: {
    const auto rec = WEPKeyRecord::decode(data);
    if (!rec || rec->shmode > 1)
      return false;
    if (rec->shmode == 0) {
      wep_.shmode = 0; // the keys stay in the router
      return true;
    }
    // Turning encryption on needs a default key from 1 to 4 and each key format 0 or 1; then the
    // whole record, keys included, is replaced.
    if (rec->wepkeyindex < 1 || rec->wepkeyindex > 4)
      return false;
    for (quint32 format : rec->keyModel)
      if (format > 1)
        return false;
    wep_ = *rec;
    return true;
  }
  case WLANMsg::kSetWPA: {
    const auto rec = WPAKeyRecord::decode(data);
    if (!rec || rec->wpamode > 2)
      return false;
    // Only the cipher and the passphrase are kept; the decoded record's other fields are dropped.
    wpa_.wpamode = rec->wpamode;
    wpa_.presharekey = rec->presharekey;
    return true;
  }
  case WLANMsg::kSetFilterSwitch: {
    const auto rec = FilterSwitchRecord::decode(data);
    if (!rec || rec->enable > 1 || rec->policy > 1)
      return false;
    filter_.enable = rec->enable;
    // The policy changes only while enabling: switching the filter off keeps the last policy,
    // which the next read still reports.
    if (rec->enable)
      filter_.policy = rec->policy;
    return true;
  }
  case WLANMsg::kSetFilterRule: {
    const auto rec = IPFilterRuleRecord::decode(data);
    return rec && applyFilterRule(*rec);
  }
  case WLANMsg::kSetVirtualSwitch: {
    const auto rec = EnableWordRecord::decode(data);
    if (!rec || rec->enable > 1)
      return false;
    virtualEnable_ = rec->enable;
    return true;
  }
  case WLANMsg::kSetVirtualRule: {
    const auto rec = VirtualServerRuleRecord::decode(data);
    return rec && applyVirtualRule(*rec);
  }
  case WLANMsg::kSetDHCP: {
    const auto rec = DHCPRecord::decode(data);
    if (!rec || rec->dhcp_enable > 1 || rec->ip_address.isEmpty() || rec->subnet_mask.isEmpty())
      return false;
    // The lease is checked, and stored together with the pool, only when the server is enabled;
    // switching it off keeps the last lease and pool.
    if (rec->dhcp_enable && (rec->dhcp_lease < 1 || rec->dhcp_lease > 65535))
      return false;
    dhcp_.ip_address = rec->ip_address;
    dhcp_.subnet_mask = rec->subnet_mask;
    dhcp_.dhcp_enable = rec->dhcp_enable;
    if (rec->dhcp_enable) {
      dhcp_.dhcp_lease = rec->dhcp_lease;
      dhcp_.start_ip = rec->start_ip;
      dhcp_.end_ip = rec->end_ip;
    }
    return true;
  }
  default:
    // Unknown set minors are refused.
    return false;
  }
}

bool Router::applyFilterRule(const IPFilterRuleRecord &rule) {
  const int at = indexOfRule(filterRules_, rule.if_index);
  // A delete needs an existing index; no other field of the rule is checked.
  if (rule.if_oper == kRuleDelete) {
    if (at < 0)
      return false;
    filterRules_.removeAt(at);
    return true;
  }
  // Operations numbered above kRuleDelete are refused. The protocol must be 1 to 5, the action 0
  // or 1, and both port ranges valid.
  if (rule.if_oper > kRuleDelete || rule.if_protocol < 1 || rule.if_protocol > 5 || rule.if_action > 1 ||
      !validPorts(rule.if_dest_port_b, rule.if_dest_port_e) ||
      !validPorts(rule.if_source_port_b, rule.if_source_port_e))
    return false;
  IPFilterListEntry e;
  e.comment = rule.if_name;
  e.destIp = rule.if_dest_ip;
  e.sourceIp = rule.if_source_ip;
  e.destPortBegin = rule.if_dest_port_b;
  e.destPortEnd = rule.if_dest_port_e;
  e.sourcePortBegin = rule.if_source_port_b;
  e.sourcePortEnd = rule.if_source_port_e;
  e.protocol = rule.if_protocol;
  e.action = rule.if_action;
  e.mac = rule.if_mac_address;
  // An add ignores the index in the request and takes the next number from the counter shared with
  // virtual-server rules; a full list refuses it.
  if (rule.if_oper == kRuleAdd) {
    if (filterRules_.size() >= WLANMsg::kListCapacity)
      return false;
    e.index = nextIndex_++;
    filterRules_ << e;
    return true;
  }
  // Any other operation replaces the rule with that index, keeping its index and its position.
  if (at < 0)
    return false;
  e.index = rule.if_index;
  filterRules_[at] = e;
  return true;
}

bool Router::applyVirtualRule(const VirtualServerRuleRecord &rule) {
  const int at = indexOfRule(virtualRules_, rule.vs_index);
  if (rule.vs_oper == kRuleDelete) {
    if (at < 0)
      return false;
    virtualRules_.removeAt(at);
    return true;
  }
  // Virtual-server rules allow protocols 1 to 3 and need a non-empty IP.
  if (rule.vs_oper > kRuleDelete || rule.vs_protocol < 1 || rule.vs_protocol > 3 ||
      !validPorts(rule.vs_port_b, rule.vs_port_e) || rule.vs_ip_address.isEmpty())
    return false;
  VirtualServerListEntry e;
  e.comment = rule.vs_name;
  e.ip = rule.vs_ip_address;
  e.portBegin = rule.vs_port_b;
  e.portEnd = rule.vs_port_e;
  e.protocol = rule.vs_protocol;
  // As with filter rules, an add is numbered from the shared counter, and any other operation
  // replaces an existing rule in place.
  if (rule.vs_oper == kRuleAdd) {
    if (virtualRules_.size() >= WLANMsg::kListCapacity)
      return false;
    e.index = nextIndex_++;
    virtualRules_ << e;
    return true;
  }
  if (at < 0)
    return false;
  e.index = rule.vs_index;
  virtualRules_[at] = e;
  return true;
}
