#pragma once

#include "Modem.h"
#include "PackageLink.h"

#include <QByteArrayList>
#include <QDBusServiceWatcher>
#include <QMutex>
#include <QObject>
#include <atomic>

// Puts a modem on the bus: packages from the program go to the modem, the modem's packages go
// to the program as calls that are not waited for, so neither side ever blocks the other. The
// program's calls are answered off the main thread the moment they come, whatever the
// modem is doing (a list written, ModemManager asked), and handed to the modem in their order.
// QEL_BACKEND_ANSWER_HOLD_FILE holds every answer until that file exists (a backend slowed down
// by a busy machine), with ".reached" added once one waits.
class BackendServer : public QObject {
  Q_OBJECT
public:
  BackendServer(Modem *modem, QString ownName, QString programName, QObject *parent = nullptr);
  ~BackendServer() override;

  bool start();
  // The connection that owns the backend's name: what is reached through that name lives there.
  QDBusConnection connection() const { return link_.connection(); }
  // Sends raw bytes to the program as a package, malformed or not (tests use this).
  bool inject(const QByteArray &bytes);
  // What the program sent, oldest first, byte for byte (the simulator's control reads it).
  QByteArrayList received() const;
  void clearReceived();
  void setExitWhenProgramLeaves(bool on) { exitWhenProgramLeaves_ = on; }
  // Ends the event loop once every package the program was told we took has been handled.
  void quitAfterTaken();

signals:
  void programLeft();

private:
  void onPackage(const QByteArray &bytes);
  void keep(const QByteArray &bytes);
  // Asked where the answers are given, for each call and again while it holds.
  bool answersHeld();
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
  // Kept on the answering thread, read on the main one.
  mutable QMutex receivedLock_;
  QList<Kept> received_;
  std::atomic<bool> ending_{false};
  bool holding_ = false; // on the answering thread only
  bool programSeen_ = false;
  bool exitWhenProgramLeaves_ = true;
};
