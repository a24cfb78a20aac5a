/*
 * Maps the two shared voice blocks named from the backend's bus name and, with echo on, queues
 * each frame read from the out-block until readVoiceData writes it into the in-block. Reads and
 * writes answer 0 until prepareVoiceTransfer has mapped both blocks; stopVoiceTransfer empties the
 * queue and unmaps them.
 */
#include "VoiceDataService.h"

#include <QDebug>

namespace {
VoiceDataService *current = nullptr;
} // namespace

VoiceDataService::VoiceDataService(QString backendBusName, QObject *parent)
    : QObject(parent), backendBusName_(std::move(backendBusName)) {
  // The newest service becomes instance(); the destructor clears it only while it still points
  // here.
  current = this;
}

VoiceDataService::~VoiceDataService() {
  if (current == this)
    current = nullptr;
}

VoiceDataService *VoiceDataService::instance() {
  return current;
}

bool VoiceDataService::registerOn(QDBusConnection &connection) {
  return connection.registerObject(QLatin1Char('/') + QLatin1String(VoiceService::kServiceName), this,
                                   QDBusConnection::ExportScriptableSlots);
}

int VoiceDataService::prepareVoiceTransfer() {
  pending_.clear();
  const bool in = blocks_.waveIn.attach(VoiceBlocks::blockName(VoiceBlocks::kWaveInSharedMemory, backendBusName_));
  const bool out = blocks_.waveOut.attach(VoiceBlocks::blockName(VoiceBlocks::kWaveOutSharedMemory, backendBusName_));
  // Either failure closes both, so isPrepared never sees one block mapped.
  if (!in || !out) {
    qWarning() << "vArivevorer: the voice blocks are not there";
    blocks_.waveIn.close();
    blocks_.waveOut.close();
    return 0;
  }
  return 1;
}

int VoiceDataService::writeVoiceData(int length) {
  if (!isPrepared() || length <= 0)
    return 0;
  const QByteArray frame = blocks_.waveOut.read(length);
  ++framesIn_;
  if (!echo_)
    return static_cast<int>(frame.size());
  // At 50 queued frames the oldest is dropped, so the queue keeps the newest 50.
  if (pending_.size() >= kMaxQueuedFrames)
    pending_.removeFirst();
  pending_.append(frame);
  return static_cast<int>(frame.size());
}

int VoiceDataService::readVoiceData() {
  if (!isPrepared() || pending_.isEmpty())
    return 0;
  const QByteArray frame = pending_.takeFirst();
  ++framesOut_;
  return blocks_.waveIn.write(frame.constData(), static_cast<int>(frame.size()));
}

int VoiceDataService::stopVoiceTransfer() {
  pending_.clear();
  blocks_.waveIn.close();
  blocks_.waveOut.close();
  return 1;
}
