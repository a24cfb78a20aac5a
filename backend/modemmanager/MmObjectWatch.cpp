#include "MmObjectWatch.h"

#include "DBusPropertiesProxy.h"
#include "MmNames.h"

#include <QDBusPendingCallWatcher>

MmObjectWatch::MmObjectWatch(const QDBusConnection &bus, const QString &path, const QString &interface, QObject *parent)
    : QObject(parent), path_(path), interface_(interface),
      proxy_(new DBusPropertiesProxy(QLatin1String(MmNames::kService), path, bus, this)) {
  // Listen first, then read: the bus keeps one sender's messages in order, so a change signalled
  // before the answer is already in it, and one after it arrives after it.
  connect(proxy_, &DBusPropertiesProxy::PropertiesChanged, this, &MmObjectWatch::onChanged);
  auto *call = new QDBusPendingCallWatcher(proxy_->GetAll(interface), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    QDBusPendingReply<QVariantMap> reply = *w;
    if (reply.isError()) {
      emit failed();
      return;
    }
    properties_ = reply.value();
    loaded_ = true;
    emit loaded();
  });
}

MmObjectWatch::~MmObjectWatch() = default;

void MmObjectWatch::onChanged(const QString &interface, const QVariantMap &values, const QStringList &invalidated) {
  if (interface != interface_ || !loaded_)
    return;
  for (auto it = values.cbegin(); it != values.cend(); ++it)
    properties_.insert(it.key(), it.value());
  for (const QString &name : invalidated)
    properties_.remove(name);
  emit changed(values);
}
