#pragma once

#include "MmArea.h"
#include "UIMsg.h"

#include <QDBusError>

#include <QPointer>
#include <functional>

class MmModem3gppUssdProxy;

// USSD through ModemManager's 3GPP USSD interface, in the packages of the program's USSD page
// (module 7): a request 1792/139 (interaction word 1 for a code or an answer, 2 to end the
// session) and the network's replies 1792/140 (interaction 0 done, 1 an answer is wanted, 2 the
// network ended the session, 4 not supported, 5 the network timed out).
//
// A request is answered 1792/139 at once (result 0: the modem took it; 0xFF without the USSD
// interface). A code starts a session (Initiate) unless the network waits for an answer, which
// then goes as the answer (Respond); ModemManager's reply follows as 1792/140, asking for an
// answer while the session waits for one (State "user-response"). A request that fails is told
// with a second 1792/139 of result 0xFF (the page says it failed), after an 8/61 when the system
// refused it (ActionFailureLayout), or a 1792/140 of interaction 5 when the network did not answer
// in time. ModemManager waits for a silent network as long as it is let: after kPatienceMs the
// request is given up and its session cancelled, as is a session still active when a new code
// goes out, so that one silence does not block the next request.
// Ending cancels the session (Cancel); a reply still on its way is then dropped. What the network starts itself comes
// as NetworkRequest (1792/140, interaction 1) or NetworkNotification (interaction 0); a session the network drops while
// an answer was wanted is told with interaction 2. Replies travel as UCS2 hexadecimal (coding 0x48), which the program
// reads whatever its own alphabet setting.
class MmUssd : public MmArea {
  Q_OBJECT
public:
  explicit MmUssd(ModemManagerModem &modem);

  void deviceArrived() override;
  void deviceLeft() override;
  void interfacesAdded(const QStringList &interfaces) override;
  void interfacesRemoved(const QStringList &interfaces) override;
  void propertiesChanged(const QString &interface, const QVariantMap &changed) override;

  // ModemManager's session states (MMModem3gppUssdSessionState).
  static constexpr uint kIdle = 1, kActive = 2, kUserResponse = 3;
  // The program's interaction codes of a reply.
  static constexpr int kDone = 0, kAnswerWanted = 1, kNetworkEnded = 2, kTimedOut = 5;
  // How long the network may take to answer; the program gives up after as long.
  static constexpr int kPatienceMs = 90000;

  void setPatience(int ms);

private:
  void start();
  void onRequest(const UIMsg &msg);
  void cancel();
  // Cancels a session no request of the program's is in any more; `then` runs when it answered.
  void endSession(std::function<void()> then = {});
  void ask(const QString &text, bool respond);
  void send(const QString &text, bool respond, int generation);
  void failed(const QDBusError &error);
  // The request's failure answer, told first as the system's refusal when it was one.
  void fail(const QDBusError &error);
  void reply(int interaction, const QString &text);
  uint state() const;

  QPointer<MmModem3gppUssdProxy> ussd_;
  // Bumped when a session is ended or the modem goes: replies of older requests are dropped.
  int generation_ = 0;
  bool pending_ = false;
  int lastInteraction_ = -1;
  QString lastText_;
  int patience_ = kPatienceMs;
};
