/*
 * Exercises the sound playback of QELUIController, whose current sound, its type and its playing
 * state are shared by all controllers through static members. SoundFixture writes a WAV file for
 * each of the types 0 to 4 and stores its path under that type's filename key; TearDown stops the
 * shared sound so each test starts silent. The fixture's audio object counts started outputs and
 * can refuse a device. The tests cover ring priority, timed stops from PlaySoundTime, muting,
 * file-name keys and which WAV images parseWav accepts.
 */
#include "Sound.h"
#include "ControllerFixture.h"
#include "QELUIController.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

namespace {

class SoundFixture : public ControllerFixture {
protected:
  void SetUp() override {
    ControllerFixture::SetUp();
    // filenameKeyOfSound has keys for types 0 to 4; type 5 gives a null key.
    for (int type = 0; type <= 4; ++type)
      settings()[QELUIController::filenameKeyOfSound(type)] = writeWav(QStringLiteral("s%1.wav").arg(type));
  }
  void TearDown() override {
    QELUIController::stopSound();
    ControllerFixture::TearDown();
  }
};

TEST_F(SoundFixture, RingingCallIsNeverInterrupted) {
  QELUIController a, b;
  a.playSound(kSoundIncomingCall);
  ASSERT_TRUE(QELUIController::isSoundPlaying());
  // Other sounds, from any controller, are dropped while the call rings.
  b.playSound(kSoundSMS);
  a.playShortSound(kSoundOnline);
  EXPECT_EQ(QELUIController::currentSoundType(), kSoundIncomingCall);
  EXPECT_TRUE(QELUIController::isSoundPlaying());
  // A timed ring schedules no stop.
  a.playSound(kSoundIncomingCall, 0.0);
  EXPECT_EQ(a.pendingSoundStopMs(), -1);
  QCoreApplication::processEvents();
  EXPECT_TRUE(QELUIController::isSoundPlaying());
  // Stopping another type leaves it; stopping its own type ends it.
  QELUIController::stopSound(kSoundSMS);
  EXPECT_TRUE(QELUIController::isSoundPlaying());
  QELUIController::stopSound(kSoundIncomingCall);
  EXPECT_FALSE(QELUIController::isSoundPlaying());
  EXPECT_EQ(QELUIController::currentSoundType(), -1);
  // Once the ring has ended, other sounds play again.
  b.playSound(kSoundSMS);
  EXPECT_EQ(QELUIController::currentSoundType(), kSoundSMS);
}

TEST_F(SoundFixture, RingWithoutAudioDeviceCountsAsFinished) {
  audio.refuse = true;
  QELUIController c;
  // The refused device makes the ring count as finished, so it does not block the SMS sound once
  // the device is back.
  c.playSound(kSoundIncomingCall);
  EXPECT_FALSE(QELUIController::isSoundPlaying());
  audio.refuse = false;
  c.playSound(kSoundSMS);
  EXPECT_EQ(QELUIController::currentSoundType(), kSoundSMS);
  EXPECT_TRUE(QELUIController::isSoundPlaying());
}

TEST_F(SoundFixture, RealOutputFailsCleanlyOrPlays) {
  // Whatever the machine has: without a device the sound counts as finished, never hangs.
  Sound::setOutputFactory({});
  auto sound = Sound::fromFile(settings().value("smsSoundFileName").toString());
  ASSERT_TRUE(sound);
  const bool started = sound->play();
  if (!started) {
    EXPECT_FALSE(sound->isPlaying());
  }
  // Stopping must end the sound whether or not it started.
  sound->stop();
  EXPECT_FALSE(sound->isPlaying());
}

TEST_F(SoundFixture, ShortSoundDurationComesFromPlaySoundTime) {
  struct Case {
    QVariant configured;
    int expectedMs;
  };
  // PlaySoundTime is in seconds: absent gives 3000 ms, 1.5 gives 1500, 0 and negative give 0, and
  // the string 2 is converted to 2000.
  const QList<Case> cases = {{QVariant(), 3000}, {1.5, 1500}, {0.0, 0}, {-2.0, 0}, {QStringLiteral("2"), 2000}};
  for (const Case &c : cases) {
    // Removing the key makes the 3000 ms fallback apply.
    if (c.configured.isValid())
      settings()["PlaySoundTime"] = c.configured;
    else
      settings().remove("PlaySoundTime");
    // A new controller each round, reading the setting when it plays.
    QELUIController ctl;
    ctl.playShortSound(kSoundOnline);
    EXPECT_EQ(ctl.pendingSoundStopMs(), c.expectedMs) << c.configured.toString().toStdString();
  }
  // A zero duration stops the sound at the next turn of the event loop.
  settings()["PlaySoundTime"] = 0.0;
  QELUIController ctl;
  ctl.playShortSound(kSoundOffline);
  EXPECT_TRUE(QELUIController::isSoundPlaying());
  // waitUntil turns the event loop until the zero-delay stop has run.
  EXPECT_TRUE(testsupport::waitUntil([] { return !QELUIController::isSoundPlaying(); }));
  EXPECT_EQ(QELUIController::currentSoundType(), -1);
}

TEST_F(SoundFixture, NewSoundCancelsThePendingStop) {
  QELUIController ctl;
  ctl.playSound(kSoundOnline, 5.0);
  EXPECT_EQ(ctl.pendingSoundStopMs(), 5000);
  // A sound without a duration cancels the stop still pending from the previous one.
  ctl.playSound(kSoundOffline);
  EXPECT_EQ(ctl.pendingSoundStopMs(), -1);
  // A negative duration is refused before loading, so the offline sound stays current.
  ctl.playSound(kSoundOnline, -1.0); // refused outright
  EXPECT_EQ(QELUIController::currentSoundType(), kSoundOffline);
}

TEST_F(SoundFixture, MutedUnknownAndUnreadableSoundsStaySilent) {
  QELUIController ctl;
  settings()["smsSoundMute"] = true;
  ctl.playSound(kSoundSMS);
  // A muted sound is still loaded as the current type but never started, as audio.starts stays 0.
  EXPECT_EQ(QELUIController::currentSoundType(), kSoundSMS); // loaded
  EXPECT_FALSE(QELUIController::isSoundPlaying());
  EXPECT_EQ(audio.starts, 0);

  // Type 5 is out of range and clears the current type to -1; -1 is ignored too.
  ctl.playSound(5);
  EXPECT_EQ(QELUIController::currentSoundType(), -1);
  ctl.playSound(-1);
  EXPECT_EQ(audio.starts, 0);

  settings()["onlineSoundFileName"] = root.filePath("missing.wav");
  ctl.playSound(kSoundOnline);
  EXPECT_FALSE(QELUIController::isSoundPlaying());
  QFile garbage(QDir(modemList()).filePath("garbage.wav"));
  garbage.open(QIODevice::WriteOnly);
  garbage.write("not a sound at all");
  garbage.close();
  // A relative name is taken from the ModemList folder; this file exists there but is no WAV, so
  // parsing fails and nothing starts.
  settings()["offlineSoundFileName"] = "garbage.wav"; // relative: taken from the ModemList folder
  ctl.playSound(kSoundOffline);
  EXPECT_FALSE(QELUIController::isSoundPlaying());
  EXPECT_EQ(audio.starts, 0);
}

TEST_F(SoundFixture, MuteFlagHonoursAlertNotMuteSet) {
  QELUIController ctl;
  for (const bool inverted : {false, true}) {
    // With AlertNotMuteSet true in the Setting map the stored flag means the opposite, so
    // isSoundMute returns !mute; with false it returns mute as stored.
    settings()["Setting"] = QVariantMap{{"AlertNotMuteSet", inverted}};
    for (const bool mute : {false, true}) {
      ctl.setSoundType(kSoundSMS, mute);
      EXPECT_EQ(ctl.isSoundMute(kSoundSMS), inverted ? !mute : mute);
    }
  }
  // Type 7 is out of range: nothing is stored, checked by the absence of a key named 7.
  ctl.setSoundType(7, true); // out of range: nothing stored
  EXPECT_FALSE(settings().contains("7"));
}

TEST_F(SoundFixture, FileNamesAndKeys) {
  QELUIController ctl;
  EXPECT_EQ(QELUIController::filenameKeyOfSound(3), "callSoundFileName");
  EXPECT_EQ(QELUIController::filenameKeyOfSound(4), "quitUISoundFileName");
  EXPECT_TRUE(QELUIController::filenameKeyOfSound(5).isNull());
  ctl.setSoundFileName(kSoundSMS, "/x/new.wav");
  EXPECT_EQ(ctl.soundFileName(kSoundSMS), "/x/new.wav");
  // A null name is ignored and keeps /x/new.wav; type 9 has no key, so neither setting nor reading
  // it does anything.
  ctl.setSoundFileName(kSoundSMS, QString());
  ctl.setSoundFileName(9, "/x/other.wav");
  EXPECT_EQ(ctl.soundFileName(kSoundSMS), "/x/new.wav");
  EXPECT_TRUE(ctl.soundFileName(9).isNull());
}

TEST_F(SoundFixture, PreviewOfTheRingToggles) {
  QELUIController ctl;
  // A second call with the same type stops the preview the first started.
  ctl.experienceIncomingcallSond(kSoundIncomingCall);
  EXPECT_TRUE(QELUIController::isSoundPlaying());
  ctl.experienceIncomingcallSond(kSoundIncomingCall);
  EXPECT_FALSE(QELUIController::isSoundPlaying());
}

TEST_F(SoundFixture, CloseSoundPlaysAndStops) {
  // A zero wait lets playCloseSound return right after starting and stopping the sound; 2000 is
  // set back at the end for later tests.
  QELUIController::setCloseSoundWaitMs(0);
  QELUIController ctl;
  ctl.playCloseSound();
  EXPECT_EQ(audio.starts, 1);
  EXPECT_FALSE(QELUIController::isSoundPlaying());
  QELUIController::setCloseSoundWaitMs(2000);
}

// ---- WAV reading

QByteArray wavImage(quint16 tag, quint16 channels, quint32 rate, quint16 bits, const QByteArray &data,
                    qint64 claimedDataSize = -1) {
  // The lambdas append 32- and 16-bit values little-endian, the byte order of RIFF.
  auto put32 = [](QByteArray &b, quint32 v) {
    char d[4];
    qToLittleEndian(v, d);
    b.append(d, 4);
  };
  auto put16 = [](QByteArray &b, quint16 v) {
    char d[2];
    qToLittleEndian(v, d);
    b.append(d, 2);
  };
  QByteArray fmt;
  put16(fmt, tag);
  put16(fmt, channels);
  put32(fmt, rate);
  // Byte rate and block align follow from the other fields: 16-bit mono at 8000 Hz gives 16000
  // bytes per second and 2 bytes per frame.
  put32(fmt, rate * channels * bits / 8);
  put16(fmt, quint16(channels * bits / 8));
  put16(fmt, bits);
  QByteArray wav("RIFF");
  // The RIFF size is left 0, so the reader must not rely on it.
  put32(wav, 0);
  wav.append("WAVE");
  wav.append("LIST");
  // A LIST chunk of odd size 3 followed by a pad byte, so the reader must skip the pad to find
  // fmt.
  put32(wav, 3); // odd chunk: padded
  wav.append("abc");
  wav.append('\0');
  wav.append("fmt ");
  put32(wav, quint32(fmt.size()));
  wav.append(fmt);
  wav.append("data");
  // claimedDataSize lets a test claim more data than follows.
  put32(wav, quint32(claimedDataSize < 0 ? data.size() : claimedDataSize));
  wav.append(data);
  return wav;
}

TEST(WavTest, ReadsWhatItCanPlayAndRefusesTheRest) {
  struct Case {
    const char *name;
    QByteArray bytes;
    bool ok;
    int pcmBytes;
  };
  const QByteArray pcm(400, '\1');
  // The truncated case gives 399 bytes of 2-channel 16-bit audio, 4 bytes a frame, so 396 remain
  // although 100000 are claimed. Format tag 3 is accepted and 2 refused; 24 bits, zero channels
  // and a 4000000 Hz rate are refused. left(48) ends right after fmt: 12 bytes of RIFF header, 12
  // of LIST with its pad, 24 of fmt.
  const QList<Case> cases = {
      {"16-bit mono", wavImage(1, 1, 8000, 16, pcm), true, 400},
      {"8-bit stereo", wavImage(1, 2, 22050, 8, pcm), true, 400},
      {"float", wavImage(3, 1, 44100, 32, pcm), true, 400},
      {"truncated data is cut to whole frames", wavImage(1, 2, 8000, 16, pcm.left(399), 100000), true, 396},
      {"24-bit refused", wavImage(1, 1, 8000, 24, pcm), false, 0},
      {"compressed refused", wavImage(2, 1, 8000, 16, pcm), false, 0},
      {"no channels", wavImage(1, 0, 8000, 16, pcm), false, 0},
      {"absurd rate", wavImage(1, 1, 4000000, 16, pcm), false, 0},
      {"not RIFF", QByteArray("RIFX0000WAVE"), false, 0},
      {"empty", QByteArray(), false, 0},
      {"no data chunk", wavImage(1, 1, 8000, 16, pcm).left(48), false, 0},
  };
  for (const Case &c : cases) {
    const auto audio = parseWav(c.bytes);
    EXPECT_EQ(audio.has_value(), c.ok) << c.name;
    if (audio && c.ok) {
      EXPECT_EQ(audio->pcm.size(), c.pcmBytes) << c.name;
    }
  }
  // 16000 bytes at 16000 bytes per second last 1000 ms.
  EXPECT_EQ(parseWav(wavImage(1, 1, 8000, 16, QByteArray(16000, '\0')))->durationMs(), 1000);
}

} // namespace
