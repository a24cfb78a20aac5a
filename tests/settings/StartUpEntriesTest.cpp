// The General page's start-up choices: autostart entries of the desktop, and the watch that lets
// a program started by the device entry wait for a modem.
#include "AutostartEntries.h"
#include "ModemAppearanceWatch.h"
#include "SettingFixture.h"
#include "WordGlobe.h"

#include <QCheckBox>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <unistd.h>

namespace {

// An unreadable or missing file gives an empty string, so a missing entry fails the content checks
// instead of aborting the test.
QString readText(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Points XDG_CONFIG_HOME at the test's temporary folder, so every autostart entry is written under
// dir/config/autostart, as the path check in the first test confirms.
class StartUpEntries : public SettingFixture {
protected:
  // Read when the fixture is built, before SetUp changes the variable, so TearDown can put the
  // caller's value back.
  QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
  void SetUp() override {
    SettingFixture::SetUp();
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
  }
  void TearDown() override {
    SettingFixture::TearDown();
    qputenv("XDG_CONFIG_HOME", savedConfigHome);
  }
  // A key that was never written reads as false, the same as a choice that was switched off.
  bool stored(const char *key) const { return config->getConfiguration().value(QLatin1String(key)).toBool(); }
};

// Each box owns one file: ticking one must not create or remove the other's entry, and unticking
// both leaves neither file behind.
TEST_F(StartUpEntries, EachBoxWritesAndRemovesItsAutostartEntry) {
  buildOffline();
  const QString atLogin = dir.filePath(QStringLiteral("config/autostart/org.qel.ConnectionManager.desktop"));
  const QString device = dir.filePath(QStringLiteral("config/autostart/org.qel.ConnectionManager-device.desktop"));
  ASSERT_EQ(AutostartEntries::path(AutostartEntries::Kind::AtLogin), atLogin);
  settings()->btnStartWithSystem->click();
  ASSERT_TRUE(settings()->btnStartWithSystem->isChecked());
  const QString text = readText(atLogin);
  EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\n")));
  EXPECT_TRUE(
      text.contains(QStringLiteral("\nExec=\"") + QCoreApplication::applicationFilePath() + QStringLiteral("\"\n")));
  EXPECT_TRUE(stored("StartUIWithSystem"));
  // The login box alone must not create the device entry.
  EXPECT_FALSE(QFile::exists(device));

  settings()->btnStartWithPluginDevice->click();
  // The device entry differs from the login entry by the argument after the quoted program.
  EXPECT_TRUE(readText(device).contains(QStringLiteral("\" --when-device\n")));
  EXPECT_TRUE(stored("StartUIWithPluginDevice"));

  settings()->btnStartWithSystem->click();
  settings()->btnStartWithPluginDevice->click();
  EXPECT_FALSE(QFile::exists(atLogin));
  EXPECT_FALSE(QFile::exists(device));
  EXPECT_FALSE(stored("StartUIWithSystem"));
  EXPECT_FALSE(stored("StartUIWithPluginDevice"));
  // Successful toggles raise no message.
  EXPECT_TRUE(answers->asked().isEmpty());
}

// An autostart folder that cannot be made: the user is told, and the box and the stored choice
// show that nothing starts.
TEST_F(StartUpEntries, AnEntryThatCannotBeWrittenIsToldAndTheBoxStaysClear) {
  buildOffline();
  // A plain file named config stands where the folder should be, so the autostart folder below it
  // cannot be created.
  QFile blocker(dir.filePath(QStringLiteral("config")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  settings()->btnStartWithSystem->click();
  EXPECT_FALSE(settings()->btnStartWithSystem->isChecked());
  EXPECT_FALSE(stored("StartUIWithSystem"));
  // Exactly one message, carrying the entry's full path in place of %1.
  ASSERT_EQ(answers->asked().size(), 1);
  EXPECT_EQ(answers->asked().first().message,
            Map_Name_Item_of_IndexString(QStringLiteral("The start-up entry %1 could not be changed."))
                .arg(AutostartEntries::path(AutostartEntries::Kind::AtLogin)));
}

// A run as root with another user's HOME (sudo -E) makes nothing in that user's home: neither
// the autostart folder nor an entry in the user's own folder, which would be root's there.
TEST_F(StartUpEntries, ARunAsRootMakesNothingInAnotherUsersHome) {
  // Handing a folder to another owner with chown needs root.
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to hand a folder to another user";
  // A user id other than root's; the folders are handed to it so that the home belongs to someone
  // else.
  constexpr uid_t kOther = 65534;
  buildOffline();
  const QString home = dir.filePath(QStringLiteral("config"));
  // Both starting states are run: no autostart folder yet, and one that already exists.
  for (const bool autostartThere : {false, true}) {
    SCOPED_TRACE(autostartThere ? "their autostart folder is there" : "no autostart folder yet");
    // Each round starts from a fresh home, so nothing left by the first round hides a change made
    // in the second.
    QDir(home).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(autostartThere ? home + QStringLiteral("/autostart") : home));
    for (const QString &folder : {home, home + QStringLiteral("/autostart")}) {
      if (QFileInfo::exists(folder)) {
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kOther, kOther), 0);
      }
    }
    // Messages are counted before the click, so each round expects exactly one more.
    const qsizetype told = answers->asked().size();
    settings()->btnStartWithSystem->click();
    EXPECT_FALSE(settings()->btnStartWithSystem->isChecked());
    EXPECT_FALSE(stored("StartUIWithSystem"));
    EXPECT_EQ(answers->asked().size(), told + 1) << "the user is told";
    // The user's home is as it was.
    QStringList inside;
    // Lists every entry under the home, hidden ones included, as a path relative to the home.
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
      inside << it.next().mid(home.size());
    // The listing must match what was made before the click: "/autostart" if that folder existed,
    // otherwise nothing at all.
    EXPECT_EQ(inside.join(QLatin1Char(' ')).toStdString(), autostartThere ? "/autostart" : "");
    EXPECT_EQ(QFileInfo(home).ownerId(), kOther);
  }
}

// Worked example of the quoting: inside the double quotes the space is kept, $ becomes \\$, "
// becomes \\", each backslash becomes four backslashes and % becomes %%. So /opt/a b/$x"100%\bin
// turns into "/opt/a b/\\$x\\"100%%\\\\bin".
TEST(AutostartEntry, TheProgramIsQuotedAsTheDesktopEntryRulesAsk) {
  const QString text =
      AutostartEntries::entryText(AutostartEntries::Kind::WhenDevice, QStringLiteral("/opt/a b/$x\"100%\\bin"));
  EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/a b/\\\\$x\\\\\"100%%\\\\\\\\bin\" --when-device\n")))
      << text.toStdString();
}

// ModemManager's object manager as a test plays it on the session bus.
class FakeModemManager : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.ObjectManager")
public:
  // Object paths that GetManagedObjects reports as modems; empty by default, so the watch starts
  // with no modem.
  QStringList modems;
  // Number of list requests, which the first test waits on to know that the watch asked.
  int asked = 0;
public slots:
  void GetManagedObjects() {
    ++asked;
    QMap<QDBusObjectPath, QMap<QString, QVariantMap>> objects;
    for (const QString &m : modems)
      objects.insert(QDBusObjectPath(m), {{QStringLiteral("org.freedesktop.ModemManager1.Modem"), {}}});
    // The automatic reply is switched off so that the nested map, registered in SetUp, can be sent
    // explicitly on the same connection.
    setDelayedReply(true);
    QDBusMessage reply = message().createReply();
    reply << QVariant::fromValue(objects);
    connection().send(reply);
  }
};

// Hears the markers a test sends after the fake's other messages.
class MarkerEar : public QObject {
  Q_OBJECT
public:
  int heard = 0;
public slots:
  void interfacesAdded(const QDBusMessage &message) {
    // Only signals whose path holds /Marker/ count, so the modem and SIM signals a test sends
    // never move the counter; the bool adds 0 or 1.
    heard += message.arguments().value(0).value<QDBusObjectPath>().path().contains(QLatin1String("/Marker/"));
  }
};

class ModemWatch : public ::testing::Test {
protected:
  QByteArray savedBus = qgetenv("QEL_MODEM_WATCH_BUS");
  // A connection of its own, apart from QDBusConnection::sessionBus() on which settled() listens,
  // so the fake's messages come from a single sender whose order the bus keeps.
  QDBusConnection fakeBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fakeMM"));
  FakeModemManager fake;
  bool up = false;
  void SetUp() override {
    // These types must be registered before any reply or signal carrying the object map is
    // marshalled.
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    qDBusRegisterMetaType<QMap<QDBusObjectPath, QMap<QString, QVariantMap>>>();
    qputenv("QEL_MODEM_WATCH_BUS", "session");
    // Stays false when there is no session bus or when the object or service name cannot be
    // registered; each test then skips.
    up = fakeBus.isConnected() &&
         fakeBus.registerObject(QStringLiteral("/org/freedesktop/ModemManager1"), &fake,
                                QDBusConnection::ExportAllSlots) &&
         fakeBus.registerService(QStringLiteral("org.freedesktop.ModemManager1"));
  }
  // Releases the service name and the object before dropping the connection, then restores the
  // variable.
  void TearDown() override {
    fakeBus.unregisterService(QStringLiteral("org.freedesktop.ModemManager1"));
    fakeBus.unregisterObject(QStringLiteral("/org/freedesktop/ModemManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fakeMM"));
    qputenv("QEL_MODEM_WATCH_BUS", savedBus);
  }
  // Announces a new object at path with the Modem interface, as ModemManager's object manager
  // would.
  void added(const QString &path) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ModemManager1"),
                                                     QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                     QStringLiteral("InterfacesAdded"));
    signal << QVariant::fromValue(QDBusObjectPath(path))
           << QVariant::fromValue(
                  QMap<QString, QVariantMap>{{QStringLiteral("org.freedesktop.ModemManager1.Modem"), {}}});
    fakeBus.send(signal);
  }
  // Everything the fake sent before now (signals and answers) has reached the watch: a marker
  // sent after it on the same connection has reached us, the bus keeps one sender's order, and
  // what arrives is handed on in that order.
  MarkerEar ear;
  // The ear is connected once, on the first settled() call, and the result is remembered.
  bool earOpen = false;
  bool settled() {
    if (!earOpen)
      earOpen = QDBusConnection::sessionBus().connect(
          QStringLiteral("org.freedesktop.ModemManager1"), QStringLiteral("/org/freedesktop/ModemManager1"),
          QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("InterfacesAdded"), &ear,
          SLOT(interfacesAdded(QDBusMessage)));
    // The marker is numbered one past the markers already heard, so each call waits for its own
    // marker: if two have been heard, /Marker/3 is sent and the wait ends at 3.
    const int marker = ear.heard + 1;
    added(QStringLiteral("/org/freedesktop/ModemManager1/Marker/%1").arg(marker));
    // Fails if the ear could not connect or the marker never arrived.
    return earOpen && testsupport::waitUntil([&] { return ear.heard >= marker; });
  }
};

TEST_F(ModemWatch, AModemAddedLaterStartsTheProgramOnce) {
  if (!up)
    GTEST_SKIP() << "no session bus";
  ModemAppearanceWatch watch(false);
  QSignalSpy present(&watch, &ModemAppearanceWatch::modemPresent);
  watch.start();
  // The list came back without a modem.
  ASSERT_TRUE(testsupport::waitUntil([&] { return fake.asked == 1; }));
  ASSERT_TRUE(settled());
  EXPECT_EQ(present.count(), 0);
  // A path outside the modem paths raises nothing, even though the signal names the Modem
  // interface.
  added(QStringLiteral("/org/freedesktop/ModemManager1/SIM/0"));
  ASSERT_TRUE(settled());
  EXPECT_EQ(present.count(), 0);
  added(QStringLiteral("/org/freedesktop/ModemManager1/Modem/3"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return present.count() == 1; }));
  // A second modem after the first does not raise the signal again.
  added(QStringLiteral("/org/freedesktop/ModemManager1/Modem/4"));
  ASSERT_TRUE(settled());
  EXPECT_EQ(present.count(), 1);
}

TEST_F(ModemWatch, AModemAlreadyThereOrTheSimulatedOneStartsItAtOnce) {
  if (!up)
    GTEST_SKIP() << "no session bus";
  // The modem is already in the list, so the watch must report it from the list answer alone,
  // without any added signal.
  fake.modems = {QStringLiteral("/org/freedesktop/ModemManager1/Modem/0")};
  ModemAppearanceWatch watch(false);
  QSignalSpy present(&watch, &ModemAppearanceWatch::modemPresent);
  watch.start();
  ASSERT_TRUE(testsupport::waitUntil([&] { return present.count() == 1; }));
  // A watch built with true reports a modem once as well.
  ModemAppearanceWatch simulated(true);
  QSignalSpy simulatedPresent(&simulated, &ModemAppearanceWatch::modemPresent);
  simulated.start();
  ASSERT_TRUE(testsupport::waitUntil([&] { return simulatedPresent.count() == 1; }));
}

} // namespace

#include "StartUpEntriesTest.moc"
