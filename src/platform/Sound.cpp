#include "Sound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QMediaDevices>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

quint32 le32(const char *p) {
  return qFromLittleEndian<quint32>(p);
}
quint16 le16(const char *p) {
  return qFromLittleEndian<quint16>(p);
}

int bytesPerSample(WavAudio::Sample s) {
  switch (s) {
  case WavAudio::Sample::UInt8:
    return 1;
  case WavAudio::Sample::Int16:
    return 2;
  case WavAudio::Sample::Int32:
  case WavAudio::Sample::Float:
    return 4;
  }
  return 2;
}

QAudioFormat::SampleFormat qtSampleFormat(WavAudio::Sample s) {
  switch (s) {
  case WavAudio::Sample::UInt8:
    return QAudioFormat::UInt8;
  case WavAudio::Sample::Int16:
    return QAudioFormat::Int16;
  case WavAudio::Sample::Int32:
    return QAudioFormat::Int32;
  case WavAudio::Sample::Float:
    return QAudioFormat::Float;
  }
  return QAudioFormat::Int16;
}

// One sound on the system's default output. Opening the output talks to the sound server and
// waits for it (tens of milliseconds with a sound server), so the sink is made, fed and ended on a
// thread of its own; the window only hands the sound over. `active` is read from any thread.
struct Playback {
  std::atomic<bool> active{true};
  // The audio thread's alone.
  QByteArray data;
  std::unique_ptr<QBuffer> buffer;
  std::unique_ptr<QAudioSink> sink;

  void open(const WavAudio &audio) {
    if (!active)
      return; // stopped before it began
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
      active = false;
      return;
    }
    QAudioFormat format;
    format.setSampleRate(audio.sampleRate);
    format.setChannelCount(audio.channels);
    format.setSampleFormat(qtSampleFormat(audio.sample));
    if (!device.isFormatSupported(format)) {
      qWarning() << "Sound: the output device does not take" << audio.sampleRate << "Hz," << audio.channels
                 << "channels";
      active = false;
      return;
    }
    data = audio.pcm;
    buffer = std::make_unique<QBuffer>(&data);
    buffer->open(QIODevice::ReadOnly);
    sink = std::make_unique<QAudioSink>(device, format);
    // The sink lives in this object: the connection goes with it.
    QObject::connect(sink.get(), &QAudioSink::stateChanged, sink.get(), [this](QAudio::State state) {
      if (state == QAudio::StoppedState || (state == QAudio::IdleState && buffer && buffer->atEnd()))
        active = false;
    });
    sink->start(buffer.get());
    if (sink->error() != QAudio::NoError)
      close();
  }
  void close() {
    active = false;
    if (sink)
      sink->stop();
    sink.reset();
    buffer.reset();
  }
};

// The thread the sounds play on, with every sound still open, so that all are closed there
// before the application object goes.
class AudioThread {
public:
  static AudioThread &instance() {
    static AudioThread *const audio = new AudioThread;
    return *audio;
  }
  void run(std::function<void()> job) { QMetaObject::invokeMethod(context_, std::move(job), Qt::QueuedConnection); }
  void add(const std::shared_ptr<Playback> &p) {
    std::lock_guard<std::mutex> g(lock_);
    std::erase_if(open_, [](const std::weak_ptr<Playback> &w) { return w.expired(); });
    open_.push_back(p);
  }
  // Closes what still plays and ends the thread (at the application's end).
  void end() {
    if (!thread_.isRunning())
      return;
    QMetaObject::invokeMethod(
        context_,
        [this] {
          std::lock_guard<std::mutex> g(lock_);
          for (const std::weak_ptr<Playback> &w : open_)
            if (const auto p = w.lock())
              p->close();
          open_.clear();
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }

private:
  AudioThread() {
    thread_.setObjectName(QStringLiteral("Sound"));
    context_ = new QObject;
    context_->moveToThread(&thread_);
    thread_.start();
    if (QCoreApplication::instance())
      qAddPostRoutine([] { AudioThread::instance().end(); });
  }
  QThread thread_;
  QObject *context_ = nullptr;
  std::mutex lock_;
  std::vector<std::weak_ptr<Playback>> open_;
};

// The system's default output: the sound is handed to the audio thread, which opens the output;
// a machine without one ends the sound there, and it counts as finished.
class SinkOutput : public AudioOutput {
public:
  ~SinkOutput() override { stop(); }

  bool start(const WavAudio &audio) override {
    stop();
    auto playback = std::make_shared<Playback>();
    playing_ = playback;
    AudioThread &thread = AudioThread::instance();
    thread.add(playback);
    thread.run([playback, audio] { playback->open(audio); });
    return true;
  }

  void stop() override {
    if (!playing_)
      return;
    std::shared_ptr<Playback> playback = std::exchange(playing_, nullptr);
    playback->active = false;
    // Closed on its own thread, after its opening if that has not run yet.
    AudioThread::instance().run([playback] { playback->close(); });
  }

  bool isActive() const override { return playing_ && playing_->active; }

private:
  std::shared_ptr<Playback> playing_;
};

Sound::OutputFactory &factorySlot() {
  static Sound::OutputFactory factory;
  return factory;
}

} // namespace

int WavAudio::bytesPerFrame() const {
  return bytesPerSample(sample) * channels;
}

qint64 WavAudio::durationMs() const {
  const int frame = bytesPerFrame();
  if (frame <= 0 || sampleRate <= 0)
    return 0;
  return qint64(pcm.size() / frame) * 1000 / sampleRate;
}

std::optional<WavAudio> parseWav(const QByteArray &bytes) {
  const char *d = bytes.constData();
  const qsizetype n = bytes.size();
  if (n < 12 || memcmp(d, "RIFF", 4) != 0 || memcmp(d + 8, "WAVE", 4) != 0)
    return std::nullopt;

  bool haveFormat = false;
  WavAudio audio;
  int bits = 0;
  qsizetype pos = 12;
  while (pos + 8 <= n) {
    const char *chunk = d + pos;
    const qint64 size = le32(chunk + 4);
    const qsizetype body = pos + 8;
    const qsizetype available = n - body;
    if (memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || available < 16)
        return std::nullopt;
      quint16 tag = le16(d + body);
      audio.channels = le16(d + body + 2);
      const quint32 rate = le32(d + body + 4);
      bits = le16(d + body + 14);
      // WAVE_FORMAT_EXTENSIBLE carries the real format in the first two bytes of its GUID.
      if (tag == 0xFFFE) {
        if (size < 40 || available < 26)
          return std::nullopt;
        tag = le16(d + body + 24);
      }
      if (audio.channels < 1 || audio.channels > 8 || rate < 1000 || rate > 384000)
        return std::nullopt;
      audio.sampleRate = int(rate);
      if (tag == 1 && bits == 8)
        audio.sample = WavAudio::Sample::UInt8;
      else if (tag == 1 && bits == 16)
        audio.sample = WavAudio::Sample::Int16;
      else if (tag == 1 && bits == 32)
        audio.sample = WavAudio::Sample::Int32;
      else if (tag == 3 && bits == 32)
        audio.sample = WavAudio::Sample::Float;
      else
        return std::nullopt;
      haveFormat = true;
    } else if (memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat)
        return std::nullopt;
      const qsizetype take = qsizetype(qMin<qint64>(size, available));
      const int frame = audio.bytesPerFrame();
      audio.pcm = bytes.mid(body, take - take % frame);
      return audio;
    }
    // Chunks are padded to an even size.
    const qint64 advance = size + (size & 1);
    if (advance > available)
      break;
    pos = body + qsizetype(advance);
  }
  return std::nullopt;
}

std::unique_ptr<Sound> Sound::fromFile(const QString &path) {
  if (path.isEmpty())
    return nullptr;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
    return nullptr;
  auto audio = parseWav(file.read(kMaxFileBytes));
  if (!audio)
    return nullptr;
  return std::make_unique<Sound>(std::move(*audio));
}

Sound::Sound(WavAudio audio) : audio_(std::move(audio)) {}

Sound::~Sound() {
  stop();
}

bool Sound::play() {
  stop();
  output_ = factorySlot() ? factorySlot()() : std::make_unique<SinkOutput>();
  if (!output_ || !output_->start(audio_)) {
    output_.reset();
    return false;
  }
  return true;
}

void Sound::stop() {
  if (output_)
    output_->stop();
  output_.reset();
}

bool Sound::isPlaying() const {
  return output_ && output_->isActive();
}

void Sound::setOutputFactory(OutputFactory factory) {
  factorySlot() = std::move(factory);
}
