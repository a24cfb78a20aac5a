/*
 * Installs one application-wide event filter that turns any QLabel still at Qt::AutoText into
 * Qt::PlainText as it is polished. The filter is a direct child of the application with a fixed
 * object name, which install() checks to stay single.
 */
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
    // Never consumes the event, so polishing continues normally.
    return false;
  }
};

} // namespace

namespace PlainTextLabels {

void install(QCoreApplication *app) {
  static const QString kName = QStringLiteral("qelPlainTextLabels");
  if (!app || app->findChild<QObject *>(kName, Qt::FindDirectChildrenOnly))
    return;
  auto *rule = new PlainTextRule(app);
  rule->setObjectName(kName);
  app->installEventFilter(rule);
}

} // namespace PlainTextLabels
