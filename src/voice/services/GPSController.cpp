#include "GPSController.h"

#include "UIMsg.h"
#include "WordGlobe.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

GPSController *g_GPSController = nullptr;

namespace {
BackendRequests &requests() {
  static BackendRequests gps(GpsRecord::kModule, GpsRecord::kMajor);
  return gps;
}
} // namespace

GPSController::GPSController(QObject *parent) : QELUIController(parent) {
  setObjectName(QStringLiteral("GPSController"));
  g_GPSController = this;
}

GPSController::~GPSController() {
  if (g_GPSController == this)
    g_GPSController = nullptr;
}

void GPSController::setRequestObserver(RequestObserver observer) {
  requests().setObserver(std::move(observer));
}

// ---- hooks ----

void GPSController::initializeNibResources() {
  if (!page)
    page = new GPSPage;
  if (!page->property("wired").toBool()) {
    connect(page->startBtn, &QPushButton::clicked, this, [this] { StartGPS(page->startBtn); });
    connect(page->stopBtn, &QPushButton::clicked, this, [this] { StopGPS(page->stopBtn); });
    page->setProperty("wired", true);
  }
  Init_GPS_Wording();
  page->startBtn->setEnabled(false);
  page->stopBtn->setEnabled(false);
  clearValues();
  showStatus("GPS_NoDevice");
}

void GPSController::registerMessages() {
  using namespace GpsRecord;
  static constexpr PackageHandler kPackages[] = {
      {kMajor, kStart, "dealWithMsgOfGPSSTART:"},
      {kMajor, kStop, "dealWithMsgOfGPSSTOP:"},
      {kMajor, kPositionRequest, "dealWithMsgOfGPSPOSOTIONREQ:"},
      {kMajor, kPosition, "dealWithMsgOfGPSPOSITION:"},
  };
  registerPackages(kPackages);
}

void GPSController::Init_GPS_Wording() {
  if (!page)
    return;
  page->startBtn->setText(Map_Name_Item_of_IndexString(QStringLiteral("startGPS")));
  page->stopBtn->setText(Map_Name_Item_of_IndexString(QStringLiteral("stopGPS")));
  page->statusLable->setText(Map_Name_Item_of_IndexString(QStringLiteral("status:")));
  page->latitudeLable->setText(Map_Name_Item_of_IndexString(QStringLiteral("latitude:")));
  page->longitudeLable->setText(Map_Name_Item_of_IndexString(QStringLiteral("longitude:")));
  page->altitudeLable->setText(Map_Name_Item_of_IndexString(QStringLiteral("altitude:")));
  page->velocityLable->setText(Map_Name_Item_of_IndexString(QStringLiteral("velocity:")));
  page->headingLable->setText(Map_Name_Item_of_IndexString(QStringLiteral("heading:")));
  if (startFailed_)
    showStartFailure();
  else
    page->status->setText(Map_Name_Item_of_IndexString(statusKey_));
}

void GPSController::showStatus(const char *key) {
  statusKey_ = QLatin1String(key);
  if (!page)
    return;
  page->statusLable->show();
  page->status->show();
  page->status->setText(Map_Name_Item_of_IndexString(statusKey_));
}

// Only the status row shows: the receiver gave no values to show.
void GPSController::showStartFailure() {
  setValuesVisible(false);
  clearValues();
  showStatus("GPS_StartFailed");
}

void GPSController::setGPSBtnEnable() {
  if (!page)
    return;
  page->startBtn->setEnabled(true);
  page->stopBtn->setEnabled(false);
  showStatus("GPS_Off");
}

void GPSController::setValuesVisible(bool visible) {
  for (QLabel *l : {page->latitude, page->longitude, page->altitude, page->velocity, page->heading})
    l->setVisible(visible);
}

void GPSController::clearValues() {
  for (QLabel *l : {page->latitude, page->longitude, page->altitude, page->velocity, page->heading})
    l->clear();
}

// ---- requests ----

void GPSController::send(int minor, const QByteArray &data) {
  requests().send(qelMsgCenter, minor, data);
}

void GPSController::StartGPS(QObject *) {
  send(GpsRecord::kStart, GpsRecord::words(0, 1));
  sendGPSRequestPosition();
}

void GPSController::sendGPSRequestPosition() {
  send(GpsRecord::kPositionRequest, GpsRecord::words(2, 5));
}

void GPSController::StopGPS(QObject *) {
  send(GpsRecord::kStop);
}

// ---- answers ----

namespace {
bool packageOf(const Notification &n, UIMsg *msg) {
  return QELMsgCenter::getMsgPackage(msg, n);
}
} // namespace

void GPSController::dealWithMsgOfGPSSTART(const Notification &n) {
  UIMsg m;
  if (packageOf(n, &m))
    startAnswered(m.type, m.result);
}

void GPSController::dealWithMsgOfGPSSTOP(const Notification &n) {
  UIMsg m;
  if (packageOf(n, &m))
    stopAnswered(m.type, m.result);
}

void GPSController::dealWithMsgOfGPSPOSOTIONREQ(const Notification &n) {
  UIMsg m;
  if (packageOf(n, &m))
    positionRequestAnswered(m.type, m.result);
}

void GPSController::dealWithMsgOfGPSPOSITION(const Notification &n) {
  UIMsg m;
  if (packageOf(n, &m))
    positionReceived(m.type, m.payload());
}

void GPSController::startAnswered(int type, int result) {
  if (!page || type != 1)
    return;
  startFailed_ = result != 0;
  if (startFailed_) {
    // Start stays offered: the user may try again.
    showStartFailure();
    return;
  }
  showStatus("GPS_Starting");
  setValuesVisible(true);
  page->startBtn->setEnabled(false);
  page->stopBtn->setEnabled(false);
}

void GPSController::positionRequestAnswered(int type, int result) {
  if (!page || type != 1)
    return;
  // A receiver that started but refuses positions can still be stopped: without Stop the page
  // would be left with both buttons off.
  if (result != 0 && page->startBtn->isEnabled())
    return;
  page->startBtn->setEnabled(false);
  page->stopBtn->setEnabled(true);
}

void GPSController::stopAnswered(int type, int result) {
  if (!page || type != 1 || result != 0)
    return;
  startFailed_ = false;
  page->startBtn->setEnabled(true);
  page->stopBtn->setEnabled(false);
  setValuesVisible(false);
  clearValues();
  showStatus("GPS_Off");
}

// A figure of the receiver's record as the page shows it: a plain decimal number ("52.5200"),
// with a hemisphere letter where `hemispheres` names two ("52.5200 N"), whose size lies within
// `limit` (and is not below zero where `signedAllowed` is false). Anything else (a damaged
// record, "nan", "1e308", a longitude of -200) is shown as nothing rather than as a place or a
// speed that cannot be. The decimal mark is that of the window's language.
QString GPSController::checkedFigure(const QString &raw, double limit, bool signedAllowed, const char *hemispheres) {
  QString text = raw.trimmed();
  QString letter;
  if (hemispheres && text.size() > 1) {
    const QChar last = text.back().toUpper();
    if (last == QLatin1Char(hemispheres[0]) || last == QLatin1Char(hemispheres[1])) {
      letter = QString(last);
      text.chop(1);
      text = text.trimmed();
    }
  }
  // Digits with at most one point and a leading sign: no exponent, no "inf" or "nan".
  static const QRegularExpression plain(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
  if (!plain.match(text).hasMatch())
    return {};
  bool ok = false;
  const double value = QLocale::c().toDouble(text, &ok);
  if (!ok || !std::isfinite(value) || std::fabs(value) > limit || (!signedAllowed && value < 0))
    return {};
  if (!letter.isEmpty() && value < 0)
    return {}; // "-52 N" says two things
  const QString mark = WordGlobe::locale().decimalPoint();
  text.replace(QLatin1Char('.'), mark);
  return letter.isEmpty() ? text : text + QLatin1Char(' ') + letter;
}

// The velocity's parts are the speed in knots, the speed in km/h and the course over ground in
// degrees, as the receiver's NMEA track sentence gives them; each is shown with its unit, an empty
// part not at all.
QString GPSController::speedText(const QString &knots, const QString &kmh) {
  // Faster than any receiver reports (its limit is about 1000 knots) is no speed.
  const QString k = checkedFigure(knots, kMaxKnots, false), h = checkedFigure(kmh, kMaxKnots * 1.852, false);
  if (!k.isEmpty() && !h.isEmpty())
    return Map_Name_Item_of_IndexString(QStringLiteral("%1 kn (%2 km/h)")).arg(k, h);
  if (!k.isEmpty())
    return Map_Name_Item_of_IndexString(QStringLiteral("%1 kn")).arg(k);
  if (!h.isEmpty())
    return Map_Name_Item_of_IndexString(QStringLiteral("%1 km/h")).arg(h);
  return {};
}

QString GPSController::headingText(const QString &degrees) {
  const QString d = checkedFigure(degrees, 360, false);
  return d.isEmpty() ? QString() : Map_Name_Item_of_IndexString(QStringLiteral("%1\u00B0")).arg(d);
}

void GPSController::positionReceived(int type, const QByteArray &data) {
  if (!page || type != 1)
    return;
  const GpsRecord::Position p = GpsRecord::decode(data);
  switch (p.state) {
  case GpsRecord::kOff:
  case GpsRecord::kSearching:
    showStatus(p.state == GpsRecord::kOff ? "GPS_Off" : "GPS_Searching");
    page->latitude->clear();
    page->longitude->clear();
    page->altitude->clear();
    page->velocity->clear();
    page->heading->clear();
    break;
  case GpsRecord::kTracking:
    showStatus("GPS_Tracking");
    page->latitude->setText(checkedFigure(p.latitude, 90, true, "NS"));
    page->longitude->setText(checkedFigure(p.longitude, 180, true, "EW"));
    // From the deepest valley to far above any aircraft, in metres.
    page->altitude->setText(checkedFigure(p.altitude, kMaxAltitudeMetres, true));
    page->velocity->setText(speedText(p.velocity[0], p.velocity[1]));
    page->heading->setText(headingText(p.velocity[2]));
    break;
  default:
    break;
  }
}

// ---- device ----

void GPSController::devicePlugin(const Notification &) {
  setGPSBtnEnable();
}

void GPSController::deviceRemoved(const Notification &) {
  startFailed_ = false;
  initializeNibResources();
}

void GPSController::updateLanguages(const Notification &) {
  Init_GPS_Wording();
}
