#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

// An X server of the benchmark's own, on the first free display from :90 on, for runs that
// start the program with its window drawn as on a desktop (offscreen, a table's columns are not
// measured as they are on a screen). Ended with the object.
class XServer {
public:
  bool start() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
      return false;
    for (int n = 90; n < 110; ++n) {
      if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
          QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
        continue;
      display_ = QStringLiteral(":%1").arg(n);
      process_.start(xvfb, {display_, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
      if (!process_.waitForStarted(3000))
        return false;
      for (int i = 0; i < 100 && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); ++i)
        QThread::msleep(50);
      return process_.state() == QProcess::Running;
    }
    return false;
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
