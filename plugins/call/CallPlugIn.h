#pragma once

// What the call plug-ins share: one bridge per host, a view built once and kept, and its texts
// in the user's language. A plug-in names its view and fills it in buildView().
#include "CallBridge.h"
#include "PlugInInterface.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QWidget>

class CallPlugIn : public QObject, public QELPlugInInterface {
public:
  bool initWithParam(const QVariantMap &) override {
    // A plug-in instance lives as long as the process; a second host must not find the first
    // host's bridge still answering.
    delete bridge_;
    bridge_ = new CallBridge(this);
    if (QCoreApplication *app = QCoreApplication::instance())
      wording_ = app->findChild<QObject *>(QStringLiteral("qelWording"), Qt::FindDirectChildrenOnly);
    return bridge_->isConnected();
  }

  QWidget *bundleView() override {
    if (!view_) {
      view_ = new QWidget;
      view_->setObjectName(viewName_);
      buildView();
    }
    return view_;
  }

protected:
  explicit CallPlugIn(const char *viewName) : viewName_(QLatin1String(viewName)) {}

  // Puts the plug-in's controls into view_ and observes what they show; called once.
  virtual void buildView() = 0;

  // The text of a wording key in the current language; the key itself where the program words
  // nothing (a host without wording).
  QString word(const char *key) const {
    auto *host = qobject_cast<WordingHostInterface *>(wording_.data());
    return host ? host->getLanguageString(QLatin1String(key)) : QString::fromLatin1(key);
  }
  // A moment as the program's tables write it; ISO where the host writes no dates.
  QString dateText(const QDateTime &moment) const {
    auto *host = qobject_cast<DateHostInterface *>(wording_.data());
    return host ? host->dateTimeText(moment) : moment.toLocalTime().toString(Qt::ISODate);
  }
  // Calls `reword` now and after every language switch, so the view's texts follow the switch.
  void wordNowAndOnSwitch(std::function<void()> reword) {
    reword();
    bridge_->observe(QStringLiteral("UpdateLanguage"), [reword](const QVariantMap &) { reword(); });
  }

  QPointer<CallBridge> bridge_;
  QPointer<QWidget> view_;
  QPointer<QObject> wording_;

private:
  const QString viewName_;
};
