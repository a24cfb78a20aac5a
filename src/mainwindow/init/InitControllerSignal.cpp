// Signal reports: the level from 0 to 5 for every device family, its pictures, the raw radio
// values for the diagnostics and signal-detail windows, and the prefer-3G suggestion when a
// signal is lost.
#include "ConfigService.h"
#include "InitController.h"
#include "InitService.h"
#include "InitStatusView.h"
#include "Platform.h"
#include "QELAlertPanel.h"
#include "WordGlobe.h"

#include <QBoxLayout>
#include <QtEndian>
#include <algorithm>
#include <limits>

namespace {
using WordGlobe::word;

// A null module becomes a null QString, for settings without a module, as hidesRscpAndEcio reads.
bool readBool(const char *module, const char *key) {
  return ConfigService::readBool(module ? QString::fromLatin1(module) : QString(), QString::fromLatin1(key));
}

int clampToInt(qint64 v) {
  // Saturates instead of truncating; for example, 4294967295 becomes 2147483647.
  return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString rssiImage(int level) {
  // Levels 0–5 become pictures "rssi1" to "rssi6".
  return QStringLiteral("rssi") + QString::number(level + 1);
}

// Network texts after which an RSCP or Ec/Io value means nothing.
bool isSecondGenerationText(const QString &text) {
  static const QStringList kTexts = {QStringLiteral("GPRS"), QStringLiteral("EDGE"), QStringLiteral("GSM"),
                                     QStringLiteral("2G"), QStringLiteral("No Service")};
  // Whole-text matches only.
  return kTexts.contains(text);
}
} // namespace

// ---- level tables ----

int InitController::levelOfCsq(qint64 csq) {
  // Values 0–2, 99 and anything outside 3–31 give 0. For example, 14 falls in 13–15 and gives 4.
  if (csq < 3 || csq > 31)
    return 0;
  if (csq >= 16)
    return 5;
  if (csq >= 13)
    return 4;
  if (csq >= 10)
    return 3;
  if (csq >= 7)
    return 2;
  return 1;
}

int InitController::levelOf1X(qint64 value) {
  // Only these exact values map; anything in between, e.g. 20, gives 0.
  switch (value) {
  case 10:
    return 1;
  case 15:
    return 2;
  case 22:
    return 3;
  case 28:
    return 4;
  case 31:
    return 5;
  default:
    return 0;
  }
}

int InitController::levelOfCdma(qint64 value) {
  // Lower is stronger. 0 or less and 120 or more give 0; for example, 80 falls in 75–84 and gives
  // 3.
  if (value <= 0 || value >= 120)
    return 0;
  if (value >= 95)
    return 1;
  if (value >= 85)
    return 2;
  if (value >= 75)
    return 3;
  if (value >= 65)
    return 4;
  return 5;
}

int InitController::levelOf2GRssi(qint64 rssiDbm) {
  // For example, −90 dBm is above −94 and at most −88, so it gives 3. −107 still gives 1, while
  // −108 gives 0.
  if (rssiDbm < -107)
    return 0;
  if (rssiDbm <= -100)
    return 1;
  if (rssiDbm <= -94)
    return 2;
  if (rssiDbm <= -88)
    return 3;
  if (rssiDbm <= -82)
    return 4;
  return 5;
}

int InitController::levelOf3G(qint64 rscpDbm, qint64 ecioDb) {
  struct Threshold {
    int level, rscp, ecio;
  };
  static constexpr Threshold kThresholds[] = {
      {5, -91, -8}, {4, -97, -10}, {3, -104, -12}, {2, -111, -15}, {1, -115, -18}};
  // The first row where both values reach their thresholds wins. For example, RSCP −100 with Ec/Io
  // −13 fails rows 5–3 and gives 2.
  for (const Threshold &t : kThresholds)
    if (rscpDbm >= t.rscp && ecioDb >= t.ecio)
      return t.level;
  return 0;
}

// ---- views ----

QLabel *InitController::ensureSignalView(QPointer<QLabel> &view, const char *name) {
  // Created once and hidden, then placed just after signalImage, or last if that is not in the
  // row. Without a status view it returns the null pointer it holds.
  if (view || !statusView)
    return view;
  auto *label = new QLabel(statusView);
  label->setObjectName(QString::fromLatin1(name));
  label->hide();
  if (auto *row = qobject_cast<QBoxLayout *>(statusView->layout())) {
    const int at = row->indexOf(statusView->signalImage);
    row->insertWidget(at < 0 ? row->count() : at + 1, label);
  }
  // Held in a QPointer, so if the label is destroyed the next call builds a new one.
  view = label;
  return label;
}

void InitController::showEvdoImage(const QString &imageName) {
  showImage(ensureSignalView(m_evdoStatus, "imageEvdoStatus"), imageName);
}

void InitController::setEvdoViewsVisible(bool visible) {
  if (visible) {
    ensureSignalView(m_evdoStatus, "imageEvdoStatus");
    ensureSignalView(m_evdoStatusLabel, "labelEvdoStatus");
    ensureSignalView(m_rssiStatusLabel, "labelRssiStatus");
    // The captions are set only when showing, so hiding never creates views.
    if (m_evdoStatusLabel)
      m_evdoStatusLabel->setText(word(QStringLiteral("EVDO")));
    if (m_rssiStatusLabel)
      m_rssiStatusLabel->setText(word(QStringLiteral("1X")));
  }
  // Hiding touches only views that already exist.
  for (QLabel *view : {m_evdoStatus.data(), m_evdoStatusLabel.data(), m_rssiStatusLabel.data()})
    if (view)
      view->setVisible(visible);
}

void InitController::initWithCDMA() {
  // The roaming picture follows the status area's layout; the two signal pictures and their
  // labels come forward, and the diagnostics window keeps only the rows a CDMA device has.
  setEvdoViewsVisible(true);
  diagUseCdmaLayout();
}

void InitController::initSignalViewsForPlatform() {
  switch (Platform::sharedPlatform()->platform()) {
  // TK330 shows the EVDO views but keeps the standard diagnostics layout.
  case Platform::kPlatformTK330:
    setEvdoViewsVisible(true);
    break;
  case Platform::kPlatformCDMA:
    initWithCDMA();
    break;
  default:
    setEvdoViewsVisible(false);
    break;
  }
}

void InitController::signalDeviceRemoved() {
  // Stops a pending suggestion from firing for a device that is gone.
  timerAlertSelect3GPrefer_.stop();
  allowAlertSel3GPreferWhenSignalToNoSignal_ = true;
  // The next device starts without signal: a stale value would count as a signal lost at its
  // first report and bring the prefer-3G suggestion for a loss that never happened.
  m_SignalStrength = 0;
  initSignalViewsForPlatform();
  // Sets the EVDO picture back to the level-0 image.
  if (m_evdoStatus)
    showImage(m_evdoStatus, QStringLiteral("rssi1"));
  setIndiaDidoroSignal(0);
}

// ---- handlers ----

void InitController::dealWithMsgOfCheckSignalStatus(const Notification &n) {
  UIMsg msg;
  // With IceraSignal on, dealWithMsgOfCheckSignalStatusIcera handles signal instead; it has the
  // opposite gate, so only one handler acts.
  if (!readPackage(n, &msg) || readBool("Main", "IceraSignal"))
    return;
  // A '1' at tail[2] marks a CDMA reply, whatever the platform.
  if (msg.tail[2] == '1') {
    dealWithMsgOfCheckCDMASignalStatus(msg);
    return;
  }
  // Other platforms ignore the reply.
  switch (Platform::sharedPlatform()->platform()) {
  case Platform::kPlatformOther:
  case Platform::kPlatformIcera:
    displayQualcomWCDMASignal(msg);
    break;
  case Platform::kPlatformCDMA:
    displayQualcomCDMASignal(msg);
    break;
  default:
    break;
  }
}

void InitController::displayQualcomWCDMASignal(const UIMsg &msg) {
  quint32 csq = 0;
  if (!msg.readWord(0, &csq))
    return;
  // This stores the raw CSQ where the Qrssi handler stores a level. Both are only compared with 0.
  m_SignalStrength = clampToInt(csq);
  setSignalStrength(levelOfCsq(csq));
  // The signal quality in 2 dB steps from -113 dBm; 99 (and anything past 31) is "not known".
  signalDetailRssi_ = csq <= 31 ? QStringLiteral("%1 dBm").arg(-113 + 2 * int(csq)) : QString();
  refreshRssiLacCiWindow();
}

void InitController::displayQualcomCDMASignal(const UIMsg &msg) {
  quint32 x = 0, evdo = 0;
  // Here the 1X value is at byte 0 and EVDO at byte 8, while the CDMA status reply reads 0 and 4.
  if (!msg.readWord(0, &x) || !msg.readWord(8, &evdo))
    return;
  display1XSignal(qint32(x));
  displayEvdoSignal(qint32(evdo));
  displayNetworkStatus(qint32(x), qint32(evdo));
}

void InitController::display1XSignal(qint64 value) {
  setSignalStrength(levelOf1X(value));
}

void InitController::displayEvdoSignal(qint64 value) {
  // Only exact values map; 99 gives the full level and is also counted as valid by
  // displayNetworkStatus.
  int level = 0;
  switch (value) {
  case 20:
    level = 1;
    break;
  case 40:
    level = 2;
    break;
  case 60:
    level = 3;
    break;
  case 80:
    level = 4;
    break;
  case 99:
    level = 5;
    break;
  default:
    break;
  }
  showEvdoImage(rssiImage(level));
}

void InitController::displayNetworkStatus(qint64 value1X, qint64 valueEvdo) {
  // For example, 1X 15 with EVDO 0 gives "CDMA 1X".
  const bool has1X = value1X >= 1 && value1X <= 31;
  const bool hasEvdo = valueEvdo >= 1 && valueEvdo <= 99;
  QString text = QStringLiteral("No Service");
  if (has1X && hasEvdo)
    text = QStringLiteral("1X-EVDO");
  else if (has1X)
    text = QStringLiteral("CDMA 1X");
  else if (hasEvdo)
    text = QStringLiteral("EVDO");
  setNetworkStatus(word(text));
}

void InitController::dealWithMsgOfCheckCDMASignalStatus(const UIMsg &msg) {
  quint32 rawX = 0, rawEvdo = 0;
  if (!msg.readWord(0, &rawX) || !msg.readWord(4, &rawEvdo))
    return;
  // The words are reinterpreted as signed, so a reported −1 stays negative and falls outside every
  // valid range.
  const qint64 x = qint32(rawX), evdo = qint32(rawEvdo);
  setSignalStrength(levelOfCdma(x));
  showEvdoImage(rssiImage(levelOfCdma(evdo)));
  const bool valid1X = x >= 1 && x <= 119;
  const bool validEvdo = evdo >= 1 && evdo <= 119;
  // Checked in order: neither valid, both, 1X at 11 or more alone, then EVDO alone. For example,
  // 1X 5 with EVDO 0 matches none of the branches.
  if (!valid1X && !validEvdo)
    setNetworkStatus(word(QStringLiteral("No Service")));
  else if (valid1X && validEvdo)
    setNetworkStatus(word(QStringLiteral("1X-EVDO")));
  else if (x >= 11 && x <= 119)
    setNetworkStatus(word(QStringLiteral("CDMA 1X")));
  else if (!valid1X)
    setNetworkStatus(word(QStringLiteral("EVDO")));
  // A weak 1X value (1 to 10) without EVDO keeps the text it had.
}

void InitController::dealWithMsgOfCheckQrssiSignalStatus(const Notification &n) {
  UIMsg msg;
  quint32 w0 = 0, w1 = 0, w2 = 0;
  if (!readPackage(n, &msg) || !msg.readWord(0, &w0) || !msg.readWord(4, &w1) || !msg.readWord(8, &w2))
    return;
  // Word 0 holds the received power's magnitude, so it is negated here.
  const qint64 rssi = -qint64(w0);
  int level = 0;
  qint64 rscp = w2, ecio = w1;
  // 1000 in either the Ec/Io or the RSCP word means no 3G values, so the level comes from RSSI
  // alone and the raw words are passed on.
  if (w1 == 1000 || w2 == 1000) {
    level = levelOf2GRssi(rssi);
  } else {
    // Half-dB steps. For example, w1 24 and w2 200 give Ec/Io −12 and RSCP −100, which is level 3.
    ecio = -qint64(w1) / 2;
    rscp = -qint64(w2) / 2;
    level = levelOf3G(rscp, ecio);
  }
  // A drop from a non-zero value to 0 starts the suggestion timer, so this must be checked before
  // m_SignalStrength is overwritten below.
  if (readBool("Internet", "z3iAlertSel3G_PreferWhenSignalToNoSignal") && level == 0 && m_SignalStrength != 0 &&
      getCurrentNetWorkPreferedMode() == 1 && allowAlertSel3GPreferWhenSignalToNoSignal_)
    startTimerOfAlertSelect3GPreferIfNoSignalWithSeconds(
        ConfigService::readValue(QStringLiteral("Main"), QStringLiteral("timeToAlertSel3G_PreferIfNoSigal"))
            .toDouble());
  m_SignalStrength = level;
  setSignalStrength(level);
  // The modem reports the received power's magnitude.
  signalDetailRssi_ = QStringLiteral("-%1 dBm").arg(w0);
  refreshRssiLacCiWindow();
  // RSSI, RSCP and Ec/Io are 64-bit here, so they are clamped before going on as int.
  setRssiSignalWithRSCP(clampToInt(rscp), clampToInt(rssi), clampToInt(ecio));
}

void InitController::dealWithMsgOfCheckSignalStatusIcera(const Notification &n) {
  UIMsg msg;
  // The opposite of the gate in dealWithMsgOfCheckSignalStatus.
  if (!readPackage(n, &msg) || !readBool("Main", "IceraSignal"))
    return;
  quint32 mode = 0, w1 = 0, w2 = 0, w3 = 0;
  if (!msg.readWord(0, &mode) || !msg.readWord(4, &w1) || !msg.readWord(8, &w2) || !msg.readWord(12, &w3))
    return;
  const int rssi = qint32(w1), rscp = qint32(w2), ecio = qint32(w3);
  InitService *service = InitService::sharedInitService();
  // Mode 1 is 2G, read from RSSI with flag 0; mode 2 is 3G with flag 1. Any other mode shows 0 and
  // leaves the flag as it was.
  if (mode == 1) {
    setSignalStrength(levelOf2GRssi(rssi));
    service->setSignalStrengthFlag(0);
  } else if (mode == 2) {
    setSignalStrength(levelOf3G(rscp, ecio));
    service->setSignalStrengthFlag(1);
  } else {
    setSignalStrength(0);
  }
  // The raw values go on whatever the mode was.
  setRssiSignalWithRSCP(rscp, rssi, ecio);
}

void InitController::dealWithMsgOfCheckQairInfoStatus(const Notification &n) {
  // These are fixed byte offsets into the reply, so the reply must be at least kRxLev + 4 = 256
  // bytes.
  constexpr int kRac = 164, kFrequency = 168, kChannel = 236, kRxQual = 248, kRxLev = 252;
  UIMsg msg;
  if (!readPackage(n, &msg) || msg.result != 0 || msg.dataLength < kRxLev + 4)
    return;
  const auto number = [&msg](int offset) {
    return QString::number(qint32(qFromLittleEndian<quint32>(msg.data.data() + offset)));
  };
  const char *text = reinterpret_cast<const char *>(msg.data.data()) + kFrequency;
  // The frequency is text within bytes 168–235 and ends at the first NUL. With no NUL, all 68
  // bytes are taken.
  const char *end = std::find(text, text + (kChannel - kFrequency), '\0');
  diagRAC_ = number(kRac);
  diagFrequency_ = QString::fromLatin1(text, int(end - text));
  diagChannel_ = number(kChannel);
  diagRXqual_ = number(kRxQual);
  diagRXlev_ = number(kRxLev);
  showDiagAirInfo();
}

// ---- setters ----

void InitController::setSignalStrength(int level) {
  // Without a ready SIM the picture always shows level 0.
  if (!runtimeObjectForKey(kRTSIMCardReady).toBool())
    level = 0;
  // With this switch on, no-service and limited-service states show level 0 whatever the modem
  // measured.
  if (readBool("Init", "ShowSignalWhenServiceExist") &&
      (networkName_ == QLatin1String("No Service") || networkName_ == QLatin1String("Limited Service")))
    level = 0;
  // An out-of-range level is dropped, leaving the picture and the listeners as they were.
  if (level < 0 || level > 5)
    return;
  if (statusView)
    showImage(statusView->signalImage, rssiImage(level));
  setIndiaDidoroSignal(level);
  sendNotification(kSingalStrength, level);
}

void InitController::setIndiaDidoroSignal(int level) {
  if (!readBool("Init", "SetIndiaDidoroSignal"))
    return;
  // Returns null when there is no status view, in which case only the tooltip step below can run.
  if (QLabel *image = ensureSignalView(imageViewOfSignalStrengthForDidoro_, "imageViewOfSignalStrengthForDidoro")) {
    image->show();
    // Levels 0–5 become pictures "SIGNAL1" to "SIGNAL6".
    showImage(image, QStringLiteral("SIGNAL") + QString::number(level + 1));
  }
  if (statusView)
    statusView->signalImage->setToolTip(word(level > 0 ? QStringLiteral("Signal") : QStringLiteral("No Signal")));
}

void InitController::setRssiSignalWithRSCP(int rscp, int rssi, int ecno) {
  // Listeners receive the bare numbers, before the units are added below.
  notificationCenter->postNotificationName(QStringLiteral("ReadRscpRssiEcnoInfo"), this,
                                           {{QStringLiteral("RSCP"), QString::number(rscp)},
                                            {QStringLiteral("RSSI"), QString::number(rssi)},
                                            {QStringLiteral("ECNO"), QString::number(ecno)}});
  const QString dBm = QStringLiteral("%1 dBm");
  rscp_ = dBm.arg(rscp);
  rssi_ = dBm.arg(rssi);
  ecno_ = dBm.arg(ecno);
  InitService *service = InitService::sharedInitService();
  // Flag 1 (3G) publishes RSCP and flag 0 (2G) publishes RSSI. Any other flag leaves the service's
  // value unchanged.
  if (service->signalStrengthFlag() == 1)
    service->setSignalStrength(rscp_);
  else if (service->signalStrengthFlag() == 0)
    service->setSignalStrength(rssi_);
  if (!readBool("Main", "UpdateDiagWindow"))
    return;
  // Runs after the service has its value. On a 2G network the texts are blanked, and the map's
  // earlier RSCP and ECNO entries are not replaced.
  if (hidesRscpAndEcio()) {
    rscp_ = QStringLiteral("");
    ecno_ = QStringLiteral("");
  } else {
    diagSignalFields_.insert(QStringLiteral("RSCP"), rscp_);
    diagSignalFields_.insert(QStringLiteral("ECNO"), ecno_);
  }
  diagSignalFields_.insert(QStringLiteral("RSSI"), rssi_);
  // Read back from the service, so it holds whatever the flag selected above.
  diagSignalFields_.insert(QStringLiteral("SignalStrength"), service->signalStrength());
}

bool InitController::hidesRscpAndEcio() const {
  return isSecondGenerationText(networkName_) && readBool(nullptr, "NoShowInValidValueOfEcioRscp");
}

// ---- prefer-3G suggestion ----

void InitController::startTimerOfAlertSelect3GPreferIfNoSignalWithSeconds(double seconds) {
  // Restarting means a second drop replaces the pending countdown rather than adding one.
  timerAlertSelect3GPrefer_.stop();
  // The interval comes from the settings file: anything that is not a sane delay fires at once.
  const double ms = seconds * 1000.0;
  // For example, 2.5 s gives 2500 ms. Zero, negative, NaN or too-large values give 0.
  timerAlertSelect3GPrefer_.start(ms > 0 && ms < std::numeric_limits<int>::max() ? int(ms) : 0);
}

void InitController::alertSelect3GPreferIfNoSignal() {
  // Checked again when the timer fires: if the signal came back or the mode changed, nothing is
  // shown.
  if (m_SignalStrength != 0 || getCurrentNetWorkPreferedMode() != 1)
    return;
  // Without waiting: a removal while it is up closes it, and the removal's "allowed again" is
  // not undone by an answer that comes later.
  NSBeginAlertPanelExt(word(QStringLiteral("Warning")),
                       word(QStringLiteral("z3iAlertSel3G_PreferWhenSignalToNoSignal")), word(QStringLiteral("OK")));
  // Stays off until signalDeviceRemoved or registrationAndRoamDeviceRemoved allows it again.
  setAllowAlertSel3GPreferWhenSignalToNoSignal(false);
}
