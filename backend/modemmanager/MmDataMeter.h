#pragma once

#include <QString>

#include <optional>

// A link's byte counters as the system counts them: since the interface came up, or since the
// bearer connected. The meter turns them into what the program shows: bytes of this connection
// and the rates of the last interval.
class MmDataMeter {
public:
  struct Counters {
    quint64 sent = 0, received = 0;
  };

  // The counters of a network interface, read from "<root>/<iface>/statistics"; none when the
  // interface or its files are missing or the name could leave the folder.
  static std::optional<Counters> readInterface(const QString &iface,
                                               const QString &root = QStringLiteral("/sys/class/net"));

  // The counters read when the link came up, so only this connection's bytes count.
  void start(Counters baseline, qint64 nowMs);
  // A later reading; a counter that went backwards (the interface was renewed) counts on from
  // where it stood.
  void sample(Counters now, qint64 nowMs);

  quint64 sent() const { return sent_; }
  quint64 received() const { return received_; }
  // Bytes per second over the last interval.
  double upRate() const { return upRate_; }
  double downRate() const { return downRate_; }

private:
  Counters last_;
  qint64 lastMs_ = 0;
  quint64 sent_ = 0, received_ = 0;
  double upRate_ = 0, downRate_ = 0;
};
