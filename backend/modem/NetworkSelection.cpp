/*
 * Answers the network-selection requests by reading and writing the modem's scenario, so state
 * lives in three places: the "NetworkSelection" sub-map, the top-level "Band" and the "Device" map
 * that mode read-backs come from. install registers one handler per request id. The register and
 * re-check requests share answerRegistration. It looks the network up in "NetworkList", marks
 * selection manual and hands the network to NetworkRegistration. searchReply builds the fixed-size
 * list reply from the same records.
 */
#include "NetworkSelection.h"

#include "NetworkRegistration.h"
#include "SimulatedModem.h"

#include <QtEndian>
#include <cstring>

namespace NetworkSelection {

namespace {
constexpr uint16_t kSelMajor = 513;
constexpr uint16_t kSetModeMinor = 77, kSearchMinor = 79, kRegisterMinor = 80, kBandReadMinor = 82, kBandSetMinor = 83,
                   kMethodMinor = 84, kCheckMinor = 89, kCancelMinor = 90;
constexpr uint16_t kDeviceInfoMajor = 258, kDeviceInfoMinor = 75;
constexpr uint16_t kCdmaMajor = 3, kCdmaMinor = 6;
constexpr uint8_t kFail = UIMsg::kResultFailure;
constexpr int kRegisterAnswerSize = 80;

const QString kSelection = QStringLiteral("NetworkSelection");

// Every write below goes through this reference into the modem's own scenario map, so later reads
// of scenario() see the handlers' changes.
QVariantMap &editableScenario(SimulatedModem &modem) {
  return const_cast<QVariantMap &>(modem.scenario());
}

QVariantMap selection(const SimulatedModem &modem) {
  return modem.scenario().value(kSelection).toMap();
}

// The sub-map comes out as a copy, so it is changed and put back whole; setting "Cancels" keeps
// "SearchMode" and the other keys already stored.
void setSelection(SimulatedModem &modem, const QString &key, const QVariant &value) {
  QVariantMap &scenario = editableScenario(modem);
  QVariantMap sel = scenario.value(kSelection).toMap();
  sel.insert(key, value);
  scenario.insert(kSelection, sel);
}

// The device's read-back of the modes (513/76) follows what was set.
void setDeviceMode(SimulatedModem &modem, const QString &key, int value) {
  QVariantMap &scenario = editableScenario(modem);
  QVariantMap device = scenario.value(QStringLiteral("Device")).toMap();
  device.insert(key, value);
  scenario.insert(QStringLiteral("Device"), device);
}

// The read-back (513/76) of a search mode the program set (a find-mode tag: 0 2G only, 1 3G
// only, 2 2G preferred, 3 3G preferred, 4 automatic) in the read-back's words: the search mode
// (0 any, 1 2G, 2 3G) and the preference (0 none, 1 2G, 2 3G). Other tags leave it as it was.
void setReadBackOfSearchMode(SimulatedModem &modem, int tag) {
  // One row per tag, search mode first: tag 3 gives search mode 0 and preference 2.
  static const int kWords[][2] = {{1, 0}, {2, 0}, {0, 1}, {0, 2}, {0, 0}};
  if (tag < 0 || tag > 4)
    return;
  setDeviceMode(modem, QStringLiteral("SearchMode"), kWords[tag][0]);
  setDeviceMode(modem, QStringLiteral("PreferenceMode"), kWords[tag][1]);
}

// Returns the first record whose "Numeric" equals the digits. An empty numeric or a missing list
// gives an empty map, which callers treat as no such network.
QVariantMap recordWithNumeric(const SimulatedModem &modem, const QString &numeric) {
  for (const QVariant &v : modem.scenario().value(QStringLiteral("NetworkList")).toList()) {
    const QVariantMap record = v.toMap();
    if (!numeric.isEmpty() && record.value(QStringLiteral("Numeric")).toString() == numeric)
      return record;
  }
  return {};
}

// Payload::field returns exactly width bytes, so the slot is filled with NUL padding; the caller
// keeps offset plus width inside the buffer.
void putText(QByteArray &buffer, int offset, int width, const QString &text) {
  const QByteArray field = Payload::field(text, width);
  std::memcpy(buffer.data() + offset, field.constData(), size_t(width));
}

// The registration answer: a signal figure, the network's id and its technology digit.
QByteArray registerAnswer(const QString &numeric, int technology) {
  // The 80 bytes hold the float 1.0's bit pattern little-endian in bytes 0 to 3, the numeric in 4
  // to 39 and the technology character at 40, with zeros after.
  QByteArray data(kRegisterAnswerSize, '\0');
  const float quality = 1.0f;
  quint32 bits = 0;
  std::memcpy(&bits, &quality, sizeof bits);
  qToLittleEndian<quint32>(bits, data.data());
  putText(data, 4, 36, numeric);
  data[40] = technology == 2 ? '3' : '2';
  return data;
}

void answerRegistration(SimulatedModem &modem, const UIMsg &request, const QString &numeric, int technology) {
  const QVariantMap record = recordWithNumeric(modem, numeric);
  const int state = record.value(QStringLiteral("State")).toInt();
  // Fails with no data when the network is missing from the list, its state is 3 or its record
  // asks to fail; the selection is left unchanged then.
  const bool ok = !record.isEmpty() && state != 3 && !record.value(QStringLiteral("RegistrationFails")).toBool();
  if (!ok) {
    modem.send(kSelMajor, kRegisterMinor, 1, kFail, {}, request.moduleId);
    return;
  }
  setSelection(modem, QStringLiteral("SelectedMode"), 1);
  setSelection(modem, QStringLiteral("Registered"), numeric);
  setDeviceMode(modem, QStringLiteral("SelectedMode"), 1);
  // Sent before NetworkRegistration::setNetwork runs, so the program gets this reply first.
  modem.send(kSelMajor, kRegisterMinor, 1, 0, registerAnswer(numeric, technology), request.moduleId);
  // The chosen network becomes the registered one, as the device then reports it.
  const QString name = record.value(QStringLiteral("ShortName")).toString();
  // MCC is the first three digits and MNC the next two, or three when the SIM's MNCLength is 3:
  // "12345" gives 123 and 45, and "123456" with length 3 gives 123 and 456. The short name is used
  // unless empty.
  const int mncLength =
      modem.scenario().value(QStringLiteral("SIM")).toMap().value(QStringLiteral("MNCLength"), 2).toInt();
  NetworkRegistration::setNetwork(modem, name.isEmpty() ? record.value(QStringLiteral("LongName")).toString() : name,
                                  numeric.left(3), numeric.mid(3, mncLength == 3 ? 3 : 2),
                                  technology == 2 ? QStringLiteral("UMTS") : QStringLiteral("GSM"));
}
} // namespace

// Always kListSize bytes: a little-endian count, then at most kMaxRecords records, so entries past
// the thirtieth are dropped. Each 128-byte record is the state word (default 1), long name 68,
// short name 20, numeric 12 and the technology as decimal text 24 (default 2). The second record
// starts at byte 132.
QByteArray searchReply(const QVariantList &networks) {
  QByteArray data(kListSize, '\0');
  const int count = int(std::min<qsizetype>(networks.size(), kMaxRecords));
  qToLittleEndian<quint32>(quint32(count), data.data());
  for (int i = 0; i < count; ++i) {
    const QVariantMap r = networks[i].toMap();
    const int base = 4 + i * kRecordSize;
    qToLittleEndian<quint32>(quint32(r.value(QStringLiteral("State"), 1).toInt()), data.data() + base);
    putText(data, base + 4, 68, r.value(QStringLiteral("LongName")).toString());
    putText(data, base + 72, 20, r.value(QStringLiteral("ShortName")).toString());
    putText(data, base + 92, 12, r.value(QStringLiteral("Numeric")).toString());
    putText(data, base + 104, 24, QString::number(r.value(QStringLiteral("Technology"), 2).toInt()));
  }
  return data;
}

// An empty list still lets a search succeed with a count of zero; only removal makes it fail.
void setNetworkList(SimulatedModem &modem, const QVariantList &networks) {
  editableScenario(modem).insert(QStringLiteral("NetworkList"), networks);
}

void removeNetworkList(SimulatedModem &modem) {
  editableScenario(modem).remove(QStringLiteral("NetworkList"));
}

// Each key falls back to what the handlers assume when nothing was stored, such as band 3, which
// the band read also answers.
QVariantMap state(const SimulatedModem &modem) {
  const QVariantMap sel = selection(modem);
  const QVariantMap net = modem.scenario().value(QStringLiteral("Network")).toMap();
  return {
      // Automatic (tag 4) until the program sets another.
      {QStringLiteral("SearchMode"), sel.value(QStringLiteral("SearchMode"), 4)},
      {QStringLiteral("SelectedMode"), sel.value(QStringLiteral("SelectedMode"), 0)},
      {QStringLiteral("Band"), modem.scenario().value(QStringLiteral("Band"), 3)},
      {QStringLiteral("Preference"), sel.value(QStringLiteral("Preference"), 8)},
      {QStringLiteral("NationalRoaming"), net.value(QStringLiteral("NationalRoaming"), true)},
      {QStringLiteral("InternationalRoaming"), net.value(QStringLiteral("InternationalRoaming"), false)},
      {QStringLiteral("Registered"), sel.value(QStringLiteral("Registered"), QString())},
      {QStringLiteral("Searches"), sel.value(QStringLiteral("Searches"), 0)},
      {QStringLiteral("Cancels"), sel.value(QStringLiteral("Cancels"), 0)},
  };
}

void install(SimulatedModem &modem) {
  // Stores the tag and sets selection back to 0 in both the selection map and the device
  // read-back, undoing a registration's 1. A payload shorter than four bytes reads as tag 0 and is
  // still answered with success.
  modem.on(kSelMajor, kSetModeMinor, [&modem](const UIMsg &m) {
    const int mode = int(Payload::u32At(m, 0));
    setSelection(modem, QStringLiteral("SearchMode"), mode);
    setReadBackOfSearchMode(modem, mode);
    setSelection(modem, QStringLiteral("SelectedMode"), 0);
    setDeviceMode(modem, QStringLiteral("SelectedMode"), 0);
    modem.send(kSelMajor, kSetModeMinor, 1, 0, {}, m.moduleId);
  });
  modem.on(kSelMajor, kSearchMinor, [&modem](const UIMsg &m) {
    // Counted before any check, so failed searches count too.
    setSelection(modem, QStringLiteral("Searches"), selection(modem).value(QStringLiteral("Searches")).toInt() + 1);
    // A search names the kind of network it looks for; the modem keeps it as its search mode.
    if (m.dataLength >= 4) {
      setSelection(modem, QStringLiteral("SearchMode"), int(Payload::u32At(m, 0)));
      setReadBackOfSearchMode(modem, int(Payload::u32At(m, 0)));
    }
    const QVariant list = modem.scenario().value(QStringLiteral("NetworkList"));
    // Fails when the scenario has no list or the modem is unplugged, even after the mode was
    // updated.
    if (!list.isValid() || !modem.isPlugged())
      modem.send(kSelMajor, kSearchMinor, 1, kFail, {}, m.moduleId);
    else
      modem.send(kSelMajor, kSearchMinor, 1, 0, searchReply(list.toList()), m.moduleId);
  });
  modem.on(kSelMajor, kRegisterMinor, [&modem](const UIMsg &m) {
    // The digits come from bytes 8 to 75 and the technology word from byte 76. The attempt is
    // stored first, so a later re-check repeats this network even when this registration fails.
    const QString numeric = Payload::text(m, 8, 68);
    setSelection(modem, QStringLiteral("LastAttempt"), numeric);
    answerRegistration(modem, m, numeric, int(Payload::u32At(m, 76)));
  });
  modem.on(kSelMajor, kCheckMinor, [&modem](const UIMsg &m) {
    // Re-answers the last attempt as a register reply, taking the technology from its list record
    // (2 when absent). With no earlier attempt, the numeric is empty and the answer fails.
    const QString numeric = selection(modem).value(QStringLiteral("LastAttempt")).toString();
    const QVariantMap record = recordWithNumeric(modem, numeric);
    answerRegistration(modem, m, numeric, record.value(QStringLiteral("Technology"), 2).toInt());
  });
  modem.on(kSelMajor, kCancelMinor, [&modem](const UIMsg &m) {
    setSelection(modem, QStringLiteral("Cancels"), selection(modem).value(QStringLiteral("Cancels")).toInt() + 1);
    modem.send(kSelMajor, kCancelMinor, 1, 0, {}, m.moduleId);
  });
  modem.on(kSelMajor, kBandSetMinor, [&modem](const UIMsg &m) {
    // A missing band word fails instead of storing 0.
    if (m.dataLength < 4) {
      modem.send(kSelMajor, kBandSetMinor, 1, kFail, {}, m.moduleId);
      return;
    }
    // Kept at the scenario's top level, where state() and the band read look for it.
    editableScenario(modem).insert(QStringLiteral("Band"), int(Payload::u32At(m, 0)));
    modem.send(kSelMajor, kBandSetMinor, 1, 0, {}, m.moduleId);
  });
  modem.on(kSelMajor, kBandReadMinor, [&modem](const UIMsg &m) {
    modem.send(kSelMajor, kBandReadMinor, 1, 0,
               Payload::u32(quint32(modem.scenario().value(QStringLiteral("Band"), 3).toInt())), m.moduleId);
  });
  modem.on(kSelMajor, kMethodMinor, [&modem](const UIMsg &m) {
    modem.send(kSelMajor, kMethodMinor, 1, 0,
               Payload::u32(quint32(selection(modem).value(QStringLiteral("SelectedMode"), 0).toInt())), m.moduleId);
  });
  modem.on(kDeviceInfoMajor, kDeviceInfoMinor, [&modem](const UIMsg &m) {
    // Eight bytes: a zero word, then 1 when the scenario's "NDIS" is true, else 0.
    modem.send(kDeviceInfoMajor, kDeviceInfoMinor, 1, 0,
               Payload::u32(0) + Payload::u32(modem.scenario().value(QStringLiteral("NDIS")).toBool() ? 1 : 0),
               m.moduleId);
  });
  modem.on(kCdmaMajor, kCdmaMinor, [&modem](const UIMsg &m) {
    // Stored even from a short payload, which reads as 0; always answered with success.
    setSelection(modem, QStringLiteral("Preference"), int(Payload::u32At(m, 0)));
    modem.send(kCdmaMajor, kCdmaMinor, 1, 0, {}, m.moduleId);
  });
}

} // namespace NetworkSelection
