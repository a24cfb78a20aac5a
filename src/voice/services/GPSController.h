#pragma once

#include "BackendRequests.h"
#include "GPSPage.h"
#include "GpsRecord.h"
#include "QELUIController.h"

#include <QPointer>

// The controller of the GPS tab: Start and Stop drive the modem's GPS receiver (module 8), and
// the positions it reports fill the page.
class GPSController : public QELUIController {
  Q_OBJECT
public:
  explicit GPSController(QObject *parent = nullptr);
  ~GPSController() override;

  // Outlet: the page (made by the controller when the builder gives none).
  QPointer<GPSPage> page;

  // ---- buttons ----
  Q_INVOKABLE void StartGPS(QObject *sender = nullptr);
  Q_INVOKABLE void StopGPS(QObject *sender = nullptr);
  void sendGPSRequestPosition();

  // ---- backend packages ----
  Q_INVOKABLE void dealWithMsgOfGPSSTART(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfGPSSTOP(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfGPSPOSOTIONREQ(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfGPSPOSITION(const Notification &n);
  // The decoded forms (tests drive them directly): the answer's type and result byte.
  void startAnswered(int type, int result);
  void stopAnswered(int type, int result);
  void positionRequestAnswered(int type, int result);
  void positionReceived(int type, const QByteArray &data);
  // The page's speed ("0.8 kn (1.5 km/h)") and heading ("270°") texts of a position's velocity
  // parts; empty for empty parts.
  static QString speedText(const QString &knots, const QString &kmh);
  static QString headingText(const QString &degrees);
  // A figure of the record checked and in the window's decimal mark; empty where it is no number
  // within `limit` (see the .cpp).
  static QString checkedFigure(const QString &raw, double limit, bool signedAllowed, const char *hemispheres = nullptr);
  static constexpr double kMaxKnots = 2000;
  static constexpr double kMaxAltitudeMetres = 100000;

  // ---- notifications ----
  Q_INVOKABLE void devicePlugin(const Notification &n);
  Q_INVOKABLE void deviceRemoved(const Notification &n);
  Q_INVOKABLE void updateLanguages(const Notification &n);

  void Init_GPS_Wording();
  void setGPSBtnEnable();

  // Sees every request as it goes to the backend (minor id and data); tests install one.
  using RequestObserver = BackendRequests::Observer;
  static void setRequestObserver(RequestObserver observer);

protected:
  void initializeNibResources() override;
  void registerMessages() override;

private:
  void send(int minor, const QByteArray &data = {});
  void setValuesVisible(bool visible);
  void clearValues();
  void showStartFailure();
  // The status row names the receiver's state at every moment (no device, off, starting,
  // searching, tracking, the start refused), worded, and is never left empty.
  void showStatus(const char *key);

  // The receiver refused the last start: the status row says so until the next start or stop.
  bool startFailed_ = false;
  // The wording key the status row shows now (a language switch words it again).
  QString statusKey_ = QStringLiteral("GPS_NoDevice");
};

extern GPSController *g_GPSController;
