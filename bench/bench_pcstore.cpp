// The Contacts page on a PC phonebook of 10,000 and 100,000 contacts in one group, as a click
// reaches it (the controller, its page, the question answered Yes): Edit of one contact (another
// number) with OK, Delete of one, New with OK (at 10,000, the store's most, after the delete made
// room; a store of 100,000 takes no more), Delete of 1,000 chosen across the table, New Group and
// Delete Group of it (chosen, Yes). Each step
// is held to 100 ms of main-thread running from the click until the page shows the change and the
// write beside the window is done; the file changed where the contacts lie (a change of one contact
// or one group never writes the file whole), and it holds what the page shows. A million by hand
// (--benchmark_filter=BM_ContactsRoadOnThePage/1000000).
#include "BenchGoals.h"
#include "BenchProfile.h"
#include "ListFile.h"
#include "ModalQuestions.h"
#include "PBController.h"
#include "PBPage.h"
#include "PBPcFile.h"
#include "Plist.h"

#include <QApplication>
#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace {

// One group, "Friends", of `count` contacts with every field the dialog writes.
bool writeContacts(const QString &path, int count) {
  QVariantList group{QVariantMap{{PBKey::kGroupName, QStringLiteral("Friends")}}};
  group.reserve(count + 1);
  for (int i = 0; i < count; ++i)
    group << QVariantMap{{PBKey::kUserName, QStringLiteral("Name %1").arg(i, 7, 10, QLatin1Char('0'))},
                         {PBKey::kMobilePhone, QStringLiteral("06%1").arg(i, 8, 10, QLatin1Char('0'))},
                         {PBKey::kHomePhone, QStringLiteral("030%1").arg(i)},
                         {PBKey::kOfficePhone, QString()},
                         {PBKey::kEmail, QStringLiteral("user%1@example.org").arg(i)}};
  return Plist::writeFile(path, QVariantList{QVariant(group)});
}

int contactsInFile(const QString &path) {
  int n = 0;
  for (const QVariant &g : PBPcFile::read(path))
    n += int(g.toList().size()) - 1;
  return n;
}

void BM_ContactsRoadOnThePage(benchmark::State &state) {
  const int count = int(state.range(0));
  BenchProfile profile({{QStringLiteral("CurrentLanguage"), QStringLiteral("English")},
                        {QStringLiteral("PhoneBook"), QVariantMap{{QStringLiteral("PCContactsMaxCount"), 10000}}}});
  const QString path = profile.file(QStringLiteral("phoneBook.plist"));
  if (!writeContacts(path, count)) {
    benchgoals::workMissing(state, "cannot write the phonebook");
    return;
  }
  profile.install();
  state.counters["file_MB"] = double(QFileInfo(path).size()) / 1048576.0;
  // As the program runs: a change is written beside the window.
  PBController::setWritesPcChangesBeside(true);
  auto pb = std::make_unique<PBController>();
  pb->awakeFromNib();
  PBPage page(pb.get());
  page.resize(900, 600);
  page.show();
  pb->selectAtPCSide();
  pb->setCurrentgroup(0);
  page.reloadContactTableAndDeselect();
  QCoreApplication::processEvents();
  if (pb->sumOfContactInCurrentGroup() != count) {
    benchgoals::workMissing(state, "the page does not show the contacts");
    return;
  }
  const ScriptedAnswers yes({}, ModalQuestions::kDefaultAnswer);
  const auto written = [&] { return !pb->pcChangeBeingWritten(); };
  benchgoals::Baseline baseline;
  benchgoals::StallProbe editProbe, deleteProbe, addProbe, deleteManyProbe, addGroupProbe, deleteGroupProbe;
  bool wholeWrite = false;
  bool wholeGroupWrite = false;
  int groupRounds = 0;
  bool added = false;
  int serial = 0;
  for (auto _ : state) {
    // Edit: the row in the middle, another number of the same length, OK.
    ListFile::Identity before = ListFile::identityOf(path);
    int shown = pb->sumOfContactInCurrentGroup();
    const int row = shown / 2;
    editProbe.run(
        [&] {
          pb->contactSelectionChanged({row});
          pb->editUser();
          PBContactRecord fields = pb->getUserFromCurGroup(row);
          fields.insert(PBKey::kMobilePhone, QStringLiteral("07%1").arg(++serial, 8, 10, QLatin1Char('0')));
          pb->contactIsEdited(fields);
        },
        written);
    ListFile::Identity after = ListFile::identityOf(path);
    if (after == before || pb->sumOfContactInCurrentGroup() != shown) {
      benchgoals::workMissing(state, "the edit was not written");
      return;
    }
    wholeWrite = wholeWrite || after.inode != before.inode;
    // Delete of one chosen contact, Yes.
    before = after;
    deleteProbe.run(
        [&] {
          pb->contactSelectionChanged({shown / 3});
          pb->deleteUser();
        },
        written);
    after = ListFile::identityOf(path);
    if (after == before || pb->sumOfContactInCurrentGroup() != shown - 1) {
      benchgoals::workMissing(state, "the chosen contact was not deleted");
      return;
    }
    wholeWrite = wholeWrite || after.inode != before.inode;
    // New, the dialog's fields, OK: into the room the delete made (the store holds 10,000 at most).
    if (count <= 10000) {
      shown = pb->sumOfContactInCurrentGroup();
      addProbe.run(
          [&] {
            pb->newUser();
            pb->setDialogStore(kSaveInPC, pb->currentGroupIndex());
            pb->contactIsAdded({{PBKey::kUserName, QStringLiteral("New %1").arg(++serial)},
                                {PBKey::kMobilePhone, QStringLiteral("0170%1").arg(serial)}});
          },
          written);
      if (pb->sumOfContactInCurrentGroup() != shown + 1) {
        benchgoals::workMissing(state, "the new contact was not added");
        return;
      }
      added = true;
    }
    // Delete of 1,000 chosen across the table, Yes.
    shown = pb->sumOfContactInCurrentGroup();
    QList<int> rows;
    for (int i = 0; i < 1000; ++i)
      rows << int(qint64(i) * shown / 1000);
    before = ListFile::identityOf(path);
    deleteManyProbe.run(
        [&] {
          pb->contactSelectionChanged(rows);
          pb->deleteUser();
        },
        written);
    after = ListFile::identityOf(path);
    if (pb->sumOfContactInCurrentGroup() != shown - 1000) {
      benchgoals::workMissing(state, "the chosen contacts were not deleted");
      return;
    }
    wholeWrite = wholeWrite || after.inode != before.inode;
    // New Group, then that group chosen and Delete Group, Yes. The first group added makes room
    // after the groups (the file copied once, as a contact's room): the second iteration's count.
    const int groups = pb->sumOfGroupInPC();
    before = ListFile::identityOf(path);
    addGroupProbe.run([&] { pb->addGroupCommand(); }, written);
    after = ListFile::identityOf(path);
    const int newGroup = pb->groupIndexWithName(QStringLiteral("Group 0"));
    if (pb->sumOfGroupInPC() != groups + 1 || newGroup < 0) {
      benchgoals::workMissing(state, "the new group was not added");
      return;
    }
    if (++groupRounds > 1)
      wholeGroupWrite = wholeGroupWrite || after.inode != before.inode;
    before = after;
    deleteGroupProbe.run(
        [&] {
          pb->setCurrentgroup(newGroup);
          pb->deleteGroup();
        },
        written);
    after = ListFile::identityOf(path);
    if (pb->sumOfGroupInPC() != groups) {
      benchgoals::workMissing(state, "the chosen group was not deleted");
      return;
    }
    wholeGroupWrite = wholeGroupWrite || after.inode != before.inode;
    pb->setCurrentgroup(pb->groupIndexWithName(QStringLiteral("Friends")));
  }
  if (contactsInFile(path) != pb->sumOfContactInCurrentGroup()) {
    benchgoals::workMissing(state, "the file does not hold the page's contacts");
    return;
  }
  state.counters["contacts"] = double(count);
  std::printf("  load: ");
  {
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
      std::printf("%s", load.readAll().constData());
  }
  benchgoals::stallAtMost(state, "edit of one contact: main-thread running (ms)", editProbe, 100, baseline);
  benchgoals::stallAtMost(state, "delete of one contact: main-thread running (ms)", deleteProbe, 100, baseline);
  if (added)
    benchgoals::stallAtMost(state, "a new contact: main-thread running (ms)", addProbe, 100, baseline);
  benchgoals::stallAtMost(state, "delete of 1,000 chosen: main-thread running (ms)", deleteManyProbe, 100, baseline);
  benchgoals::stallAtMost(state, "New Group: main-thread running (ms)", addGroupProbe, 100, baseline);
  benchgoals::stallAtMost(state, "Delete Group: main-thread running (ms)", deleteGroupProbe, 100, baseline);
  benchgoals::atMost(state, "contacts: the file written whole for an edit or a delete (0 no, 1 yes)",
                     wholeWrite ? 1 : 0, 0);
  benchgoals::atMost(state, "groups: the file written whole for New or Delete Group (0 no, 1 yes)",
                     wholeGroupWrite ? 1 : 0, 0);
}
BENCHMARK(BM_ContactsRoadOnThePage)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  benchgoals::offscreenUnlessChosen();
  QApplication app(argc, argv);
  return benchgoals::runBenchmarks(&argc, argv);
}
