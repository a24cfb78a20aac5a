/*
 * Tests that a SharedDistantConnection to a backend process started for the test carries voice
 * frames through a pair of shared-memory blocks, and that block names and owners keep separate
 * backends and users apart. Each fixture test connects, sets up the blocks under the backend's
 * name, prepares the transfer, moves frames and stops. A frame is written into the out block and
 * its length passed to writeVoiceData; readVoiceData reports how many bytes wait in the in block.
 * The root-only test forks a second user through OtherUser, whose pipes make the two processes
 * take turns.
 */
#include "SharedDistantConnection.h"
#include "TestSupport.h"
#include "VoiceSharedMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Fills a frame with a pattern that differs by seed, so a frame read back can be told apart from
// another; frame(3, 1) gives the bytes 1, 8 and 15, and the char cast keeps only the low byte once
// the values pass 127.
QByteArray frame(int size, char seed) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(seed + i * 7);
  return bytes;
}

// Every test gets a fresh backend under a unique bus name, so blocks named after that backend do
// not meet those of other tests or of the default backend.
class VoiceLinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    backendName_ = testsupport::uniqueBusName("voicebackend");
    backend_ = std::make_unique<testsupport::BackendProcess>(testsupport::uniqueBusName("voiceui"), backendName_);
    // An ASSERT in SetUp ends the test here when the backend did not start, before any test body
    // runs.
    ASSERT_TRUE(backend_->start());
  }

  QString backendName_;
  std::unique_ptr<testsupport::BackendProcess> backend_;
};

} // namespace

TEST_F(VoiceLinkTest, FramesWrittenToTheBackendComeBackThroughTheInBlock) {
  SharedDistantConnection link(backendName_);
  EXPECT_EQ(link.serviceName(), "qcontrollerosxproxy");
  // Before the connection every call does nothing.
  EXPECT_EQ(link.prepareVoiceTransfer(), 0);
  EXPECT_EQ(link.readVoiceData(), 0);
  // Only after this call do the transfer calls reach the backend.
  ASSERT_TRUE(link.doConnection());

  VoiceBlocks::BlockPair blocks;
  // The blocks must exist before prepareVoiceTransfer can answer 1;
  // PrepareFailsWhileTheProgramHasNoBlocks shows the refusal without them.
  ASSERT_TRUE(blocks.setup(backendName_));
  EXPECT_NE(blocks.waveIn.name(), QByteArray("/WaveInSharedMemory")) << "a test backend has blocks of its own";
  struct stat st {};
  // A POSIX shared-memory object shows up as a file under /dev/shm, so stat gives its mode and
  // size: read and write for the owner only, and exactly one block long.
  ASSERT_EQ(::stat(("/dev/shm" + blocks.waveOut.name()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, VoiceBlocks::kBlockSize);

  ASSERT_EQ(link.prepareVoiceTransfer(), 1);
  const QByteArray first = frame(320, 1);
  const QByteArray second = frame(100, 50);
  blocks.waveOut.write(first.constData(), first.size());
  // Each write is announced with its own length, and the reads below come back in the same order:
  // 320 bytes first, then 100.
  EXPECT_EQ(link.writeVoiceData(320), 320);
  blocks.waveOut.write(second.constData(), second.size());
  EXPECT_EQ(link.writeVoiceData(100), 100);

  EXPECT_EQ(link.readVoiceData(), 320);
  EXPECT_EQ(blocks.waveIn.read(320), first);
  EXPECT_EQ(link.readVoiceData(), 100);
  EXPECT_EQ(blocks.waveIn.read(100), second);
  EXPECT_EQ(link.readVoiceData(), 0) << "nothing waits";

  // The backend never reads or writes beyond one block.
  EXPECT_EQ(link.writeVoiceData(100000), 320);
  // A request of 100000 bytes was cut to 320, one block's worth; a negative length is refused with
  // 0.
  EXPECT_EQ(link.writeVoiceData(-5), 0);
  EXPECT_EQ(link.readVoiceData(), 320);

  // After stop the connection still exists, yet write and read answer 0 again, as before prepare.
  EXPECT_EQ(link.stopVoiceTransfer(), 1);
  EXPECT_EQ(link.writeVoiceData(320), 0);
  EXPECT_EQ(link.readVoiceData(), 0);
  const QByteArray inName = blocks.waveIn.name();
  // reclaim unlinks the names, so the object's file under /dev/shm is gone.
  blocks.reclaim();
  EXPECT_FALSE(QFile::exists(QString::fromLatin1("/dev/shm" + inName))) << "names are removed";
}

TEST_F(VoiceLinkTest, AudioThreadAndMainThreadShareTheConnection) {
  SharedDistantConnection link(backendName_);
  ASSERT_TRUE(link.doConnection());
  VoiceBlocks::BlockPair blocks;
  ASSERT_TRUE(blocks.setup(backendName_));
  ASSERT_EQ(link.prepareVoiceTransfer(), 1);
  // The audio thread paces frames while the main thread keeps asking; no call is lost or mixed.
  std::atomic<int> written{0};
  // Forty writes of 160 bytes from a second thread race with forty reads on the main thread; both
  // totals must come to 6400.
  std::thread audio([&] {
    for (int i = 0; i < 40; ++i)
      written += link.writeVoiceData(160);
  });
  int read = 0;
  for (int i = 0; i < 40; ++i)
    read += link.readVoiceData();
  audio.join();
  // The loop drains what the writer left after its last write and ends at the first read that
  // answers 0.
  while (const int n = link.readVoiceData())
    read += n;
  EXPECT_EQ(written.load(), 40 * 160);
  EXPECT_EQ(read, 40 * 160);
  EXPECT_EQ(link.stopVoiceTransfer(), 1);
}

TEST_F(VoiceLinkTest, PrepareFailsWhileTheProgramHasNoBlocks) {
  SharedDistantConnection link(backendName_);
  ASSERT_TRUE(link.doConnection());
  EXPECT_EQ(link.prepareVoiceTransfer(), 0);
  EXPECT_EQ(link.writeVoiceData(320), 0);
}

// With no service behind the name the connection fails, and every call answers 0 or false instead
// of failing harder.
TEST(VoiceLink, AnAbsentServiceAnswersZeroToEverything) {
  SharedDistantConnection link(testsupport::uniqueBusName("nobackend"));
  EXPECT_FALSE(link.doConnection());
  EXPECT_FALSE(link.isConnected());
  EXPECT_EQ(link.prepareVoiceTransfer(), 0);
  EXPECT_EQ(link.writeVoiceData(320), 0);
  EXPECT_EQ(link.readVoiceData(), 0);
  EXPECT_EQ(link.stopVoiceTransfer(), 0);
  EXPECT_FALSE(link.connectDistantServiceOfName("someOtherService"));
}

TEST(VoiceLink, BlockNamesAreSeparatePerBackendAndBounded) {
  // The default backend's blocks are named for the user.
  EXPECT_TRUE(VoiceBlocks::blockName(VoiceBlocks::kWaveInSharedMemory, "org.qel.vArivevorer")
                  .startsWith("/WaveInSharedMemory.u" + QByteArray::number(::geteuid())));
  const QByteArray a = VoiceBlocks::blockName(VoiceBlocks::kWaveOutSharedMemory, "org.qel.test.a");
  const QByteArray b = VoiceBlocks::blockName(VoiceBlocks::kWaveOutSharedMemory, "org.qel.test.b");
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.startsWith("/WaveOutSharedMemory."));
  // A backend name holding path pieces and 300 letters still gives a name with only its leading
  // slash and under 255 bytes.
  const QByteArray odd = VoiceBlocks::blockName(VoiceBlocks::kWaveInSharedMemory, "../x/" + QString(300, 'y'));
  EXPECT_EQ(odd.count('/'), 1);
  EXPECT_LT(odd.size(), 255);

  // A block that is not there, or of the wrong size, is not attached to.
  VoiceBlocks::SharedBlock block;
  // The process id in the name makes a block that surely does not exist; the unattached block then
  // writes 0 bytes and reads nothing.
  EXPECT_FALSE(block.attach("/qel-no-such-block-" + QByteArray::number(QCoreApplication::applicationPid())));
  EXPECT_EQ(block.write("x", 1), 0);
  EXPECT_TRUE(block.read(10).isEmpty());
}

namespace {

// The owner of a shared-memory object by name, or -1 when there is none.
long ownerOf(const QByteArray &name) {
  struct stat st {};
  // stat on the object's /dev/shm file gives its owner's uid.
  return ::stat(("/dev/shm" + name).constData(), &st) == 0 ? long(st.st_uid) : -1;
}

// Another user's process: it runs `body` as that user and answers its exit code; the pipes let
// the two sides take turns.
struct OtherUser {
  pid_t pid = -1;
  // toChild is written by the parent and read by the child, toParent the other way; each side
  // closes the two ends it does not use after the fork.
  int toChild[2] = {-1, -1};
  int toParent[2] = {-1, -1};

  template <typename Body> bool start(uid_t uid, Body body) {
    if (::pipe(toChild) != 0 || ::pipe(toParent) != 0)
      return false;
    pid = ::fork();
    if (pid == 0) {
      ::close(toChild[1]);
      ::close(toParent[0]);
      // The child takes the given id as both group and user id; when it cannot, it exits with 90,
      // a code none of the bodies here return.
      if (::setgid(uid) != 0 || ::setuid(uid) != 0)
        ::_exit(90);
      ::_exit(body(*this));
    }
    ::close(toChild[0]);
    ::close(toParent[1]);
    // In the parent, false means the fork failed.
    return pid > 0;
  }
  // Each side says one byte and waits for the other's.
  static bool say(int fd, char c) { return ::write(fd, &c, 1) == 1; }
  static char hear(int fd) {
    char c = 0;
    // EOF or an error gives 0, which callers never send, so a comparison with 'y' also catches a
    // dead peer.
    return ::read(fd, &c, 1) == 1 ? c : 0;
  }
  int finish() {
    ::close(toChild[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(toParent[0]);
    // 99 marks a child that did not exit normally, for example one killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
  }
};

} // namespace

TEST(VoiceLink, TwoUsersInCallsAtOnceEachKeepTheirOwnBlocks) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "a second user needs the test to run as root";
  // The second user's id, also used as its group id by start.
  constexpr uid_t kOther = 65534;
  const QString backend = testsupport::uniqueBusName("twousers");

  // Root is in a call; the other user's call starts on the same backend name.
  VoiceBlocks::BlockPair mine;
  ASSERT_TRUE(mine.setup(backend));
  const QByteArray marker = frame(320, 9);
  mine.waveIn.write(marker.constData(), marker.size());
  OtherUser other;
  // The child sets up its own blocks under the same backend name, writes a frame and reports 'y'
  // or 'n', then after root's turn checks it still owns both blocks and its frame; it exits with 0
  // when all holds, 2 when made but lost, 1 when never made.
  ASSERT_TRUE(other.start(kOther, [&backend](OtherUser &self) {
    VoiceBlocks::BlockPair theirs;
    const bool made = theirs.setup(backend);
    const QByteArray frameOfTheirs(320, 'o');
    if (made)
      theirs.waveOut.write(frameOfTheirs.constData(), frameOfTheirs.size());
    OtherUser::say(self.toParent[1], made ? 'y' : 'n');
    // While root starts its next call, this one goes on.
    OtherUser::hear(self.toChild[0]);
    const bool kept = made && ownerOf(theirs.waveOut.name()) == long(kOther) &&
                      theirs.waveOut.read(320) == frameOfTheirs && ownerOf(theirs.waveIn.name()) == long(kOther);
    return kept ? 0 : made ? 2 : 1;
  }));
  EXPECT_EQ(OtherUser::hear(other.toParent[0]), 'y') << "the second user's call has its blocks";
  // Root sets up again while the other user's blocks exist; its blocks must stay mapped and owned
  // by uid 0.
  mine.setup(backend);
  EXPECT_TRUE(mine.isMapped());
  EXPECT_EQ(ownerOf(mine.waveIn.name()), 0);
  EXPECT_TRUE(OtherUser::say(other.toChild[1], 'g'));
  EXPECT_EQ(other.finish(), 0) << "1: no blocks for the second user, 2: root took them";

  // An object of root's name that another user made is left alone, and no call of root uses it.
  mine.reclaim();
  const QByteArray rootsName = VoiceBlocks::blockName(VoiceBlocks::kWaveInSharedMemory, backend);
  OtherUser squatter;
  ASSERT_TRUE(squatter.start(kOther, [&rootsName](OtherUser &self) {
    // O_EXCL makes the child report 'y' only when it created the object itself.
    const int fd = ::shm_open(rootsName.constData(), O_RDWR | O_CREAT | O_EXCL, 0644);
    OtherUser::say(self.toParent[1], fd >= 0 ? 'y' : 'n');
    OtherUser::hear(self.toChild[0]);
    return 0;
  }));
  ASSERT_EQ(OtherUser::hear(squatter.toParent[0]), 'y');
  // setup refuses a name owned by another user and leaves that object in place, so the test
  // unlinks it afterwards as root.
  EXPECT_FALSE(mine.setup(backend));
  EXPECT_EQ(ownerOf(rootsName), long(kOther));
  EXPECT_TRUE(OtherUser::say(squatter.toChild[1], 'g'));
  EXPECT_EQ(squatter.finish(), 0);
  ::shm_unlink(rootsName.constData());
}
