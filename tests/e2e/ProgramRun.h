// What every end-to-end run of the real program shares: its own bus names and home, and the
// environment that points it at the built bundle.
#pragma once

#include "TestSupport.h"

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class ProgramRun : public ::testing::Test {
protected:
  QString ui = testsupport::uniqueBusName("ui");
  QString be = testsupport::uniqueBusName("be");
  QTemporaryDir home;

  QProcessEnvironment programEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QEL_UI_BUS_NAME", ui);
    env.insert("QEL_BACKEND_BUS_NAME", be);
    env.insert("QEL_BUNDLE_DIR", testsupport::buildBundlePath());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    return env;
  }
  QString program() const { return testsupport::buildBundlePath() + "/bin/connection-manager"; }
};
