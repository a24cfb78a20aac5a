// Pages of the main window: which exist, which items lead to them, and their titles.
#include "CocoaExt.h"
#include "DispatchTargets.h"
#include "MainController.h"
#include "NSButtonExt.h"
#include "WordGlobe.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabWidget>

bool MainController::hasPage(const QString &identifier) const {
  return !identifier.isEmpty() && NSTabViewExt::tabViewItemOfIdentifier(tabviewMain, identifier) >= 0;
}

bool MainController::itemLeadsSomewhere(QObject *item) const {
  if (!item)
    return false;
  QByteArray action;
  QString identifier;
  const QObject *target = this;
  if (auto *button = qobject_cast<NSButtonExt *>(item)) {
    action = button->action();
    identifier = button->itemIdentifier();
    if (button->target())
      target = button->target();
  } else {
    action = item->property("itemAction").toString().toLatin1();
    identifier = item->objectName();
  }
  if (action.startsWith("tabViewChangeItemAction"))
    return hasPage(identifier);
  // A configured action nobody answers would be a button that does nothing: it stays grey (the
  // miss was logged when the item was made).
  return action.isEmpty() || DispatchTargets::answersItemAction(target, action);
}

QString MainController::tabTitle(const QString &identifier) const {
  const QString key = identifier + QStringLiteral("_TITLE");
  const QString title = Map_Name_Item_of_IndexString(key);
  return title == key ? Map_Name_Item_of_IndexString(identifier) : title;
}

void MainController::newMessageFromKeys() {
  if (!hasPage(QStringLiteral("SMS")))
    return;
  notifyChangeTabViewItem(QStringLiteral("SMS"));
  // The page's own New button, so that the key does exactly what the button does (and nothing
  // while the button is off, for example before the card is ready).
  const int index = NSTabViewExt::tabViewItemOfIdentifier(tabviewMain, QStringLiteral("SMS"));
  QWidget *page = tabviewMain && index >= 0 ? tabviewMain->widget(index) : nullptr;
  auto *button = page ? page->findChild<QAbstractButton *>(QStringLiteral("btnSMSNewMessage")) : nullptr;
  if (button && button->isEnabled())
    button->click();
}

QLineEdit *MainController::pageSearchField() const {
  QWidget *page = tabviewMain ? tabviewMain->currentWidget() : nullptr;
  if (!page)
    return nullptr;
  for (QLineEdit *field : page->findChildren<QLineEdit *>())
    if (field->objectName().contains(QLatin1String("search"), Qt::CaseInsensitive) && field->isVisible() &&
        field->isEnabled())
      return field;
  return nullptr;
}

void MainController::focusShownPageIfUnheld() {
  QWidget *page = tabviewMain ? tabviewMain->currentWidget() : nullptr;
  if (!mainWindow || !page)
    return;
  // The window's own focus widget, kept while it was inactive: a control the user chose stays.
  const QWidget *held = mainWindow->focusWidget();
  if (held && held->isVisibleTo(mainWindow) && held->isEnabled())
    return;
  // Left to itself, the window would take the first control of its chain: at the start, with
  // the toolbar still grey, that is the toolbar's "more" button, which swallows Space and Return.
  for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
    if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() &&
        w->isVisibleTo(mainWindow) && w->isEnabled()) {
      w->setFocus(Qt::ActiveWindowFocusReason);
      return;
    }
  page->setFocus(Qt::ActiveWindowFocusReason);
}

void MainController::focusPageSearchField() {
  if (QLineEdit *field = pageSearchField()) {
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
  }
}
