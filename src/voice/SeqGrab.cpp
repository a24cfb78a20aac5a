/*
 * Captures sound from an input device and hands it to the grabber and to polling readers as 16-bit
 * mono at no more than 8 kHz. SeqGrab's idle timer calls idle on each channel. SGAudio's idle
 * reads the source, runs the effect chain, then setData converts the samples with
 * SwapHostAudioToLittleEndian, brings the rate down with RateDecimator and scales them by the
 * input level. The result goes to captureSound and to a buffer that readData empties. A recording
 * keeps that sound and writes it as a WAV image when stop runs, while a preview sets the path
 * aside and puts it back at stop.
 */
#include "SeqGrab.h"

#include "DeviceVolume.h"
#include "NotificationCenter.h"
#include "QelFileManager.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMediaDevices>
#include <QMutexLocker>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

// ---- plain functions ----

QByteArray SwapHostAudioToLittleEndian(const char *data, int length, const AudioStreamDesc &desc) {
  // Anything but linear PCM yields an empty array, which then flows on as an empty chunk.
  if (!data || length < 1 || desc.formatId != AudioStreamDesc::kLinearPCM)
    return {};
  const int sampleBytes = desc.bitsPerChannel / 8;
  const int stride = desc.bytesPerFrame;
  // Refuses 8-bit samples and frames shorter than one sample.
  if (sampleBytes < 2 || stride < sampleBytes)
    return {};
  if (desc.isFloat && sampleBytes != 4)
    return {};
  // Trailing bytes short of a whole frame are dropped, and only the first sample of each frame is
  // read.
  const int frames = length / stride;
  QByteArray out(frames * 2, '\0');
  for (int i = 0; i < frames; ++i) {
    const char *sample = data + i * stride;
    if (desc.isFloat) {
      // A float's top bytes are its exponent, not a sample: convert the value.
      const float value = qFromLittleEndian<float>(sample);
      const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
      // For example, 0.5 becomes 16383.5 and rounds to 16384, and -1.0 becomes -32767, so -32768
      // never comes out of this path.
      qToLittleEndian<qint16>(qint16(std::lround(clamped * 32767.0f)), out.data() + 2 * i);
      continue;
    }
    // Integer samples arrive little-endian; the two most significant bytes keep their order.
    out[2 * i] = sample[sampleBytes - 2];
    out[2 * i + 1] = sample[sampleBytes - 1];
  }
  return out;
}

QByteArray RateDecimator::process(const QByteArray &pcm, double sampleRate) {
  // NaN or infinite rates, and rates at or below 8000 Hz, return the input unchanged.
  if (sampleRate <= kTargetRate || !std::isfinite(sampleRate))
    return pcm;
  // A new rate drops the partial period, so one mean never mixes two rates.
  if (sampleRate != rate_) {
    rate_ = sampleRate;
    position_ = 0;
    sum_ = 0;
    count_ = 0;
  }
  // Periods may be fractional. At 44100 Hz the period is 5.5125, so each output sample averages
  // five or six inputs, with the leftover carried in position_.
  const double period = sampleRate / kTargetRate;
  QByteArray out;
  out.reserve(qsizetype(double(pcm.size()) / period) + 2);
  // A trailing odd byte is ignored. The sum, count and position carry across calls, so a period
  // may span two chunks.
  for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
    sum_ += qFromLittleEndian<qint16>(pcm.constData() + i);
    ++count_;
    position_ += 1.0;
    if (position_ >= period) {
      char b[2];
      qToLittleEndian<qint16>(qint16(sum_ / count_), b);
      out.append(b, 2);
      position_ -= period;
      sum_ = 0;
      count_ = 0;
    }
  }
  return out;
}

QByteArray CreateWaveAudio(const QByteArray &pcm, const AudioStreamDesc &desc) {
  if (pcm.isEmpty() || desc.formatId != AudioStreamDesc::kLinearPCM)
    return {};
  const quint32 rate = quint32(desc.sampleRate);
  const quint16 channels = quint16(desc.channelsPerFrame);
  const quint16 bits = quint16(desc.bitsPerChannel);
  const quint16 blockAlign = quint16(desc.bytesPerFrame);
  QByteArray out(44, '\0');
  char *h = out.data();
  auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, h + at); };
  auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, h + at); };
  std::memcpy(h, "RIFF", 4);
  // The RIFF size counts the 36 header bytes after this field plus the data, so 1600 bytes of PCM
  // give 1636.
  put32(4, quint32(36 + pcm.size()));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, channels);
  put32(24, rate);
  // The byte rate is rate times block align, for example 8000 × 2 = 16000.
  put32(28, rate * blockAlign);
  put16(32, blockAlign);
  put16(34, bits);
  std::memcpy(h + 36, "data", 4);
  put32(40, quint32(pcm.size()));
  out += pcm;
  return out;
}

int SaveWaveAudio(const QString &path, const QByteArray &pcm, const AudioStreamDesc &desc) {
  const QByteArray image = CreateWaveAudio(pcm, desc);
  if (image.isEmpty())
    return -1;
  return QelFileManager::writeToFile(path, image) ? 0 : -1;
}

// ---- the default input ----

namespace {

class DefaultInputSource : public AudioCaptureSource {
public:
  // Asks for 8 kHz mono Int16 and falls back to the device's preferred format if that is refused.
  // setData converts and decimates whatever arrives.
  explicit DefaultInputSource(const QAudioDevice &device) : device_(device) {
    format_.setSampleRate(8000);
    format_.setChannelCount(1);
    format_.setSampleFormat(QAudioFormat::Int16);
    if (!device_.isFormatSupported(format_))
      format_ = device_.preferredFormat();
  }
  bool start() override {
    // Each start makes a new QAudioSource, and its pull-mode device is what readAll drains, null
    // on failure.
    source_ = std::make_unique<QAudioSource>(device_, format_);
    io_ = source_->start();
    return io_ != nullptr;
  }
  void stop() override {
    if (source_)
      source_->stop();
    // io_ belongs to the source, so it is cleared before the source is destroyed.
    io_ = nullptr;
    source_.reset();
  }
  QByteArray readAll() override { return io_ ? io_->readAll() : QByteArray(); }
  QByteArray deviceId() const override { return device_.id(); }
  QString deviceName() const override { return device_.description(); }
  // Only open, I/O and fatal errors count, and a source that was never started is not failed.
  bool failed() const override {
    if (!source_)
      return false;
    const QAudio::Error error = source_->error();
    return error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError;
  }
  AudioStreamDesc format() const override { return describeAudioFormat(format_); }

private:
  QAudioDevice device_;
  QAudioFormat format_;
  std::unique_ptr<QAudioSource> source_;
  QIODevice *io_ = nullptr;
};

SGAudio::SourceFactory &sourceFactory() {
  static SGAudio::SourceFactory factory;
  return factory;
}

} // namespace

// ---- SGAudio ----

void SGAudio::setSourceFactory(SourceFactory factory) {
  sourceFactory() = std::move(factory);
}

std::unique_ptr<SGAudio> SGAudio::create(SeqGrab *grabber) {
  if (!grabber)
    return nullptr;
  std::unique_ptr<AudioCaptureSource> source;
  // An installed factory takes precedence even when it makes nothing. create then answers null
  // without trying the default device.
  if (sourceFactory()) {
    source = sourceFactory()();
  } else {
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (!device.isNull())
      source = std::make_unique<DefaultInputSource>(device);
  }
  if (!source)
    return nullptr;
  return std::make_unique<SGAudio>(grabber, std::move(source));
}

SGAudio::SGAudio(SeqGrab *grabber, std::unique_ptr<AudioCaptureSource> source)
    : SGChan(grabber), source_(std::move(source)) {
  watchDevices();
}

bool SGAudio::start() {
  const bool started = source_->start();
  if (started)
    noteCapturing(true);
  return started;
}

void SGAudio::stop() {
  source_->stop();
  // Capturing is noted as off even if start failed.
  noteCapturing(false);
}

void SGAudio::idle() {
  QByteArray chunk = source_->readAll();
  // A lost device shows up as an empty read, so failure is checked only then.
  if (chunk.isEmpty()) {
    if (source_->failed())
      noteSourceFailed();
    return;
  }
  const AudioStreamDesc desc = source_->format();
  noteChunkFormat(desc);
  // Effects work on the raw bytes in the device's format, before the conversion to 16 bits.
  renderEffects(chunk, desc);
  analyzeData(chunk, desc);
}

void SGAudio::drain() {
  // Read and discarded, so a resume does not deliver sound gathered during the pause.
  source_->readAll();
}

int SGAudio::analyzeData(const QByteArray &chunk, const AudioStreamDesc &desc) {
  {
    QMutexLocker lock(&mLock);
    // mType is stored even for a chunk that is then refused, so readData reports the latest format
    // id.
    mType = desc.formatId;
  }
  // Variable-size packets cannot be cut into samples.
  if (desc.bytesPerPacket == 0)
    return 0;
  return setData(chunk.constData(), int(chunk.size()), desc);
}

int SGAudio::setData(const char *data, int length, const AudioStreamDesc &desc) {
  if (!data || length < 1 || desc.formatId != AudioStreamDesc::kLinearPCM || desc.bytesPerPacket <= 0)
    return -1;
  masbd = desc;
  // The input volume is the capture's own: it scales the samples the call sends.
  // A device that refused 8 kHz delivers its own rate, brought down here.
  const QByteArray converted = DeviceVolume::scaled16(
      decimator_.process(SwapHostAudioToLittleEndian(data, length, desc), desc.sampleRate), DeviceVolume::inputLevel());
  // The grabber gets the chunk before mLock is taken, so a recording does not depend on readers
  // keeping up.
  if (mSG)
    mSG->captureSound(converted);
  QMutexLocker lock(&mLock);
  mSavedData += converted;
  return int(converted.size());
}

int SGAudio::readData(char *buffer, int bufferSize, quint32 *type) {
  QMutexLocker lock(&mLock);
  if (mSavedData.isEmpty() || !buffer || bufferSize <= 0)
    return 0;
  // Copies from the front. For example, with 2000 bytes stored and a 320-byte buffer, 320 are
  // copied and 1680 remain.
  const int n = std::min(int(mSavedData.size()), bufferSize);
  std::memcpy(buffer, mSavedData.constData(), size_t(n));
  if (type)
    *type = mType;
  const qsizetype rest = mSavedData.size() - n;
  // With 1680 bytes remaining, only the newest 1600 are kept and the 80 oldest are dropped.
  mSavedData = rest > kMaxKeptBytes ? mSavedData.right(kMaxKeptBytes) : mSavedData.mid(n);
  return n;
}

int SGAudio::storedBytes() const {
  QMutexLocker lock(&mLock);
  return int(mSavedData.size());
}

// ---- SeqGrab ----

SeqGrab::SeqGrab(quint32 idlesPerSecond, QObject *parent) : QObject(parent), mIdlesPerSecond(idlesPerSecond) {
  idleTimer_.setTimerType(Qt::PreciseTimer);
  connect(&idleTimer_, &QTimer::timeout, this, &SeqGrab::idleTimer);
}

SeqGrab::~SeqGrab() {
  stop();
}

SGAudio *SeqGrab::addAudioChannel() {
  // Channels change only while stopped, so any running mode ends first and a recording writes its
  // file.
  stop();
  std::unique_ptr<SGAudio> channel = SGAudio::create(this);
  if (!channel)
    return nullptr;
  SGAudio *raw = channel.get();
  mChans.push_back(std::move(channel));
  NotificationCenter::defaultCenter().postNotificationName(
      QString::fromLatin1(kChannelAdded), this,
      {{QStringLiteral("SeqGrabChannelKey"), QVariant::fromValue<QObject *>(raw)}});
  return raw;
}

void SeqGrab::removeFirstAudioChannel() {
  stop();
  for (auto it = mChans.begin(); it != mChans.end(); ++it)
    if ((*it)->isAudio()) {
      // Out of the list first, alive while the observers look at it.
      const std::unique_ptr<SGChan> channel = std::move(*it);
      mChans.erase(it);
      NotificationCenter::defaultCenter().postNotificationName(
          QString::fromLatin1(kChannelRemoved), this,
          {{QStringLiteral("SeqGrabChannelKey"), QVariant::fromValue<QObject *>(channel.get())}});
      return;
    }
}

SGAudio *SeqGrab::audioChannel() const {
  for (const auto &chan : mChans)
    if (chan->isAudio())
      return static_cast<SGAudio *>(chan.get());
  return nullptr;
}

int SeqGrab::idleFrequency() const {
  // A set frequency wins. Otherwise any non-audio channel gives 30 passes, and sound only gives
  // 50.
  if (mIdlesPerSecond)
    return int(mIdlesPerSecond);
  for (const auto &chan : mChans)
    if (!chan->isAudio())
      return 30;
  return 50;
}

int SeqGrab::startMode(bool recording) {
  for (const auto &chan : mChans)
    if (!chan->start())
      qWarning("SeqGrab.cpp:%d:%s ### Err %ld", __LINE__, recording ? "record" : "preview", -1L);
  (recording ? mRecording : mPreviewing) = true;
  mPaused = false;
  mRecordedIdles = 0;
  // For example, 50 passes give 20 ms, and 30 passes give 33 ms because of integer division.
  idleTimer_.start(1000 / idleFrequency());
  return 0;
}

int SeqGrab::preview() {
  if (mPreviewing)
    return 0;
  // A running recording is stopped here and writes its file under the real path before the path is
  // set aside.
  stop();
  // A preview is a recording that makes no file.
  mSavedCapturePath = mCapturePath;
  mSavedCaptureFlags = mCaptureFlags;
  mCapturePath.clear();
  mCaptureFlags = kDontMakeMovie;
  return startMode(false);
}

int SeqGrab::record() {
  if (mRecording)
    return 0;
  // Stopping a preview first restores the user's path and flags, which this recording then uses.
  stop();
  return startMode(true);
}

int SeqGrab::stop() {
  if (isStopped())
    return 0;
  idleTimer_.stop();
  for (const auto &chan : mChans)
    chan->stop();
  // The file is written after the channels stop and before mMovieSound is cleared.
  if (mRecording)
    writeCaptureFile();
  if (mPreviewing) {
    mCapturePath = mSavedCapturePath;
    mCaptureFlags = mSavedCaptureFlags;
  }
  mMovieSound.clear();
  mPreviewing = false;
  mRecording = false;
  mPaused = false;
  return 0;
}

int SeqGrab::pause() {
  if (!isStopped())
    mPaused = true;
  return 0;
}

int SeqGrab::resume() {
  if (!isStopped())
    mPaused = false;
  return 0;
}

int SeqGrab::setCapturePath(const QString &path, quint32 flags) {
  if (!path.isEmpty() && !(flags & (kDontMakeMovie | kAppend)) && (flags & kDontPreAllocate)) {
    if (QFileInfo(path).size() > 0)
      QFile::remove(path);
    flags |= kAppend;
  }
  mCapturePath = path;
  mCaptureFlags = flags;
  return 0;
}

void SeqGrab::captureSound(const QByteArray &pcm) {
  // Previews set kDontMakeMovie, so they never accumulate sound.
  if (mRecording && !mCapturePath.isEmpty() && !(mCaptureFlags & kDontMakeMovie))
    mMovieSound += pcm;
}

void SeqGrab::writeCaptureFile() {
  if (mCapturePath.isEmpty() || (mCaptureFlags & kDontMakeMovie))
    return;
  QByteArray sound;
  if (mCaptureFlags & kAppend) {
    // Only a file of our own layout is continued; anything else is replaced.
    QFile old(mCapturePath);
    if (old.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = old.readAll();
      // Earlier sound is taken to be everything after a 44-byte header, the layout CreateWaveAudio
      // writes.
      if (bytes.size() >= 44 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE")
        sound = bytes.mid(44);
    }
  }
  sound += mMovieSound;
  if (sound.isEmpty())
    return;
  // The default descriptor writes an 8 kHz 16-bit mono header, the form setData delivers.
  if (SaveWaveAudio(mCapturePath, sound, AudioStreamDesc()) != 0)
    qWarning() << "SeqGrab: the recording could not be written to" << mCapturePath;
}

void SeqGrab::setMaxRecordTime(double seconds) {
  // For example, 2.5 s gives floor(150.5) = 150 ticks, while 0.004 s rounds to 0 ticks, which
  // means no limit. Negative values clamp to 0.
  const double ticks = std::floor(seconds * 60.0 + 0.5);
  mMaxRecordTicks = std::isnan(ticks) ? 0 : quint32(std::clamp(ticks, 0.0, 4294967295.0));
}

void SeqGrab::idleTimer() {
  if (isStopped())
    return;
  for (const auto &chan : mChans) {
    if (mPaused)
      chan->drain();
    else
      chan->idle();
  }
  // Only unpaused recording passes count, so a preview never ends by itself.
  if (!mRecording || mPaused || mMaxRecordTicks == 0)
    return;
  // The recorded time in ticks of 1/60 s, counted in idle passes.
  ++mRecordedIdles;
  // Compares passes divided by frequency with ticks divided by 60, in 64 bits. For example, at 50
  // passes a second, 150 ticks stop at pass 125, since 7500 ≥ 7500.
  if (mRecordedIdles * 60 >= quint64(mMaxRecordTicks) * quint64(idleFrequency()))
    stop();
}
