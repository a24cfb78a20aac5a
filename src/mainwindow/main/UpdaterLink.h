#pragma once

#include <QByteArray>
#include <QDBusServiceWatcher>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

// The road to the updater program: each command is a D-Bus call carrying the command's XML
// property list. Most go one way; one whose sender wants the updater's answer (a manual update)
// waits for the reply, a text the updater chose (an XML property list). A command sent before the
// updater owns its bus name (it was started a moment ago) waits, with those after it, until it
// does; after a short while without it they are dropped, so nothing waits for an updater that
// never comes, and a dropped command that wanted an answer hears that none came.
class UpdaterLink : public QObject {
  Q_OBJECT
public:
  explicit UpdaterLink(QString busName, QObject *parent = nullptr);

  // What the updater said: whether it answered at all, and its reply.
  using Answer = std::function<void(bool answered, const QString &reply)>;

  // 0 when handed over or waiting in order; -1 without a session bus. With `answer`, the reply
  // (or its absence) is told once.
  int send(const QByteArray &xml, Answer answer = {});
  void setAnswerWaitMs(int ms) { answerWaitMs_ = ms; }
  int waitingCount() const { return int(queue_.size()); }
  int sentCount() const { return sent_; }
  void setWaitMs(int ms) { waitMs_ = ms; }
  QString busName() const { return busName_; }

private:
  struct Waiting {
    QByteArray xml;
    Answer answer;
  };
  bool deliver(const QByteArray &xml, const Answer &answer);
  void flush();

  QString busName_;
  QList<Waiting> queue_;
  QDBusServiceWatcher watcher_;
  QTimer giveUp_;
  int waitMs_ = 5000;
  int answerWaitMs_ = 10000;
  int sent_ = 0;
};
