#pragma once

// Field helpers shared by the profile editor and the PDP type controls: both read the same
// one-column choice groups and gray the same kind of fields.
#include "ButtonMatrix.h"

#include <QLineEdit>
#include <QWidget>

namespace dialsupport {

// The chosen row of a one-column choice group; 0 when there is no group or nothing is chosen.
inline int selectedRow(const ButtonMatrix *group) {
  if (!group || group->numberOfColumns() <= 0 || group->selectedIndex() < 0)
    return 0;
  return group->selectedIndex() / group->numberOfColumns();
}

inline void enable(QWidget *w, bool on) {
  if (w)
    w->setEnabled(on);
}

// A field that is turned off shows no stale text.
inline void emptyAndEnable(QLineEdit *field, bool on) {
  if (!field)
    return;
  if (!on)
    field->clear();
  field->setEnabled(on);
}

} // namespace dialsupport
