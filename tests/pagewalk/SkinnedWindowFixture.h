#pragma once

#include "Bundle.h"
#include "LanguageOperation.h"
#include "MainWindowFixture.h"
#include "QELUIManager.h"
#include "SettingController.h"
#include "WordGlobe.h"

#include <memory>

// The window as the program shows it: the shipped bundle, skin and wording, against a backend
// started from the shipped SIM-ready scenario. The language can be switched through the
// settings while the window runs, as a user does.
class SkinnedWindowFixture : public MainWindowFixture {
public:
  static QString tokensOf(const char *language) {
    return testsupport::buildBundlePath() +
           QStringLiteral("/Resources/%1.lproj/LanguageTokenList.txt").arg(QLatin1String(language));
  }

protected:
  std::unique_ptr<QELUIManager> skin;
  QString before;
  QString bundleBefore = Bundle::mainBundle().bundlePath();

  void SetUp() override {
    MainWindowFixture::SetUp();
    before = WordGlobe::currentTokenListPath();
  }
  void TearDown() override {
    WordGlobe::recordMissingKeys(false);
    delete parts.mainController; // it watches the window
    parts.mainController = nullptr;
    MainWindowFixture::TearDown();
    skin.reset();
    Bundle::setMainBundlePath(bundleBefore);
    // The wording the other tests of this process started with, none included.
    if (before.isEmpty())
      WordGlobe::reset();
    else
      Word_Globe_Init(before);
  }

  // The window and its backend go, the fixture as a new test finds it: the next launch (another
  // language, another size) gets a window of its own.
  void windowAnew() {
    delete parts.mainController;
    parts.mainController = nullptr;
    MainWindowFixture::TearDown();
    skin.reset();
    MainWindowFixture::SetUp();
  }

  // Builds and shows the skinned window and starts its backend from a shipped scenario by name,
  // or a file of the test's own by its absolute path; false without a bus.
  bool launchSkinned(const QString &scenario = QStringLiteral("sim-ready")) {
    // The shipped bundle: its plug-ins and its home page.
    Bundle::setMainBundlePath(testsupport::buildBundlePath());
    link = std::make_unique<PackageLink>(ui, be);
    if (!link->open())
      return false;
    center = std::make_unique<QELMsgCenter>(link.get());
    skin = std::make_unique<QELUIManager>(config.get());
    if (!skin->loadUIResource(testsupport::buildBundlePath() + QStringLiteral("/Resources/defaultSkin")))
      return false;
    parts = MainWindowBuilder::build(center.get(), skin.get(), &owner);
    parts.mainController->setStartsBackend(false);
    testsupport::useFreeOperatorAddress();
    backend = std::make_unique<testsupport::BackendProcess>(ui, be,
                                                            scenario.startsWith(QLatin1Char('/'))
                                                                ? scenario
                                                                : testsupport::buildBundlePath() +
                                                                      QStringLiteral("/Resources/Scenarios/") +
                                                                      scenario + QStringLiteral(".plist"));
    if (!backend->start())
      return false;
    parts.window->show();
    return true;
  }

  // The language chosen in the settings' list by its native name ("Deutsch", "English"), while
  // the window runs; true when the wording is that language's list afterwards.
  bool switchLanguage(const char *native, const char *language) {
    if (!g_SettingController)
      return false;
    LanguageOperation languages(testsupport::buildBundlePath() + QStringLiteral("/Resources"));
    LanguageOperation::setSharedLanguageOperation(&languages);
    g_SettingController->changeLanguageby(QString::fromUtf8(native));
    LanguageOperation::setSharedLanguageOperation(nullptr);
    return WordGlobe::currentTokenListPath() == tokensOf(language);
  }
};
