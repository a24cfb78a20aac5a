#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

// How a program started with --when-device (the "Start when the device is plugged in" autostart
// entry) learns that a modem is there: ModemManager's object manager on the system bus (any
// object under /org/freedesktop/ModemManager1/Modem already listed, or added later). With the
// simulated modem there is always a modem. QEL_MODEM_WATCH_BUS=session looks for ModemManager on
// the session bus instead (tests and demos run a fake there).
class ModemAppearanceWatch : public QObject {
  Q_OBJECT
public:
  // `simulated`: the backend drives the simulated modem.
  ModemAppearanceWatch(bool simulated, QObject *parent = nullptr);

  // Looks once and from then on listens; modemPresent() comes once, perhaps before this returns
  // to the event loop (queued).
  void start();
  bool present() const { return present_; }

signals:
  void modemPresent();

private slots:
  void interfacesAdded(const QDBusMessage &message);

private:
  void found();
  static QDBusConnection bus();

  bool simulated_;
  bool present_ = false;
};
