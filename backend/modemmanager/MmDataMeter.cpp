/*
 * Reads a network interface's byte counters from the system's statistics files and turns
 * successive readings into per-connection totals and per-interval rates. start must come before
 * sample; each sample adds the growth since the previous reading and sets the rates from that
 * interval alone.
 */
#include "MmDataMeter.h"

#include <QFile>

namespace {
std::optional<quint64> readCounter(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  bool ok = false;
  // At most 32 bytes are read; content that is not a plain number after trimming gives no reading.
  const quint64 value = file.read(32).trimmed().toULongLong(&ok);
  return ok ? std::optional<quint64>(value) : std::nullopt;
}

quint64 advance(quint64 before, quint64 now) {
  // A counter that fell is taken to have restarted from zero: e.g. 900 then 300 counts 300 bytes.
  return now >= before ? now - before : now;
}
} // namespace

std::optional<MmDataMeter::Counters> MmDataMeter::readInterface(const QString &iface, const QString &root) {
  if (iface.isEmpty() || iface.contains(QLatin1Char('/')) || iface == QLatin1String("..") ||
      iface == QLatin1String("."))
    return std::nullopt;
  const QString dir = root + QLatin1Char('/') + iface + QStringLiteral("/statistics/");
  const auto tx = readCounter(dir + QStringLiteral("tx_bytes"));
  const auto rx = readCounter(dir + QStringLiteral("rx_bytes"));
  // Both files must read, so a half reading never reaches the meter.
  if (!tx || !rx)
    return std::nullopt;
  return Counters{*tx, *rx};
}

void MmDataMeter::start(Counters baseline, qint64 nowMs) {
  last_ = baseline;
  lastMs_ = nowMs;
  sent_ = received_ = 0;
  upRate_ = downRate_ = 0;
}

void MmDataMeter::sample(Counters now, qint64 nowMs) {
  const quint64 up = advance(last_.sent, now.sent);
  const quint64 down = advance(last_.received, now.received);
  sent_ += up;
  received_ += down;
  const qint64 ms = nowMs - lastMs_;
  // A zero or negative interval keeps the previous rates while the totals still grow.
  if (ms > 0) {
    // E.g. 2048 bytes over 500 ms gives 4096 bytes per second.
    upRate_ = double(up) * 1000.0 / double(ms);
    downRate_ = double(down) * 1000.0 / double(ms);
  }
  last_ = now;
  lastMs_ = nowMs;
}
