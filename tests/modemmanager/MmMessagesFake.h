#pragma once

#include "MmFakeService.h"

#include <QDBusMessage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The fake ModemManager's messages and USSD (mm_messages_template.py beside this file), loaded
// into a running fake: a modem gets the Messaging or the USSD interface, the network delivers
// messages and asks USSD questions, and the test reads what the modem sent.
class MmMessagesFake {
public:
  static constexpr const char *kMessaging = "org.freedesktop.ModemManager1.Modem.Messaging";
  static constexpr const char *kUssd = "org.freedesktop.ModemManager1.Modem.Modem3gpp.Ussd";
  static constexpr const char *kSms = "org.freedesktop.ModemManager1.Sms";
  // ModemManager's storages.
  static constexpr uint kSim = 1, kDevice = 2;

  explicit MmMessagesFake(MmFakeService &fake) : fake_(fake) {}

  // Loads the template into the fake; false when it cannot.
  bool load();
  bool addMessaging(const QString &modem, const QList<uint> &storages = {kSim, kDevice}, uint defaultStorage = kDevice);
  // A message from the network, stored in `storage` (0: in no store); `announce` false makes it
  // one the modem held before. Answers its object path.
  QString deliver(const QString &modem, const QString &number, const QString &text, uint storage,
                  const QString &timestamp = QStringLiteral("2024-03-01T10:20:30+01:00"), bool announce = true);
  // A message from the network with these properties over a received one's (its arrival signalled).
  QString deliverWith(const QString &modem, const QVariantMap &properties);
  // The next `count` sends, stores or deletes ("send", "store", "delete") fail.
  bool failNext(const QString &modem, const QString &what, int count);
  // (number, text) of every message sent, oldest first.
  QList<QPair<QString, QString>> sent(const QString &modem) const;
  // The message objects the modem lists, and one's properties.
  QStringList messages(const QString &modem) const;
  QVariantMap message(const QString &path) const;

  // The USSD interface; `replies`: code or answer -> (reply, session state after: 1 idle,
  // 3 waiting for an answer).
  bool addUssd(const QString &modem, const QList<std::tuple<QString, QString, uint>> &replies);
  // The network asks a question of its own.
  bool networkRequest(const QString &modem, const QString &text);
  uint ussdState(const QString &modem) const;

private:
  QDBusMessage mock(const QString &method, const QVariantList &args) const;
  MmFakeService &fake_;
};
