#pragma once

#include "UIMsg.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Both sides read this header: the program builds the request, the simulated modem reads it.

// The payload of one send request (768/91): everything the backend needs to send one message to
// one number. The backend splits, encodes and files the message; the program only hands over
// the text, the number and a few flags.
struct SmsSendRequest {
  static constexpr int kSize = 6488;
  static constexpr int kCentreOffset = 0, kCentreWidth = 32;
  static constexpr int kReportOffset = 32;
  static constexpr int kValidityOffset = 36;
  static constexpr int kTextOffset = 40, kMaxTextUnits = 3200;
  static constexpr int kTextLengthOffset = 6440;
  static constexpr int kNumberOffset = 6444, kNumberWidth = 41;
  static constexpr int kRefOffset = 6485, kSaveInBoxOffset = 6486, kNoResultOffset = 6487;
  static constexpr int kDefaultValidity = 3;

  QString centre;
  bool report = false;
  quint32 validity = kDefaultValidity;
  QString text;
  QString number;
  quint8 ref = 0;
  bool saveInBox = false;
  bool returnResult = true;

  // nullopt when the text has more than 3200 UTF-16 units, the number more than 40 bytes or the
  // centre more than 31: such a message does not fit, and a cut one would go to a wrong number
  // or through a wrong centre, or lose its end.
  std::optional<QByteArray> encode() const;
  static std::optional<SmsSendRequest> decode(const QByteArray &payload);
};

// The send result (768/91, type 1): one word per part, non-zero when the part went out. Its
// result byte tells how the request ended: kAnswered, the modem answered it (the words say each
// part's fate); kWithdrawn, a withdraw (768/117) took it back before it reached the modem, and
// nothing went out; kUnanswered, the modem did not answer in time, and the backend follows the
// send: its outcome comes later as 768/118.
struct SmsSendResult {
  static constexpr int kMaxParts = 15;
  static constexpr int kCountOffset = 60;
  static constexpr quint8 kAnswered = 0, kWithdrawn = 3, kUnanswered = 4;
  int ok = 0;
  int failed = 0;
  int parts() const { return ok + failed; }
  static SmsSendResult fromPackage(const UIMsg &msg);
  static QByteArray payload(const QList<bool> &parts);
};

// Withdraw (768/117, type 0, no data): every send request the backend holds that has not reached
// the modem is answered kWithdrawn, oldest first, and never sent. Then the withdraw is answered
// (type 1): one word, 1 while the modem holds a send it has not answered (that one may still go
// out), else 0.
struct SmsSendWithdraw {
  static constexpr int kMinor = 117;
};

// A late outcome (768/118, type 0): a send answered kUnanswered was answered by the modem after
// all. The send result's words, then the number (kNumberWidth bytes, NUL-ended) from
// kNumberOffset. A message that went out is filed as its request asked, before this is said.
struct SmsLateSendResult {
  static constexpr int kMinor = 118;
  static constexpr int kNumberOffset = 64, kNumberWidth = 41;
  static constexpr int kSize = kNumberOffset + kNumberWidth;
  QString number;
  QList<bool> parts;
  bool sent() const { return !parts.isEmpty() && !parts.contains(false); }
  QByteArray encode() const;
  static SmsLateSendResult decode(const QByteArray &payload);
};

namespace smssend_detail {
inline void putU32(QByteArray &out, int offset, quint32 value) {
  for (int i = 0; i < 4; ++i)
    out[offset + i] = char((value >> (8 * i)) & 0xFF);
}

inline quint32 u32At(const char *data, int offset) {
  quint32 v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | quint8(data[offset + i]);
  return v;
}

inline QString nulText(const QByteArray &payload, int offset, int width) {
  const QByteArray field = payload.mid(offset, width);
  const int end = field.indexOf('\0');
  return QString::fromUtf8(end < 0 ? field : field.left(end));
}
// The text as little-endian UTF-16 units from `offset`; the caller has checked the room.
inline void putUnits(QByteArray &out, int offset, const QString &text) {
  for (int i = 0; i < text.size(); ++i) {
    const quint16 unit = text.at(i).unicode();
    out[offset + 2 * i] = char(unit & 0xFF);
    out[offset + 2 * i + 1] = char(unit >> 8);
  }
}

inline QString unitsAt(const char *data, int offset, int units) {
  QString text(units, Qt::Uninitialized);
  for (int i = 0; i < units; ++i)
    text[i] = QChar(quint16(quint8(data[offset + 2 * i]) | (quint8(data[offset + 2 * i + 1]) << 8)));
  return text;
}

// The text of a request laid out as `Request` says; nothing when the payload is short or claims
// more text than its field holds.
template <typename Request> std::optional<QString> requestText(const QByteArray &payload) {
  if (payload.size() < Request::kSize)
    return std::nullopt;
  const quint32 units = u32At(payload.constData(), Request::kTextLengthOffset);
  if (units > quint32(Request::kMaxTextUnits))
    return std::nullopt;
  return unitsAt(payload.constData(), Request::kTextOffset, int(units));
}
} // namespace smssend_detail

inline std::optional<QByteArray> SmsSendRequest::encode() const {
  using namespace smssend_detail;
  const QByteArray numberUtf8 = number.toUtf8();
  const QByteArray centreUtf8 = centre.toUtf8();
  if (text.size() > kMaxTextUnits || numberUtf8.size() > kNumberWidth - 1 || centreUtf8.size() > kCentreWidth - 1)
    return std::nullopt;
  QByteArray out(kSize, '\0');
  out.replace(kCentreOffset, centreUtf8.size(), centreUtf8);
  out[kReportOffset] = report ? 1 : 0;
  putU32(out, kValidityOffset, validity);
  putUnits(out, kTextOffset, text);
  putU32(out, kTextLengthOffset, quint32(text.size()));
  out.replace(kNumberOffset, numberUtf8.size(), numberUtf8);
  out[kRefOffset] = char(ref);
  out[kSaveInBoxOffset] = saveInBox ? 1 : 0;
  out[kNoResultOffset] = returnResult ? 0 : 1;
  return out;
}

inline std::optional<SmsSendRequest> SmsSendRequest::decode(const QByteArray &payload) {
  using namespace smssend_detail;
  std::optional<QString> text = requestText<SmsSendRequest>(payload);
  if (!text)
    return std::nullopt;
  const char *d = payload.constData();
  SmsSendRequest r;
  r.text = std::move(*text);
  r.centre = nulText(payload, kCentreOffset, kCentreWidth);
  r.report = d[kReportOffset] != 0;
  r.validity = u32At(d, kValidityOffset);
  r.number = nulText(payload, kNumberOffset, kNumberWidth);
  r.ref = quint8(d[kRefOffset]);
  r.saveInBox = d[kSaveInBoxOffset] != 0;
  r.returnResult = d[kNoResultOffset] == 0;
  return r;
}

inline SmsSendResult SmsSendResult::fromPackage(const UIMsg &msg) {
  using namespace smssend_detail;
  SmsSendResult r;
  // A short reply is read as the zero-filled package it arrives in: no parts reported.
  const char *d = reinterpret_cast<const char *>(msg.data.data());
  const quint32 count = qMin<quint32>(u32At(d, kCountOffset), kMaxParts);
  for (quint32 i = 0; i < count; ++i)
    (u32At(d, int(4 * i)) != 0 ? r.ok : r.failed) += 1;
  return r;
}

inline QByteArray SmsSendResult::payload(const QList<bool> &parts) {
  using namespace smssend_detail;
  QByteArray out(kCountOffset + 4, '\0');
  const int count = qMin<int>(parts.size(), kMaxParts);
  for (int i = 0; i < count; ++i)
    putU32(out, 4 * i, parts.at(i) ? 1 : 0);
  putU32(out, kCountOffset, quint32(count));
  return out;
}

inline QByteArray SmsLateSendResult::encode() const {
  QByteArray out = SmsSendResult::payload(parts);
  out.resize(kSize, '\0');
  const QByteArray n = number.toUtf8().left(kNumberWidth - 1);
  out.replace(kNumberOffset, n.size(), n);
  return out;
}

inline SmsLateSendResult SmsLateSendResult::decode(const QByteArray &payload) {
  using namespace smssend_detail;
  SmsLateSendResult r;
  QByteArray data = payload;
  if (data.size() < kSize)
    data.resize(kSize, '\0');
  const quint32 count = qMin<quint32>(u32At(data.constData(), SmsSendResult::kCountOffset), SmsSendResult::kMaxParts);
  for (quint32 i = 0; i < count; ++i)
    r.parts.append(u32At(data.constData(), int(4 * i)) != 0);
  r.number = nulText(data, kNumberOffset, kNumberWidth);
  return r;
}
