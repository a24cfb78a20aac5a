/*
 * Parses each dial-parameter package into a Record, keeps the latest with a count, and
 * acknowledges it under the layout's module. Text fields are read as UTF-8 up to the first NUL and
 * integers as little-endian 32-bit values, each clipped to the package's data length.
 */
#include "DialParameters.h"

#include "DialParamsLayout.h"
#include "SimulatedModem.h"

#include <QtEndian>

namespace {
QString utf8Field(const UIMsg &msg, DialParamsLayout::TextField f) {
  // The field is clipped to the data length: offset 10, width 8 and dataLength 14 read at most 4
  // bytes, and a field starting at or past the end gives an empty string.
  const int end = std::min(f.offset + f.width, int(msg.dataLength));
  if (f.offset >= end)
    return {};
  const char *begin = reinterpret_cast<const char *>(msg.data.data()) + f.offset;
  const int len = int(std::find(begin, begin + (end - f.offset), '\0') - begin);
  return QString::fromUtf8(begin, len);
}

int int32Field(const UIMsg &msg, int offset) {
  // An integer not wholly inside the data reads as 0.
  if (offset + 4 > msg.dataLength)
    return 0;
  return qFromLittleEndian<qint32>(msg.data.data() + offset);
}
} // namespace

DialParameters::DialParameters(SimulatedModem &modem) : ModemPartOf(modem) {
  modem_.on(DialParamsLayout::kMajor, DialParamsLayout::kMinor, [this](const UIMsg &msg) {
    // Each package replaces the previous record whole, so fields a short package lacks become
    // empty or zero.
    last_ = parse(msg);
    ++received_;
    modem_.send(DialParamsLayout::kMajor, DialParamsLayout::kMinor, 1, 0, {}, DialParamsLayout::kModule);
  });
}

DialParameters::Record DialParameters::parse(const UIMsg &msg) {
  using namespace DialParamsLayout;
  Record r;
  r.apn = utf8Field(msg, kApnName);
  r.number = utf8Field(msg, kTelNumber);
  r.user = utf8Field(msg, kAccountName);
  r.password = utf8Field(msg, kPassword);
  r.pdpAddress = utf8Field(msg, kPdpAddress);
  r.preDns = utf8Field(msg, kPreDns);
  r.altDns = utf8Field(msg, kAltDns);
  r.ipv6Apn = utf8Field(msg, kIPv6ApnName);
  r.ipv6PrefDns = utf8Field(msg, kIPv6PrefDns);
  r.ipv6AltDns = utf8Field(msg, kIPv6AltDns);
  r.connectType = int32Field(msg, kConnectType);
  r.authMode = int32Field(msg, kPppFlag);
  r.pdpType = int32Field(msg, kPdpType);
  r.pdpFlag = int32Field(msg, kPdpFlag);
  r.disableAlert = int32Field(msg, kDisableAlert);
  r.mtu = int32Field(msg, kMtu);
  return r;
}
