// The settings' language list beside switches it did not make.
#include "LanguageOperation.h"
#include "SettingFixture.h"
#include "StartKnobs.h"
#include "WordGlobe.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTabWidget>

namespace {

class LanguageList : public SettingFixture {
protected:
  QString before;
  void SetUp() override {
    SettingFixture::SetUp();
    before = WordGlobe::currentTokenListPath();
  }
  void TearDown() override {
    LanguageOperation::setSharedLanguageOperation(nullptr);
    MainWindowFixture::TearDown();
    if (before.isEmpty())
      WordGlobe::reset();
    else
      Word_Globe_Init(before);
  }
  // A bundle of the test's own with an English and a German list.
  QString writeLists() {
    const QString resources = dir.filePath(QStringLiteral("Resources"));
    for (const auto &[folder, text] :
         QList<QPair<QString, QByteArray>>{{QStringLiteral("English"), "\"Language:\" = \"Language:\";\n"},
                                           {QStringLiteral("German"), "\"Language:\" = \"Sprache:\";\n"}}) {
      QDir().mkpath(resources + QLatin1Char('/') + folder + QStringLiteral(".lproj"));
      QFile f(resources + QLatin1Char('/') + folder + QStringLiteral(".lproj/LanguageTokenList.txt"));
      if (!f.open(QIODevice::WriteOnly))
        return {};
      f.write(text);
    }
    return resources;
  }
  void showPage(const char *page) {
    EXPECT_TRUE(StartKnobs::apply(QLatin1String(page), QString(), parts.mainController, parts.controllers).isEmpty())
        << page;
    QCoreApplication::processEvents();
  }
};

// Switched by another page while the list is on screen, or in code while the settings are
// hidden, the list names the language in use when the user looks at it.
TEST_F(LanguageList, NamesTheLanguageInUseWhoeverSwitchedIt) {
  const QString resources = writeLists();
  ASSERT_FALSE(resources.isEmpty());
  LanguageOperation language(resources);
  LanguageOperation::setSharedLanguageOperation(&language);
  config->getConfiguration().insert(QStringLiteral("CurrentLanguage"), QStringLiteral("English"));
  ASSERT_TRUE(language.loadTokenList());
  buildOffline();
  parts.window->show();
  QComboBox *list = settings()->popupLanguage;
  ASSERT_NE(list, nullptr);
  showPage("Setting/System");
  ASSERT_TRUE(list->isVisible());
  EXPECT_EQ(list->currentText(), QStringLiteral("English"));

  // Another page switches (as the language menu does), the list on screen.
  settings()->changeLanguageby(QStringLiteral("Deutsch"));
  EXPECT_EQ(Map_Name_Item_of_IndexString(QStringLiteral("Language:")), QStringLiteral("Sprache:"));
  EXPECT_EQ(list->currentText(), QStringLiteral("Deutsch"));

  // A switch in code, no settings involved, while another page is shown.
  showPage("Internet");
  ASSERT_FALSE(list->isVisible());
  config->getConfiguration().insert(QStringLiteral("CurrentLanguage"), QStringLiteral("English"));
  ASSERT_TRUE(language.loadTokenList());
  showPage("Setting/System");
  EXPECT_EQ(list->currentText(), QStringLiteral("English"));

  // The words loaded without the setting (a script loads a list): the list names the words shown.
  showPage("Internet");
  ASSERT_TRUE(Word_Globe_Init(resources + QStringLiteral("/German.lproj/LanguageTokenList.txt")));
  showPage("Setting/System");
  EXPECT_EQ(list->currentText(), QStringLiteral("Deutsch"));
}

} // namespace
