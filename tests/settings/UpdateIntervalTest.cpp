// The update interval of the System page: its choices, and a choice stored in the settings and
// passed to the updater.
#include "AEMessage.h"
#include "Plist.h"
#include "SettingFixture.h"
#include "WordGlobe.h"

#include <QComboBox>
#include <QDir>
#include <QFile>

namespace {

// Builds the folder and files that make updates supported and installs a stub updater as the
// default one. Tests call buildOffline only after this, so the page can see the updater.
class UpdateInterval : public SettingFixture {
protected:
  std::unique_ptr<AEMessage> updater;
  QString updateFolder() const { return dir.filePath(QStringLiteral("ModemList/Update")); }

  void SetUp() override {
    SettingFixture::SetUp();
    // The files that make updates supported.
    QDir().mkpath(updateFolder());
    for (const char *name : {"IMEIInfo.plist", "LocalInfo.plist", "UpdateCfg.plist"})
      Plist::writeFile(updateFolder() + QLatin1Char('/') + QLatin1String(name), QVariantMap());
    QFile ini(updateFolder() + QStringLiteral("/UpdateCfg.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The file starts at 14, so a successful choice of 7 shows up as a changed line.
    ini.write("ENABLE_UPDATE=0\nUPDATE_FREQUENCE=14\n");
    ini.close();
    updater = std::make_unique<AEMessage>();
    // The stub sends nothing and reports 0 for every message.
    updater->setSender([](const QByteArray &) { return 0; });
    AEMessage::setDefaultAEMessage(updater.get());
  }
  void TearDown() override {
    SettingFixture::TearDown();
    // The default is cleared before the updater is destroyed, so no default pointer is left
    // dangling.
    AEMessage::setDefaultAEMessage(nullptr);
    updater.reset();
  }
  QByteArray ini() const {
    QFile f(updateFolder() + QStringLiteral("/UpdateCfg.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(UpdateInterval, AChosenIntervalIsStoredAndPassedToTheUpdater) {
  ASSERT_TRUE(updater->isSupportUpdate());
  buildOffline();
  QComboBox *box = settings()->cboxUpdateDuration;
  ASSERT_NE(box, nullptr);
  QStringList items;
  for (int i = 0; i < box->count(); ++i)
    items << box->itemText(i);
  EXPECT_EQ(items, (QStringList{"1", "7", "14", "30"}));
  const int seven = box->findText(QStringLiteral("7"));
  box->setCurrentIndex(seven);
  // setCurrentIndex alone does not emit activated, which only user interaction does, so the signal
  // is emitted by hand to run the page's handler.
  emit box->activated(seven);
  QVariantMap onDisk;
  ASSERT_TRUE(Plist::readDictionary(config->configFilePathOfKey(kCMSettingFile), &onDisk));
  EXPECT_EQ(onDisk.value(QStringLiteral("UPDATE_DURATION")).toInt(), 7);
  EXPECT_TRUE(ini().contains("UPDATE_FREQUENCE=7\n")) << ini().constData();
  // The page shows the stored interval when it is built again.
  box->setCurrentIndex(0);
  settings()->initUpdateNibState();
  EXPECT_EQ(box->currentText(), QStringLiteral("7"));
}

// "Update Now" with no server set asks the updater nothing and says where the address goes;
// with one, the updater is asked.
TEST_F(UpdateInterval, UpdateNowWithoutAServerSaysWhatIsMissing) {
  ASSERT_TRUE(updater->isSupportUpdate());
  int sent = 0;
  updater->setSender([&](const QByteArray &) {
    ++sent;
    return 0;
  });
  buildOffline();
  const QString missing =
      WordGlobe::word("No update server is set. Enter the server's address in the Server field, click "
                      "Apply, then Update Now.");
  // told is the running total of the message after this round, and asked is the number of sends
  // during it. Trace: empty gives 1 and 0, blanks count as missing and give 2 and 0, a server
  // leaves the total at 2 and sends 1.
  struct Case {
    const char *name;
    QString typed;
    int told, asked;
  };
  for (const Case &c : {Case{"empty", QString(), 1, 0}, Case{"blanks", QStringLiteral("   "), 2, 0},
                        Case{"a server", QStringLiteral("update.example.net"), 2, 1}}) {
    SCOPED_TRACE(c.name);
    settings()->tfdServerAddress->setText(c.typed);
    const int before = sent;
    settings()->btnUpdateNow->click();
    ASSERT_TRUE(waitAsked(missing, c.told));
    // Posted events are drained so that a late second message or send would still be counted.
    EXPECT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(askedCount(missing), c.told);
    EXPECT_EQ(sent - before, c.asked);
  }
}

} // namespace
