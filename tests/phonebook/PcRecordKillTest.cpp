// A writer of phoneBook.plist killed at any moment of a change (the process killed, the power
// gone): the next read finds the file whole, every contact in it exactly once, and the change
// either whole (its bytes were named beside the file before any was written) or not at all.
#include "PBFixture.h"
#include "PBPcFile.h"
#include "PBPcRecordFile.h"
#include "PcFileBytes.h"
#include "PcFriendsFixture.h"
#include "SafeFile.h"

#include <QFile>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using namespace pbtest;

class PcRecordKill : public PcFriendsFixture {
public:
  static constexpr int kCount = 200;

  void up() { upFriends(kCount, numberedName); }
  void add(const QString &n) { addContact(n); }
  void edit(const QString &who, const QString &key, const QString &value) { editContact(who, key, value); }
  void remove(const QStringList &gone) { removeContacts(gone); }
  // The same, read with the file's own reader alone.
  QStringList contactsReadAlone() const {
    QStringList out;
    for (const QVariant &g : PBPcFile::read(phoneBookPath()))
      for (const QVariant &c : g.toList()) {
        const QVariantMap r = c.toMap();
        if (r.contains(PBKey::kUserName))
          out << r.value(PBKey::kUserName).toString() + QLatin1Char('=') + r.value(PBKey::kMobilePhone).toString();
      }
    out.sort();
    return out;
  }
  // Every contact of the file with its mobile number, sorted; the file read as the program reads it.
  QStringList contactsInFile() {
    start();
    QStringList out;
    for (int g = 0; g < pb->sumOfGroupInPC(); ++g)
      for (int row = 0; row < pb->sumOfContactInGroup(g); ++row) {
        const PBContactRecord r = pb->getPCUserByIndex(g, row);
        out << r.value(PBKey::kUserName).toString() + QLatin1Char('=') + r.value(PBKey::kMobilePhone).toString();
      }
    out.sort();
    return out;
  }
};

TEST_F(PcRecordKill, AWriterKilledInTheMiddleLeavesEveryContactOnceAndTheChangeWholeOrNotAtAll) {
  const struct {
    const char *what;
    std::function<void(PcRecordKill &)> before; // done whole before the kill
    std::function<void(PcRecordKill &)> change; // killed in its write
    Cut cut;
    bool copies; // the write copies the file: killed while the copy is written, the change is not in
    std::function<QStringList(QStringList)> after;
  } cases[] = {
      {"a chosen delete, killed with the bytes named and none written",
       {},
       [](PcRecordKill &t) {
         t.remove({numberedName(5), numberedName(50), numberedName(150)});
       },
       Cut::BeforeAny,
       false,
       [](QStringList l) {
         for (int i : {5, 50, 150})
           l.removeIf([&](const QString &s) { return s.startsWith(numberedName(i) + QLatin1Char('=')); });
         return l;
       }},
      {"a chosen delete, killed with one contact half blanked",
       {},
       [](PcRecordKill &t) {
         t.remove({numberedName(5), numberedName(50), numberedName(150)});
       },
       Cut::Half,
       false,
       [](QStringList l) {
         for (int i : {5, 50, 150})
           l.removeIf([&](const QString &s) { return s.startsWith(numberedName(i) + QLatin1Char('=')); });
         return l;
       }},
      {"an edit in place, killed with half its bytes written",
       {},
       [](PcRecordKill &t) { t.edit(numberedName(20), PBKey::kMobilePhone, QStringLiteral("07000020")); },
       Cut::Half,
       false,
       [](QStringList l) {
         l.replace(l.indexOf(numberedName(20) + QStringLiteral("=06000020")),
                   numberedName(20) + QStringLiteral("=07000020"));
         return l;
       }},
      {"a rename (blanked and put into the room), killed before the sync",
       [](PcRecordKill &t) { t.add(QStringLiteral("P0100a")); },
       [](PcRecordKill &t) { t.edit(numberedName(30), PBKey::kUserName, QStringLiteral("Q0030")); }, Cut::AllButTheSync,
       false,
       [](QStringList l) {
         l.replace(l.indexOf(numberedName(30) + QStringLiteral("=06000030")), QStringLiteral("Q0030=06000030"));
         l.sort();
         return l;
       }},
      {"an add into the room, killed with half of it written", [](PcRecordKill &t) { t.add(QStringLiteral("P0100a")); },
       [](PcRecordKill &t) { t.add(QStringLiteral("P0100b")); }, Cut::Half, false,
       [](QStringList l) {
         l << QStringLiteral("P0100b=0170");
         l.sort();
         return l;
       }},
      {"an add that copies the file, killed while the copy is written",
       {},
       [](PcRecordKill &t) { t.add(QStringLiteral("P0100a")); },
       Cut::BeforeAny,
       true,
       [](QStringList l) { return l; }},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    up();
    if (k.before)
      k.before(*this);
    const QStringList before = contactsInFile();
    ASSERT_EQ(before.size(), kCount + 1 + (k.before ? 1 : 0));
    up();
    if (k.before)
      k.before(*this);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (k.copies)
        SafeFile::setWriteFaultForTesting(exitInsteadOfWriting);
      else
        PBPcRecordFile::setBeforeSpansForTesting(
            [cut = k.cut](int fd, const QList<QPair<qsizetype, QByteArray>> &spans) { writePart(fd, spans, cut); });
      k.change(*this);
      ::_exit(2); // never killed: the change did not take the road it is meant to
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // Read first as a backup with no phonebook running reads it (the file alone), then as the
    // program reads it: whole, each contact once, the change whole (or not there).
    const QStringList alone = contactsReadAlone();
    const QStringList now = contactsInFile();
    EXPECT_EQ(alone, now) << "the file read alone";
    EXPECT_EQ(now.join(QLatin1Char(' ')).toStdString(), k.after(before).join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(QSet<QString>(now.cbegin(), now.cend()).size(), now.size()) << "a contact is there twice";
    EXPECT_TRUE(QDir(modemList()).entryList({QStringLiteral("phoneBook.plist.damaged-*")}).isEmpty());
  }
}

} // namespace
