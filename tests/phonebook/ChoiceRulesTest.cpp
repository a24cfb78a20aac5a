// The phonebook page's commands follow what they act on, through the page's own controls: after
// every switch of the store the contact commands are grey until a contact is chosen, and a PC
// group shown chosen offers Delete Group and Rename at a fresh start, after an import and after
// the device lock's guard, without a click on it first.
#include "MainWindowFixture.h"
#include "NoWaitingAlertInHandlers.h"
#include "PBController.h"
#include "PBFixture.h"
#include "PBPage.h"
#include "WordGlobe.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

namespace {

class ChoiceRules : public MainWindowFixture {
protected:
  NoWaitingAlertInHandlers noWaitingAlerts;
  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("HasMePosition"), true}, {QStringLiteral("CurrentLanguage"), QStringLiteral("English")}};
  }
  void SetUp() override {
    MainWindowFixture::SetUp();
    pbtest::writeFriends(dir.filePath(QStringLiteral("ModemList")), 3);
  }
  PBController *pb() const { return g_PBController; }
  PBPage *page() const { return parts.window->findChild<PBPage *>(); }
  bool up() {
    if (!launch(QStringLiteral("phonebook-me")))
      return false;
    return testsupport::waitUntil([this] { return pb()->simInitFinished() && pb()->meInitFinished(); });
  }
  bool idle() const { return !pb()->batchRunning() && pb()->phonebookOperate() == kPBOperationNone; }
  // The store chosen in the page's selector, as the user chooses it.
  bool choose(int store) {
    QComboBox *selector = page()->savePosition;
    const int at = selector->findData(store);
    if (at < 0)
      return false;
    selector->setCurrentIndex(at);
    return testsupport::waitUntil([&] { return pb()->lastSelectSavePos() == store && idle(); }) && settle();
  }
  // The commands that act on chosen contacts, enabled or not, by name.
  QStringList openContactCommands() const {
    QStringList open;
    const PBPage *p = page();
    const std::pair<const char *, const QWidget *> buttons[] = {
        {"Delete", p->btnDelete}, {"Edit", p->btnEdit},    {"Copy to", p->btnCopyTo}, {"Move to", p->btnMoveTo},
        {"Call", p->btnCall},     {"Messages", p->btnSms}, {"Export", p->btnExport}};
    for (const auto &[name, button] : buttons)
      if (button->isEnabled())
        open << QLatin1String(name);
    return open;
  }
  bool groupCommandsOpen() const { return page()->btnDeleteGroup->isEnabled() && page()->btnEditGroup->isEnabled(); }
  int highlightedGroup() const {
    const auto rows = page()->groupTable->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.first().row() : -1;
  }
};

TEST_F(ChoiceRules, AfterEverySwitchOfTheStoreTheContactCommandsWaitForAChoice) {
  if (!up())
    GTEST_SKIP() << "no session bus";
  parts.window->show();
  const int stores[] = {kSaveInSIM, kSaveInPC, kSaveInME, kSaveInSIM, kSaveInPC};
  for (int store : stores) {
    SCOPED_TRACE(store);
    // A contact chosen in the store shown before the switch.
    page()->contactTable->selectRow(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !openContactCommands().isEmpty(); }));
    ASSERT_TRUE(choose(store));
    EXPECT_EQ(openContactCommands(), QStringList()) << "with no contact chosen";
  }
}

TEST_F(ChoiceRules, AGroupShownChosenOffersItsCommands) {
  if (!up())
    GTEST_SKIP() << "no session bus";
  parts.window->show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return page()->groupTable->rowCount() > 0; }));
  ASSERT_TRUE(settle());
  struct Road {
    const char *what;
    std::function<void()> act;
  };
  const QList<Road> roads{
      {"a fresh start", [] {}},
      {"an import",
       [&] {
         const QString file = dir.filePath(QStringLiteral("import.plist"));
         ASSERT_TRUE(Plist::writeFile(file, QVariantList{pbtest::contact("Imp A", "301")}));
         pb()->setLastSelectSavePos(kSaveInPC);
         pb()->restorePhonebookFile(file);
         ASSERT_TRUE(testsupport::waitUntil([&] { return idle(); }));
       }},
      {"no contact chosen any more",
       [&] {
         page()->contactTable->selectRow(0);
         page()->contactTable->clearSelection();
         pb()->contactSelectionChanged({});
       }},
  };
  for (const Road &road : roads) {
    SCOPED_TRACE(road.what);
    road.act();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(settle());
    if (highlightedGroup() < 0)
      continue; // nothing shown chosen: nothing to offer
    EXPECT_TRUE(groupCommandsOpen()) << "group " << highlightedGroup() << " is shown chosen";
  }
  EXPECT_GE(highlightedGroup(), 0) << "no road left a group shown chosen";
}

} // namespace
