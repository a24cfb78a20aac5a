#include "TransferSource.h"

#include "ConfigService.h"
#include "ConnectFigures.h"
#include "DialController.h"
#include "RecordFormats.h"
#include "WordGlobe.h"

transferSource *transferForm = nullptr;

namespace {

using WordGlobe::word;

// The running speeds (kilobytes a second) read as the idle ones and the connection's own figures
// do ("2.00 MB/s", on to GB/s and TB/s): one formatter for every speed, in the units the settings
// choose.
QString speedText(double kilobytesPerSecond) {
  return ConnectFigures::formatSpeed(kilobytesPerSecond * 1024, ConnectFigures::Units::fromSettings());
}

// The running amounts read as the idle ones and the records do ("1.00 MB", on to TB): one
// formatter for every data figure. The Record's own unit setting still asks for bits.
QString amountText(double kilobytes) {
  if (ConfigService::readValue(QStringLiteral("Record"), QStringLiteral("ConnectDataUnit")).toString() ==
      QLatin1String("Kb"))
    return formatTransferData(kilobytes * 1024 * 8,
                              {QStringLiteral("%0.2f Kb"), QStringLiteral("%0.2f Mb"), QStringLiteral("%0.2f Gb")});
  return formatTransferData(kilobytes * 1024, {QStringLiteral("%0.2f KB"), QStringLiteral("%0.2f MB"),
                                               QStringLiteral("%0.2f GB"), QStringLiteral("%0.2f TB")});
}

// The idle figures are written as the running ones are ("0,00 KB/s" as "1,94 KB/s"), in the
// units the settings choose.
QString idleSpeed() {
  return ConnectFigures::formatSpeed(0, ConnectFigures::Units::fromSettings());
}
QString idleAmount() {
  return ConnectFigures::formatData(0, ConnectFigures::Units::fromSettings());
}

} // namespace

transferSource::transferSource(QObject *parent)
    : FiguresOutline("Transfer", word("Transfer Time:"), QStringLiteral("00:00:00"), parent) {
  transferForm = this;
  Upload = addGroup("Upload", "Speed:", idleSpeed(), "Data:", idleAmount());
  Download = addGroup("Download", "Speed:", idleSpeed(), "Data:", idleAmount());
}

transferSource::~transferSource() {
  if (transferForm == this)
    transferForm = nullptr;
}

void transferSource::registerMessages() {
  notificationCenter->addObserver(this, QByteArray("receiveConnectStatistics:"), QStringLiteral("ConnectStatistics"));
}

void transferSource::initializeNibResources() {
  top()->setNodeName(word("Transfer"));
  FiguresOutline::initializeNibResources();
}

QList<Node *> transferSource::rows() const {
  return {top(),
          top()->childAt(0),
          Upload,
          Upload->childAt(0),
          Upload->childAt(1),
          Download,
          Download->childAt(0),
          Download->childAt(1)};
}

void transferSource::init_transfer_view() {
  const bool diff = ConfigService::readValue(QString(), QStringLiteral("DiffSpeedWording")).toBool();
  wordRows({"Transfer", "Transfer Time:", "Upload", diff ? "Upload Speed:" : "Speed:", "Data:", "Download",
            diff ? "Download Speed:" : "Speed:", "Data:"});
  // The idle figures are written in the language too ("0,00 KB/s" in German): a switch writes
  // them anew.
  if (idleFigures_)
    clearTransferSourceView();
}

void transferSource::receiveConnectStatistics(const Notification &notification) {
  reloadTransferSendData(notification.userInfo);
}

void transferSource::reloadTransferSendData(const QVariantMap &info) {
  // A missing entry clears its row.
  auto text = [&](const char *key) {
    const QVariant v = info.value(QString::fromLatin1(key));
    return v.isValid() ? v.toString() : QString();
  };
  top()->childAt(0)->setValue(text("ConnectTime"));
  Upload->childAt(0)->setValue(text("UploadSpeed"));
  Upload->childAt(1)->setValue(text("UploadData"));
  Download->childAt(0)->setValue(text("DowloadSpeed"));
  Download->childAt(1)->setValue(text("DowloadData"));
  idleFigures_ = false;
  showRows();
}

void transferSource::reloadTransferSendData(float sendKB, float receiveKB, float sendSpeed, float receiveSpeed,
                                            qint32 connectTime) {
  const qint64 t = connectTime;
  top()->childAt(0)->setValue(
      wordedNumber(QStringLiteral("%02d:%02d:%02d"), {double(t / 3600), double(t % 3600 / 60), double(t % 60)}));
  Upload->childAt(0)->setValue(speedText(sendSpeed));
  Upload->childAt(1)->setValue(amountText(sendKB));
  Download->childAt(0)->setValue(speedText(receiveSpeed));
  Download->childAt(1)->setValue(amountText(receiveKB));
  idleFigures_ = false;
  showRows();
}

void transferSource::clearTransferSourceView() {
  if (g_DialController && g_DialController->GetisDialNow())
    return;
  Upload->childAt(0)->setValue(idleSpeed());
  Download->childAt(0)->setValue(idleSpeed());
  Upload->childAt(1)->setValue(idleAmount());
  Download->childAt(1)->setValue(idleAmount());
  idleFigures_ = true;
}
