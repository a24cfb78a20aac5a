#pragma once

#include <cstdint>

// The voice call messages both modems exchange with the program (module 9): the numbers and the
// field widths, so the simulated and the real modem speak the same words.
namespace CallMessages {

constexpr uint16_t kCallModule = 9;
constexpr uint16_t kInitMajor = 2305, kInitMinor = 0;
constexpr uint16_t kEmergencyMajor = 2308, kEmergencyMinor = 145;
constexpr uint16_t kEventMajor = 2306, kIncomingMinor = 146, kStageMinor = 147, kRingMinor = 148, kWaitingMinor = 149;
constexpr uint16_t kRequestMajor = 2307, kDialMinor = 150, kHangupMinor = 151, kAnswerMinor = 152, kDtmfMinor = 153,
                   kChldMinor = 163, kListMinor = 164, kListReplyMinor = 166, kChldReplyMinor = 167;
constexpr int kDialNumberSize = 100, kEmergencyCount = 16, kEmergencyWidth = 36;
constexpr int kIncomingWidth = 116, kWaitingWidth = 44;
// An incoming call is announced again this often while it rings.
constexpr int kRingIntervalMs = 1000;

} // namespace CallMessages
