#include "ReopenService.h"

#include "MainController.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>
#include <utility>

bool ReopenService::registerOn(QDBusConnection &connection) {
  return connection.registerObject(QLatin1String(kPath), this, QDBusConnection::ExportScriptableSlots);
}

bool ReopenService::askRunningInstance(const QString &busName) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      busName, QLatin1String(kPath), QStringLiteral("org.qel.ConnectionManager.Application"), QStringLiteral("Reopen"));
  call.setAutoStartService(false);
  return QDBusConnection::sessionBus().call(call, QDBus::Block, 1000).type() == QDBusMessage::ReplyMessage;
}

void ReopenService::Reopen() {
  if (!g_MainController) {
    // The user asked for the program: a start waiting for its modem does not keep them out.
    if (auto open = std::exchange(openWindow_, {}))
      QTimer::singleShot(0, this, std::move(open));
    return;
  }
  QWidget *window = g_MainController->currentMainWnd;
  g_MainController->applicationShouldHandleReopen(window && window->isVisible());
  // The window manager decides when and whether the window comes back: the request is followed
  // until it is on screen.
  g_MainController->bringBackWindowInUse();
}
