#pragma once

#include "Modem.h"
#include "PackageLink.h"

#include <QByteArrayList>
#include <QDBusServiceWatcher>
#include <QObject>

// Puts a modem on the bus: packages from the program go to the modem, the modem's packages go
// to the program as calls that are not waited for, so neither side ever blocks the other.
class BackendServer : public QObject {
  Q_OBJECT
public:
  BackendServer(Modem *modem, QString ownName, QString programName, QObject *parent = nullptr);

  bool start();
  // The connection that owns the backend's name: what is reached through that name lives there.
  QDBusConnection connection() const { return link_.connection(); }
  // Sends raw bytes to the program as a package, malformed or not (tests use this).
  bool inject(const QByteArray &bytes);
  // What the program sent, oldest first, byte for byte (the simulator's control reads it).
  QByteArrayList received() const;
  void clearReceived() { received_.clear(); }
  void setExitWhenProgramLeaves(bool on) { exitWhenProgramLeaves_ = on; }

signals:
  void programLeft();

private:
  void onPackage(const QByteArray &bytes);
  void onProgramRegistered();
  void onProgramUnregistered();

  Modem *modem_;
  PackageLink link_;
  QDBusServiceWatcher watcher_;
  // A package is kept without its trailing zero bytes, which are most of it: holding on to whole
  // packages made every one grow the heap, up to 80 MB, and that alone slowed the link's answer.
  struct Kept {
    QByteArray head;
    qsizetype size;
  };
  QList<Kept> received_;
  bool programSeen_ = false;
  bool exitWhenProgramLeaves_ = true;
};
