// What the program does out of the box, with the settings it ships.
#include "MainWindowFixture.h"
#include "QELUIController.h"
#include "SettingController.h"

#include <QFile>

namespace {

class ShippedDefaults : public MainWindowFixture {};

// The shipped start-page list holds only a placeholder address: no page opens after connecting
// until the user chooses one.
TEST_F(ShippedDefaults, NoPageOpensAfterConnecting) {
  const QString shippedList = testsupport::buildBundlePath() + QStringLiteral("/Resources/ModemList/browserList.plist");
  QFile::copy(shippedList, dir.filePath(QStringLiteral("ModemList/browserList.plist")));
  buildOffline();
  QStringList opened;
  QELUIController::setUrlOpener([&](const QUrl &u) {
    opened << u.toString();
    return true;
  });
  g_SettingController->LoadBrowserList();
  g_SettingController->AutoLaunchURL();
  QELUIController::setUrlOpener({});
  EXPECT_TRUE(opened.isEmpty()) << qPrintable(opened.join(' '));
}

} // namespace
