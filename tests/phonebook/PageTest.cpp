#include "PBContactDialog.h"
#include "PBFixture.h"
#include "PBPage.h"
#include "PBSource.h"
#include "ShippedWording.h"
#include "UpdatePhonebookWindow.h"
#include "WordGlobe.h"

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

using namespace pbtest;

TEST_F(PBFixture, PageShowsGroupsAndTheContactsOfTheStoreChosen) {
  PBController &c = start({group(QStringLiteral("Family"), {contact("Bea", "2"), contact("Al", "1")}),
                           group(QStringLiteral("Work"), {contact("Zed", "3")})});
  read(kStorageSIM, {item(1, QStringLiteral("Sim One"), QStringLiteral("555"))});
  PBPage page(&c);
  EXPECT_EQ(page.groupTable->rowCount(), 2);
  EXPECT_EQ(page.groupTable->item(1, 0)->text(), QStringLiteral("Work"));
  EXPECT_EQ(page.contactTable->model()->rowCount(), 2);
  page.groupTable->setCurrentCell(1, 0);
  ASSERT_EQ(page.contactTable->model()->rowCount(), 1);
  EXPECT_EQ(page.contactTable->model()->index(0, 0).data().toString(), QStringLiteral("Zed"));
  page.showStore(kSaveInSIM);
  ASSERT_EQ(page.contactTable->model()->rowCount(), 1);
  EXPECT_EQ(page.contactTable->model()->index(0, 1).data().toString(), QStringLiteral("555"));
  EXPECT_FALSE(page.groupTable->isEnabled());
  c.setPage(nullptr);
}

TEST(PBContactDialogRules, OkNeedsANameAndNumbersOfNumberCharactersOnly) {
  const struct {
    const char *name, *mobile, *home;
    bool ok;
  } cases[] = {{"Ann", "+123", "", true}, {"", "123", "", false},    {"Ann", "12a", "", false},
               {"Ann", "+", "", false},   {"Ann", "1+2", "", false}, {"Ann", "", "*#0", true}};
  for (const auto &k : cases) {
    const PBContactRecord f{{"username", k.name}, {"mobilephone", k.mobile}, {"homephone", k.home}};
    EXPECT_EQ(PBContactDialog::fieldsAcceptable(f), k.ok) << k.name << " " << k.mobile << " " << k.home;
  }
}

TEST_F(PBFixture, PageDeletesSelectedPcContactsOnlyWhenConfirmed) {
  PBController &c = start({group(QStringLiteral("Family"), {contact("Al", "1"), contact("Bea", "2")})});
  PBPage page(&c);
  answers.reset(); // the old script restores the windows when it goes
  answers = std::make_unique<ScriptedAnswers>(QList<int>{ModalQuestions::kAlternateAnswer});
  page.contactTable->selectRow(0);
  page.deleteSelectedContacts();
  EXPECT_EQ(c.sumOfContactInCurrentGroup(), 2);
  page.contactTable->selectRow(0);
  page.deleteSelectedContacts();
  ASSERT_EQ(c.sumOfContactInCurrentGroup(), 1);
  EXPECT_EQ(page.contactTable->model()->rowCount(), 1);
  c.setPage(nullptr);
}

TEST_F(PBFixture, ContactDialogCutsWhileTypingAndStaysOpenOnAFailedCheck) {
  PBController &c = start({group(QStringLiteral("Family"))});
  read(kStorageSIM, {}, 10, 6);
  c.selectAtSimSide();
  ASSERT_TRUE(c.newUser());
  PBContactDialog dialog(&c, c.dialogRecord());
  QTest::keyClicks(dialog.field(QStringLiteral("username")), QStringLiteral("Maximilian"));
  EXPECT_EQ(dialog.field(QStringLiteral("username"))->text(), QStringLiteral("Maximi"));
  // Fields the store lacks stay closed.
  EXPECT_FALSE(dialog.field(QStringLiteral("homephone"))->isEnabled());
  QTest::keyClicks(dialog.field(QStringLiteral("mobilephone")), QStringLiteral("12-3"));
  EXPECT_FALSE(dialog.ok());
  EXPECT_NE(dialog.result(), int(QDialog::Accepted));
  EXPECT_TRUE(c.addUserList().isEmpty());
  dialog.field(QStringLiteral("mobilephone"))->setText(QStringLiteral("123"));
  EXPECT_TRUE(dialog.ok());
  EXPECT_EQ(c.addUserList().size(), 1);
  c.setPage(nullptr);
}

// The contact window opens at a size that shows what it is for and what is typed: it opened at
// 200x214 with no title of its own, so the window manager showed the program's name cut, and
// fields too narrow for a number with its country code.
TEST_F(PBFixture, TheContactWindowOpensWithItsTitleAndWholeFields) {
  const testsupport::ShippedEnglishWording english;
  PBController &c = start({group(QStringLiteral("Family"), {contact("Al", "1")})});
  PBPage page(&c);
  page.resize(700, 500);
  page.show();
  struct Case {
    const char *what;
    bool edit;
    const char *title;
  };
  for (const Case &k : {Case{"new", false, "New contact"}, Case{"edit", true, "Edit contact"}}) {
    SCOPED_TRACE(k.what);
    if (k.edit) {
      page.contactTable->selectRow(0);
      ASSERT_TRUE(c.editUser());
    } else {
      ASSERT_TRUE(c.newUser());
    }
    PBContactDialog dialog(&c, c.dialogRecord(), &page);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle().toStdString(), k.title);
    const QFontMetrics metrics(dialog.font());
    EXPECT_GT(dialog.width(), metrics.horizontalAdvance(dialog.windowTitle()) + 3 * metrics.height())
        << "the title beside the window's buttons";
    for (const char *key : {"username", "mobilephone", "homephone", "officephone", "email"}) {
      QLineEdit *field = dialog.field(QLatin1String(key));
      ASSERT_TRUE(field) << key;
      EXPECT_GE(field->width(), metrics.horizontalAdvance(QStringLiteral("+49 170 12345678901")) + 8) << key;
      EXPECT_TRUE(dialog.rect().contains(QRect(field->mapTo(&dialog, QPoint(0, 0)), field->size()))) << key;
    }
    dialog.reject();
    c.canceladduser();
  }
  c.setPage(nullptr);
}

TEST_F(PBFixture, PageWithTheStoreTreeFollowsItsSelection) {
  PBController &c = start({group(QStringLiteral("Family"), {contact("Al", "1")}),
                           group(QStringLiteral("Work"), {contact("Bo", "2"), contact("Cy", "3")})});
  auto *source = new PBSource(&c);
  PBPage page(&c, nullptr, source);
  ASSERT_NE(page.tree, nullptr);
  QAbstractItemModel *model = page.tree->model();
  ASSERT_EQ(model->rowCount(), 1);
  const QModelIndex pcNode = model->index(0, 0);
  ASSERT_EQ(model->rowCount(pcNode), 2);
  page.tree->setCurrentIndex(model->index(1, 0, pcNode));
  EXPECT_EQ(c.currentGroupIndex(), 1);
  EXPECT_EQ(page.contactTable->model()->rowCount(), 2);
  // A second load of the PC store lists each group once.
  c.loadPcPhoneList(QStringLiteral("phoneBook.plist"));
  EXPECT_EQ(model->rowCount(model->index(0, 0)), 2);
  c.netcardChanged(12);
  EXPECT_EQ(model->rowCount(), 2);
}

TEST_F(PBFixture, PageSearchBarShowsAtTheFirstToggleAndHidesAtTheSecond) {
  PBController &c = start({group(QStringLiteral("Family"), {contact("Al", "1")})});
  PBPage page(&c);
  EXPECT_TRUE(page.searchField->isHidden());
  EXPECT_TRUE(page.btnGo->isHidden());
  page.btnSearch->click();
  EXPECT_FALSE(page.searchField->isHidden());
  EXPECT_FALSE(page.btnGo->isHidden());
  EXPECT_TRUE(c.searchBarShown());
  page.btnSearch->click();
  EXPECT_TRUE(page.searchField->isHidden());
  EXPECT_TRUE(page.btnGo->isHidden());
  c.setPage(nullptr);
}

TEST_F(PBFixture, PageUpdateWindowShowsTheResultWithOkAndGoesWithIt) {
  PBController &c = start(
      {group(QStringLiteral("Family"), {contact("Al", "01711234567")})},
      {{QStringLiteral("PhonebookUpdatedRule"), QVariantMap{{QStringLiteral("0171"), QStringLiteral("+49171")}}}});
  QWidget window;
  PBPage *page = new PBPage(&c, &window);
  c.beginToCheckUpdate(QStringLiteral("Checking contacts now ..."));
  ASSERT_TRUE(page->updateWindow->isVisible());
  EXPECT_FALSE(page->updateWindow->okShown());
  EXPECT_TRUE(page->updateWindow->indicatorRunning());
  c.showResult(QStringLiteral("Contacts are updated successfully."));
  EXPECT_TRUE(page->updateWindow->okShown());
  EXPECT_FALSE(page->updateWindow->indicatorRunning());
  EXPECT_FALSE(page->updateWindow->message().isEmpty());
  page->updateWindow->btnOk_->click();
  EXPECT_FALSE(page->updateWindow->isVisible());
  EXPECT_FALSE(c.controls().updateWindowShown);
  // The page's buttons: export needs a selection, the others a PC or SIM store without a batch.
  EXPECT_FALSE(page->btnExport->isEnabled());
  EXPECT_TRUE(page->btnImport->isEnabled());
  EXPECT_TRUE(page->btnUpdate->isEnabled());
  EXPECT_TRUE(page->btnRestore->isEnabled());
  page->contactTable->selectRow(0);
  EXPECT_TRUE(page->btnExport->isEnabled());
  c.setPage(nullptr);
}

TEST_F(PBFixture, AnUntouchedDefaultGroupTakesTheNewLanguagesName) {
  const QVariantMap phoneBook{{QStringLiteral("ChangeDefGrpNameWithLag"), true},
                              {QStringLiteral("CurDefGrpName"), QStringLiteral("Gruppe 0")}};
  struct Case {
    const char *name;
    QVariantList groups;
    const char *after;
  };
  const Case cases[] = {
      {"the default group", {group(QStringLiteral("Gruppe 0"))}, "Group 0"},
      {"a group with a contact", {group(QStringLiteral("Gruppe 0"), {contact("Al", "1")})}, "Gruppe 0"},
      {"a group of another name", {group(QStringLiteral("Friends"))}, "Friends"},
  };
  for (const Case &k : cases) {
    // Start-up stores the name in the words now loaded; the group still has the old one.
    PBController &c = start(k.groups, phoneBook);
    EXPECT_EQ(ConfigService::readValue(QStringLiteral("PhoneBook"), QStringLiteral("CurDefGrpName")).toString(),
              QStringLiteral("Group 0"));
    c.updateLanguages(Notification());
    EXPECT_EQ(c.getPCUserByIndex(0, -1).value(PBKey::kGroupName).toString(), QLatin1String(k.after)) << k.name;
    EXPECT_EQ(c.sumOfGroupInPC(), 1) << k.name;
  }
  // Two groups: nothing is renamed.
  PBController &c = start({group(QStringLiteral("Gruppe 0")), group(QStringLiteral("Zed"))}, phoneBook);
  c.updateLanguages(Notification());
  EXPECT_EQ(c.getPCUserByIndex(0, -1).value(PBKey::kGroupName).toString(), QStringLiteral("Gruppe 0"));
  // Without the switch, nothing either.
  PBController &off =
      start({group(QStringLiteral("Gruppe 0"))}, {{QStringLiteral("CurDefGrpName"), QStringLiteral("Gruppe 0")}});
  off.updateLanguages(Notification());
  EXPECT_EQ(off.getPCUserByIndex(0, -1).value(PBKey::kGroupName).toString(), QStringLiteral("Gruppe 0"));
}

// The default group is shown in the current language's words wherever it is shown (the group
// list, the tree, the copy and move menus), and reworded at a switch, while the file keeps the
// name it was made with; a destination chosen by its shown name is the stored group.
TEST_F(PBFixture, TheDefaultGroupIsShownInTheCurrentLanguageAndStoredAsMade) {
  testsupport::ShippedEnglishWording restore;
  const QString resources = testsupport::sourcePath(QStringLiteral("resources/"));
  const auto useLanguage = [&](const char *language) {
    ASSERT_TRUE(Word_Globe_Init(resources + QLatin1String(language) + QStringLiteral(".lproj/LanguageTokenList.txt")));
  };
  struct Case {
    const char *stored, *language, *shown;
  };
  const Case cases[] = {
      {"Group 0", "German", "Gruppe 0"},
      {"Group 0", "English", "Group 0"},
      {"Gruppe 0", "English", "Group 0"},
      {"Gruppe 0", "German", "Gruppe 0"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.stored) + " in " + k.language);
    useLanguage("English");
    PBController &c = start(
        {group(QLatin1String(k.stored), {contact("Al", "1")}), group(QStringLiteral("Friends"), {contact("Bo", "2")})});
    const QByteArray before = [&] {
      QFile f(phoneBookPath());
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    auto *source = new PBSource(&c);
    PBPage page(&c, nullptr, source);
    useLanguage(k.language);
    c.updateLanguages(Notification());
    const QString shown = QString::fromUtf8(k.shown);
    // The tree.
    ASSERT_NE(page.tree, nullptr);
    QAbstractItemModel *model = page.tree->model();
    const QModelIndex pcNode = model->index(0, 0);
    QStringList nodes;
    for (int r = 0; r < model->rowCount(pcNode); ++r)
      nodes << model->index(r, 0, pcNode).data().toString();
    EXPECT_TRUE(nodes.contains(shown)) << nodes.join(',').toStdString();
    // Choosing it in the tree chooses the stored group.
    page.tree->setCurrentIndex(model->index(int(nodes.indexOf(shown)), 0, pcNode));
    EXPECT_EQ(c.currentGroupIndex(), c.groupIndexWithName(QLatin1String(k.stored)));
    // The group list and the menus of the other group.
    const int row = c.groupIndexWithName(QLatin1String(k.stored));
    ASSERT_GE(row, 0);
    page.groupTable->setCurrentCell(1 - row, 0);
    EXPECT_EQ(page.groupTable->item(row, 0)->text(), shown);
    for (QToolButton *button : {page.btnCopyTo, page.btnMoveTo}) {
      QStringList texts;
      QAction *action = nullptr;
      for (QAction *a : button->menu()->actions()) {
        texts << a->text();
        if (a->text() == shown)
          action = a;
      }
      ASSERT_NE(action, nullptr) << texts.join(',').toStdString();
      EXPECT_EQ(action->data().toString(), QLatin1String(k.stored)) << "the destination as the file names it";
    }
    // Nothing renamed: not in memory, not in the file.
    EXPECT_EQ(c.getPCUserByIndex(row, -1).value(PBKey::kGroupName).toString(), QLatin1String(k.stored));
    QFile f(phoneBookPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Editing the list's cell to the name it shows renames nothing.
    page.groupTable->item(row, 0)->setText(shown);
    EXPECT_EQ(c.getPCUserByIndex(row, -1).value(PBKey::kGroupName).toString(), QLatin1String(k.stored));
    c.setPage(nullptr);
  }
}

// A click on a column header sorts the shown contacts by that column, a second click on the same
// header reverses the order; the stored group keeps its header row first, and the SIM store sorts
// too.
TEST_F(PBFixture, HeaderClicksSortTheContactTableAndASecondClickReverses) {
  PBController &c =
      start({group(QStringLiteral("Family"), {contact("Bea", "300"), contact("al", "100"), contact("Cid", "200")})});
  read(kStorageSIM,
       {item(1, QStringLiteral("Zoe"), QStringLiteral("9")), item(2, QStringLiteral("Ann"), QStringLiteral("8"))});
  PBPage page(&c);
  page.groupTable->setCurrentCell(0, 0);
  const auto column = [&](int col) {
    QStringList out;
    for (int r = 0; r < page.contactTable->model()->rowCount(); ++r)
      out << page.contactTable->model()->index(r, col).data().toString();
    return out;
  };
  QHeaderView *header = page.contactTable->horizontalHeader();
  emit header->sectionClicked(0);
  EXPECT_EQ(column(0), (QStringList{"al", "Bea", "Cid"})) << "names in the language's order, case aside";
  emit header->sectionClicked(0);
  EXPECT_EQ(column(0), (QStringList{"Cid", "Bea", "al"}));
  emit header->sectionClicked(1);
  EXPECT_EQ(column(1), (QStringList{"100", "200", "300"}));
  // The group's own entry stays where the store keeps it.
  EXPECT_EQ(c.getPCUserByIndex(0, -1).value(PBKey::kGroupName).toString(), QStringLiteral("Family"));
  page.showStore(kSaveInSIM);
  emit header->sectionClicked(0);
  EXPECT_EQ(column(0), (QStringList{"Ann", "Zoe"}));
  c.setPage(nullptr);
}

// The details box shows every line of the selected contact's details (heading, blank line, one
// line per column) without scrolling, for the PC and the SIM store, and keeps its size when the
// selection goes.
TEST_F(PBFixture, TheDetailsBoxShowsEveryLineOfTheSelectedContact) {
  PBController &c = start({group(
      QStringLiteral("Family"),
      {contact("Bea", "0301",
               {{PBKey::kHomePhone, "0302"}, {PBKey::kOfficePhone, "0303"}, {PBKey::kEmail, "bea@example.org"}})})});
  read(kStorageSIM, {item(1, QStringLiteral("Sim One"), QStringLiteral("555"))});
  PBPage page(&c);
  page.resize(900, 650);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  for (const int store : {int(kSaveInPC), int(kSaveInSIM)}) {
    SCOPED_TRACE(store);
    page.showStore(store);
    page.contactTable->selectRow(0);
    QCoreApplication::processEvents();
    const QString text = page.details->toPlainText();
    ASSERT_TRUE(text.contains(store == kSaveInPC ? QStringLiteral("0303") : QStringLiteral("555")))
        << text.toStdString();
    EXPECT_GE(page.details->document()->blockCount(), 2 + c.userTableViewColumns().size());
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
    EXPECT_EQ(page.details->verticalScrollBar()->maximum(), 0) << "every line shows: " << text.toStdString();
    EXPECT_GE(page.details->viewport()->height(), int(page.details->document()->size().height()));
    const QSize size = page.details->size();
    page.contactTable->clearSelection();
    QCoreApplication::processEvents();
    EXPECT_EQ(page.details->size(), size);
  }
  c.setPage(nullptr);
}

// A long international number and a long name show whole in their columns, in the PC and the
// SIM store, on a page of the main window's size; every column's title fits too.
TEST_F(PBFixture, LongNumbersAndNamesShowWholeInTheContactTable) {
  const QString number = QStringLiteral("+491709876543210");
  const QString name = QStringLiteral("Constanze Oberhauser");
  PBController &c =
      start({group(QStringLiteral("Family"),
                   {contact(name, number, {{PBKey::kHomePhone, number}, {PBKey::kOfficePhone, number}})})});
  read(kStorageSIM, {item(1, name, number)});
  PBPage page(&c);
  page.resize(780, 480);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  for (const int store : {int(kSaveInPC), int(kSaveInSIM)}) {
    SCOPED_TRACE(store);
    page.showStore(store);
    QCoreApplication::processEvents();
    QAbstractItemModel *model = page.contactTable->model();
    ASSERT_EQ(model->rowCount(), 1);
    const QFontMetrics cell(page.contactTable->font());
    const QFontMetrics title(page.contactTable->horizontalHeader()->font());
    int numbers = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
      const QString text = model->index(0, column).data().toString();
      const QString heading = model->headerData(column, Qt::Horizontal).toString();
      const int width = page.contactTable->columnWidth(column);
      EXPECT_GE(width, title.horizontalAdvance(heading) + 8) << qPrintable(heading);
      if (text == number || text == name) {
        numbers += text == number;
        // The cell's text has a margin of a few pixels each side.
        EXPECT_GE(width, cell.horizontalAdvance(text) + 8) << qPrintable(heading) << " " << qPrintable(text);
      }
    }
    EXPECT_GE(numbers, 1);
  }
  c.setPage(nullptr);
}

namespace {
// Choosing a group with no contacts leaves no contact in the details pane: the previous group's
// contact goes with its group.
TEST_F(PBFixture, AnEmptyGroupChosenShowsNoContactsDetails) {
  PBController &c = start({group(QStringLiteral("Family"), {contact("Al", "0301")}), group(QStringLiteral("Empty"))});
  PBPage page(&c);
  c.groupSelectionChanged(c.groupIndexWithName(QStringLiteral("Family")));
  c.contactSelectionChanged({0});
  ASSERT_TRUE(page.details->toPlainText().contains(QStringLiteral("0301")))
      << page.details->toPlainText().toStdString();
  c.groupSelectionChanged(c.groupIndexWithName(QStringLiteral("Empty")));
  EXPECT_EQ(page.contactTable->model()->rowCount(), 0);
  EXPECT_FALSE(page.details->toPlainText().contains(QStringLiteral("0301")))
      << page.details->toPlainText().toStdString();
  EXPECT_EQ(page.details->toPlainText(), Map_Name_Item_of_IndexString(QStringLiteral("There is not contact selected")));
  c.setPage(nullptr);
}
} // namespace
