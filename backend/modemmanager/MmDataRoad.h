#pragma once

#include "MmDataMeter.h"
#include "MmDataProfile.h"
#include "UIMsg.h"

#include <QObject>
#include <QString>

#include <optional>

// One way of bringing the modem's data link up and taking it down: through NetworkManager when
// it manages the modem, else through ModemManager itself. The road reports what happened by
// its signals, never from inside bringUp or takeDown, and keeps itself current while a link is
// up (a link lost on the way reports `down`).
class MmDataRoad : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  virtual void bringUp(const MmDataProfile &profile) = 0;
  // The program's request the next bring-up answers, named when the system refuses it.
  void setRequest(const UIMsg &request) { request_ = request; }
  // Takes the link down, or gives up a bring-up under way; `down` follows.
  virtual void takeDown() = 0;
  // What the link that is up reports now: its IPv4 address, and its byte counters (since the
  // interface came up or since the link connected: the meter takes the first as its baseline).
  virtual QString address() = 0;
  virtual std::optional<MmDataMeter::Counters> counters() = 0;

protected:
  UIMsg request_;

signals:
  // The link carries data.
  void up();
  // The bring-up failed by itself (not taken down).
  void failed(const QString &why);
  // The link, or the bring-up under way, is gone: taken down or lost.
  void down();
};
