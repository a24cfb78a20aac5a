#pragma once

#include <QFile>
#include <QTemporaryDir>

// Every filing of the PC list by the backend (in this process, or one started while this lives)
// waits before its write until the test lets it go: a list of a million messages being written.
class HeldFiling {
public:
  HeldFiling() : go_(dir_.filePath(QStringLiteral("go"))) {
    qputenv("QEL_BACKEND_FILING_HOLD_FILE", QFile::encodeName(go_));
  }
  ~HeldFiling() {
    release();
    qunsetenv("QEL_BACKEND_FILING_HOLD_FILE");
  }
  HeldFiling(const HeldFiling &) = delete;
  HeldFiling &operator=(const HeldFiling &) = delete;
  // A filing has come to the hold.
  bool reached() const { return QFile::exists(go_ + QStringLiteral(".reached")); }
  void release() {
    QFile go(go_);
    if (go.open(QIODevice::WriteOnly))
      go.close();
  }

private:
  QTemporaryDir dir_;
  QString go_;
};
