#pragma once

#include "SmsSendRequest.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Both sides read this header: the program builds the request, the simulated modem reads it.

// The payload of a draft save (768/94): the editor's text and recipients field as typed, with
// the centre, report flag and validity the message would be sent with. Where the draft is
// stored is the backend's choice.
struct SmsDraftRequest {
  static constexpr int kSize = 7744;
  static constexpr int kTextOffset = 0, kMaxTextUnits = 3200;
  static constexpr int kTextLengthOffset = 6400;
  static constexpr int kRecipientsOffset = 6404, kRecipientsWidth = 1300;
  static constexpr int kCentreOffset = 7704, kCentreWidth = 32;
  static constexpr int kReportOffset = 7736;
  static constexpr int kValidityOffset = 7740;
  // The answer's result when the backend could not write the list the draft goes to (a full
  // disk); any other failure means the modem did not take it.
  static constexpr quint8 kResultNotWritten = 2;

  QString text;
  QString recipients;
  QString centre;
  bool report = false;
  quint32 validity = 0;

  // nullopt when the text has more than 3200 UTF-16 units, the recipients more than 1299 UTF-8
  // bytes or the centre more than 31: a cut draft would lose a number or the end of the text.
  std::optional<QByteArray> encode() const {
    using namespace smssend_detail;
    const QByteArray recipientsUtf8 = recipients.toUtf8();
    const QByteArray centreUtf8 = centre.toUtf8();
    if (text.size() > kMaxTextUnits || recipientsUtf8.size() > kRecipientsWidth - 1 ||
        centreUtf8.size() > kCentreWidth - 1)
      return std::nullopt;
    QByteArray out(kSize, '\0');
    putUnits(out, kTextOffset, text);
    putU32(out, kTextLengthOffset, quint32(text.size()));
    out.replace(kRecipientsOffset, recipientsUtf8.size(), recipientsUtf8);
    out.replace(kCentreOffset, centreUtf8.size(), centreUtf8);
    out[kReportOffset] = report ? 1 : 0;
    putU32(out, kValidityOffset, validity);
    return out;
  }

  static std::optional<SmsDraftRequest> decode(const QByteArray &payload) {
    using namespace smssend_detail;
    std::optional<QString> text = requestText<SmsDraftRequest>(payload);
    if (!text)
      return std::nullopt;
    const char *d = payload.constData();
    SmsDraftRequest r;
    r.text = std::move(*text);
    r.recipients = nulText(payload, kRecipientsOffset, kRecipientsWidth);
    r.centre = nulText(payload, kCentreOffset, kCentreWidth);
    r.report = d[kReportOffset] != 0;
    r.validity = u32At(d, kValidityOffset);
    return r;
  }
};

// What the answer to a draft save (768/94, result 0) may carry after it: where the draft went
// in the PC list, so that the program takes the one record rather than reading the list again.
// The files are told by size, modification time (ns) and inode; `growth` is where text was put in
// and how much (the text behind each moved by it), empty when the list was written whole. An
// empty payload (another modem) tells nothing, and neither does one of another kind.
struct SmsDraftStored {
  static constexpr quint32 kKind = 0x31445344; // "DSD1"
  static constexpr int kMaxGrowth = 16;
  static constexpr int kStatWidth = 32;
  static constexpr int kSize = 4 + 6 * 8 + 1 + 4 + kMaxGrowth * 16 + 8 + kStatWidth;

  qint64 beforeSize = -1, beforeMtimeNs = 0;
  quint64 beforeInode = 0;
  qint64 afterSize = -1, afterMtimeNs = 0;
  quint64 afterInode = 0;
  bool inPlace = false;
  QList<QPair<qint64, qint64>> growth;
  // The draft's time as the list holds it (seconds since 1970, UTC) and its "stat".
  qint64 dateSecs = 0;
  QString stat;

  // nullopt when it does not fit (more pieces of growth than it has room for).
  std::optional<QByteArray> encode() const {
    if (growth.size() > kMaxGrowth || stat.toUtf8().size() > kStatWidth - 1)
      return std::nullopt;
    QByteArray out(kSize, '\0');
    int at = 0;
    const auto put = [&](quint64 v) {
      for (int b = 0; b < 8; ++b)
        out[at + b] = char((v >> (8 * b)) & 0xFF);
      at += 8;
    };
    smssend_detail::putU32(out, 0, kKind);
    at = 4;
    put(quint64(beforeSize));
    put(quint64(beforeMtimeNs));
    put(beforeInode);
    put(quint64(afterSize));
    put(quint64(afterMtimeNs));
    put(afterInode);
    out[at++] = inPlace ? 1 : 0;
    smssend_detail::putU32(out, at, quint32(growth.size()));
    at += 4;
    for (int i = 0; i < kMaxGrowth; ++i) {
      put(quint64(i < growth.size() ? growth.at(i).first : 0));
      put(quint64(i < growth.size() ? growth.at(i).second : 0));
    }
    put(quint64(dateSecs));
    const QByteArray statUtf8 = stat.toUtf8();
    out.replace(at, statUtf8.size(), statUtf8);
    return out;
  }

  static std::optional<SmsDraftStored> decode(const QByteArray &payload) {
    if (payload.size() < kSize || smssend_detail::u32At(payload.constData(), 0) != kKind)
      return std::nullopt;
    const auto *d = reinterpret_cast<const uchar *>(payload.constData());
    int at = 4;
    const auto get = [&] {
      quint64 v = 0;
      for (int b = 0; b < 8; ++b)
        v |= quint64(d[at + b]) << (8 * b);
      at += 8;
      return v;
    };
    SmsDraftStored r;
    r.beforeSize = qint64(get());
    r.beforeMtimeNs = qint64(get());
    r.beforeInode = get();
    r.afterSize = qint64(get());
    r.afterMtimeNs = qint64(get());
    r.afterInode = get();
    r.inPlace = d[at++] != 0;
    const quint32 pieces = smssend_detail::u32At(payload.constData(), at);
    at += 4;
    if (pieces > quint32(kMaxGrowth))
      return std::nullopt;
    for (int i = 0; i < kMaxGrowth; ++i) {
      const qint64 from = qint64(get()), grew = qint64(get());
      if (i < int(pieces))
        r.growth.append({from, grew});
    }
    r.dateSecs = qint64(get());
    r.stat = smssend_detail::nulText(payload, at, kStatWidth);
    return r;
  }
};

// The progress of a long message (768/113): the part now going out and the number of parts,
// then the recipient's number, NUL-terminated.
struct SmsSendProgress {
  static constexpr int kSize = 100;
  static constexpr int kCurrentOffset = 0, kTotalOffset = 2;
  static constexpr int kNumberOffset = 4, kNumberWidth = kSize - kNumberOffset;

  int current = 0;
  int total = 0;
  QString number;

  QByteArray encode() const {
    QByteArray out(kSize, '\0');
    out[kCurrentOffset] = char(current & 0xFF);
    out[kCurrentOffset + 1] = char((current >> 8) & 0xFF);
    out[kTotalOffset] = char(total & 0xFF);
    out[kTotalOffset + 1] = char((total >> 8) & 0xFF);
    const QByteArray n = number.toUtf8().left(kNumberWidth - 1);
    out.replace(kNumberOffset, n.size(), n);
    return out;
  }
  // Reads only within `payload`: a short package gives zero counters and an empty number.
  static SmsSendProgress decode(const QByteArray &payload) {
    QByteArray d = payload.left(kSize);
    d.append(QByteArray(kSize - d.size(), '\0'));
    SmsSendProgress p;
    p.current = quint8(d[0]) | (quint8(d[1]) << 8);
    p.total = quint8(d[2]) | (quint8(d[3]) << 8);
    p.number = smssend_detail::nulText(d, kNumberOffset, kNumberWidth);
    return p;
  }
};

// The centre reply (768/110): the number, NUL-terminated, in 32 bytes.
struct SmsCentreReply {
  static constexpr int kSize = 32;
  static QByteArray encode(const QString &number) {
    QByteArray out(kSize, '\0');
    const QByteArray n = number.toUtf8().left(kSize - 1);
    out.replace(0, n.size(), n);
    return out;
  }
  static QString decode(const QByteArray &payload) { return smssend_detail::nulText(payload, 0, kSize); }
};
