// A change of the PC list made in the tab whose write the list does not take at once: a lock
// another writer holds for a while is waited for and the change written once it is free, unsaid;
// a list that refuses the write (read-only, a full disk) is said once for the run of refusals,
// and the box and the table become what the file holds, read again beside the window.
#include "ModalQuestions.h"
#include "Plist.h"
#include "SafeFile.h"
#include "SameRecords.h"
#include "SmsPcListFixture.h"
#include "SmsRecord.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Named: the test programs are built as unity sources.
namespace pc_write_refusal {

// Reads of the PC list parsed on the window's thread; the test's own reads are not the tab's.
std::atomic<int> g_pcMainParses{0};
std::atomic<bool> g_testReads{false};
std::atomic<int> g_fault{0};
std::atomic<int> g_lockMet{0};

void countPcParses(const QString &list, int point) {
  if (point != 0 || g_testReads || !QCoreApplication::instance() ||
      QThread::currentThread() != QCoreApplication::instance()->thread())
    return;
  if (list.endsWith(QStringLiteral("/SmsList_PC.plist")))
    ++g_pcMainParses;
}

int injectedFault(qint64) {
  return g_fault;
}

QtMessageHandler g_previousHandler = nullptr;

void noteLockMet(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (message.contains(QStringLiteral("locked by another writer")))
    ++g_lockMet;
  if (g_previousHandler)
    g_previousHandler(type, context, message);
}

class PcWriteRefusals : public SmsPcListFixture {
protected:
  std::unique_ptr<ScriptedAnswers> answers;
  QStringList told;
  bool background_ = false;

  void SetUp() override {
    SmsPcListFixture::SetUp();
    // As the program reads it: beside the window.
    background_ = SmsService::loadsPcListsInBackground();
    SmsService::setLoadsPcListsInBackground(true);
    // The delete's question is answered OK; every notice is noted.
    answers = std::make_unique<ScriptedAnswers>([this](const ModalQuestion &q) {
      if (!q.message.contains(QStringLiteral("Are you sure")))
        told << q.message;
      return ModalQuestions::kDefaultAnswer;
    });
    Plist::detail::setListReadPoint(countPcParses);
    g_previousHandler = qInstallMessageHandler(noteLockMet);
  }
  void TearDown() override {
    qInstallMessageHandler(g_previousHandler);
    Plist::detail::setListReadPoint(nullptr);
    g_fault = 0;
    SafeFile::setWriteFaultForTesting(nullptr);
    SmsPcListFixture::TearDown();
    answers.reset();
    SmsService::setLoadsPcListsInBackground(background_);
  }

  QVariantMap file() const {
    QVariantMap dict;
    g_testReads = true;
    EXPECT_EQ(ListFile::read(pcPath(), &dict), ListFile::ReadState::Read);
    g_testReads = false;
    return dict;
  }
  // Each record's text and whether it is unread.
  static QStringList seen(const QVariantList &records) {
    QStringList out;
    for (const QVariant &r : records)
      out << SmsRecord::text(r.toMap()) + (SmsRecord::isUnread(r.toMap()) ? QStringLiteral(" (unread)") : QString());
    return out;
  }
  static QStringList texts(const QVariantList &records) {
    QStringList out;
    for (const QVariant &r : records)
      out << SmsRecord::text(r.toMap());
    return out;
  }
  void selectRows(const QList<int> &rows) {
    QItemSelectionModel *selection = page.msgBoxList->selectionModel();
    selection->clearSelection();
    for (int row : rows)
      selection->select(sms->tableModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  bool settled() const { return !service->pcListsLoading() && !service->pcWritesPending(); }
};

// The list refuses the write of a delete (read-only, a full disk): said once, and the box and the
// table show the file as it is; a read mark refused in the same run is not said again, and the
// list is never read on the window's thread. Once the list takes writes again, a delete goes in
// unsaid; a refusal after it is a new run and said again. A lock held for a while and let go of
// is waited for: nothing said, the delete in the file.
TEST_F(PcWriteRefusals, ARefusedWriteIsSaidOnceAndTheListShownAsTheFileHoldsIt) {
  enum Way { Refused, Locked };
  struct Case {
    const char *name;
    Way way;
    int error;
  };
  for (const Case c : {Case{"list made read-only", Refused, EROFS}, Case{"disk full", Refused, ENOSPC},
                       Case{"lock held, then let go", Locked, 0}}) {
    SCOPED_TRACE(c.name);
    constexpr int kCount = 600;
    told.clear();
    writeList(kCount, [](int i) { return i % 2 == 0; }, {{"DeletedBox", QVariantList()}});
    const QVariantMap start = file();
    const QStringList inBox = seen(start.value("InBox").toList());
    startTab();
    SmsTableModel *model = sms->tableModel();
    ASSERT_TRUE(testsupport::waitUntil([&] { return settled() && model->rowCount() == kCount; }));
    const int parses = g_pcMainParses;

    int lockFd = -1;
    if (c.way == Locked) {
      g_lockMet = 0;
      lockFd = ::open(QFile::encodeName(pcPath() + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0600);
      ASSERT_GE(lockFd, 0);
      ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
    } else {
      g_fault = c.error;
      SafeFile::setWriteFaultForTesting(injectedFault);
    }
    selectRows({5, 9});
    sms->deleteMessage();
    EXPECT_EQ(model->rowCount(), kCount - 2) << "the rows went at once";

    if (c.way == Locked) {
      ASSERT_TRUE(testsupport::waitUntil([&] { return g_lockMet > 0; })) << "the writer met the lock";
      EXPECT_TRUE(service->pcWritesPending()) << "waiting for the lock, nothing given up";
      ::flock(lockFd, LOCK_UN);
      ::close(lockFd);
      ASSERT_TRUE(testsupport::waitUntil([&] { return settled(); }));
      // (The rows chosen were read too: only the texts are compared.)
      QStringList wanted = texts(start.value("InBox").toList());
      wanted.removeAt(9);
      wanted.removeAt(5);
      EXPECT_TRUE(sameRecords(texts(file().value("InBox").toList()), wanted)) << "the delete is in the file";
      EXPECT_TRUE(sameRecords(texts(model->rows()), wanted));
      EXPECT_TRUE(told.isEmpty()) << told.join(QStringLiteral(" | ")).toStdString();
      EXPECT_EQ(g_pcMainParses, parses) << "the list read on the window's thread";
      continue;
    }

    // Refused: said, and the deleted rows back as the file holds them.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !told.isEmpty() && settled() && model->rowCount() == kCount; }))
        << told.size() << " " << model->rowCount();
    EXPECT_TRUE(sameRecords(seen(model->rows()), inBox)) << "the table as the file holds it";
    EXPECT_TRUE(sameRecords(seen(service->pcList(InBox)), inBox)) << "and the held box";
    // A read mark in the same run of refusals: not said again, the message unread again.
    ASSERT_TRUE(SmsRecord::isUnread(model->rows().at(4).toMap()));
    page.msgBoxList->selectionModel()->clearSelection();
    page.msgBoxList->selectRow(4);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->readsPending(); }));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return settled() && model->rowCount() == kCount && SmsRecord::isUnread(model->rows().at(4).toMap()); }));
    EXPECT_EQ(told.size(), 1) << "said once for the run";
    EXPECT_EQ(file(), start) << "the file as it was";
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.first().contains(QStringLiteral("could not be written"))) << told.first().toStdString();
    EXPECT_EQ(g_pcMainParses, parses) << "the list read on the window's thread";

    // Writes are taken again: a delete goes in, unsaid.
    g_fault = 0;
    selectRows({5});
    sms->deleteMessage();
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return settled() && file().value("InBox").toList().size() == kCount - 1; }));
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(model->rowCount(), kCount - 1);
    // Refused once more after a write went in: a new run, said again.
    g_fault = c.error;
    selectRows({7});
    sms->deleteMessage();
    ASSERT_TRUE(testsupport::waitUntil([&] {
      return told.size() == 2 && settled() && model->rowCount() == kCount - 1;
    })) << told.size();
    EXPECT_TRUE(sameRecords(seen(model->rows()), seen(file().value("InBox").toList())));
    g_fault = 0;
    SafeFile::setWriteFaultForTesting(nullptr);
    expectTableIsTheFile(c.name);
  }
}

} // namespace pc_write_refusal
