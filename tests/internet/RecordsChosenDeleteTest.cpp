#include "ModalQuestions.h"
#include "RecordsFixture.h"

#include <QFile>
#include <functional>

namespace {

using RecordsChosenDelete = RecordsFixture;

QStringList namesInFile(const QVariantList &list) {
  QStringList out;
  for (const QVariant &v : list)
    out << v.toMap().value("connectname").toString();
  return out;
}

// The delete question stays open while the page goes on living: a connection ends (its record is
// appended and the page reloads), or another writer changed the file so the reload moves rows.
// OK deletes the record that was chosen when the question was asked, and only it.
TEST_F(RecordsChosenDelete, OKDeletesTheRecordChosenWhenAskedWhateverArrivedMeanwhile) {
  struct Case {
    const char *what;
    bool periodView;
    int chosenRow;
    QString chosen;
    // Runs while the question is open.
    std::function<void()> meanwhile;
    QStringList fileAfter;
  };
  const QVariantList initial = {record("a", "2024-03-10T10:00:00Z", 1, "1", "0"),
                                record("b", "2024-03-11T10:00:00Z", 2, "2", "0"),
                                record("c", "2024-03-12T10:00:00Z", 4, "4", "0")};
  const auto connectionEnds = [this] {
    ASSERT_TRUE(records->appendRecord(record("new", "2024-03-15T09:00:00Z", 8, "8", "0")));
  };
  // Another writer put a record ahead of the others; then a connection ends and the page rereads.
  const auto aheadThenConnectionEnds = [&] {
    QVariantList changed = initial;
    changed.prepend(record("other", "2024-03-09T10:00:00Z", 16, "16", "0"));
    writeRecords(changed);
    connectionEnds();
  };
  const QList<Case> cases = {
      {"a connection ends", false, 1, "b", connectionEnds, {"a", "c", "new"}},
      {"the last row, a connection ends", false, 2, "c", connectionEnds, {"a", "b", "new"}},
      {"rows moved by another writer", false, 1, "b", aheadThenConnectionEnds, {"other", "a", "c", "new"}},
      {"period view, rows moved", true, 0, "a", aheadThenConnectionEnds, {"other", "b", "c", "new"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    QFile::remove(recordPath());
    QFile::remove(backPath());
    SetUp();
    writeRecords(initial);
    start();
    if (c.periodView) {
      records->setPeriodDates(QDate(2024, 3, 1), QDate(2024, 3, 31));
      records->Show();
    }
    ASSERT_EQ(names(records->recordList()).value(c.chosenRow), c.chosen);
    records->selectRows({c.chosenRow});

    ScriptedAnswers ok([&](const ModalQuestion &) {
      c.meanwhile();
      return ModalQuestions::kDefaultAnswer;
    });
    records->deleteRecord();
    ASSERT_EQ(ok.asked().size(), 1);

    EXPECT_EQ(namesInFile(readList(recordPath())), c.fileAfter);
    EXPECT_FALSE(names(records->recordList()).contains(c.chosen));
    EXPECT_TRUE(names(records->recordList()).contains("new"));
    if (c.periodView) {
      // Every record lies in the period: the page and its own file show the whole list.
      EXPECT_EQ(names(records->recordList()), c.fileAfter);
      EXPECT_EQ(namesInFile(readList(backPath())), c.fileAfter);
    }
  }
}

} // namespace
