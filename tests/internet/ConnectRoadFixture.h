#pragma once

// The connect road's fixture: the real window and controllers against the simulated modem,
// with a profile, a session read from the modem and the records the road leaves.
#include "../mainwindow/MainWindowFixture.h"
#include "ConfigService.h"
#include "DataSessionLayout.h"
#include "DialController.h"
#include "DialRecordController.h"
#include "DialRecordFile.h"
#include "DialRecordTab.h"
#include "MainController.h"
#include "MainWindowNeighbour.h"
#include "ModalQuestions.h"
#include "Neighbourhood.h"
#include "NoWaitingAlertInHandlers.h"
#include "QELAlertPanel.h"
#include "RecordLimitWindows.h"
#include "RecordViews.h"
#include "SettingController.h"
#include "SimulatedModem.h"
#include "StartKnobs.h"
#include "StatisticsView.h"
#include "TextFormats.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <functional>

namespace {
using namespace DataSessionLayout;

QVariantMap profile(const QString &name, const QString &apn) {
  return {{QStringLiteral("provider"), name},
          {QStringLiteral("apnName"), apn},
          {QStringLiteral("telNumber"), QStringLiteral("*99#")},
          {QStringLiteral("pppFlag"), 1}};
}

struct Session {
  QString state, apn, address;
  qulonglong sent = 0, received = 0;
};

class ConnectRoadFixture : public NetworkWindowFixture {
protected:
  QVariantMap extraSettings;
  QVariantMap data{{QStringLiteral("StepMs"), 30}};
  QVariantMap network;         // merged over the scenario's network
  QVariantMap scenarioEntries; // put into the scenario as they are (a module each)
  QVariantList profiles{profile("Internet", "internet"), profile("Work", "work.apn")};
  QList<Notification> failed;

  QVariantMap settingsOverrides() const override { return extraSettings; }
  void SetUp() override {} // each test sets its settings, then starts
  void TearDown() override {
    DialController::setTimeScale(1.0);
    QELUIController::setUrlOpener({});
    if (parts.window)
      NetworkWindowFixture::TearDown();
  }

  void internet(const QString &key, const QVariant &value) { module(QStringLiteral("Internet"), key, value); }
  // Connect attaches the packet domain first, retried every 0.1 s; then the window starts.
  bool startAttaching() {
    internet(QStringLiteral("PSDomainSettings"), true);
    internet(QStringLiteral("AttachPSInterval"), 0.1);
    return start();
  }
  void module(const QString &name, const QString &key, const QVariant &value) {
    QVariantMap m = extraSettings.value(name).toMap();
    m.insert(key, value);
    extraSettings.insert(name, m);
  }
  // Answers every question with `responder` from now on; the questions asked are in `answers`.
  void answerWith(ModalQuestions::Responder responder) {
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>(std::move(responder));
  }
  QStringList askedKinds() const {
    QStringList kinds;
    for (const ModalQuestion &q : answers->asked())
      kinds << q.kind;
    return kinds;
  }
  QStringList askedMessages() const {
    QStringList messages;
    for (const ModalQuestion &q : answers->asked())
      messages << q.message;
    return messages;
  }
  static QString w(const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); }

  bool start() {
    NetworkWindowFixture::SetUp();
    Plist::writeFile(dir.filePath(QStringLiteral("ModemList/dialConfig.plist")), profiles);
    QVariantMap scenario;
    Plist::readDictionary(testsupport::buildBundlePath() + QStringLiteral("/Resources/Scenarios/sim-ready.plist"),
                          &scenario);
    scenario.insert(QStringLiteral("Data"), data);
    QVariantMap net = scenario.value(QStringLiteral("Network")).toMap();
    for (auto it = network.cbegin(); it != network.cend(); ++it)
      net.insert(it.key(), it.value());
    scenario.insert(QStringLiteral("Network"), net);
    for (auto it = scenarioEntries.cbegin(); it != scenarioEntries.cend(); ++it)
      scenario.insert(it.key(), it.value());
    const QString path = testsupport::writePlist(dir.filePath(QStringLiteral("scenario.plist")), scenario);
    DialController::setTimeScale(0.02);
    if (!launch(path))
      return false;
    NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(kConnectFailed), nullptr,
                                                    [this](const Notification &n) { failed << n; });
    // Only a missing bus is a reason to skip: a button that never comes live is a failure.
    EXPECT_TRUE(testsupport::waitUntil([] { return g_DialController && g_DialController->isConnectBtnEnabled(); }))
        << "the connect button never came live";
    return true;
  }

  // From now on the addresses the program would open are only recorded, in `opened`.
  QStringList opened;
  void recordOpenedPages() {
    QELUIController::setUrlOpener([this](const QUrl &u) {
      opened << u.toString();
      return true;
    });
  }
  // Connects, lets what follows a connect run, checks, and disconnects again.
  void whileConnected(const std::function<void()> &check) {
    button()->click();
    ASSERT_TRUE(waitStatus(DialController::kConnected));
    ASSERT_TRUE(settle());
    check();
    button()->click();
    ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  }

  DialController *dial() const { return g_DialController; }
  QPushButton *button() const { return dial()->m_ConnectButton; }
  Session session() const {
    const QVariantList r = backend->control(QStringLiteral("DataSession"));
    Session s;
    if (r.size() == 5) {
      s.state = r[0].toString();
      s.apn = r[1].toString();
      s.sent = r[2].toULongLong();
      s.received = r[3].toULongLong();
      s.address = r[4].toString();
    }
    return s;
  }
  // How many packages of this pair the modem received.
  int received(int major, int minor) const { return backend->receivedCount(major, minor); }
  // Generous: under the sanitizers, eight tests side by side take seconds to connect.
  bool waitStatus(int status, int ms = testsupport::kBusyCeilingMs) const {
    return testsupport::waitUntil([&] { return dial()->connectStatus() == status; }, ms);
  }
  const DialRecordList &records() const { return g_DialRecordController->store().records(); }
  void inject(int minor, const QByteArray &payload) {
    backend->control(QStringLiteral("Inject"),
                     {SimulatedModem::makePackage(kDialMajor, uint16_t(minor), 1, 0, payload, kModule).encode()});
  }
  // A connected session, checked as the tab shows it.
  void expectConnectedFigures() {
    ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->connectTime() >= 1 && dial()->receivedData() > 0; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->receiveSpeed() > 0; }));
    EXPECT_EQ(session().state, "connected");
    EXPECT_NE(dial()->m_ConnectTime->text(), "00:00:00");
    EXPECT_TRUE(dial()->m_FluxForReceive->text().endsWith(" KB")) << dial()->m_FluxForReceive->text().toStdString();
    EXPECT_TRUE(dial()->m_SpeedForReceive->text().endsWith("KB/s"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return dial()->m_IPAddress->text() == "10.64.1.23"; }));
    EXPECT_EQ(dial()->m_ConnectState->text(), Map_Name_Item_of_IndexString(QStringLiteral("Connected")));
    EXPECT_EQ(button()->text(), Map_Name_Item_of_IndexString(QStringLiteral("Disconnect")));
  }
  void expectOneConsistentRecord() {
    ASSERT_TRUE(testsupport::waitUntil([&] { return records().size() == 1; }));
    const DialRecord &r = records().first();
    EXPECT_EQ(r.connectName, "Internet");
    EXPECT_GE(r.connectTime, 1);
    EXPECT_EQ(r.disconnectMs - r.startMs, r.connectTime * 1000);
    EXPECT_GT(r.receiveKB, 0);
  }
};

} // namespace
