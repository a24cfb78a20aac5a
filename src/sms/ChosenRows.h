#pragma once
// The rows of the message table the user chose, ascending as the view gives them.
//
// Rows put into the table move the chosen rows down. Copying a large selection for that (every
// row of a million-message box chosen, then one arrival) made a fresh 4 MB and walked every row
// on the main thread for one message. Here the list the selection was made from stays as it is,
// shared (select all's row numbers are a block made beside the window), and the rows put in are
// kept beside it: a shift for rows put in front, and the places of rows put in among them,
// counted on read with a binary search. Once those places grow many, the rows are made again
// once, as one list.
#include <QList>

#include <algorithm>
#include <iterator>

class ChosenRows {
public:
  ChosenRows() = default;
  // `rows` ascending, as the view's selection gives them; held as they are, shared.
  ChosenRows(QList<int> rows);

  qsizetype size() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  // The i-th chosen row where the table shows it now.
  int at(qsizetype i) const { return rowOf(rows_.at(i)); }
  int constFirst() const { return at(0); }
  void clear() { *this = ChosenRows(); }

  // `added` rows were put in front of the table: every chosen row moves down by them.
  void putInFront(int added);
  // Rows were put into the table at `places` (ascending, each a place in the table after them
  // all): each chosen row moves down by those put in before it.
  void putInAt(const QList<qsizetype> &places);
  // Only the rows before `rows` stay chosen.
  void keepBefore(qsizetype rows);
  // The rows at the ascending `taken` went out of the table: those chosen among them are no
  // longer, the others move up by those taken out before them. Costs what the selection holds.
  template <typename It> void takeOut(It first, It last);

  // The rows as one list: the one the selection was made from while nothing moved them, else
  // made once and kept.
  const QList<int> &list() const;
  // The list the rows are read from (for a test: a change elsewhere does not copy it).
  const QList<int> &sharedRows() const { return rows_; }
  // How many times the rows were made again as one list.
  int remade() const { return remade_; }

  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = int;
    using difference_type = qsizetype;
    using pointer = const int *;
    using reference = int;
    const_iterator() = default;
    const_iterator(const ChosenRows *rows, qsizetype i) : rows_(rows), i_(i) {}
    int operator*() const { return rows_->at(i_); }
    const_iterator &operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++i_;
      return was;
    }
    bool operator==(const const_iterator &other) const { return i_ == other.i_; }

  private:
    const ChosenRows *rows_ = nullptr;
    qsizetype i_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, count_}; }

  // Beyond this many places of rows put in, the rows are made again as one list: each read
  // stays a short binary search, and that list is made once in so many arrivals.
  static constexpr qsizetype kPlacesKept = 4096;

private:
  // Where the row chosen at `row` of the list made is now.
  int rowOf(int row) const {
    return int(row + shift_ + (std::upper_bound(before_.cbegin(), before_.cend(), row) - before_.cbegin()));
  }
  // The least row of the list made that is now at `at` or after it.
  qint64 firstAtOrAfter(qint64 at) const;
  void remake() const;

  // Mutable: the list made again on a read is the same rows.
  mutable QList<int> rows_;
  mutable qsizetype count_ = 0;
  mutable int shift_ = 0;
  // Rows of the list made before which a row was put in (once each), ascending.
  mutable QList<int> before_;
  mutable int remade_ = 0;
};

template <typename It> void ChosenRows::takeOut(It first, It last) {
  QList<int> kept;
  for (int row : *this) {
    const auto behind = std::lower_bound(first, last, row);
    if (behind == last || *behind != row)
      kept << row - int(std::distance(first, behind));
  }
  const int remade = remade_;
  *this = ChosenRows(std::move(kept));
  remade_ = remade + 1;
}
