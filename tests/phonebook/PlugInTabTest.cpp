// An operator's phonebook plug-in installed in the bundle's PlugIns folder: the running program
// loads it into the Phonebook tab, and its add, edit, search and delete reach the modem's SIM
// through the program. Without one (every other test) the tab keeps the program's own page.
#include "CocoaExt.h"
#include "InstalledPlugIn.h"
#include "MainWindowFixture.h"
#include "PBController.h"
#include "Plist.h"
#include "TestSupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

class PhonebookPlugInTab : public MainWindowFixture {
protected:
  InstalledPlugIn plugIn;

  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("CurrentLanguage"), QStringLiteral("English")}};
  }
  // The build's bundle, with the phonebook plug-in beside the shipped ones.
  bool installPlugIn() { return plugIn.install(QStringLiteral("PhoneBookBundle.so")); }

  PBController *pb() const { return g_PBController; }
  QWidget *tab() const { return NSTabViewExt::viewOfIdentifier(parts.tabs, QStringLiteral("Phonebook")); }
  template <typename T> T *child(const char *name) const {
    return tab() ? tab()->findChild<T *>(QLatin1String(name)) : nullptr;
  }
  QStringList simNames() const {
    QVariant value;
    Plist::fromData(backend->control(QStringLiteral("Contacts"), {QStringLiteral("SIM")}).value(0).toString().toUtf8(),
                    &value);
    QStringList names;
    for (const QVariant &c : value.toMap().value(QStringLiteral("Contacts")).toList())
      names << c.toMap().value(QStringLiteral("ITEM_NAME")).toString();
    return names;
  }
  QStringList rows() const {
    QStringList out;
    if (auto *list = child<QListWidget>("PhoneBookBundleList"))
      for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
  }
  int rowOf(const QString &name) const {
    const QStringList shown = rows();
    for (int i = 0; i < shown.size(); ++i)
      if (shown.at(i).startsWith(name + QLatin1Char(' ')))
        return i;
    return -1;
  }
  void fill(const QString &name, const QString &number) {
    child<QLineEdit>("PhoneBookBundleName")->setText(name);
    child<QLineEdit>("PhoneBookBundleNumber")->setText(number);
  }
};

TEST_F(PhonebookPlugInTab, AnInstalledPlugInDrawsTheTabAndItsRequestsReachTheSim) {
  ASSERT_TRUE(installPlugIn());
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([this] { return pb()->simInitFinished(); }));
  ASSERT_NE(tab(), nullptr);
  EXPECT_EQ(tab()->objectName(), QStringLiteral("PhoneBookBundleView")) << "the plug-in's view is the tab";
  ASSERT_NE(child<QListWidget>("PhoneBookBundleList"), nullptr);
  const int before = int(rows().size());

  // Add: the contact is written to the SIM and listed.
  fill(QStringLiteral("Plug Ann"), QStringLiteral("4242"));
  child<QPushButton>("PhoneBookBundleAdd")->click();
  ASSERT_TRUE(testsupport::waitUntil([this] { return simNames().contains(QStringLiteral("Plug Ann")); }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return rows().size() == before + 1 && rowOf("Plug Ann") >= 0; }))
      << rows().join(" | ").toStdString();

  // Search: the host answers with the SIM's matching contacts.
  child<QLineEdit>("PhoneBookBundleSearch")->setText(QStringLiteral("Plug"));
  emit child<QLineEdit>("PhoneBookBundleSearch")->returnPressed();
  ASSERT_TRUE(testsupport::waitUntil([&] { return rows().size() == 1; })) << rows().join(" | ").toStdString();
  EXPECT_TRUE(rows().first().startsWith(QStringLiteral("Plug Ann 4242")));

  // Edit: the chosen contact takes the new name on the SIM.
  child<QListWidget>("PhoneBookBundleList")->setCurrentRow(0);
  fill(QStringLiteral("Plug Bea"), QStringLiteral("4343"));
  child<QPushButton>("PhoneBookBundleEdit")->click();
  ASSERT_TRUE(testsupport::waitUntil([this] { return simNames().contains(QStringLiteral("Plug Bea")); }));
  EXPECT_FALSE(simNames().contains(QStringLiteral("Plug Ann")));

  // Delete, once the user agrees: gone from the SIM and from the list.
  ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf("Plug Bea") >= 0; })) << rows().join(" | ").toStdString();
  child<QListWidget>("PhoneBookBundleList")->setCurrentRow(rowOf("Plug Bea"));
  child<QPushButton>("PhoneBookBundleDelete")->click();
  ASSERT_TRUE(testsupport::waitUntil([this] { return !simNames().contains(QStringLiteral("Plug Bea")); }));
  EXPECT_TRUE(testsupport::waitUntil([&] { return rowOf("Plug Bea") < 0; })) << rows().join(" | ").toStdString();

  // The name check answers through the host: an empty name is refused with the program's alert.
  const int asked = int(answers->asked().size());
  fill(QString(), QStringLiteral("1"));
  child<QPushButton>("PhoneBookBundleAdd")->click();
  EXPECT_EQ(int(answers->asked().size()), asked + 1);
}

} // namespace
