#pragma once

#include "MmFakePart.h"
#include "TestSupport.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>

// The voice part of the fake ModemManager (fake_voice.py), steered from the tests: the Voice
// interface on a modem, and the far end of its calls.
class MmVoiceFake : private MmFakePart {
public:
  // MMCallState as the fake reports it.
  enum State { kUnknown = 0, kDialing = 1, kRingingOut = 2, kRingingIn = 3, kActive = 4, kHeld = 5, kWaiting = 6 };
  struct Call {
    QString path, number;
    int direction = 0, state = 0;
  };

  MmVoiceFake(MmFakeService &fake, QString modem) : MmFakePart(fake, std::move(modem)) {}

  // Loads the voice part into the running fake (once per fake).
  bool load() const {
    return ok(mock("AddTemplate",
                   {testsupport::sourcePath(QStringLiteral("tests/modemmanager/fake_voice.py")), QVariantMap()}));
  }
  // The modem gains the Voice interface. settings: "Busy", "Refused", "Slow" (number lists),
  // "RefuseAccept", "Waiting" (bools).
  bool addVoice(const QVariantMap &settings = {}) const { return ok(mock("AddVoice", {modemPath(), settings})); }

  // A call comes in; answers its path.
  QString ringIn(const QString &number) const {
    return mock("VoiceRingIn", {modemPath(), number}).arguments().value(0).value<QDBusObjectPath>().path();
  }
  bool remoteAnswer(const QString &call) const { return remote("VoiceRemoteAnswer", call); }
  bool remoteHangup(const QString &call) const { return remote("VoiceRemoteHangup", call); }

  QList<Call> calls() const {
    QList<Call> out;
    const QDBusMessage reply = mock("VoiceCalls", {modemPath()});
    if (reply.type() != QDBusMessage::ReplyMessage)
      return out;
    const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
      Call c;
      QDBusObjectPath path;
      arg.beginStructure();
      arg >> path >> c.number >> c.direction >> c.state;
      arg.endStructure();
      c.path = path.path();
      out << c;
    }
    arg.endArray();
    return out;
  }
  QList<int> states() const {
    QList<int> out;
    for (const Call &c : calls())
      out << c.state;
    return out;
  }
  QString lastCall() const { return calls().isEmpty() ? QString() : calls().last().path; }
  // The tones sent on the modem's calls so far, and the network's call waiting.
  QString dtmf() const { return mock("VoiceDtmf", {modemPath()}).arguments().value(0).toString(); }
  bool waiting() const { return mock("VoiceWaiting", {modemPath()}).arguments().value(0).toBool(); }

private:
  bool remote(const char *method, const QString &call) const {
    return mock(method, {QVariant::fromValue(QDBusObjectPath(call))}).arguments().value(0).toBool();
  }
};
