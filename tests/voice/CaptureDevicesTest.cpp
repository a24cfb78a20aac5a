// The sound channel's devices: the lists it gives, its summary, and what it posts when devices
// come and go or its own capture changes. A device list stands in for the sound server, so
// nothing here needs sound hardware; one test reads Qt's own list, which may well be empty.
#include "NotificationCenter.h"
#include "SeqGrab.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace {

// setInputs and setOutputs replace a list and then emit its change signal, which is what the
// channel reacts to; assigning ins or outs directly, as SetUp does, emits nothing.
class FakeDeviceList : public AudioDeviceList {
public:
  QList<Device> inputs() const override { return ins; }
  QList<Device> outputs() const override { return outs; }
  void setInputs(QList<Device> devices) {
    ins = std::move(devices);
    emit inputsChanged();
  }
  void setOutputs(QList<Device> devices) {
    outs = std::move(devices);
    emit outputsChanged();
  }
  QList<Device> ins;
  QList<Device> outs;
};

// A microphone whose format, device and failure the test sets.
struct SourceState {
  AudioStreamDesc desc;
  QByteArray id;
  QString name;
  // Reported through failed(); set together with delivering off to make the device count as dead.
  bool failed = false;
  // When false, readAll returns nothing, as a device that has stopped would.
  bool delivering = true;
};

// Reads everything through a pointer to the fixture's SourceState, so a test changes the capture
// between grabber passes without reaching the source the factory built.
class ScriptedSource : public AudioCaptureSource {
public:
  explicit ScriptedSource(SourceState *state) : state_(state) {}
  bool start() override { return true; }
  void stop() override {}
  QByteArray readAll() override {
    // Four frames of filler per read, sized by the current format's bytesPerFrame, so a format
    // change also changes the amount read.
    return state_->delivering ? QByteArray(state_->desc.bytesPerFrame * 4, '\x01') : QByteArray();
  }
  AudioStreamDesc format() const override { return state_->desc; }
  QByteArray deviceId() const override { return state_->id; }
  QString deviceName() const override { return state_->name; }
  bool failed() const override { return state_->failed; }

private:
  SourceState *state_;
};

// Counts how often the effect chain is set up.
class CountingUnit : public AudioEffectUnit {
public:
  explicit CountingUnit(int *count) : count_(count) {}
  // Counts each set-up; from a count starting at zero the pre-increment makes every initialize
  // succeed.
  bool initialize(const AudioStreamDesc &, int) override { return ++*count_ > 0; }
  void render(QByteArray &) override {}

private:
  int *count_;
};

// The subtype under which CountingUnit is registered and then inserted into the channel.
constexpr quint32 kCounting = 0x636E7469; // 'cnti'

// Fields are id, name, whether the device is the default, its format and the formats it takes; the
// headset id appears in both the input and output lists below.
const AudioDeviceList::Device kBuiltInMic{"alsa_input.builtin", "Built-in Microphone", true, {}, {}};
const AudioDeviceList::Device kUsbMic{"alsa_input.usb", "USB Microphone", false, {}, {}};
const AudioDeviceList::Device kHeadset{"bluez.headset", "Headset", false, {}, {}};
const AudioDeviceList::Device kSpeakers{"alsa_output.builtin", "Speakers", true, {}, {}};

class CaptureDevices : public ::testing::Test {
protected:
  // Lists are filled directly before setShared, so setting up posts no change; the observer takes
  // every notification whose name starts with SGAudio and marks those not posted by the channel,
  // so stray posts fail the comparisons.
  void SetUp() override {
    devices.ins = {kBuiltInMic, kUsbMic, kHeadset};
    devices.outs = {kSpeakers, kHeadset};
    AudioDeviceList::setShared(&devices);
    SGAudio::setSourceFactory([this] { return std::make_unique<ScriptedSource>(&source); });
    // An empty name and a null object subscribe to all notifications; the prefix check does the
    // filtering.
    NotificationCenter::defaultCenter().addObserver(&observer, QString(), nullptr, [this](const Notification &n) {
      if (n.name.startsWith(QLatin1String("SGAudio")))
        posted << n.name + (n.object == channel ? QString() : QStringLiteral(" (other object)"));
    });
  }
  void TearDown() override {
    // The grabber goes first, while the device list and source factory it was built against are
    // still installed.
    grabber.reset();
    NotificationCenter::defaultCenter().removeObserver(&observer);
    SGAudio::setSourceFactory({});
    AudioDeviceList::setShared(nullptr);
    // Drops the counting unit's registration so the next test starts without it.
    AudioEffectComponents::unregisterAll();
  }
  // Adds a channel, delivers the notifications queued by its creation and discards them, so each
  // test starts with an empty record.
  void makeChannel() {
    channel = grabber->addAudioChannel();
    ASSERT_NE(channel, nullptr);
    deliverQueued();
    posted.clear();
  }
  // A channel with one effect unit that counts its set-ups in `setUps`, previewing.
  void makePreviewingChannelWithCountingUnit() {
    AudioEffectComponents::registerComponent({AudioEffectUnit::kEffectType, kCounting, 0},
                                             [this] { return std::make_unique<CountingUnit>(&setUps); });
    ASSERT_NO_FATAL_FAILURE(makeChannel());
    ASSERT_NE(channel->insertAUFXUnit({AudioEffectUnit::kEffectType, kCounting, 0}), nullptr);
    // Starting the preview starts capture, which sets up the counting unit once.
    grabber->preview();
  }
  // Changes noticed during the grabber's passes arrive from the event loop.
  static void deliverQueued() { QCoreApplication::processEvents(); }
  // Delivers what the event loop holds, then hands back and empties the record in one step.
  QStringList take() {
    deliverQueued();
    return std::exchange(posted, {});
  }

  FakeDeviceList devices;
  SourceState source;
  std::unique_ptr<SeqGrab> grabber = std::make_unique<SeqGrab>();
  SGAudio *channel = nullptr;
  QObject observer;
  QStringList posted;
  int setUps = 0;
};

TEST_F(CaptureDevices, ListsEachDeviceOnceWithWhatItCanDo) {
  makeChannel();
  const QList<SGAudioDevice> all = channel->deviceList();
  // Five entries across the two lists give four devices, because the headset's single id merges
  // its input and output entries.
  ASSERT_EQ(all.size(), 4) << "the headset is one device, in and out";
  QStringList seen;
  for (const SGAudioDevice &d : all)
    seen << QStringLiteral("%1 rec=%2 prev=%3 in*=%4 out*=%5")
                .arg(d.name)
                .arg(d.canRecord)
                .arg(d.canPreview)
                .arg(d.isDefaultInput)
                .arg(d.isDefaultOutput);
  // canRecord comes from the input list, canPreview from the output list and each default flag
  // from its own list, so the headset is rec=1 prev=1 but default for neither.
  EXPECT_EQ(seen,
            (QStringList{"Built-in Microphone rec=1 prev=0 in*=1 out*=0", "USB Microphone rec=1 prev=0 in*=0 out*=0",
                         "Headset rec=1 prev=1 in*=0 out*=0", "Speakers rec=0 prev=1 in*=0 out*=1"}));
  auto uids = [](const QList<SGAudioDevice> &list) {
    QByteArrayList out;
    for (const SGAudioDevice &d : list)
      out << d.uid;
    return out;
  };
  EXPECT_EQ(uids(channel->recordCapableDeviceList()), (QByteArrayList{kBuiltInMic.id, kUsbMic.id, kHeadset.id}));
  // Each capability list keeps the order of the device list it is drawn from.
  EXPECT_EQ(uids(channel->previewCapableDeviceList()), (QByteArrayList{kHeadset.id, kSpeakers.id}));
  // A source that names no device records from the default input; the preview is the default output.
  EXPECT_EQ(channel->recordDeviceUid(), kBuiltInMic.id);
  EXPECT_EQ(channel->previewDeviceUid(), kSpeakers.id);
  // The summary is the channel's address in hex in brackets, then "SGAudio:" and the record
  // device's name.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[0x[0-9a-f]+\\] SGAudio: Built-in Microphone$"))
                  .match(channel->summaryString())
                  .hasMatch())
      << channel->summaryString().toStdString();
  EXPECT_TRUE(channel->summaryString().contains(QString::asprintf("%p", static_cast<void *>(channel))));
}

TEST_F(CaptureDevices, TheSummaryNamesTheSourcesOwnDeviceOrSaysThereIsNone) {
  // A source that names its own device wins over the default input.
  source.id = kUsbMic.id;
  makeChannel();
  EXPECT_EQ(channel->recordDeviceUid(), kUsbMic.id);
  EXPECT_TRUE(channel->summaryString().endsWith(QStringLiteral("SGAudio: USB Microphone")));
  grabber->removeFirstAudioChannel();

  // A device the list does not hold yet and the source does not name goes by its id, then by
  // the name the list gives it.
  source.id = "alsa_input.late";
  makeChannel();
  EXPECT_TRUE(channel->summaryString().endsWith(QStringLiteral("SGAudio: alsa_input.late")));
  // Once the list holds the id, the summary takes the name from the list.
  devices.setInputs({kBuiltInMic, {source.id, "Late Microphone", false, {}, {}}});
  EXPECT_TRUE(channel->summaryString().endsWith(QStringLiteral("SGAudio: Late Microphone")));
  grabber->removeFirstAudioChannel();

  // No devices at all, as Qt lists them without a sound server.
  devices.ins.clear();
  devices.outs.clear();
  source.id.clear();
  makeChannel();
  EXPECT_TRUE(channel->deviceList().isEmpty());
  EXPECT_TRUE(channel->recordCapableDeviceList().isEmpty());
  EXPECT_TRUE(channel->previewCapableDeviceList().isEmpty());
  EXPECT_TRUE(channel->summaryString().endsWith(QStringLiteral("SGAudio: (no device)")));
  devices.setInputs({kUsbMic});
  // With no record device to lose, a new input posts only the list change.
  EXPECT_EQ(take(), QStringList{"SGAudioDeviceListChangedNotification"}) << "nothing of its own died";

  // Through the base-class pointer the summary still carries the SGAudio part.
  SGChan *plain = channel;
  EXPECT_TRUE(plain->summaryString().contains(QStringLiteral("SGAudio:")));
}

TEST_F(CaptureDevices, DevicesComingAndGoingAreToldOnceAndOnlyForTheChannelsOwn) {
  makeChannel();
  struct Step {
    const char *what;
    std::function<void()> change;
    QStringList expected;
  };
  // Steps run in order on shared state: the built-in microphone is the record device, so losing it
  // posts a death once, changes while it is gone post only the list, and its return followed by a
  // second loss posts a death again.
  const Step steps[] = {
      {"another microphone plugged in",
       [&] {
         devices.setInputs({kBuiltInMic, kUsbMic, kHeadset, {"new", "New", false, {}, {}}});
       },
       {"SGAudioDeviceListChangedNotification"}},
      {"another microphone taken away",
       [&] {
         devices.setInputs({kBuiltInMic, kHeadset});
       },
       {"SGAudioDeviceListChangedNotification"}},
      {"the record device taken away",
       [&] { devices.setInputs({kHeadset}); },
       {"SGAudioDeviceListChangedNotification", "SGAudioRecordDeviceDiedNotification"}},
      {"more changes while it is away", [&] { devices.setInputs({}); }, {"SGAudioDeviceListChangedNotification"}},
      {"the record device back", [&] { devices.setInputs({kBuiltInMic}); }, {"SGAudioDeviceListChangedNotification"}},
      {"and away again",
       [&] { devices.setInputs({}); },
       {"SGAudioDeviceListChangedNotification", "SGAudioRecordDeviceDiedNotification"}},
      {"the headset's output taken away",
       [&] { devices.setOutputs({kSpeakers}); },
       {"SGAudioDeviceListChangedNotification"}},
      {"the preview device taken away",
       [&] { devices.setOutputs({}); },
       {"SGAudioDeviceListChangedNotification", "SGAudioPreviewDeviceDiedNotification"}},
  };
  for (const Step &step : steps) {
    step.change();
    EXPECT_EQ(take(), step.expected) << step.what;
  }
}

// The sound server re-lists a device when its format changes: the same id, another format or
// other formats it accepts.
TEST_F(CaptureDevices, ItsDevicesNewFormatsAreToldAfterTheListsChange) {
  // Copies a device with the given current rate and an accepted range from 8000 up to maximumRate,
  // with the other format fields fixed.
  auto at = [](AudioDeviceList::Device d, double rate, int maximumRate = 48000) {
    d.format.sampleRate = rate;
    d.formats = {8000, maximumRate, 1, 2, 1u << 2};
    return d;
  };
  devices.ins = {at(kBuiltInMic, 48000), at(kUsbMic, 48000)};
  devices.outs = {at(kSpeakers, 48000), at(kHeadset, 48000)};
  ASSERT_NO_FATAL_FAILURE(makePreviewingChannelWithCountingUnit());
  // One pass and a take, so the set-ups and notifications of starting the preview are not counted
  // in the steps.
  grabber->idleTimer();
  take();
  const QString list = QStringLiteral("SGAudioDeviceListChangedNotification");
  struct Step {
    const char *what;
    std::function<void()> change;
    QStringList expected;
    int setUps; // the effect units are set up again for a record device's new format
  };
  // Traced: 48000 to 44100 on the record device is a format change and one set-up; a new 96000
  // maximum changes only the accepted list; the other microphone and an identical relisting post
  // only the list change; the preview device posts its list change before its format change; gone,
  // it posts a death; back at 22050 it is taken as found; 32000 then counts as a change.
  const Step steps[] = {
      {"the record device now runs at 44.1 kHz",
       [&] {
         devices.setInputs({at(kBuiltInMic, 44100), at(kUsbMic, 48000)});
       },
       {list, "SGAudioRecordDeviceStreamFormatChangedNotification"},
       1},
      {"the record device now takes up to 96 kHz",
       [&] {
         devices.setInputs({at(kBuiltInMic, 44100, 96000), at(kUsbMic, 48000)});
       },
       {list, "SGAudioRecordDeviceStreamFormatListChangedNotification"},
       0},
      {"another microphone's format changes",
       [&] {
         devices.setInputs({at(kBuiltInMic, 44100, 96000), at(kUsbMic, 16000, 16000)});
       },
       {list},
       0},
      {"the record device listed again unchanged",
       [&] {
         devices.setInputs({at(kBuiltInMic, 44100, 96000), at(kUsbMic, 16000, 16000)});
       },
       {list},
       0},
      {"the preview device's format and what it takes change",
       [&] {
         devices.setOutputs({at(kSpeakers, 44100, 44100), at(kHeadset, 48000)});
       },
       {list, "SGAudioPreviewDeviceStreamFormatListChangedNotification",
        "SGAudioPreviewDeviceStreamFormatChangedNotification"},
       0},
      {"the preview device taken away",
       [&] { devices.setOutputs({at(kHeadset, 48000)}); },
       {list, "SGAudioPreviewDeviceDiedNotification"},
       0},
      {"and back at another format: a device back is taken as it is",
       [&] { devices.setOutputs({at(kSpeakers, 22050)}); },
       {list},
       0},
      {"then at yet another",
       [&] { devices.setOutputs({at(kSpeakers, 32000)}); },
       {list, "SGAudioPreviewDeviceStreamFormatChangedNotification"},
       0},
  };
  for (const Step &step : steps) {
    const int before = setUps;
    step.change();
    // Checking posted before take shows these notifications are sent during setInputs or
    // setOutputs, not queued.
    EXPECT_EQ(posted, step.expected) << step.what << ": at once, not from the event loop";
    EXPECT_EQ(take(), step.expected) << step.what;
    // The pass after each change is where a record format change sets the effect units up again.
    grabber->idleTimer();
    EXPECT_EQ(setUps - before, step.setUps) << step.what;
  }
  EXPECT_TRUE(channel->summaryString().endsWith(QStringLiteral("SGAudio: Built-in Microphone")));
  // Three devices remain: the two microphones and the speakers; the headset was dropped from both
  // lists.
  EXPECT_EQ(channel->deviceList().size(), 3);
  grabber->removeFirstAudioChannel();

  // A source on a device the list does not hold yet: its first listing is no change of format.
  source.id = "alsa_input.late";
  source.name = QStringLiteral("Late Microphone");
  AudioDeviceList::Device late{source.id, source.name, false, {}, {}};
  ASSERT_NO_FATAL_FAILURE(makeChannel());
  // The late device's first listing only fills in the record device; its format is taken as found.
  devices.setInputs({at(late, 16000)});
  EXPECT_EQ(take(), QStringList{list}) << "the record device listed at last";
  // Only from the second listing on is a new rate a change of format.
  devices.setInputs({at(late, 8000)});
  EXPECT_EQ(take(), (QStringList{list, "SGAudioRecordDeviceStreamFormatChangedNotification"}));
  EXPECT_TRUE(channel->summaryString().endsWith(QStringLiteral("SGAudio: Late Microphone")));
}

TEST_F(CaptureDevices, AnObserverMayRemoveTheChannelWhenItsDeviceDies) {
  makeChannel();
  QObject remover;
  NotificationCenter::defaultCenter().addObserver(&remover, QStringLiteral("SGAudioRecordDeviceDiedNotification"),
                                                  channel, [&](const Notification &) {
                                                    grabber->removeFirstAudioChannel();
                                                    channel = nullptr;
                                                  });
  devices.setInputs({});
  // The observer removes the channel inside the death notification, and the grabber holds no audio
  // channel afterwards.
  EXPECT_EQ(grabber->audioChannel(), nullptr);
  // These later changes would post list changes for a live channel, so the record proves nothing
  // arrives once it is removed.
  devices.setInputs({kBuiltInMic});
  devices.setOutputs({});
  EXPECT_EQ(take(), (QStringList{"SGAudioDeviceListChangedNotification", "SGAudioRecordDeviceDiedNotification"}))
      << "a removed channel tells nothing more";
}

TEST_F(CaptureDevices, AnObserverMayRemoveTheChannelWhenItsDevicesFormatsChange) {
  makeChannel();
  QObject remover;
  NotificationCenter::defaultCenter().addObserver(
      &remover, QStringLiteral("SGAudioPreviewDeviceStreamFormatListChangedNotification"), channel,
      [&](const Notification &) {
        grabber->removeFirstAudioChannel();
        channel = nullptr;
      });
  AudioDeviceList::Device changed = kSpeakers;
  // Raising both the current rate and the maximum would post a list change and then a format
  // change; removing the channel in the first handler must stop the second.
  changed.format.sampleRate = 96000;
  changed.formats.maximumSampleRate = 96000;
  devices.setOutputs({changed});
  EXPECT_EQ(grabber->audioChannel(), nullptr);
  EXPECT_EQ(take(), (QStringList{"SGAudioDeviceListChangedNotification",
                                 "SGAudioPreviewDeviceStreamFormatListChangedNotification"}))
      << "a removed channel tells nothing more, not even the new format it saw";
}

TEST_F(CaptureDevices, TheCapturesOwnChangesArePostedAfterThePass) {
  ASSERT_NO_FATAL_FAILURE(makePreviewingChannelWithCountingUnit());
  // The in-use change from starting the preview reaches observers only through the event loop,
  // after the mode change has finished.
  EXPECT_TRUE(posted.isEmpty()) << "not during the grabber's mode change";
  EXPECT_EQ(take(), QStringList{"SGAudioRecordDeviceInUseChangedNotification"});
  grabber->idleTimer();
  grabber->idleTimer();
  // Two passes at an unchanged format post nothing, and the only set-up is the one from starting
  // the preview.
  EXPECT_EQ(take(), QStringList()) << "the same format twice is no change";
  EXPECT_EQ(setUps, 1);

  source.desc.sampleRate = 48000;
  // The pass notices the new rate, queues the format change and sets the units up again.
  grabber->idleTimer();
  EXPECT_TRUE(posted.isEmpty()) << "not during the pass";
  EXPECT_EQ(take(), QStringList{"SGAudioRecordDeviceStreamFormatChangedNotification"});
  EXPECT_EQ(setUps, 2);

  // The device stops delivering and reports a failure: it is dead, told once; the units are set
  // up again for whatever comes next.
  source.delivering = false;
  source.failed = true;
  // Two passes with the failure still post a single death.
  grabber->idleTimer();
  grabber->idleTimer();
  EXPECT_EQ(take(), QStringList{"SGAudioRecordDeviceDiedNotification"});
  source.delivering = true;
  // The first pass with data again sets the units up for the recovered device.
  grabber->idleTimer();
  EXPECT_EQ(setUps, 3);

  // The second stop changes nothing, so in-use is told once.
  grabber->stop();
  grabber->stop();
  EXPECT_EQ(take(), QStringList{"SGAudioRecordDeviceInUseChangedNotification"});
}

TEST_F(CaptureDevices, EveryPropertyChangeHasItsNotification) {
  ASSERT_NO_FATAL_FAILURE(makePreviewingChannelWithCountingUnit());
  grabber->idleTimer();
  take();
  // Packs four characters big-endian into the 32-bit code that notifyOfChangeInPropClass takes.
  auto code = [](const char *text) { return qFromBigEndian<quint32>(text); };
  struct Row {
    quint32 propClass;
    const char *id;
    const char *name; // null: only logged
    bool setsUpEffects;
  };
  const quint32 out = SGAudio::kClassOutput, rec = SGAudio::kClassRecordDevice, prev = SGAudio::kClassPreviewDevice;
  // Only the record device's liveness and format set the effects up again; an id from another
  // class, or an unknown class, is only logged and posts nothing.
  const Row rows[] = {
      {out, "#dva", "SGAudioDeviceListChangedNotification", false},
      {out, "frmt", "SGAudioOutputStreamFormatChangedNotification", false},
      {rec, "#frm", "SGAudioRecordDeviceStreamFormatListChangedNotification", false},
      {rec, "#inp", "SGAudioRecordDeviceInputListChangedNotification", false},
      {rec, "aliv", "SGAudioRecordDeviceDiedNotification", true},
      {rec, "frmt", "SGAudioRecordDeviceStreamFormatChangedNotification", true},
      {rec, "hogg", "SGAudioRecordDeviceHoggedChangedNotification", false},
      {rec, "inpt", "SGAudioRecordDeviceInputSelectionNotification", false},
      {rec, "used", "SGAudioRecordDeviceInUseChangedNotification", false},
      {prev, "#frm", "SGAudioPreviewDeviceStreamFormatListChangedNotification", false},
      {prev, "#otp", "SGAudioPreviewDeviceOutputListChangedNotification", false},
      {prev, "aliv", "SGAudioPreviewDeviceDiedNotification", false},
      {prev, "frmt", "SGAudioPreviewDeviceStreamFormatChangedNotification", false},
      {prev, "hogg", "SGAudioPreviewDeviceHoggedChangedNotification", false},
      {prev, "otpt", "SGAudioPreviewDeviceOutputSelectionChangedNotification", false},
      {prev, "used", "SGAudioPreviewDeviceInUseChangedNotification", false},
      {out, "used", nullptr, false},
      {rec, "otpt", nullptr, false},
      {prev, "inpt", nullptr, false},
      {code("vide"), "#dva", nullptr, false},
  };
  for (const Row &row : rows) {
    const int before = setUps;
    channel->notifyOfChangeInPropClass(row.propClass, code(row.id));
    // Compared before any event-loop delivery, so each notification must be posted at once by
    // notifyOfChangeInPropClass.
    EXPECT_EQ(posted, row.name ? QStringList{QString::fromLatin1(row.name)} : QStringList()) << row.id;
    posted.clear();
    // A pass after each row is where a pending effect set-up would run.
    grabber->idleTimer();
    EXPECT_EQ(setUps - before, row.setsUpEffects ? 1 : 0) << row.id;
  }
}

TEST_F(CaptureDevices, TheAddedAndRemovedNoticesCarryTheChannel) {
  QObject watcher;
  QList<QObject *> carried;
  // Both notices are observed on the grabber object, not on the channel.
  for (const char *name : {SeqGrab::kChannelAdded, SeqGrab::kChannelRemoved})
    NotificationCenter::defaultCenter().addObserver(
        &watcher, QString::fromLatin1(name), grabber.get(), [&](const Notification &n) {
          // The channel travels in the user info under "SeqGrabChannelKey" as a QObject pointer.
          QObject *c = n.userInfo.value("SeqGrabChannelKey").value<QObject *>();
          carried << c;
          // Alive while the observers look at it.
          EXPECT_TRUE(qobject_cast<SGAudio *>(c) != nullptr);
        });
  makeChannel();
  grabber->removeFirstAudioChannel();
  // Both notices carry the same pointer; it is compared only by value after the channel is gone.
  EXPECT_EQ(carried, (QList<QObject *>{channel, channel}));
}

// Qt's own list, as this machine has it (offscreen, perhaps no sound server): whatever it holds,
// the channel lists it and tells its changes without trouble.
TEST(CaptureDevicesOfTheSystem, QtsListMayBeEmptyButIsWellFormed) {
  // With no list installed, shared() falls back to the list Qt gives.
  AudioDeviceList::setShared(nullptr);
  AudioDeviceList *system = AudioDeviceList::shared();
  ASSERT_NE(system, nullptr) << "the test runs with an application object";
  // A source naming no device, so the record device is whatever Qt marks as default input.
  SGAudio::setSourceFactory([] {
    struct Silent : AudioCaptureSource {
      bool start() override { return true; }
      void stop() override {}
      QByteArray readAll() override { return {}; }
      AudioStreamDesc format() const override { return {}; }
    };
    return std::make_unique<Silent>();
  });
  SeqGrab grabber;
  SGAudio *channel = grabber.addAudioChannel();
  ASSERT_NE(channel, nullptr);
  const QList<SGAudioDevice> all = channel->deviceList();
  // The channel lists something exactly when Qt lists any input or output.
  EXPECT_EQ(all.size() > 0, !system->inputs().isEmpty() || !system->outputs().isEmpty());
  for (const SGAudioDevice &d : all) {
    EXPECT_FALSE(d.uid.isEmpty());
    EXPECT_TRUE(d.canRecord || d.canPreview);
  }
  // Each Qt input becomes one record-capable entry; merging by id does not drop any.
  EXPECT_EQ(channel->recordCapableDeviceList().size(), system->inputs().size());
  // What Qt tells of each device's formats is carried over as it is.
  for (const AudioDeviceList::Device &d : system->inputs() + system->outputs())
    EXPECT_LE(d.formats.minimumSampleRate, d.formats.maximumSampleRate) << d.name.toStdString();
  EXPECT_TRUE(channel->summaryString().startsWith(QStringLiteral("[0x")));
  // With no input at all there is no record device to name.
  if (system->inputs().isEmpty()) {
    EXPECT_TRUE(channel->summaryString().endsWith(QStringLiteral("SGAudio: (no device)")))
        << channel->summaryString().toStdString();
  }
  QObject observer;
  int changes = 0;
  NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("SGAudioDeviceListChangedNotification"),
                                                  channel, [&](const Notification &) { ++changes; });
  // Emitting the signal directly must post exactly one list change, synchronously, for this
  // channel.
  emit system->inputsChanged();
  EXPECT_EQ(changes, 1);
  NotificationCenter::defaultCenter().removeObserver(&observer);
  // Cleared so later tests start without this factory.
  SGAudio::setSourceFactory({});
}

} // namespace
