/*
 * Rewords a running interface after a token-list switch. translationOf builds an old-text to
 * new-text map from the two tables, and reword walks every live widget, replacing each text found
 * exactly in that map and counting changes. LanguageOperation::loadPath calls them in that order,
 * with the old table captured before the new list loads.
 */
#include "ShownWording.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTabWidget>
#include <QWidget>

namespace ShownWording {

QHash<QString, QString> translationOf(const QHash<QString, QString> &before, const QHash<QString, QString> &after) {
  QHash<QString, QString> translation;
  QSet<QString> ambiguous;
  // A source text met with two different targets is removed and remembered as ambiguous, so no
  // later pair can restore it. Example: keys A and B both read "Open" before but now read
  // differently, so "Open" is left untouched.
  const auto add = [&](const QString &from, const QString &to) {
    if (from.isEmpty() || ambiguous.contains(from))
      return;
    const auto it = translation.constFind(from);
    if (it == translation.cend())
      translation.insert(from, to);
    else if (*it != to) {
      translation.remove(from);
      ambiguous.insert(from);
    }
  };
  for (auto it = after.cbegin(); it != after.cend(); ++it)
    add(before.value(it.key(), it.key()), it.value());
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    if (!after.contains(it.key()))
      add(it.value(), it.key());
  // Texts that read the same before and after need no change.
  for (auto it = translation.begin(); it != translation.end();)
    it = it.key() == it.value() ? translation.erase(it) : std::next(it);
  return translation;
}

namespace {

// The text in its new wording; the text itself when it is not a former wording.
struct Rewording {
  const QHash<QString, QString> &translation;
  int changed = 0;

  // Only an exact, non-empty match is replaced; each replacement counts once.
  template <typename Get, typename Set> void apply(Get get, Set set) {
    const QString text = get();
    if (text.isEmpty())
      return;
    const auto it = translation.constFind(text);
    if (it == translation.cend())
      return;
    set(*it);
    ++changed;
  }
};

} // namespace

int reword(const QHash<QString, QString> &translation) {
  if (translation.isEmpty() || !qApp)
    return 0;
  Rewording r{translation};
  for (QWidget *w : QApplication::allWidgets()) {
    // Only windows get their title reworded; every widget gets its tooltip.
    if (w->isWindow())
      r.apply([w] { return w->windowTitle(); }, [w](const QString &t) { w->setWindowTitle(t); });
    r.apply([w] { return w->toolTip(); }, [w](const QString &t) { w->setToolTip(t); });
    if (auto *label = qobject_cast<QLabel *>(w)) {
      // An editable label is skipped whole: continue also passes over that widget's actions.
      if (label->textInteractionFlags() & Qt::TextEditable)
        continue;
      r.apply([label] { return label->text(); }, [label](const QString &t) { label->setText(t); });
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
      r.apply([button] { return button->text(); }, [button](const QString &t) { button->setText(t); });
    } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
      r.apply([group] { return group->title(); }, [group](const QString &t) { group->setTitle(t); });
    } else if (auto *combo = qobject_cast<QComboBox *>(w); combo && !combo->isEditable()) {
      for (int i = 0; i < combo->count(); ++i)
        r.apply([combo, i] { return combo->itemText(i); }, [combo, i](const QString &t) { combo->setItemText(i, t); });
    } else if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
      for (int i = 0; i < tabs->count(); ++i)
        r.apply([tabs, i] { return tabs->tabText(i); }, [tabs, i](const QString &t) { tabs->setTabText(i, t); });
    }
    // An action added to several widgets is visited once per widget that holds it.
    for (QAction *action : w->actions()) {
      r.apply([action] { return action->text(); }, [action](const QString &t) { action->setText(t); });
      r.apply([action] { return action->toolTip(); }, [action](const QString &t) { action->setToolTip(t); });
    }
  }
  return r.changed;
}

} // namespace ShownWording
