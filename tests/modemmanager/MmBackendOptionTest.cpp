// The backend's choice of modem: "--modem" takes "simulated" or "modemmanager" (QEL_MODEM when
// the option is absent); anything else ends it at once with status 2 instead of starting a
// modem nobody asked for.
#include "TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(MmBackendOption, AnUnknownOrMissingModemKindEndsTheBackendWithStatusTwo) {
  const struct {
    QStringList args;
    const char *env;
  } cases[] = {
      {{"--modem", "bogus"}, nullptr},
      {{"--modem"}, nullptr},
      {{"--modem=real"}, nullptr},
      {{}, "nonsense"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString() + " QEL_MODEM=" + (c.env ? c.env : ""));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QEL_BUNDLE_DIR", testsupport::buildBundlePath());
    env.insert("QEL_BACKEND_BUS_NAME", testsupport::uniqueBusName("be"));
    env.insert("QEL_UI_BUS_NAME", testsupport::uniqueBusName("ui"));
    if (c.env)
      env.insert("QEL_MODEM", c.env);
    else
      env.remove("QEL_MODEM");
    p.setProcessEnvironment(env);
    p.start(testsupport::buildBundlePath() + "/bin/vArivevorer", c.args);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 2);
  }
}

} // namespace
