/*
 * Keeps the customer log: connection and radio events are queued in a CustomerLogBook and written
 * to disk once a minute and when the application closes. Notifications (plug in, unplug,
 * connection state, failure, speeds) and backend packages (RSSI, network type, LAC and cell id)
 * update the current values held in current_ and queue an event; radio readings and speeds update
 * current_ only when they differ from the stored value. Each queued event copies current_ when it
 * is added, so a line carries the values of that moment. Before each write the folder and header
 * are read again from the configuration.
 */
#include "CustomerLogController.h"

#include "ConfigManager.h"
#include "ConfigService.h"
#include "NotificationTables.h"
#include "QELMsgCenter.h"
#include "SimHexCursor.h"
#include "WordGlobe.h"

#include <QtEndian>
#include <pwd.h>
#include <unistd.h>

CustomerLogController *g_CustomerLogController = nullptr;

namespace {
constexpr int kMinuteMs = 60 * 1000;
constexpr int kNetTypeOffset = 40, kNetTypeWidth = 68;
// Only offsets below the payload size leave room to read: the LAC at 4 and the cell id at 14 both
// get min(10, 28 - offset) = 10 characters.
constexpr int kRoamInfoPayloadSize = 28, kLacOffset = 4, kCellIdOffset = 14;

// The login name of the user, as the system knows it (the environment may not tell).
QString userName() {
  // The password database comes first; the USER variable is the fallback and may be empty.
  if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_name)
    return QString::fromLocal8Bit(entry->pw_name);
  return qEnvironmentVariable("USER");
}

// The first four characters of a hexadecimal text field, as a number (0 when not one).
quint32 hexPrefix(const UIMsg &msg, int offset) {
  // Only the first four characters count: "1A2B…" gives 0x1A2B = 6699.
  const QByteArray text = SimHexCursor::fieldText(msg, offset, std::min(10, kRoamInfoPayloadSize - offset)).left(4);
  bool ok = false;
  const quint32 value = QString::fromLatin1(text).toUInt(&ok, 16);
  // A failed parse gives 0, which the callers treat as no reading.
  return ok ? value : 0;
}
} // namespace

CustomerLogController::CustomerLogController(QObject *parent) : QELUIController(parent) {
  g_CustomerLogController = this;
  book_.setPcId(userName());
  // The timer runs from construction on, so queued events wait at most about a minute before a
  // write is tried.
  connect(&writeLogTimer_, &QTimer::timeout, this, &CustomerLogController::writeLogOnTimer_);
  writeLogTimer_.start(kMinuteMs);
}

CustomerLogController::~CustomerLogController() {
  // Only the instance still registered clears the global, so a newer controller is not unset.
  if (g_CustomerLogController == this)
    g_CustomerLogController = nullptr;
}

void CustomerLogController::registerMessages() {
  registerNotification(CustomerLogNotficationTable);
  // Each entry routes one backend package to the handler named by its selector string.
  static constexpr PackageHandler kPackages[] = {
      {7, 36, "dealWithMsgOfGetRssi:"},
      {7, 37, "dealWithMsgOfNetInf:"},
      {7, 39, "dealWithMsgOfGetLacAndCellID:"},
  };
  registerPackages(kPackages);
}

void CustomerLogController::prepareBook() {
  // Without a ConfigManager the previous folder stays; an empty one makes the write fail and keeps
  // the queue.
  if (ConfigManager *config = ConfigManager::sharedConfigManager())
    book_.setFolder(config->configFilePathOfKey(kCMCVSLogFolder));
  book_.setHeader(Map_Name_Item_of_IndexString(QStringLiteral("STRING_CSV_LOG_HEADER")));
}

void CustomerLogController::addNewLogRecord(const QString &event) {
  book_.add(event, current_);
}

bool CustomerLogController::writeLogToTheFile() {
  // An empty queue skips the configuration reads entirely.
  if (book_.queued() == 0)
    return true;
  prepareBook();
  return book_.write();
}

void CustomerLogController::writeLogOnTimer_() {
  // The result is dropped: a failed write keeps the events, and the next tick tries again.
  writeLogToTheFile();
}

// ---- notifications ----

void CustomerLogController::notifyDevicePlugInForLog(const Notification &) {
  addNewLogRecord(QStringLiteral("PLUG IN MODEM"));
}

void CustomerLogController::notifyDeviceRemoveForLog(const Notification &) {
  addNewLogRecord(QStringLiteral("UNPLUG THE MODEM"));
}

void CustomerLogController::recieveSpeedDataForLog(const Notification &n) {
  const QString up = n.userInfo.value(QStringLiteral("UpSpeed")).toString();
  const QString down = n.userInfo.value(QStringLiteral("DownSpeed")).toString();
  // The stored speeds below change whatever this switch says; it only decides whether an UPLINK or
  // DOWNLINK line is queued.
  const bool speedLog = ConfigService::readBool(QStringLiteral("SetCregATCmd"), QStringLiteral("SpeedLog"));
  // An empty value is ignored, so a report with only one direction leaves the other unchanged.
  if (!up.isEmpty() && up != current_.upLink) {
    current_.upLink = up;
    if (speedLog)
      addNewLogRecord(QStringLiteral("UPLINK"));
  }
  if (!down.isEmpty() && down != current_.downLink) {
    current_.downLink = down;
    if (speedLog)
      addNewLogRecord(QStringLiteral("DOWNLINK"));
  }
}

void CustomerLogController::connectStatusChangeForLog(const Notification &) {
  // The connected flag is read when the notification arrives, so the line tells the state reached.
  addNewLogRecord(runtimeObjectForKey(kRTIsConnectted).toBool() ? QStringLiteral("CONNECTION STARTED")
                                                                : QStringLiteral("CONNECTION STOPPED"));
}

void CustomerLogController::applicationWillCloseForLog(const Notification &) {
  // The last flush; if it fails, the remaining events are never written.
  writeLogToTheFile();
}

void CustomerLogController::connectionFailed(const Notification &) {
  addNewLogRecord(QStringLiteral("CONNECTION FAILED"));
}

// ---- backend reports ----

void CustomerLogController::dealWithMsgOfGetRssi(const Notification &n) {
  UIMsg msg;
  if (QELMsgCenter::getMsgPackage(&msg, n))
    dealWithGetRssi(msg);
}

void CustomerLogController::dealWithMsgOfNetInf(const Notification &n) {
  UIMsg msg;
  if (QELMsgCenter::getMsgPackage(&msg, n))
    dealWithNetInf(msg);
}

void CustomerLogController::dealWithMsgOfGetLacAndCellID(const Notification &n) {
  UIMsg msg;
  if (QELMsgCenter::getMsgPackage(&msg, n))
    dealWithGetLacAndCellID(msg);
}

void CustomerLogController::dealWithGetRssi(const UIMsg &msg) {
  // Fewer than four bytes cannot hold the reading, so the report is ignored.
  if (msg.dataLength < 4)
    return;
  // The little-endian word is read unsigned and then taken as signed: bytes B9 FF FF FF give
  // 0xFFFFFFB9, logged as "-71".
  const QString rssi = QString::number(qint32(qFromLittleEndian<quint32>(msg.data.data())));
  // An unchanged reading queues nothing, so the log holds only changes.
  if (rssi == current_.rssi)
    return;
  current_.rssi = rssi;
  addNewLogRecord(QStringLiteral("RSSI"));
}

void CustomerLogController::dealWithNetInf(const UIMsg &msg) {
  const QString rat = QString::fromLatin1(SimHexCursor::fieldText(msg, kNetTypeOffset, kNetTypeWidth));
  if (rat == current_.rat)
    return;
  current_.rat = rat;
  addNewLogRecord(QStringLiteral("RAT"));
}

void CustomerLogController::dealWithGetLacAndCellID(const UIMsg &msg) {
  // A zero or unreadable LAC is skipped; the LAC is kept as lower-case hex, 0x1A2B becoming
  // "1a2b".
  if (const quint32 lac = hexPrefix(msg, kLacOffset)) {
    const QString text = QString::number(lac, 16);
    if (text != current_.lac) {
      current_.lac = text;
      addNewLogRecord(QStringLiteral("LAC"));
    }
  }
  if (const quint32 cell = hexPrefix(msg, kCellIdOffset)) {
    // The cell id is compared and kept in decimal while rnc takes the same number in hex: 0x00FF
    // gives "255" and "ff"; rnc changes only together with the cell id.
    const QString decimal = QString::number(cell);
    if (decimal != current_.cellId) {
      current_.cellId = decimal;
      current_.rnc = QString::number(cell, 16);
      addNewLogRecord(QStringLiteral("CELLID"));
    }
  }
}
