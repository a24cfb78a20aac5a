#include "Application.h"
#include "AutostartEntries.h"
#include "BackendModem.h"
#include "Bundle.h"
#include "DesktopIdentity.h"
#include "KLog.h"
#include "ListFileNotices.h"
#include "ModemAppearanceWatch.h"
#include "PBController.h"
#include "PlainTextLabels.h"
#include "PlistList.h"
#include "SmsService.h"
#include "WebContentProbe.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {
int g_signalFd[2] = {-1, -1};

// Only async-signal-safe calls happen here; the work runs on the main loop. A list being read
// when the program is told to end is no list that crashed its read: its mark goes at once, so
// that even a kill that follows (a logout that does not wait) leaves nothing to set aside.
void SignalHandler(int) {
  Plist::releaseListReadMarks();
  const char c = 1;
  [[maybe_unused]] auto n = ::write(g_signalFd[0], &c, 1);
}
} // namespace

int main(int argc, char **argv) {
  const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
  // What the program notes while all is well goes into its log; the terminal sees warnings only.
  KLog::installMessageHandler();
  // Shared GL contexts make Qt load the GL stack at once. The web engine's context is made with
  // the first web view instead; only a run that asks for it pays at start.
  if (WebContentProbe::shareGlContextsAtStart())
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("connection-manager"));
  // Text from the modem, the SIM and the network is never read as markup.
  PlainTextLabels::install(&app);
  DesktopIdentity::apply(Bundle::mainBundle());

  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                QStringLiteral("Write a PNG of the main window once it is up, then quit."),
                                QStringLiteral("file"));
  parser.addOption(screenshot);
  QCommandLineOption quitWhenReady(
      QStringLiteral("quit-when-ready"),
      QStringLiteral("Quit once the device is reported; print the time taken and memory."));
  parser.addOption(quitWhenReady);
  QCommandLineOption whenDevice(
      QLatin1String(AutostartEntries::kWhenDeviceOption),
      QStringLiteral("Wait without a window until a modem is there, then start (the autostart entry of "
                     "\"Start when the device is plugged in\")."));
  parser.addOption(whenDevice);
  parser.process(app);

  Application application;
  if (!application.claimSingleInstance())
    return application.otherInstanceRunning() ? 0 : 1;

  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) == 0) {
    auto *notifier = new QSocketNotifier(g_signalFd[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, &Application::terminateFromSignal);
    std::signal(SIGTERM, SignalHandler);
  }

  // A message list that cannot be read is told to the user, not shown as an empty box.
  ListFileNotices::install();
  // The window first: the PC message list is parsed beside it and fills its page when read.
  SmsService::setLoadsPcListsInBackground(true);
  PBController::setReadsPcListInBackground(true);
  PBController::setWritesPcChangesBeside(true);
  PBController::setReadsCardInBackground(true);
  if (parser.isSet(quitWhenReady))
    application.quitWhenReady(startedAt);
  bool windowStarted = false;
  const auto startWindow = [&] {
    if (std::exchange(windowStarted, true))
      return;
    application.start();
    if (parser.isSet(screenshot))
      application.screenshotWhenSettled(parser.value(screenshot));
  };
  if (parser.isSet(whenDevice)) {
    const bool simulated = BackendModem::choose(QProcessEnvironment::systemEnvironment(), Bundle::mainBundle()) !=
                           QLatin1String("modemmanager");
    auto *watch = new ModemAppearanceWatch(simulated, &application);
    QObject::connect(watch, &ModemAppearanceWatch::modemPresent, &application, startWindow, Qt::SingleShotConnection);
    // This waiting program holds the name a launch by the user asks: that launch opens the window
    // here instead of finding the program gone.
    application.openWindowOnReopen(startWindow);
    watch->start();
  } else {
    startWindow();
  }
  const int status = app.exec();
  // The loop is over: reads still under way beside it stop where they are, so that none parses
  // while the program is torn down, and their end is no crash of theirs. (The marks go at exit as
  // well, but the statics that go first may take their time.)
  Plist::abandonListReads();
  Plist::releaseListReadMarks();
  return status;
}
