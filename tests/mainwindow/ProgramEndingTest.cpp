// The real program ended as a user ends it, in the unit suite so that the sanitizer build runs it
// too: undefined behaviour or a leak while the window and the controllers are torn down makes the
// exit status non-zero there.
#include "HelperProcess.h"
#include "Plist.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ProgramEnding, WindowCloseAndSigtermEndTheProgramCleanly) {
  if (!QDBusConnection::sessionBus().isConnected())
    GTEST_SKIP() << "no session bus";
  for (const bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "SIGTERM" : "window close");
    QTemporaryDir own;
    const QString modemList = own.filePath("ModemList");
    QDir().mkpath(modemList);
    const QString be = testsupport::uniqueBusName("be");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QEL_UI_BUS_NAME", testsupport::uniqueBusName("ui"));
    env.insert("QEL_BACKEND_BUS_NAME", be);
    env.insert("QEL_BUNDLE_DIR", testsupport::buildBundlePath());
    env.insert("XDG_DATA_HOME", own.filePath("data"));
    env.insert("QEL_MODEMLIST_DIR", modemList);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!bySignal)
      env.insert("QEL_START_ACTION", "closeMainWindow:");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(testsupport::buildBundlePath() + "/bin/connection-manager");
    ASSERT_TRUE(p.waitForStarted());
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (bySignal) {
      // Up with its backend and the first reports taken in: the whole program is torn down.
      ASSERT_TRUE(testsupport::whileItWorks(p, [&] { return bus->isServiceRegistered(be).value(); }));
      QVariantMap now;
      testsupport::waitUntil([&] { return Plist::readDictionary(modemList + "/settings.plist", &now); }, 30000);
      p.terminate();
    }
    ASSERT_TRUE(p.waitForFinished(90000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    QVariantMap settings;
    EXPECT_TRUE(Plist::readDictionary(modemList + "/settings.plist", &settings));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !bus->isServiceRegistered(be).value(); }));
  }
}

} // namespace
