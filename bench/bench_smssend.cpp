// Sends, copies and moves of messages in the real window against the simulated modem (a backend
// process), over a PC InBox of 10,000 and 100,000 messages (a million with QEL_BENCH_MILLION=1):
// - `BM_SendToFourOneRefused`: the editor's Send to four recipients, the modem refusing one; the
//   three sent are filed in the OutBox by the backend, the one refused kept as a PC draft;
// - `BM_MoveHundredToSim`: 100 chosen InBox messages moved to the SIM (a copy request each, then
//   the PC side taken out).
// Timed is the main thread from the click until the run has ended, the lists hold its result and
// every write of it is in the file. Goals: no main-thread stall over 100 ms (its own running
// time), the run's work in the lists and in the file.
#include "BenchGoals.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "HeavyProfile.h"
#include "ListFile.h"
#include "MainWindowBuilder.h"
#include "ModalQuestions.h"
#include "PackageLink.h"
#include "Plist.h"
#include "QELMsgCenter.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SmsRecord.h"
#include "SmsSendWindows.h"
#include "SmsService.h"
#include "SmsTableModel.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

extern SMSController *g_SMSController;

namespace {

void sizes(benchmark::internal::Benchmark *b) {
  b->Arg(10000)->Arg(100000);
  if (qEnvironmentVariableIntValue("QEL_BENCH_MILLION") == 1)
    b->Arg(1000000);
}

bool waitFor(const std::function<bool()> &done, int ms = 300000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// The window and its controllers on a ModemList folder with a PC InBox of `messages`, against a
// backend process started from the shipped "sms-lists" scenario.
class Window {
public:
  explicit Window(int messages) : messages(messages) {}
  ~Window() {
    ModalQuestions::closeAllQuestions();
    delete parts.window;
    parts = {};
    qDeleteAll(owner.children());
    center.reset();
    backend.reset();
    link.reset();
    SmsService::setSharedSmsService(nullptr);
    service.reset();
    ConfigService::setSharedConfigService(nullptr);
    ConfigManager::setSharedConfigManager(nullptr);
    qunsetenv("QEL_MODEMLIST_DIR");
  }

  bool start() {
    QDir().mkpath(modemList);
    QVariantMap settings;
    Plist::readDictionary(testsupport::buildBundlePath() + QStringLiteral("/Resources/ModemList/settings.plist"),
                          &settings);
    QVariantMap sms = settings.value(QStringLiteral("SMS")).toMap();
    sms.insert(QStringLiteral("boxOrder"), QVariantMap{{"InBox", 0},
                                                       {"OutBox", 1},
                                                       {"DraftBox", 2},
                                                       {"DeletedBox", 3},
                                                       {"ImportantBox", 4},
                                                       {"BroadCastBox", 5},
                                                       {"DELIVERY_REPORTBOX", 6}});
    settings.insert(QStringLiteral("SMS"), sms);
    if (!Plist::writeFile(modemList + QStringLiteral("/settings.plist"), settings) ||
        !heavyprofile::writeLongList(pcPath(), QStringLiteral("InBox"), messages, heavyprofile::message))
      return false;
    ConfigManager::Locations loc;
    loc.candidates = {modemList};
    config = std::make_unique<ConfigManager>(loc);
    ConfigManager::setSharedConfigManager(config.get());
    switches = std::make_unique<ConfigService>();
    ConfigService::setSharedConfigService(switches.get());
    qputenv("QEL_MODEMLIST_DIR", modemList.toLocal8Bit());
    service = std::make_unique<SmsService>();
    SmsService::setSharedSmsService(service.get());
    link = std::make_unique<PackageLink>(ui, be);
    if (!link->open())
      return false;
    center = std::make_unique<QELMsgCenter>(link.get());
    parts = MainWindowBuilder::build(center.get(), nullptr, &owner);
    testsupport::useFreeOperatorAddress();
    backend = std::make_unique<testsupport::BackendProcess>(
        ui, be, testsupport::buildBundlePath() + QStringLiteral("/Resources/Scenarios/sms-lists.plist"));
    backend->setModemList(modemList);
    if (!backend->start())
      return false;
    parts.window->resize(900, 600);
    parts.window->show();
    service->startLoadingPcLists();
    return waitFor([&] {
      return c() && c()->getNetCardStatus() == 12 && !service->pcListsLoading() &&
             c()->boxList(AT_PC, InBox).size() == messages && c()->simCapacity() > 0;
    });
  }

  SMSController *c() const { return g_SMSController; }
  QString pcPath() const { return modemList + QStringLiteral("/SmsList_PC.plist"); }
  // What the list file holds in `box`, as a fresh read.
  QVariantList fileBox(int box) const {
    QVariantMap dict;
    ListFile::read(pcPath(), &dict);
    return dict.value(smsBoxNames().at(box)).toList();
  }
  void choose(int position, int box) {
    SMSPage *page = c()->page;
    page->saveAtPos->setCurrentRow(c()->qelPositionManager().getPositionOrderByPositon(position));
    c()->selectSaveAt();
    page->msgBoxSelectAt->setCurrentRow(c()->getBoxDisplayOrderWithBox(box, page->msgBoxSelectAt->count()));
    c()->msgBoxSelect();
  }

  const int messages;
  QTemporaryDir dir;
  QString modemList = dir.filePath(QStringLiteral("ModemList"));
  QString ui = testsupport::uniqueBusName(QStringLiteral("ui"));
  QString be = testsupport::uniqueBusName(QStringLiteral("be"));
  std::unique_ptr<ConfigManager> config;
  std::unique_ptr<ConfigService> switches;
  std::unique_ptr<SmsService> service;
  std::unique_ptr<PackageLink> link;
  std::unique_ptr<QELMsgCenter> center;
  std::unique_ptr<testsupport::BackendProcess> backend;
  ScriptedAnswers answers;
  QObject owner;
  MainWindowBuilder::Parts parts;
};

// Every write of the lists is handed back: the writer idle, no save kept or on its way, no read
// of the list under way.
bool written(Window &w) {
  return !w.service->pcWritesPending() && !w.service->pcListsLoading() && w.c()->pendingPcWriteCount() == 0;
}

// Four recipients, the second refused by the modem: three copies in the OutBox, one draft kept
// with the text typed.
void BM_SendToFourOneRefused(benchmark::State &state) {
  Window w(int(state.range(0)));
  if (!w.start()) {
    benchgoals::workMissing(state, "the window did not come up on the list");
    return;
  }
  w.c()->sendState().delayMs = 20;
  w.backend->control(QStringLiteral("SetSendFailure"), {QStringLiteral("+15550202"), 1});
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  int round = 0;
  for (auto _ : state) {
    benchgoals::pause(state);
    ++round;
    const QString text = QStringLiteral("Bench send %1: the meeting moves to Thursday").arg(round);
    const qsizetype outBefore = w.fileBox(OutBox).size(), draftsBefore = w.fileBox(DraftBox).size();
    w.c()->newMessage();
    SmsEditorWindow *editor = w.c()->messageWindow();
    editor->sendMessageTo->setText(QStringLiteral("+15550201;+15550202;+15550203;+15550204"));
    w.c()->setStringForSMSEditor(text);
    QCoreApplication::processEvents();
    benchgoals::resume(state);
    const bool done = probe.run([&] { editor->SendMessageBtn->click(); },
                                [&] {
                                  return !w.c()->sendState().running && written(w) &&
                                         w.c()->boxList(AT_PC, DraftBox).size() == draftsBefore + 1 &&
                                         w.c()->boxList(AT_PC, OutBox).size() == outBefore + 3;
                                });
    benchgoals::pause(state);
    const QVariantList drafts = w.fileBox(DraftBox);
    if (!done || w.fileBox(OutBox).size() != outBefore + 3 || drafts.size() != draftsBefore + 1 ||
        drafts.last().toMap().value(QStringLiteral("messagetext")).toString() != text) {
      benchgoals::workMissing(state, "the send's copies and its kept draft are not in the list");
      break;
    }
    w.c()->sendingWindow()->cancelSendBtn->click();
    QCoreApplication::processEvents();
    benchgoals::resume(state);
  }
  state.counters["own_stall_ms"] = probe.ownMs();
  state.counters["stall_ms"] = probe.wallMs();
  benchgoals::stallAtMost(state, "send to four, one refused: longest main-thread stall, ms", probe, 100, baseline);
}
BENCHMARK(BM_SendToFourOneRefused)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(2);

// 100 InBox messages chosen and moved to the SIM: a copy request each, then the PC side taken out.
void BM_MoveHundredToSim(benchmark::State &state) {
  constexpr int kMoved = 100;
  Window w(int(state.range(0)));
  if (!w.start()) {
    benchgoals::workMissing(state, "the window did not come up on the list");
    return;
  }
  w.backend->control(QStringLiteral("SetSmsCapacity"), {1, 1000});
  if (!waitFor([&] { return w.c()->simCapacity() >= 1000; }, 30000)) {
    benchgoals::workMissing(state, "the SIM did not grow");
    return;
  }
  w.choose(AT_PC, InBox);
  SMSPage *page = w.c()->page;
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  for (auto _ : state) {
    benchgoals::pause(state);
    SmsTableModel *table = w.c()->tableModel();
    const int rows = table->rowCount();
    const int simBefore = w.c()->simUsed();
    QItemSelection chosen(table->index(1, 0), table->index(kMoved, 0));
    page->msgBoxList->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    page->popBtnSaveMessage_->setCurrentIndex(page->popBtnSaveMessage_->findData(AT_SIM));
    benchgoals::resume(state);
    const bool done = probe.run([&] { w.c()->saveMessage(page->btnMoveTo_); },
                                [&] {
                                  return !w.c()->chainRunning() && written(w) &&
                                         w.c()->boxList(AT_PC, InBox).size() == rows - kMoved &&
                                         w.c()->simUsed() >= simBefore + kMoved;
                                });
    benchgoals::pause(state);
    if (!done || w.fileBox(InBox).size() != rows - kMoved) {
      std::printf("  InBox %lld of %d, SIM %d from %d\n", qint64(w.c()->boxList(AT_PC, InBox).size()), rows - kMoved,
                  w.c()->simUsed(), simBefore);
      benchgoals::workMissing(state, "the messages were not moved");
      break;
    }
    w.choose(AT_PC, InBox);
    benchgoals::resume(state);
  }
  state.counters["own_stall_ms"] = probe.ownMs();
  state.counters["stall_ms"] = probe.wallMs();
  benchgoals::stallAtMost(state, "move 100 to the SIM: longest main-thread stall, ms", probe, 100, baseline);
}
BENCHMARK(BM_MoveHundredToSim)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  benchgoals::offscreenUnlessChosen();
  QApplication app(argc, argv);
  // As the program reads it.
  SmsService::setLoadsPcListsInBackground(true);
  return benchgoals::runBenchmarks(&argc, argv);
}
