// Starting helper programs held before their loop and streaming calls at them while they start:
// a private bus, the held start, the stream until every loop answers, and the end.
#pragma once

#include "HelperProcess.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace heldstart {

struct Held {
  QString name;
  std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
  int sent = 0; // the next number of its stream
};

// What is held and how: the program, the variables naming its bus name and its hold file, and the
// rest of its environment.
struct Launch {
  QString executable;
  QString namePrefix;
  QString nameVariable;
  QString holdVariable;
  QString holdFile;
  QProcessEnvironment env;
};

// Starts every one of `held`, each waiting for the hold file before its loop runs. Use under
// ASSERT_NO_FATAL_FAILURE.
inline void startHeld(std::vector<Held> &held, const Launch &launch) {
  for (Held &h : held) {
    h.name = testsupport::uniqueBusName(launch.namePrefix);
    QProcessEnvironment env = launch.env;
    env.insert(launch.nameVariable, h.name);
    env.insert(launch.holdVariable, launch.holdFile);
    h.process->setProcessEnvironment(env);
    h.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    h.process->start(launch.executable, {});
    ASSERT_TRUE(h.process->waitForStarted(5000));
  }
}

// Sends `before` numbered calls to each once it owns its name (its loop still held), releases the
// hold and goes on streaming until every loop has answered `probe` (or `most` rounds passed).
// Use under ASSERT_NO_FATAL_FAILURE.
inline void streamThroughStart(QDBusConnection &program, std::vector<Held> &held, const QString &holdFile, int before,
                               int most, const std::function<bool(Held &)> &send,
                               const std::function<QDBusMessage(const Held &)> &probe) {
  for (Held &h : held) {
    ASSERT_TRUE(
        testsupport::whileItWorks(*h.process, [&] { return program.interface()->isServiceRegistered(h.name).value(); }))
        << "a held program took its name: " << testsupport::helperEnd(*h.process).toStdString();
    // Held: its name is owned, its loop not yet running.
    while (h.sent < before)
      ASSERT_TRUE(send(h));
  }
  {
    QFile go(holdFile);
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
  }
  std::vector<QDBusPendingCall> answers;
  for (const Held &h : held)
    answers.push_back(program.asyncCall(probe(h)));
  const auto allAnswered = [&] {
    return std::all_of(answers.cbegin(), answers.cend(), [](const QDBusPendingCall &a) { return a.isFinished(); });
  };
  for (int round = 0; !allAnswered() && round < most; ++round)
    for (Held &h : held)
      ASSERT_TRUE(send(h));
  // A machine too busy for the loop to start within the stream still has it answer.
  ASSERT_TRUE(testsupport::waitUntil(allAnswered));
}

// Waits for each to end after the program left (killing one that outlives the wait).
inline void waitForEnd(std::vector<Held> &held) {
  for (Held &h : held)
    if (!testsupport::waitUntil([&] { return h.process->state() == QProcess::NotRunning; })) {
      h.process->kill();
      h.process->waitForFinished(2000);
    }
}

} // namespace heldstart
