#pragma once

#include "FiguresOutline.h"

// The Transfer outline: the running connection's duration and its upload and download speed and
// amount, taken ready-formatted from the connection's once-a-second "ConnectStatistics".
class transferSource : public FiguresOutline {
  Q_OBJECT
public:
  explicit transferSource(QObject *parent = nullptr);
  ~transferSource() override;

  Q_INVOKABLE void receiveConnectStatistics(const Notification &notification);
  void reloadTransferSendData(const QVariantMap &info);
  // Formats the figures itself: kilobytes, kilobytes per second, seconds.
  void reloadTransferSendData(float sendKB, float receiveKB, float sendSpeed, float receiveSpeed, qint32 connectTime);
  void clearTransferSourceView();
  void init_transfer_view();

protected:
  void initializeNibResources() override;
  void registerMessages() override;

private:
  QList<Node *> rows() const override;

  Node *Upload = nullptr;
  Node *Download = nullptr;
  // The rows hold the idle figures (nothing came since the last clear): only those are worded
  // again at a switch; a connection's figures stay as they came.
  bool idleFigures_ = true;
};

extern transferSource *transferForm;
