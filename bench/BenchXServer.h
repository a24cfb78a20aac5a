#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

// An X server of the benchmark's own, on a display it picks itself and names (-displayfd), for runs
// that start the program with its window drawn as on a desktop (offscreen, a table's columns are
// not measured as they are on a screen). It stays up between its clients (-noreset): a tool's
// leaving does not reset it under the program. Ended with the object.
class XServer {
public:
  bool start() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
      return false;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                          QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!process_.waitForStarted(3000))
      return false;
    // The display's number once the server listens on it, or nothing when it ended.
    while (!process_.canReadLine() && process_.state() == QProcess::Running)
      process_.waitForReadyRead(1000);
    const QByteArray number = process_.readLine().trimmed();
    if (number.isEmpty())
      return false;
    display_ = QStringLiteral(":") + QString::fromLatin1(number);
    return process_.state() == QProcess::Running;
  }
  ~XServer() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      if (!process_.waitForFinished(3000))
        process_.kill();
    }
  }
  QString display() const { return display_; }
  qint64 pid() const { return process_.processId(); }

private:
  QProcess process_;
  QString display_;
};
