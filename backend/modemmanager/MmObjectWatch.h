#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

class DBusPropertiesProxy;

// The properties of one interface of another ModemManager object (a SIM, a bearer, a message):
// read once in full, then kept current from the object's change signals. The modem object itself
// needs none: its properties come with the object list.
class MmObjectWatch : public QObject {
  Q_OBJECT
public:
  MmObjectWatch(const QDBusConnection &bus, const QString &path, const QString &interface, QObject *parent = nullptr);
  ~MmObjectWatch() override;

  const QString &path() const { return path_; }
  // True once the first full read answered.
  bool isLoaded() const { return loaded_; }
  const QVariantMap &properties() const { return properties_; }
  QVariant value(const QString &name) const { return properties_.value(name); }

signals:
  // The first full read arrived.
  void loaded();
  // The object cannot be read (gone, or the service failed); properties stay empty.
  void failed();
  // Some properties changed after the first read; properties() holds the new values.
  void changed(const QVariantMap &changed);

private:
  void onChanged(const QString &interface, const QVariantMap &values, const QStringList &invalidated);

  QString path_;
  QString interface_;
  DBusPropertiesProxy *proxy_;
  QVariantMap properties_;
  bool loaded_ = false;
};
