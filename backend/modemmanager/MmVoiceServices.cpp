/*
 * Answers three supplementary-service requests under kMajor. Forwarding and barring always get a
 * failure answer, whose minor is the read or the set answer depending on the request's mode field.
 * Call waiting is passed to ModemManager's Voice interface, and the answer is sent once the D-Bus
 * reply arrives.
 */
#include "MmVoiceServices.h"

#include "MmNames.h"
#include "MmVoiceProxy.h"
#include "ModemManagerModem.h"

#include <QDBusPendingCallWatcher>

namespace {
constexpr uint16_t kMajor = 2307;
constexpr uint16_t kForwardSet = 154, kBarSet = 155, kWaitSet = 156;
constexpr uint16_t kBarAnswer = 157, kForwardAnswer = 158, kWaitAnswer = 159, kWaitRead = 160, kBarRead = 161,
                   kForwardRead = 162;
// The query mode of all three requests.
constexpr quint32 kQuery = 2;
constexpr quint32 kVoiceClass = 1;
} // namespace

MmVoiceServices::MmVoiceServices(ModemManagerModem &modem) : MmArea(modem) {
  setObjectName(QStringLiteral("MmVoiceServices"));
  modem.on(kMajor, kForwardSet, [this](const UIMsg &m) {
    // The mode field is read at byte 4 for forwarding and at byte 12 for barring, and the query
    // mode chooses the read minor.
    fail(Payload::u32At(m, 4) == kQuery ? kForwardRead : kForwardAnswer, m.moduleId);
  });
  modem.on(kMajor, kBarSet,
           [this](const UIMsg &m) { fail(Payload::u32At(m, 12) == kQuery ? kBarRead : kBarAnswer, m.moduleId); });
  modem.on(kMajor, kWaitSet, [this](const UIMsg &m) { waiting(m); });
}

void MmVoiceServices::fail(uint16_t minor, int module) {
  modem().send(kMajor, minor, 1, UIMsg::kResultFailure, {}, module);
}

void MmVoiceServices::waiting(const UIMsg &m) {
  const quint32 mode = Payload::u32At(m, 4);
  const int module = m.moduleId;
  const uint16_t answerMinor = mode == kQuery ? kWaitRead : kWaitAnswer;
  // A mode above kQuery is refused up front, as is a modem lacking the Voice interface.
  if (!modem().hasModem() || !modem().hasInterface(QLatin1String(MmNames::kVoice)) || mode > kQuery) {
    fail(answerMinor, module);
    return;
  }
  // A proxy per request: the answer must reach the program even when the modem changes meanwhile.
  auto *voice = new MmVoiceProxy(QLatin1String(MmNames::kService), modem().modemPath(), modem().bus(), this);
  if (mode == kQuery) {
    auto *w = new QDBusPendingCallWatcher(voice->CallWaitingQuery(), this);
    // The module is captured so the late answer still goes under the request's module.
    connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, voice, module] {
      w->deleteLater();
      voice->deleteLater();
      QDBusPendingReply<bool> reply = *w;
      if (reply.isError()) {
        fail(kWaitRead, module);
        return;
      }
      // The read answer carries three u32 values: 1, then 1 or 0 for whether waiting is on, then
      // kVoiceClass.
      modem().send(kMajor, kWaitRead, 1, 0,
                   Payload::u32(1) + Payload::u32(reply.value() ? 1 : 0) + Payload::u32(kVoiceClass), module);
    });
    return;
  }
  // Mode 1 turns waiting on and mode 0 turns it off.
  auto *w = new QDBusPendingCallWatcher(voice->CallWaitingSetup(mode == 1), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, voice, module] {
    w->deleteLater();
    voice->deleteLater();
    // Only success or failure is reported, with no payload.
    modem().send(kMajor, kWaitAnswer, 1, w->isError() ? UIMsg::kResultFailure : 0, {}, module);
  });
}
