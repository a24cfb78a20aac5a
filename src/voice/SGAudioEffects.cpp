// SGAudio's effect chain and the registry of effect components it opens units from; the path
// of a captured-frames file.
#include "SeqGrab.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QStandardPaths>
#include <algorithm>

namespace {

// One registry entry: the description a factory answers for, which matches compares against the
// one open is asked for.
struct Component {
  AudioComponentDescription description;
  AudioEffectComponents::Factory factory;
};

// Function-local statics are built on first use, so registering works whenever it is first called.
QMutex &registryLock() {
  static QMutex lock;
  return lock;
}

std::vector<Component> &registry() {
  static std::vector<Component> components;
  return components;
}

// The type must be equal, while a wanted subtype or maker of zero is a wildcard. For example,
// wanted {aufx, 0, 0} matches any registered effect, but {aufx, S, 0} matches only subtype S.
bool matches(const AudioComponentDescription &wanted, const AudioComponentDescription &offered) {
  return wanted.componentType == offered.componentType &&
         (wanted.componentSubType == 0 || wanted.componentSubType == offered.componentSubType) &&
         (wanted.componentManufacturer == 0 || wanted.componentManufacturer == offered.componentManufacturer);
}

} // namespace

void AudioEffectComponents::registerComponent(const AudioComponentDescription &description, Factory factory) {
  // An empty factory is never stored, so open never picks an entry it cannot call.
  if (!factory)
    return;
  QMutexLocker lock(&registryLock());
  registry().push_back({description, std::move(factory)});
}

void AudioEffectComponents::unregisterAll() {
  QMutexLocker lock(&registryLock());
  registry().clear();
}

std::unique_ptr<AudioEffectUnit> AudioEffectComponents::open(const AudioComponentDescription &description) {
  // The factory is copied out under the lock and called after the lock is released, so the unit is
  // built without holding the registry.
  Factory factory;
  {
    QMutexLocker lock(&registryLock());
    // The first match in registration order wins, and a later duplicate is never reached.
    for (const Component &c : registry())
      if (matches(description, c.description)) {
        factory = c.factory;
        break;
      }
  }
  return factory ? factory() : nullptr;
}

AudioEffectUnit *SGAudio::insertAUFXUnit(const AudioComponentDescription &description) {
  if (description.componentType != AudioEffectUnit::kEffectType)
    return nullptr;
  QMutexLocker lock(&fxLock_);
  // With six units already in the chain, a seventh insert answers null and opens nothing.
  if (int(mFXUnits.size()) >= kMaxFXUnits)
    return nullptr;
  std::unique_ptr<AudioEffectUnit> unit = AudioEffectComponents::open(description);
  if (!unit)
    return nullptr;
  mFXUnits.push_back(std::move(unit));
  // Marks the chain for set-up, so the next renderEffects initializes every unit, the new one
  // included, with the current format.
  mDoInitFXUnits = true;
  return mFXUnits.back().get();
}

bool SGAudio::removeAUFXUnit(AudioEffectUnit *unit) {
  QMutexLocker lock(&fxLock_);
  const auto it =
      std::find_if(mFXUnits.begin(), mFXUnits.end(), [unit](const auto &owned) { return owned.get() == unit; });
  // A pointer the chain does not own, or one already removed, answers false and changes nothing.
  if (it == mFXUnits.end())
    return false;
  mFXUnits.erase(it);
  return true;
}

QList<AudioEffectUnit *> SGAudio::fxUnits() const {
  QMutexLocker lock(&fxLock_);
  // The pointers stay owned by the chain and become invalid once removeAUFXUnit or a failed
  // initialize erases their unit.
  QList<AudioEffectUnit *> out;
  for (const auto &unit : mFXUnits)
    out << unit.get();
  return out;
}

int SGAudio::fxUnitsCount() const {
  QMutexLocker lock(&fxLock_);
  return int(mFXUnits.size());
}

void SGAudio::renderEffects(QByteArray &chunk, const AudioStreamDesc &desc) {
  QMutexLocker lock(&fxLock_);
  if (mFXUnits.empty())
    return;
  // The whole descriptor is compared, so a change of rate, width, channels or float-ness triggers
  // set-up.
  if (desc != fxFormat_)
    mDoInitFXUnits = true; // the device changed its format
  if (mDoInitFXUnits) {
    // Counts the packets in this chunk. For example, 320 bytes at 2 bytes per packet give 160, and
    // each unit is told 672 frames per slice. A zero packet size gives 0 plus the 512 margin.
    const int packets = desc.bytesPerPacket > 0 ? int(chunk.size()) / desc.bytesPerPacket : 0;
    // A unit that fails is dropped and the set-up begins again, so every unit left has seen the
    // same format.
    for (size_t i = 0; i < mFXUnits.size();) {
      if (mFXUnits[i]->initialize(desc, packets + 512)) {
        ++i;
        continue;
      }
      mFXUnits.erase(mFXUnits.begin() + std::ptrdiff_t(i));
      i = 0;
    }
    // The format is stored only after set-up, so later chunks in the same format skip it.
    fxFormat_ = desc;
    mDoInitFXUnits = false;
  }
  // Each unit works in place on what the previous one left, in insertion order.
  for (const auto &unit : mFXUnits)
    unit->render(chunk);
}

QString SGAudio::assignAudioFramesFilePath(const QString &folder) {
  // An empty folder falls back to CapturedFrames on the desktop, and no folder is created here.
  QString base = folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) +
                                        QStringLiteral("/CapturedFrames")
                                  : folder;
  if (!base.endsWith(QLatin1Char('/')))
    base += QLatin1Char('/');
  // Tries FRAMESFILE0, FRAMESFILE1 and so on, answering the first that does not exist. Nothing is
  // created, so two calls before a write answer the same path.
  for (int n = 0;; ++n) {
    const QString path = base + QStringLiteral("FRAMESFILE") + QString::number(n);
    if (!QFile::exists(path))
      return path;
  }
}
