/*
 * Decides whether a speed test should run after a connection, builds the address that reports its
 * result, and keeps a timestamped log of each step. currentSetup gathers the switch, the operator
 * addresses, the iperf program and the timeouts into one SpeedTestSetup. isNeedTestSpeed clears
 * the log, fetches the operator's network list and matches the SIM's home MCC/MNC against it. One
 * shared controller observes the radio and cell notifications and stores what they carry, so that
 * uploadSpeedTestResult can put them into the result address and post it without waiting. Log
 * writes from any thread pass one mutex.
 */
#include "SpeedTestController.h"

#include "AppendFile.h"
#include "Bundle.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "KLog.h"
#include "MainWindowNeighbour.h"
#include "Neighbourhood.h"
#include "OperatorAddress.h"
#include "SafeFile.h"
#include "UrlOperation.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

namespace {
const QString kInternet = QStringLiteral("Internet");
const QString kResultName = QStringLiteral("ReadDelayTimeDownlaodUploadValusForSpeedTest");

// All writes of the log, from the worker and the main thread, go one at a time.
QMutex &logLock() {
  // A function-local static is built once, on first use, and that first construction is
  // thread-safe in C++11 and later.
  static QMutex lock;
  return lock;
}

// Points to the instance made by shareSpeedTestController. The destructor resets it, so a later
// call builds a fresh controller.
SpeedTestController *g_sharedSpeedTest = nullptr;

// A figure as the result address carries it: plain decimals, no exponent, no trailing zeros.
QString figureText(const QVariant &value) {
  if (!value.isValid() || value.isNull())
    return QStringLiteral("(null)");
  if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::UInt)
    return QString::number(value.toLongLong());
  bool ok = false;
  const double number = value.toDouble(&ok);
  // A value that does not convert to a number goes out as its own text.
  if (!ok)
    return value.toString();
  QString text = QString::number(number, 'f', 3);
  while (text.endsWith(QLatin1Char('0')))
    text.chop(1);
  if (text.endsWith(QLatin1Char('.')))
    text.chop(1);
  return text;
}

QString textOrNull(const QVariant &value) {
  // Puts the same "(null)" marker in the address as figureText, but leaves the text unformatted.
  return value.isValid() && !value.isNull() ? value.toString() : QStringLiteral("(null)");
}

QString encoded(const QString &value) {
  // Percent-encodes the UTF-8 bytes of everything except the unreserved characters, so the commas
  // and '+' of the connection-type value become %2C and %2B.
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
} // namespace

SpeedTestController::SpeedTestController(QObject *parent) : QELUIController(parent) {}

SpeedTestController::~SpeedTestController() {
  // Only the shared instance clears the pointer, so deleting any other controller leaves it in
  // place.
  if (g_sharedSpeedTest == this)
    g_sharedSpeedTest = nullptr;
}

SpeedTestController *SpeedTestController::shareSpeedTestController() {
  if (!g_sharedSpeedTest) {
    // This instance has no parent and lives until it is deleted.
    g_sharedSpeedTest = new SpeedTestController;
    // Nothing loads this one from a window description, so it registers its observers itself:
    // it is the instance that keeps the radio details and uploads the results.
    g_sharedSpeedTest->registerMessages();
  }
  return g_sharedSpeedTest;
}

void SpeedTestController::registerMessages() {
  notificationCenter->addObserver(this, QByteArrayLiteral("uploadSpeedTestResult"), kResultName);
  notificationCenter->addObserver(this, QByteArrayLiteral("setRscpRssiEcnoInfo"),
                                  QStringLiteral("ReadRscpRssiEcnoInfo"));
  notificationCenter->addObserver(this, QByteArrayLiteral("setCellIdInfo"), QStringLiteral("ReadCellIDInfo"));
}

SpeedTestTimeouts &SpeedTestController::timeouts() {
  // One set of timeouts for the process. Callers may change it through the returned reference, and
  // currentSetup copies whatever it holds at the time of the call.
  static SpeedTestTimeouts values;
  return values;
}

SpeedTestSetup SpeedTestController::currentSetup() {
  SpeedTestSetup setup;
  ConfigService *config = ConfigService::sharedConfigService();
  // With no config service the test counts as switched off.
  setup.switchedOn = config && config->isNeedTestSpeedAtConnected();
  setup.iperfParms = config ? config->getParmsForUploadTestTool() : QVariant();
  if (ConfigManager *manager = ConfigManager::sharedConfigManager()) {
    const QVariant reason = manager->getConfigurationByModuleAndKey(kInternet, QStringLiteral("DisconnectReason"));
    bool ok = false;
    const int value = reason.toInt(&ok);
    // A missing or non-numeric disconnect reason becomes 1.
    setup.disconnectReason = ok ? value : 1;
  }
  if (DeviceStatusNeighbour *device = Neighbourhood::deviceStatus())
    setup.homeMccMnc = device->currentHmccmnc();
  setup.listUrl = OperatorAddress::url(QStringLiteral("/throughputtest.txt"));
  setup.latencyUrl = OperatorAddress::url(QStringLiteral("/latency.txt"));
  setup.downloadUrl = OperatorAddress::url(QStringLiteral("/modemdltest.jpg"));
  const QUrl base = OperatorAddress::base();
  setup.iperfHost = base.host();
  // An operator address with no explicit port gives port 80.
  setup.iperfPort = base.port(80);
  // The bundle's own tool first, then the system's.
  const QString bundled = Bundle::mainBundle().resourcePath() + QStringLiteral("/iperf");
  const QFileInfo info(bundled);
  setup.iperfProgram =
      info.isFile() && info.isExecutable() ? bundled : QStandardPaths::findExecutable(QStringLiteral("iperf"));
  setup.timeouts = timeouts();
  // The setup carries the shared controller and creates it if it does not exist yet.
  setup.service = shareSpeedTestController();
  return setup;
}

// ---- deciding ----

QVariantMap SpeedTestController::readSupportTestSpeedMccMnc(const QString &text) {
  // Only a null text is reported. An empty text yields an empty map, which listAcceptsHomeNetwork
  // then rejects. A typical list reads "MCC=310", "MNC=260,410", "TEST=ON".
  if (text.isNull()) {
    writeToLogFile(QStringLiteral("Mncs is null"));
    return {};
  }
  QVariantMap list;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (const QString &line : lines) {
    // A list written with CR LF line ends reads the same.
    const QStringList parts = line.trimmed().split(QLatin1Char('='));
    if (parts.size() < 2)
      continue;
    const QString name = parts.first().trimmed();
    if (name != QLatin1String("MCC") && name != QLatin1String("MNC") && name != QLatin1String("TEST"))
      continue;
    // For a line such as "MNC=1=2" the last part, "2", is kept. A key that appears twice keeps its
    // later value.
    list.insert(name, parts.last().trimmed());
  }
  return list;
}

bool SpeedTestController::listAcceptsHomeNetwork(const QVariantMap &list, const QString &homeMccMnc) {
  // A home network of "310260" splits into MCC "310" and MNC "260".
  const QString mcc = homeMccMnc.left(3);
  const QString mnc = homeMccMnc.mid(3);
  // Without a SIM's home network nothing matches (an empty MNC would begin every entry).
  if (mcc.size() != 3 || mnc.isEmpty())
    return false;
  // TEST must be exactly "ON". The comparison is case-sensitive.
  if (list.value(QStringLiteral("MCC")).toString() != mcc ||
      list.value(QStringLiteral("TEST")).toString() != QLatin1String("ON"))
    return false;
  const QStringList entries = list.value(QStringLiteral("MNC")).toString().split(QLatin1Char(','));
  for (const QString &entry : entries)
    if (entry.trimmed().startsWith(mnc))
      return true;
  return false;
}

bool SpeedTestController::isNeedTestSpeed(const SpeedTestSetup &setup) {
  // Every decision starts with an empty log, so the log only ever describes the latest attempt.
  deleteLogFile();
  if (!setup.switchedOn)
    return false;
  QString error;
  // The list is a few lines of network codes: a longer answer is refused, never held.
  const std::optional<QByteArray> body = UrlOperation::synchronousOperation(
      {}, setup.listUrl, {}, QStringLiteral("GET"), setup.timeouts.listMs, setup.cancel.get(), &error, kMaxListBytes);
  // A failure, a timeout or an answer over kMaxListBytes leaves no body, and error holds the
  // reason that goes to the log.
  if (!body) {
    writeToLogFile(QStringLiteral("Download File throughputtest.txt: %1").arg(error));
    return false;
  }
  // Network codes are plain text: an answer with bytes that are no printable text is no list,
  // and none of it goes into the log.
  const bool plain = std::all_of(body->cbegin(), body->cend(), [](char c) {
    // Printable ASCII plus tab and line ends, so the Latin-1 conversion below only ever sees
    // ASCII.
    return (c >= 0x20 && c <= 0x7E) || c == '\n' || c == '\r' || c == '\t';
  });
  if (!plain) {
    writeToLogFile(QStringLiteral("Download File throughputtest.txt: not a list of network codes"));
    return false;
  }
  const QVariantMap list = readSupportTestSpeedMccMnc(QString::fromLatin1(*body));
  // All three fields are logged, including missing ones, which show as empty text.
  for (const char *key : {"MCC", "MNC", "TEST"}) {
    const QString name = QString::fromLatin1(key);
    writeToLogFile(QStringLiteral("%1: %2").arg(name, list.value(name).toString()));
  }
  if (listAcceptsHomeNetwork(list, setup.homeMccMnc))
    return true;
  writeToLogFile(QStringLiteral("The Sim Card Info is not exit in Service"));
  return false;
}

// ---- the result ----

QString SpeedTestController::speedTestResultAddress(const QVariantMap &result, const QString &msisdn,
                                                    const QString &homeMccMnc) const {
  // Before the first radio notification every radio field is "(null)". After it, a key the
  // notification lacked gives empty text.
  const auto radio = [this](const char *key) -> QString {
    if (!haveRadioInfo_)
      return QStringLiteral("(null)");
    return dictForRscpRssiEcno_.value(QString::fromLatin1(key)).toString();
  };
  // The order is fixed and only the first name lacks a leading '&'. With no home network, mnc and
  // mcc are empty.
  const QList<QPair<const char *, QString>> parameters{
      {"msisdn=", msisdn.isNull() ? QStringLiteral("(null)") : msisdn},
      {"&user=", QStringLiteral("kox")},
      {"&password=", QStringLiteral("r7ka2wp")},
      {"&cellid=", haveCellId_ ? cellIDForSpeedTest_ : QStringLiteral("(null)")},
      {"&mnc=", homeMccMnc.mid(3)},
      {"&mcc=", homeMccMnc.left(3)},
      {"&download=", figureText(result.value(QStringLiteral("DownloadSpeedValue")))},
      {"&upload=", figureText(result.value(QStringLiteral("UploadSpeedValue")))},
      {"&lateny=", figureText(result.value(QStringLiteral("DelayTimeValue")))},
      {"&rssi=", radio("RSSI")},
      {"&ecno=", radio("ECNO")},
      {"&rscp=", radio("RSCP")},
      {"&conntype=", QStringLiteral("EDGE,GPRS,HSDPA,HSPA+,DC-HSPA+,etc")},
      {"&disconnectionreason=", textOrNull(result.value(QStringLiteral("DisconnectionReason")))},
  };
  // The script's address ends in "/" and the parameters follow it directly.
  QString address = OperatorAddress::url(QStringLiteral("/check/checkspeed.php/"));
  for (const auto &parameter : parameters)
    address += QString::fromLatin1(parameter.first) + encoded(parameter.second);
  return address;
}

void SpeedTestController::uploadSpeedTestResult(const Notification &notification) {
  QString msisdn;
  if (ConfigManager *manager = ConfigManager::sharedConfigManager()) {
    // The phone number comes from the runtime data in the configuration. When it is absent, msisdn
    // stays null and is sent as "(null)".
    const QVariant number = manager->getConfiguration().value(kCMRuntimeDataKey).toMap().value(kRTPhoneNumber);
    if (number.isValid() && !number.isNull())
      msisdn = number.toString();
  }
  DeviceStatusNeighbour *device = Neighbourhood::deviceStatus();
  const QString address =
      speedTestResultAddress(notification.userInfo, msisdn, device ? device->currentHmccmnc() : QString());
  writeToLogFile(address);
  // Posted and left: the answer is not needed, and the main thread never waits for it.
  if (!uploader_)
    uploader_ = new QNetworkAccessManager(this);
  // The address is already encoded, so it is parsed strictly and left as it is.
  QNetworkRequest request{QUrl(address, QUrl::StrictMode)};
  request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml;charset=utf-8"));
  request.setTransferTimeout(timeouts().uploadResultMs);
  QNetworkReply *reply = uploader_->post(request, QByteArray());
  // Every finished reply, successful or not, raises the count. The reply is then deleted from the
  // event loop.
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    ++finishedUploads_;
    reply->deleteLater();
  });
}

// ---- radio details ----

void SpeedTestController::setRscpRssiEcnoInfo(const Notification &notification) {
  // Each notification replaces the whole map; values from earlier notifications are not merged in.
  dictForRscpRssiEcno_ = notification.userInfo;
  haveRadioInfo_ = true;
}

void SpeedTestController::setCellIdInfo(const Notification &notification) {
  cellIDForSpeedTest_ = notification.userInfo.value(QStringLiteral("CellIDInfo")).toString();
  haveCellId_ = true;
}

// After this call the address shows "(null)" for the radio and cell fields until new notifications
// arrive.
void SpeedTestController::clearRadioInfo() {
  dictForRscpRssiEcno_.clear();
  cellIDForSpeedTest_.clear();
  haveRadioInfo_ = haveCellId_ = false;
}

// ---- the log ----

QString SpeedTestController::logFilePath() {
  return KLog::defaultLogFolder() + QStringLiteral("/LogTest.txt");
}

QByteArray SpeedTestController::appendedLogEntry(const QByteArray &previous, const QString &text,
                                                 const QDateTime &stamp) {
  // An entry reads "dd/MM/yy HH:mm:ss", then four spaces, then the text.
  const QString entry = stamp.toString(QStringLiteral("dd/MM/yy")) + QLatin1Char(' ') +
                        stamp.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("    ") + text;
  if (previous.isEmpty())
    return entry.toUtf8();
  // Entries are joined by a single newline and the last one has no line end of its own.
  return previous + '\n' + entry.toUtf8();
}

void SpeedTestController::appendToLog(const QString &text) {
  // The same lock as deleteLogFile, so a removal never interleaves with an append.
  QMutexLocker locker(&logLock());
  const QString path = logFilePath();
  // The entry alone goes to the end: a log of years costs what a fresh one does.
  const QByteArray entry = appendedLogEntry({}, text, QDateTime::currentDateTime());
  // Any result other than NotAFile ends here, a failed append included. Only the not-a-file case
  // rewrites the log.
  if (AppendFile::append(path, entry, "\n") != AppendFile::Result::NotAFile)
    return;
  // A link at the log's place is never followed (nor a FIFO's reader fed): it counts as no log
  // and is replaced.
  SafeFile::writeAtomically(path, entry, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void SpeedTestController::deleteLogFile() {
  QMutexLocker locker(&logLock());
  // Removing a log that does not exist does nothing.
  QFile::remove(logFilePath());
}
