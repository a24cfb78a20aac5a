/*
 * Exercises the plist files that hold the message boxes, through the layers that share them:
 * ListFile reads, updates, caches and prepends to one file and reports Missing, Damaged or Read;
 * SmsListFiles and SmsService write and read whole boxes on top of it; SmsServiceTransplant loads
 * a file's boxes into lists the caller owns. Each test builds its files in the fixture's folder
 * through dir and listPath, so no test depends on another's files.
 */
#include "ListFile.h"
#include "SmsFixture.h"
#include "SmsRecord.h"
#include "SmsService.h"
#include "SmsServiceTransplant.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <sys/stat.h>

namespace {

using records::longMessage;
using records::part;
using records::single;

class ListFiles : public SmsFixture {};

TEST_F(ListFiles, TheFirstWriteCreatesTheFileAndItsFolder) {
  const QString path = dir.filePath("card/SMS/SmsList_TCARD.plist");
  EXPECT_EQ(SmsListFiles::tcardListPath(dir.filePath("card")), path);
  ASSERT_TRUE(SmsListFiles::writeBox(path, DraftBox, {single("a", "1", 0)}));
  EXPECT_EQ(SmsListFiles::readBox(path, DraftBox).size(), 1);

  SmsService service;
  // No PC list exists yet, so the service's first write is what makes the file that the read below
  // finds.
  EXPECT_FALSE(QFileInfo::exists(listPath("SmsList_PC.plist")));
  EXPECT_TRUE(service.writeMessagesToPC({single("b", "2", 1)}, OutBox));
  EXPECT_EQ(service.readPCListWithBox(OutBox).size(), 1);
  // A box the list does not hold answers false; the OutBox record written above is left as it was.
  EXPECT_FALSE(service.writeMessagesToPC({single("b", "2", 1)}, DELIVERY_REPORTBOX)); // not a box of the list
  // An empty list with an empty path answers false.
  EXPECT_FALSE(service.writeMessagesToBox(InBox, {}, QString()));
}

TEST_F(ListFiles, ADamagedFileIsMovedAsideAndTheWriteGoesAhead) {
  const QString path = listPath("SmsList_PC.plist");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text stops inside an open array, so the parse fails and the file reads as Damaged rather
    // than Missing.
    f.write("<?xml version=\"1.0\"?><plist><dict><key>InBox</key><array><dict>"); // cut short
  }
  QVariantMap dict;
  EXPECT_EQ(ListFile::read(path, &dict), ListFile::ReadState::Damaged);
  SmsService service;
  // A damaged file gives an empty box instead of an error.
  EXPECT_TRUE(service.getAllPcListByBox(InBox).isEmpty());
  ASSERT_TRUE(service.writeMessagesToPC({single("kept", "1", 0)}, InBox));
  const QString aside = ListFile::lastSetAsidePath();
  ASSERT_FALSE(aside.isEmpty());
  // The set-aside copy is named from the path plus ".damaged-" and a suffix, so several damaged
  // files can sit side by side.
  EXPECT_TRUE(aside.startsWith(path + ".damaged-"));
  QFile old(aside);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_TRUE(old.readAll().contains("<key>InBox</key>")); // the damaged content is kept
  // The new file holds only the record just written; nothing of the cut text is merged into it.
  EXPECT_EQ(ListFile::read(path, &dict), ListFile::ReadState::Read);
  EXPECT_EQ(dict.value("InBox").toList().size(), 1);
  // A root that is not a dictionary counts as damaged too.
  Plist::writeFile(path, QVariantList{1, 2});
  EXPECT_EQ(ListFile::read(path, &dict), ListFile::ReadState::Damaged);
}

TEST_F(ListFiles, UpdatesAnswerWhetherTheyWrote) {
  const QString path = listPath("SmsList_PC.plist");
  // An updater that answers false asks for no write, so nothing is written and the file is not
  // even made.
  EXPECT_FALSE(ListFile::update(path, [](QVariantMap &) { return false; }));
  EXPECT_FALSE(QFileInfo::exists(path));
  // An empty path answers false even when the updater asks to write.
  EXPECT_FALSE(ListFile::update(QString(), [](QVariantMap &) { return true; }));
  // A FIFO in the file's place is neither read (which would block) nor replaced.
  const QString fifo = listPath("SmsList_ME.plist");
  // mkfifo makes a named pipe; opening it to read would wait for a writer, so it must count as
  // Damaged without being opened for a read.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QVariantMap dict;
  EXPECT_EQ(ListFile::read(fifo, &dict), ListFile::ReadState::Damaged);
  EXPECT_FALSE(SmsListFiles::writeBox(fifo, InBox, {}));
  // The pipe is still there: the write did not put a regular file in its place.
  EXPECT_FALSE(QFileInfo(fifo).isFile());
  // A folder in the file's place cannot be written.
  QDir().mkpath(path);
  EXPECT_FALSE(ListFile::update(path, [](QVariantMap &d) {
    d.insert("InBox", QVariantList());
    return true;
  }));
}

TEST_F(ListFiles, TheCacheParsesOnlyAChangedFile) {
  const QString path = listPath("SmsList_ME.plist");
  ListFile::Cache cache;
  QVariantMap dict;
  // A file that is not there reads as Missing from the cache too.
  EXPECT_EQ(cache.read(path, &dict), ListFile::ReadState::Missing);
  ASSERT_TRUE(SmsListFiles::writeBox(path, InBox, {single("a", "1", 0)}));
  EXPECT_EQ(cache.read(path, &dict), ListFile::ReadState::Read);
  EXPECT_EQ(dict.value("InBox").toList().size(), 1);
  // The second write changes the file, so the cache must parse it again to see two records.
  ASSERT_TRUE(SmsListFiles::writeBox(path, InBox, {single("a", "1", 0), single("b", "2", 0)}));
  EXPECT_EQ(cache.read(path, &dict), ListFile::ReadState::Read);
  EXPECT_EQ(dict.value("InBox").toList().size(), 2);
}

// A prepend leaves word of the bytes it put in, for a reader holding the file as it was; every
// other write, and a word that does not read whole, leaves none.
TEST_F(ListFiles, APrependIsRecordedUntilTheFileIsWrittenAnotherWay) {
  const QString path = listPath("SmsList_PC.plist");
  ASSERT_TRUE(SmsListFiles::writeBox(path, InBox, {single("a", "1", 0), single("b", "2", 1)}));
  ListFile::Prepended told;
  // A plain parsed write leaves no word of a prepend.
  EXPECT_FALSE(ListFile::lastPrepend(path, &told));

  // The identity before the prepend is what the word's before must match.
  const ListFile::Identity before = ListFile::identityOf(path);
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  const QByteArray oldText = old.readAll();
  old.close();
  ASSERT_TRUE(ListFile::prepend(path, "InBox", single("new", "3", 0)));
  ASSERT_TRUE(ListFile::lastPrepend(path, &told));
  EXPECT_TRUE(told.before == before);
  EXPECT_TRUE(told.after == ListFile::identityOf(path));
  EXPECT_EQ(told.key, QStringLiteral("InBox"));
  QFile now(path);
  ASSERT_TRUE(now.open(QIODevice::ReadOnly));
  const QByteArray text = now.readAll();
  // The file is the old text with exactly the recorded bytes put in at the recorded place, after
  // blank room in front of the array.
  EXPECT_EQ(text.left(told.start) + text.mid(told.at + told.length), oldText);
  EXPECT_GT(told.at, told.start);
  EXPECT_EQ(text.mid(told.start, told.at - told.start), QByteArray(told.at - told.start, ' '));
  // The put-in bytes open with a newline and the record's dict element.
  EXPECT_TRUE(text.mid(told.at, told.length).startsWith("\n<dict>"));

  // A box not there yet is made with the record in it, and the word names it and its place.
  const ListFile::Identity withNew = ListFile::identityOf(path);
  ASSERT_TRUE(ListFile::prepend(path, "DraftBox", single("d", "5", 1)));
  ASSERT_TRUE(ListFile::lastPrepend(path, &told));
  EXPECT_TRUE(told.before == withNew);
  EXPECT_EQ(told.key, QStringLiteral("DraftBox"));
  QFile drafted(path);
  ASSERT_TRUE(drafted.open(QIODevice::ReadOnly));
  QVariant element;
  // Wrapped in plist tags, the recorded bytes parse to exactly the record, so the range covers one
  // whole element and nothing more.
  ASSERT_TRUE(
      Plist::fromData("<plist version=\"1.0\">" + drafted.readAll().mid(told.at, told.length) + "</plist>", &element));
  EXPECT_EQ(element, QVariant(single("d", "5", 1)));

  struct Case {
    const char *name;
    std::function<void()> change;
  };
  // Each case changes the file in another way after a fresh prepend; the word must then read as
  // gone.
  const Case cases[] = {
      {"a parsed write", [&] { SmsListFiles::writeBox(path, OutBox, {single("o", "4", 1)}); }},
      {"a writer from outside",
       [&] {
         Plist::writeFile(path, QVariantMap{{"InBox", QVariantList()}});
       }},
      {"a word cut short",
       [&] {
         // The word lives in a file beside the list, path plus ".lock"; dropping its last three
         // bytes and ending the line leaves a word that does not read whole.
         QFile lock(path + ".lock");
         ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
         const QByteArray line = lock.readAll();
         lock.resize(0);
         lock.seek(0);
         lock.write(line.left(line.size() - 3) + "\n");
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts from a parsed write and a prepend, so a word is there before the change.
    ASSERT_TRUE(SmsListFiles::writeBox(path, InBox, {single("a", "1", 0)}));
    ASSERT_TRUE(ListFile::prepend(path, "InBox", single("new", "3", 0)));
    ASSERT_TRUE(ListFile::lastPrepend(path, &told));
    c.change();
    EXPECT_FALSE(ListFile::lastPrepend(path, &told));
  }
}

TEST_F(ListFiles, TheLoaderFillsTheCallersLists) {
  const QString sim = listPath("SmsList_Sim.plist");
  Plist::writeFile(
      sim, QVariantMap{{"InBox", QVariantList{single("a", "+1", 0),
                                              longMessage({part("x", "+2", 0, 1), part("y", "+2", 0, 2)}, "+2", 0, 3)}},
                       {"BroadCastBox", QVariantList{single("b", "50", 0)}}});
  SmsServiceTransplant loader;
  // The lookup turns "+1" into "Ann" and gives any other number back unchanged.
  loader.setNameLookup([](const QString &number) { return number == "+1" ? QStringLiteral("Ann") : number; });
  // The lists start with one old InBox record, so a load that fills them shows by replacing it.
  SmsServiceTransplant::BoxLists lists{{"InBox", {single("old", "0", 0)}}};
  // A SIM file loaded for the TCARD position answers true and leaves the lists as they were.
  EXPECT_TRUE(loader.loadSMSList(&lists, AT_TCARD, sim)); // another position: left alone
  EXPECT_EQ(lists.value("InBox").size(), 1);
  EXPECT_FALSE(loader.loadSMSList(nullptr, AT_SIM, sim));
  EXPECT_FALSE(loader.loadSMSList(&lists, AT_SIM, QString()));
  ASSERT_TRUE(loader.loadSMSList(&lists, AT_SIM, sim));
  // Two, not three: the SIM load replaces the old InBox record instead of adding to it.
  ASSERT_EQ(lists.value("InBox").size(), 2);
  EXPECT_EQ(lists.value("InBox").first().toMap().value("concatSmsInfo").toMap().value("username"), "Ann");
  // The long message, second in the box, is given index 1.
  EXPECT_EQ(lists.value("InBox").last().toMap().value("index").toInt(), 1);
  ASSERT_TRUE(loader.loadSMSList(&lists, AT_PC, sim));
  // Loaded for the PC, the records come as stored, without an index.
  EXPECT_FALSE(lists.value("InBox").first().toMap().contains("index")); // the PC boxes as stored
  EXPECT_TRUE(SmsServiceTransplant::getSMSListWithBox(BroadCastBox, sim).isEmpty());

  QVariantList in, out, drafts;
  loader.loadBoxInSIMListWithInBox(&in, &out, &drafts);
  EXPECT_EQ(in.size(), 2);
  // Three matches one single record plus the long message's two parts.
  EXPECT_EQ(loader.smsUsedSpaceInSIM(), 3);
}

} // namespace
