// phoneBook.plist that cannot be read, and saves the disk does not take: the user's contacts are
// never written over, and changes the disk refused stay and are saved later.
#include "PBFixture.h"
#include "PBPcFile.h"
#include "Plist.h"
#include "SafeFile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using namespace pbtest;

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList groupNames(const PBController &pb) {
  QStringList names;
  for (int g = 0; g < pb.sumOfGroupInPC(); ++g)
    names << pb.getPCUserByIndex(g, -1).value(PBKey::kGroupName).toString();
  return names;
}

// A full disk for every save while it lives.
struct FullDisk {
  FullDisk() {
    SafeFile::setWriteFaultForTesting([](qint64) { return ENOSPC; });
  }
  ~FullDisk() { SafeFile::setWriteFaultForTesting(nullptr); }
};

class PcFile : public PBFixture {
protected:
  QStringList asideFiles() const { return QDir(modemList()).entryList({QStringLiteral("phoneBook.plist.damaged-*")}); }
  int warnings() const { return int(answers->asked().size()); }
};

// The quick reader of the common shape and the general plist reader give the same groups for
// every file a writer may leave; shapes the quick one does not take go to the general one.
TEST_F(PcFile, EveryShapeOfTheFileReadsAsTheGeneralReaderReadsIt) {
  const QVariantList written{
      QVariantList{QVariantMap{{PBKey::kGroupName, "Friends"}},
                   QVariantMap{{PBKey::kUserName, "Zoë & \"Ann\" <x>"}, {PBKey::kMobilePhone, "0170 1"}},
                   QVariantMap{{PBKey::kUserName, ""}, {"index", 7}, {"real", 2.5}, {"flag", true}, {"off", false}}},
      QVariantList{QVariantMap{{PBKey::kGroupName, "Empty group"}}}};
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist>\n<plist version=\"1.0\">";
  const QList<QByteArray> files{
      Plist::toXml(written),
      head + "<!-- c --><array><array/><array><dict/><dict><key>a</key><string/></dict></array></array></plist>",
      head + "<array><array><dict><key>n</key><string> spaced\n text </string></dict></array></array></plist>",
      head + "<array><array><dict><key>n</key><string>&#65;&#x42;</string></dict></array></array></plist>",
      head + "<array><array><dict><key>d</key><date>2024-03-01T10:00:00Z</date></dict></array></array></plist>",
      head + "<array><array><dict><key>n</key><string><![CDATA[<b>]]></string></dict></array></array></plist>",
      head + "<array><string>no group</string><array><string>no record</string><dict/></array></array></plist>",
      head + "<array><array><dict><key>n</key><integer>-12</integer><key>r</key><real>1e3</real></dict></array>"
             "</array></plist>",
      "<array><array><dict><key>n</key><string>no prolog</string></dict></array></array>",
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("shapes.plist"));
  for (const QByteArray &file : files) {
    SCOPED_TRACE(file.toStdString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(file);
    f.close();
    QVariant general;
    ASSERT_TRUE(Plist::fromData(file, &general));
    QVariantList expected;
    for (const QVariant &g : general.toList()) {
      if (g.typeId() != QMetaType::QVariantList)
        continue;
      QVariantList group;
      for (const QVariant &r : g.toList())
        if (r.typeId() == QMetaType::QVariantMap)
          group.append(r);
      if (!group.isEmpty())
        expected.append(QVariant(group));
    }
    PBPcFile::ReadState state = PBPcFile::ReadState::Missing;
    EXPECT_EQ(PBPcFile::read(path, &state), expected);
    EXPECT_EQ(state, PBPcFile::ReadState::Read);
  }
}

// Each damaged phonebook is moved aside byte for byte, the user is told once where it is, and the
// phonebook starts with the default group in a new file.
TEST_F(PcFile, ADamagedPhonebookIsSetAsideAndKept) {
  // A phonebook of six contacts, cut in the middle as a crash in an old writer would leave it.
  QVariantList six;
  for (int i = 0; i < 6; ++i)
    six << contact(QStringLiteral("Name %1").arg(i), QString::number(100 + i));
  configure();
  writePhoneBook({group(QStringLiteral("Friends"), six)});
  const QByteArray whole = readAll(phoneBookPath());
  const struct {
    const char *what;
    QByteArray bytes;
  } cases[] = {
      {"truncated", whole.left(whole.size() / 2)},
      {"garbage", QByteArray("\x01\x02 not a property list \xff", 25)},
      {"empty", QByteArray()},
      {"wrong root", Plist::toXml(QVariantMap{{QStringLiteral("groupname"), QStringLiteral("Friends")}})},
      {"too deep", QByteArray("<plist><array>") + QByteArray("<array>").repeated(2000)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString &old : asideFiles())
      QFile::remove(QDir(modemList()).filePath(old));
    answers.reset(); // the old script restores the windows when it goes: first
    answers = std::make_unique<ScriptedAnswers>();
    configure({}, {});
    {
      QFile f(phoneBookPath());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(c.bytes);
    }
    start({}, {{QStringLiteral("AddDefGrpWhileInit"), true}});
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(QDir(modemList()).filePath(aside.first())), c.bytes);
    EXPECT_EQ(QDir(modemList()).filePath(aside.first()), PBPcFile::lastSetAsidePath());
    EXPECT_EQ(groupNames(*pb), QStringList{"Group 0"});
    // The default group is written beside the window.
    QVariant now;
    ASSERT_TRUE(testsupport::waitUntil([&] { return Plist::readFile(phoneBookPath(), &now); }));
    EXPECT_EQ(now.toList().size(), 1);
    ASSERT_EQ(warnings(), 1);
    EXPECT_TRUE(answers->asked().first().message.contains(aside.first()));
    // Mend: the notice fits the alert's text box (292 by 54 pixels), so the name can be read.
    const QString message = answers->asked().first().message;
    EXPECT_LE(
        QFontMetrics(QApplication::font()).boundingRect(QRect(0, 0, 292, 1000), Qt::TextWordWrap, message).height(), 54)
        << message.toStdString();
  }
}

// Something the program cannot read at all stays where it is, and no save replaces it.
TEST_F(PcFile, APhonebookThatCannotBeReadIsNeverWrittenOver) {
  configure();
  ASSERT_EQ(::mkfifo(QFile::encodeName(phoneBookPath()).constData(), 0600), 0);
  start({}, {{QStringLiteral("AddDefGrpWhileInit"), true}});
  pb->addGroup();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(phoneBookPath()).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(asideFiles().isEmpty());
  // The groups live on in the window; the user heard once that they cannot be saved.
  EXPECT_EQ(groupNames(*pb), (QStringList{"Group 0", "Group 1"}));
  EXPECT_EQ(warnings(), 1);
  // Nor does the settings' backup road write over it.
  EXPECT_FALSE(PBPcFile::write(phoneBookPath(), {group(QStringLiteral("X"))}));
  // Once it is gone, the phonebook's file is written again.
  QFile::remove(phoneBookPath());
  PBPcFile::ReadState state = PBPcFile::ReadState::Read;
  EXPECT_TRUE(PBPcFile::read(phoneBookPath(), &state).isEmpty());
  EXPECT_EQ(state, PBPcFile::ReadState::Missing);
  EXPECT_TRUE(PBPcFile::write(phoneBookPath(), {group(QStringLiteral("X"))}));
}

// A full disk: the new group stays in the window, the user is told once however many saves fail,
// the file keeps what it held, and the changes are saved once the disk takes them.
TEST_F(PcFile, ASaveTheDiskRefusesIsToldOnceKeptAndTriedAgain) {
  start({group(QStringLiteral("Friends"), {contact("Ann", "1")})});
  const QByteArray before = readAll(phoneBookPath());
  {
    FullDisk full;
    pb->addGroupItem();
    pb->addGroupItem();
    EXPECT_EQ(pb->addUser2CurGrop(contact("Bob", "2")), 1);
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(groupNames(*pb), (QStringList{"Friends", "Group 0", "Group 1"}));
    EXPECT_EQ(readAll(phoneBookPath()), before);
    // The SIM coming ready reloads the store: what the disk refused is not dropped for the file.
    pb->loadPcPhoneListByImsi(QStringLiteral("001010123456789_phoneBook.plist"));
    EXPECT_EQ(groupNames(*pb), (QStringList{"Friends", "Group 0", "Group 1"}));
    EXPECT_EQ(warnings(), 1);
  }
  // The retry saves it without any further change.
  auto *retry = pb->findChild<QTimer *>(QStringLiteral("pcSaveRetry"));
  ASSERT_NE(retry, nullptr);
  ASSERT_TRUE(retry->isActive());
  retry->start(1);
  QElapsedTimer waited;
  waited.start();
  while (readAll(phoneBookPath()) == before && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  QVariant saved;
  ASSERT_TRUE(Plist::readFile(phoneBookPath(), &saved));
  EXPECT_EQ(saved.toList().size(), 3);
  EXPECT_FALSE(retry->isActive());
  // A later failure is told again: the user heard the first one ended well.
  FullDisk full;
  pb->addGroupItem();
  EXPECT_EQ(warnings(), 2);
}

// A file written by someone else while changes waited (a restore) is newer than those changes.
TEST_F(PcFile, AFileReplacedWhileChangesWaitIsTaken) {
  start({group(QStringLiteral("Friends"))});
  {
    FullDisk full;
    pb->addGroup();
  }
  ASSERT_TRUE(Plist::writeFile(phoneBookPath(), QVariantList{group(QStringLiteral("Restored"))}));
  pb->reloadPCPhoneList();
  EXPECT_EQ(groupNames(*pb), QStringList{"Restored"});
}

} // namespace

namespace {
void killedMidParse() {
  ::raise(SIGKILL);
}
int generalParses = 0;
void countParse() {
  ++generalParses;
}
} // namespace

// Mend: a phonebook whose reads at the last two starts never ended (the process crashed in the
// parse, or was killed for its memory) is set aside by the next read, unparsed, with its bytes; it
// was parsed again at every start. One read cut off (a kill, a power loss) is read again. A
// phonebook read whole, in the program's own form, leaves no mark.
TEST(PcFileReadMark, APhonebookWhoseLastTwoReadsNeverEndedIsSetAsideUnread) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("phoneBook.plist"));
  // A date sends the file to the general reader, as shapes the quick one does not take do.
  QVariantMap dated = contact(QStringLiteral("Ann"), QStringLiteral("100"));
  dated.insert(QStringLiteral("birthday"), QDateTime(QDate(1990, 5, 1), QTime(0, 0), QTimeZone::utc()));
  const QByteArray bytes = Plist::toXml(QVariantList{group(QStringLiteral("Friends"), {dated})});
  const auto writeBytes = [&] {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
  };
  ASSERT_TRUE(writeBytes());
  PBPcFile::ReadState state = PBPcFile::ReadState::Missing;
  ASSERT_EQ(PBPcFile::read(path, &state).size(), 1);
  ASSERT_EQ(state, PBPcFile::ReadState::Read);
  EXPECT_FALSE(QFile::exists(path + QStringLiteral(".reading")));

  const auto cutRead = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      Plist::detail::setWhileParsingList(killedMidParse);
      PBPcFile::read(path);
      ::_exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  };
  // One read cut off is read again.
  ASSERT_TRUE(cutRead());
  EXPECT_EQ(PBPcFile::read(path, &state).size(), 1);
  EXPECT_EQ(state, PBPcFile::ReadState::Read);
  EXPECT_FALSE(QFile::exists(path + QStringLiteral(".reading")));
  ASSERT_TRUE(cutRead());
  ASSERT_TRUE(cutRead());

  generalParses = 0;
  Plist::detail::setWhileParsingList(countParse);
  EXPECT_TRUE(PBPcFile::read(path, &state).isEmpty());
  Plist::detail::setWhileParsingList(nullptr);
  EXPECT_EQ(state, PBPcFile::ReadState::SetAside);
  EXPECT_EQ(generalParses, 0) << "not parsed again";
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(QFile::exists(path + QStringLiteral(".reading")));
  EXPECT_FALSE(PBPcFile::isKept(path)) << "the next save writes a phonebook in its place";
  EXPECT_EQ(readAll(PBPcFile::lastSetAsidePath()), bytes);
  EXPECT_TRUE(PBPcFile::lastSetAsidePath().startsWith(path + QStringLiteral(".damaged-")));

  // The phonebook written in its place reads as ever.
  ASSERT_TRUE(writeBytes());
  EXPECT_EQ(PBPcFile::read(path, &state).size(), 1);
  EXPECT_EQ(state, PBPcFile::ReadState::Read);
}
