// The sound channel's devices: the lists Qt gives, the channel's summary and the notifications
// of what changes under it.
#include "SeqGrab.h"

#include "NotificationCenter.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QCoreApplication>
#include <QDebug>
#include <QMediaDevices>
#include <QMutexLocker>
#include <QThread>

namespace {

// Packs four characters into one number, first character in the high byte, so that each name in
// the table below reads in order from the most significant byte down.
constexpr quint32 fourCC(const char (&code)[5]) {
  return quint32(quint8(code[0])) << 24 | quint32(quint8(code[1])) << 16 | quint32(quint8(code[2])) << 8 |
         quint32(quint8(code[3]));
}

// Undoes fourCC, high byte first, so fourCCText(fourCC(x)) gives back the four characters. The
// array has no terminator, so callers print it with %.4s.
QByteArray fourCCText(quint32 code) {
  const char text[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
  return QByteArray(text, 4);
}

// One row of the table: the property class and id pair that a change is reported under, and the
// notification that it is posted as.
struct PropertyNote {
  quint32 propClass;
  quint32 propId;
  const char *name;
  bool resetsEffects; // the units must be set up for what the device now delivers
};

// Searched from the top by notifyOfChangeInPropClass, which stops at the first match. No class and
// id pair is listed twice. Only the record device's "aliv" and "frmt" rows set resetsEffects.
constexpr PropertyNote kPropertyNotes[] = {
    {SGAudio::kClassOutput, fourCC("#dva"), "SGAudioDeviceListChangedNotification", false},
    {SGAudio::kClassOutput, fourCC("frmt"), "SGAudioOutputStreamFormatChangedNotification", false},
    {SGAudio::kClassRecordDevice, fourCC("#frm"), "SGAudioRecordDeviceStreamFormatListChangedNotification", false},
    {SGAudio::kClassRecordDevice, fourCC("#inp"), "SGAudioRecordDeviceInputListChangedNotification", false},
    {SGAudio::kClassRecordDevice, fourCC("aliv"), "SGAudioRecordDeviceDiedNotification", true},
    {SGAudio::kClassRecordDevice, fourCC("frmt"), "SGAudioRecordDeviceStreamFormatChangedNotification", true},
    {SGAudio::kClassRecordDevice, fourCC("hogg"), "SGAudioRecordDeviceHoggedChangedNotification", false},
    {SGAudio::kClassRecordDevice, fourCC("inpt"), "SGAudioRecordDeviceInputSelectionNotification", false},
    {SGAudio::kClassRecordDevice, fourCC("used"), "SGAudioRecordDeviceInUseChangedNotification", false},
    {SGAudio::kClassPreviewDevice, fourCC("#frm"), "SGAudioPreviewDeviceStreamFormatListChangedNotification", false},
    {SGAudio::kClassPreviewDevice, fourCC("#otp"), "SGAudioPreviewDeviceOutputListChangedNotification", false},
    {SGAudio::kClassPreviewDevice, fourCC("aliv"), "SGAudioPreviewDeviceDiedNotification", false},
    {SGAudio::kClassPreviewDevice, fourCC("frmt"), "SGAudioPreviewDeviceStreamFormatChangedNotification", false},
    {SGAudio::kClassPreviewDevice, fourCC("hogg"), "SGAudioPreviewDeviceHoggedChangedNotification", false},
    {SGAudio::kClassPreviewDevice, fourCC("otpt"), "SGAudioPreviewDeviceOutputSelectionChangedNotification", false},
    {SGAudio::kClassPreviewDevice, fourCC("used"), "SGAudioPreviewDeviceInUseChangedNotification", false},
};

// These are the ids this file posts by itself. Each must match a row of the table with the same
// class, or the post ends up as an "Unknown" log line.
constexpr quint32 kDeviceList = fourCC("#dva");
constexpr quint32 kAlive = fourCC("aliv");
constexpr quint32 kFormat = fourCC("frmt");
constexpr quint32 kFormatList = fourCC("#frm");
constexpr quint32 kInUse = fourCC("used");

// Qt's list. QMediaDevices tells its changes on the thread it was made on: the application's.
class QtAudioDeviceList : public AudioDeviceList {
public:
  // With the application as parent, the list lives as long as the application. The two connections
  // pass Qt's change signals on as AudioDeviceList's own.
  explicit QtAudioDeviceList(QObject *parent) {
    setParent(parent);
    connect(&devices_, &QMediaDevices::audioInputsChanged, this, &AudioDeviceList::inputsChanged);
    connect(&devices_, &QMediaDevices::audioOutputsChanged, this, &AudioDeviceList::outputsChanged);
  }
  // Every call asks Qt again and converts the result; nothing is cached.
  QList<Device> inputs() const override { return convert(QMediaDevices::audioInputs()); }
  QList<Device> outputs() const override { return convert(QMediaDevices::audioOutputs()); }

private:
  // sampleFormats is a bit mask with bit n set for a sample format whose enum value is n. For
  // example, value 2 sets 1 << 2 = 4.
  static QList<Device> convert(const QList<QAudioDevice> &devices) {
    QList<Device> out;
    for (const QAudioDevice &d : devices) {
      AudioDeviceList::FormatRange range{d.minimumSampleRate(), d.maximumSampleRate(), d.minimumChannelCount(),
                                         d.maximumChannelCount(), 0};
      for (QAudioFormat::SampleFormat f : d.supportedSampleFormats())
        range.sampleFormats |= 1u << unsigned(f);
      // The device's preferred format, converted by describeAudioFormat, becomes its current
      // format.
      out << Device{d.id(), d.description(), d.isDefault(), describeAudioFormat(d.preferredFormat()), range};
    }
    return out;
  }
  QMediaDevices devices_;
};

// Holds a list handed to setShared. Because it is a QPointer, it reads as null once that list is
// destroyed, and shared() then falls back to Qt's list.
QPointer<AudioDeviceList> &installedList() {
  static QPointer<AudioDeviceList> list;
  return list;
}

// Qt's list, made once by shared() and owned by the application.
QPointer<AudioDeviceList> &qtList() {
  static QPointer<AudioDeviceList> list;
  return list;
}

// Returns a pointer into `devices`, which is only valid while that list lives. When ids repeat,
// the first match wins.
const AudioDeviceList::Device *find(const QList<AudioDeviceList::Device> &devices, const QByteArray &id) {
  for (const AudioDeviceList::Device &d : devices)
    if (d.id == id)
      return &d;
  return nullptr;
}

} // namespace

// Each packet holds one frame. For example, 16-bit stereo gives bytesPerFrame 4, bytesPerPacket 4
// and bitsPerChannel 16.
AudioStreamDesc describeAudioFormat(const QAudioFormat &format) {
  AudioStreamDesc d;
  d.sampleRate = format.sampleRate();
  d.channelsPerFrame = format.channelCount();
  d.bytesPerFrame = format.bytesPerFrame();
  d.bytesPerPacket = d.bytesPerFrame;
  d.bitsPerChannel = format.bytesPerSample() * 8;
  d.isFloat = format.sampleFormat() == QAudioFormat::Float;
  return d;
}

// An installed list always takes precedence. Qt's list is made only on the application's thread,
// so a first call from another thread, or before the application exists, gets nullptr. Once made,
// the list is returned to any caller.
AudioDeviceList *AudioDeviceList::shared() {
  if (installedList())
    return installedList();
  if (!qtList()) {
    // The list goes with the application; one made on another thread would tell nothing.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
      return nullptr;
    qtList() = new QtAudioDeviceList(app);
  }
  return qtList();
}

// Passing nullptr goes back to Qt's list.
void AudioDeviceList::setShared(AudioDeviceList *list) {
  installedList() = list;
}

// ---- SGAudio ----

void SGAudio::watchDevices() {
  // devices_ may be null. In that case only the source's id and name are kept, and nothing is
  // watched.
  devices_ = AudioDeviceList::shared();
  record_.uid = source_->deviceId();
  recordName_ = source_->deviceName();
  if (!devices_)
    return;
  // If the source named no device, the first default input is taken. After that the id is no
  // longer empty, so any later default is passed over.
  const QList<AudioDeviceList::Device> inputs = devices_->inputs();
  for (const AudioDeviceList::Device &d : inputs)
    if (record_.uid.isEmpty() && d.isDefault)
      record_.uid = d.id;
  // A name the source gave is kept over the list's name.
  if (const AudioDeviceList::Device *record = find(inputs, record_.uid)) {
    if (recordName_.isEmpty())
      recordName_ = record->name;
    record_.take(*record);
  }
  // Preview follows the default output. If several are flagged default, the last one wins.
  for (const AudioDeviceList::Device &d : devices_->outputs())
    if (d.isDefault) {
      preview_.uid = d.id;
      preview_.take(d);
    }
  // Both lambdas use this as their context, so they are disconnected when the object is destroyed.
  connect(devices_, &AudioDeviceList::inputsChanged, this, [this] { devicesChanged(true); });
  connect(devices_, &AudioDeviceList::outputsChanged, this, [this] { devicesChanged(false); });
}

QString SGAudio::recordDeviceName() const {
  return recordName_;
}

QString SGAudio::summaryString() const {
  // A device the list has not named yet is known by its id.
  const QString device = !recordName_.isEmpty()   ? recordName_
                         : !record_.uid.isEmpty() ? QString::fromUtf8(record_.uid)
                                                  : QStringLiteral("(no device)");
  // The object's address tells apart two channels that record from the same device.
  return QString::asprintf("[%p] SGAudio: ", static_cast<const void *>(this)) + device;
}

// Inputs and outputs are merged by id, so a device in both lists becomes one entry that can record
// and preview. Because inputs come first, their name is kept.
QList<SGAudioDevice> SGAudio::deviceList() const {
  QList<SGAudioDevice> out;
  if (!devices_)
    return out;
  // The reference is used only until the next call, which may append and move the entries.
  auto entry = [&out](const QByteArray &id) -> SGAudioDevice & {
    for (SGAudioDevice &d : out)
      if (d.uid == id)
        return d;
    out.append(SGAudioDevice{id, QString(), false, false, false, false});
    return out.last();
  };
  for (const AudioDeviceList::Device &d : devices_->inputs()) {
    SGAudioDevice &e = entry(d.id);
    e.name = d.name;
    e.canRecord = true;
    e.isDefaultInput = d.isDefault;
  }
  for (const AudioDeviceList::Device &d : devices_->outputs()) {
    SGAudioDevice &e = entry(d.id);
    if (e.name.isEmpty())
      e.name = d.name;
    e.canPreview = true;
    e.isDefaultOutput = d.isDefault;
  }
  return out;
}

QList<SGAudioDevice> SGAudio::recordCapableDeviceList() const {
  QList<SGAudioDevice> out = deviceList();
  out.removeIf([](const SGAudioDevice &d) { return !d.canRecord; });
  return out;
}

QList<SGAudioDevice> SGAudio::previewCapableDeviceList() const {
  QList<SGAudioDevice> out = deviceList();
  out.removeIf([](const SGAudioDevice &d) { return !d.canPreview; });
  return out;
}

// The device-list notification always goes out first. An observer may destroy this object, so the
// QPointer is checked before anything else is touched.
void SGAudio::devicesChanged(bool inputs) {
  const QPointer<SGAudio> alive(this);
  notifyOfChangeInPropClass(kClassOutput, kDeviceList);
  if (!alive || !devices_)
    return;
  WatchedDevice &watched = inputs ? record_ : preview_;
  const quint32 side = inputs ? kClassRecordDevice : kClassPreviewDevice;
  // With no watched id, only the list notification applies.
  if (watched.uid.isEmpty())
    return;
  const QList<AudioDeviceList::Device> listed = inputs ? devices_->inputs() : devices_->outputs();
  const AudioDeviceList::Device *device = find(listed, watched.uid);
  // A vanished device posts "aliv" once. `gone` suppresses repeats until the device is listed
  // again.
  if (!device) {
    watched.listed = false;
    if (watched.gone)
      return;
    watched.gone = true;
    notifyOfChangeInPropClass(side, kAlive);
    return;
  }
  // Clearing `gone` lets a later disappearance notify again.
  watched.gone = false;
  if (inputs && recordName_.isEmpty())
    recordName_ = device->name;
  // This copy keeps the values from before take() overwrites them, so they can be compared.
  const WatchedDevice before = watched;
  watched.take(*device);
  // A device that comes (back) into the list is taken as it now is; only one that stayed changed.
  if (!before.listed)
    return;
  // The format list is reported before the format. Either post may destroy this object, so `alive`
  // is checked before going on.
  if (before.formats != device->formats) {
    notifyOfChangeInPropClass(side, kFormatList);
    if (!alive)
      return;
  }
  if (before.format != device->format)
    notifyOfChangeInPropClass(side, kFormat);
}

// The notification runs later, from the event loop of this object's thread, and never inside the
// caller's stack. If the object is destroyed first, Qt drops the call.
void SGAudio::postLater(quint32 propClass, quint32 propId) {
  QMetaObject::invokeMethod(
      this, [this, propClass, propId] { notifyOfChangeInPropClass(propClass, propId); }, Qt::QueuedConnection);
}

// Only a change of state posts; repeating the same value does nothing.
void SGAudio::noteCapturing(bool capturing) {
  if (capturing == capturing_)
    return;
  capturing_ = capturing;
  postLater(kClassRecordDevice, kInUse);
}

// The first format is only remembered. After that, each different format posts "frmt", which
// resets the effect units through the table. For example, 44100 Hz and then 48000 Hz posts once.
void SGAudio::noteChunkFormat(const AudioStreamDesc &desc) {
  if (sawFormat_ && desc != lastFormat_)
    postLater(kClassRecordDevice, kFormat);
  lastFormat_ = desc;
  sawFormat_ = true;
}

// Posts "aliv" once. It stays quiet until devicesChanged finds the device again and clears `gone`.
void SGAudio::noteSourceFailed() {
  if (record_.gone)
    return;
  record_.gone = true;
  postLater(kClassRecordDevice, kAlive);
}

void SGAudio::notifyOfChangeInPropClass(quint32 propClass, quint32 propId) {
  for (const PropertyNote &note : kPropertyNotes) {
    if (note.propClass != propClass || note.propId != propId)
      continue;
    // The flag is set under fxLock_ before posting, so observers already see that the units must
    // be set up again.
    if (note.resetsEffects) {
      QMutexLocker lock(&fxLock_);
      mDoInitFXUnits = true;
    }
    NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(note.name), this);
    return;
  }
  // Pairs missing from the table are logged, not posted.
  const QByteArray id = fourCCText(propId);
  switch (propClass) {
  case kClassOutput:
    qInfo("Unknown SGAudio property (%.4s)", id.constData());
    break;
  case kClassRecordDevice:
    qInfo("Unknown SGAudioRecordDevice property (%.4s)", id.constData());
    break;
  case kClassPreviewDevice:
    qInfo("Unknown SGAudioPreviewDevice property (%.4s)", id.constData());
    break;
  // The class is printed as four characters too.
  default:
    qInfo("[SGAudio] Unknown property class (%.4s), id (%.4s)", fourCCText(propClass).constData(), id.constData());
  }
}
