#pragma once

// What the call plug-ins share: one bridge per host, and a view built once and kept.
#include "CallBridge.h"
#include "PlugInInterface.h"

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
    return bridge_->isConnected();
  }

protected:
  // False when the view already stands: the caller hands back view_ as it is.
  bool startView(const QString &name) {
    if (view_)
      return false;
    view_ = new QWidget;
    view_->setObjectName(name);
    return true;
  }

  QPointer<CallBridge> bridge_;
  QPointer<QWidget> view_;
};
