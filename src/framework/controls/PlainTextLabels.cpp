#include "PlainTextLabels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

namespace {

class PlainTextRule : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Polish)
      if (auto *label = qobject_cast<QLabel *>(watched); label && label->textFormat() == Qt::AutoText)
        label->setTextFormat(Qt::PlainText);
    return false;
  }
};

} // namespace

namespace PlainTextLabels {

void install(QCoreApplication *app) {
  if (!app || app->findChild<PlainTextRule *>(QString(), Qt::FindDirectChildrenOnly))
    return;
  app->installEventFilter(new PlainTextRule(app));
}

} // namespace PlainTextLabels
