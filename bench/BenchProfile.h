#pragma once
// A profile of the program's own for one benchmark: a ModemList folder with its settings.plist,
// installed as the shared configuration and switches once the files it starts on are written, and
// taken away again when the benchmark ends.
#include "ConfigManager.h"
#include "ConfigService.h"
#include "Plist.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

class BenchProfile {
public:
  explicit BenchProfile(const QVariantMap &settings) {
    QDir().mkpath(modemList());
    Plist::writeFile(file(QStringLiteral("settings.plist")), settings);
  }
  ~BenchProfile() {
    ConfigService::setSharedConfigService(nullptr);
    ConfigManager::setSharedConfigManager(nullptr);
  }
  BenchProfile(const BenchProfile &) = delete;
  BenchProfile &operator=(const BenchProfile &) = delete;

  QString modemList() const { return dir_.filePath(QStringLiteral("ModemList")); }
  QString file(const QString &name) const { return modemList() + QLatin1Char('/') + name; }
  const QTemporaryDir &dir() const { return dir_; }

  void install() {
    ConfigManager::Locations loc;
    loc.candidates = {modemList()};
    config_ = std::make_unique<ConfigManager>(loc);
    ConfigManager::setSharedConfigManager(config_.get());
    ConfigService::setSharedConfigService(&switches_);
  }

private:
  QTemporaryDir dir_;
  std::unique_ptr<ConfigManager> config_;
  ConfigService switches_;
};
