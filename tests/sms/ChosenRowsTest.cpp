// The chosen rows of the message table through rows put in front, rows put in among them and rows
// taken out: each step leaves the rows a plain list walked row by row gives, and only a step that
// takes rows out (or many places put in) makes the rows again.
#include "ChosenRows.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>
#include <numeric>
#include <variant>

namespace {

// What the table does to its rows, and what a plain list of the chosen rows makes of it.
struct Front {
  int added;
};
struct Among {
  QList<qsizetype> places; // ascending, places in the table after them all
};
struct Before {
  qsizetype rows;
};
struct Out {
  QList<int> taken; // ascending
};
using Step = std::variant<Front, Among, Before, Out>;

void walk(QList<int> &rows, const Step &step) {
  if (const auto *front = std::get_if<Front>(&step)) {
    for (int &row : rows)
      row += front->added;
  } else if (const auto *among = std::get_if<Among>(&step)) {
    for (int &row : rows)
      for (qsizetype at : among->places)
        if (at <= row)
          ++row;
  } else if (const auto *before = std::get_if<Before>(&step)) {
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int row) { return row >= before->rows; }), rows.end());
  } else {
    const QList<int> &taken = std::get<Out>(step).taken;
    QList<int> kept;
    for (int row : rows) {
      const auto behind = std::lower_bound(taken.cbegin(), taken.cend(), row);
      if (behind == taken.cend() || *behind != row)
        kept << row - int(behind - taken.cbegin());
    }
    rows = kept;
  }
}

void take(ChosenRows &rows, const Step &step) {
  if (const auto *front = std::get_if<Front>(&step))
    rows.putInFront(front->added);
  else if (const auto *among = std::get_if<Among>(&step))
    rows.putInAt(among->places);
  else if (const auto *before = std::get_if<Before>(&step))
    rows.keepBefore(before->rows);
  else
    rows.takeOut(std::get<Out>(step).taken.cbegin(), std::get<Out>(step).taken.cend());
}

// Every way of reading the rows gives the plain list's rows.
void expectRows(const ChosenRows &rows, const QList<int> &expected, const std::string &what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(rows.size(), expected.size());
  EXPECT_EQ(rows.isEmpty(), expected.isEmpty());
  for (qsizetype i = 0; i < expected.size(); ++i)
    ASSERT_EQ(rows.at(i), expected.at(i)) << "at " << i;
  if (!expected.isEmpty()) {
    EXPECT_EQ(rows.constFirst(), expected.constFirst());
  }
  // Compared element by element: Qt's comparison of two empty lists hands memcmp a null pointer.
  const auto same = [](const QList<int> &a, const QList<int> &b) {
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend());
  };
  QList<int> walked;
  for (int row : rows)
    walked << row;
  EXPECT_TRUE(same(walked, expected));
  EXPECT_TRUE(same(rows.list(), expected));
}

struct Case {
  const char *what;
  QList<int> chosen;
  QList<Step> steps;
  int remade; // times the rows are made again as one list by the steps (not by the reads)
};

TEST(ChosenRows, EachStepLeavesTheRowsAPlainListGivesAndCopiesOnlyWhatTakesRowsOut) {
  const QList<Case> cases = {
      {"nothing chosen, rows put in front and among", {}, {Front{3}, Among{{0, 5}}}, 0},
      {"rows put in front", {0, 4, 9}, {Front{1}}, 0},
      {"several arrivals in front in a row", {0, 4, 9}, {Front{1}, Front{1}, Front{5}}, 0},
      {"one put in before every chosen row", {2, 3, 7}, {Among{{0}}}, 0},
      {"one put in among the chosen rows", {2, 3, 7}, {Among{{3}}}, 0},
      {"one put in at a chosen row's place", {2, 3, 7}, {Among{{7}}}, 0},
      {"one put in right after the last chosen row", {2, 3, 7}, {Among{{8}}}, 0},
      {"one put in after every chosen row", {2, 3, 7}, {Among{{20}}}, 0},
      {"several put in at once, side by side", {0, 1, 2, 5, 6}, {Among{{1, 2, 3}}}, 0},
      {"several put in at once, spread", {0, 1, 2, 5, 6}, {Among{{0, 3, 6, 9, 12}}}, 0},
      {"arrivals among, then in front, then among",
       {1, 4, 6, 10},
       {Among{{2}}, Front{2}, Among{{0, 7}}, Among{{14}}},
       0},
      {"in front, then among", {0, 1, 2, 3}, {Front{4}, Among{{5, 7}}}, 0},
      {"a run of chosen rows through arrivals among and in front",
       {0, 1, 2, 3, 4, 5, 6, 7},
       {Among{{3}}, Front{1}, Among{{2, 6}}, Among{{9}}, Front{2}, Among{{0, 5, 6, 13}}},
       0},
      {"the rows beyond the table let go", {1, 4, 6, 10}, {Front{2}, Before{9}}, 0},
      {"none before the table's end", {1, 4}, {Before{0}}, 0},
      {"rows taken out, chosen ones among them", {1, 4, 6, 10}, {Out{{0, 4, 7}}}, 1},
      {"taken out after arrivals among", {1, 4, 6, 10}, {Among{{0, 5}}, Out{{2, 7}}, Front{1}}, 1},
  };
  for (const Case &c : cases) {
    QList<int> plain = c.chosen;
    ChosenRows rows(c.chosen);
    expectRows(rows, plain, std::string(c.what) + ": as chosen");
    for (qsizetype s = 0; s < c.steps.size(); ++s) {
      walk(plain, c.steps.at(s));
      take(rows, c.steps.at(s));
      // Read by at() and iteration only: list() would make the rows again.
      SCOPED_TRACE(std::string(c.what) + ": step " + std::to_string(s));
      ASSERT_EQ(rows.size(), plain.size());
      for (qsizetype i = 0; i < plain.size(); ++i)
        ASSERT_EQ(rows.at(i), plain.at(i)) << "at " << i;
    }
    EXPECT_EQ(rows.remade(), c.remade) << c.what;
    if (c.remade == 0 && !c.chosen.isEmpty()) {
      EXPECT_TRUE(rows.sharedRows().isSharedWith(c.chosen)) << c.what;
    }
    expectRows(rows, plain, std::string(c.what) + ": after the steps");
  }
}

// Many arrivals, a few at a time, into a large selection (select all, then a scattered one) at
// random places: the rows stay right after each, the list chosen is never copied until the
// places put in pass what is kept beside it, and then once.
TEST(ChosenRows, ManyArrivalsIntoALargeSelectionStayRightAndCopyTheRowsOnceInManyArrivals) {
  QRandomGenerator random(81);
  constexpr int kRows = 5000;
  QList<int> every(kRows);
  std::iota(every.begin(), every.end(), 0);
  QList<int> scattered;
  for (int row = 0; row < kRows; row += 1 + int(random.bounded(7)))
    scattered << row;
  for (const QList<int> &chosen : {every, scattered}) {
    QList<int> plain = chosen;
    ChosenRows rows(chosen);
    qsizetype table = kRows, putIn = 0;
    int arrivals = 0;
    while (putIn <= ChosenRows::kPlacesKept) {
      const bool front = random.bounded(4) == 0;
      Step step;
      if (front) {
        step = Front{1 + int(random.bounded(3))};
        table += std::get<Front>(step).added;
      } else {
        const int n = 1 + int(random.bounded(5));
        QList<qsizetype> places;
        for (int i = 0; i < n; ++i)
          places << qsizetype(random.bounded(quint32(table + n)));
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());
        table += places.size();
        putIn += places.size();
        step = Among{places};
      }
      walk(plain, step);
      take(rows, step);
      ++arrivals;
      ASSERT_EQ(rows.size(), plain.size());
      // A few rows spread over the selection, and its ends.
      for (qsizetype i = 0; i < plain.size(); i += 97)
        ASSERT_EQ(rows.at(i), plain.at(i)) << "arrival " << arrivals << ", at " << i;
      ASSERT_EQ(rows.at(plain.size() - 1), plain.constLast());
      ASSERT_EQ(rows.remade(), putIn > ChosenRows::kPlacesKept ? 1 : 0) << "arrival " << arrivals;
      if (putIn <= ChosenRows::kPlacesKept) {
        ASSERT_TRUE(rows.sharedRows().isSharedWith(chosen));
      }
    }
    expectRows(rows, plain, "after every arrival");
  }
}

} // namespace
