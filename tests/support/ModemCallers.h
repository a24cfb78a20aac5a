// The simulated modem's calls as the call tests ask for them through its control interface.
#pragma once

#include "Plist.h"
#include "SimulatorControl.h"
#include "TestSupport.h"

#include <QDBusArgument>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace calltest {

// The calls the modem holds, as its control interface tells them.
inline QList<SimCaller> callersOf(const testsupport::BackendProcess &backend) {
  QList<SimCaller> list;
  const QVariantList reply = backend.control(QStringLiteral("Callers"));
  if (!reply.isEmpty())
    reply.first().value<QDBusArgument>() >> list;
  return list;
}

// Writes to `path` the ready SIM's scenario with a far end that answers only when told
// (RemoteAnswer), so that nothing depends on how long a step takes; answers `path`.
inline QString farEndWaitsScenario(const QString &path) {
  QVariantMap dict;
  Plist::readDictionary(testsupport::buildBundlePath() + QStringLiteral("/Resources/Scenarios/sim-ready.plist"), &dict);
  dict.insert(QStringLiteral("Voice"), QVariantMap{{QStringLiteral("AnswerAfterMs"), -1}});
  Plist::writeFile(path, dict);
  return path;
}

} // namespace calltest
