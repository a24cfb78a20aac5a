// Windows that come by themselves (a call's tip, the "Call Ended" note, message notes) in the
// real program on an X server with openbox on its defaults: they never take the keys from the
// window the user types in, never stand unanswerable over a dialog the user is answering, and a
// call can be answered from its tip whatever is open; the quit's own question over what the user
// types. Skips where those programs are not installed (tools/install-deps.sh installs them).
#include "Plist.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "X11Desktop.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

// A named namespace: the unity build joins this file with the other window tests.
namespace comingwindows {

using e2edesktop::runTool;
using e2edesktop::stop;
using e2edesktop::ToolRun;

// One caller of the simulated modem: its number and state (0 active, 4 incoming).
struct Caller {
  QString number;
  int state = -1;
};

class ComingWindowsTest : public ProgramRun {
protected:
  e2edesktop::X11Desktop desktop;
  QString display;
  QProcess app;

  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected())
      GTEST_SKIP() << "no session bus";
    for (const char *tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
      if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
        GTEST_SKIP() << tool << " is not installed";
    // openbox on its own defaults: an empty settings folder keeps the user's out.
    const QString failed = desktop.start(home.filePath("config"));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    display = desktop.display;
    QDir().mkpath(home.filePath("ModemList"));
  }

  void TearDown() override {
    stop(app);
    desktop.stop();
  }

  QString run(const QString &tool, const QStringList &args) const {
    const ToolRun ran = runTool(display, tool, args);
    return ran.ok ? ran.out : QString();
  }
  // A search meeting a window that goes away meanwhile is walked again.
  QStringList searchWindows(const QStringList &args) const {
    for (int walk = 0;; ++walk) {
      const ToolRun ran = runTool(display, "xdotool", QStringList{"search"} + args);
      if (ran.ok)
        return ran.out.split('\n', Qt::SkipEmptyParts);
      if (!ran.xError || walk == 9)
        return {};
      QThread::msleep(20);
    }
  }
  QStringList shownWindows(const QString &title) const { return searchWindows({"--onlyvisible", "--name", title}); }
  bool viewable(const QString &id) const { return run("xwininfo", {"-id", id}).contains("IsViewable"); }
  QString activeWindow() const { return run("xdotool", {"getactivewindow"}).trimmed(); }
  QRect screenRect(const QString &id) const {
    const QString info = run("xwininfo", {"-id", id});
    const auto read = [&](const char *what) {
      const auto m = QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(what))).match(info);
      return m.hasMatch() ? m.captured(1).toInt() : -10000;
    };
    return {read("Absolute upper-left X"), read("Absolute upper-left Y"), read("Width"), read("Height")};
  }
  // A click as the hand makes it: the pointer moves there, then presses. Notes come at one place,
  // one above the other: where the pointer is there already (a move there would wait for a motion
  // that never comes), it only presses.
  void clickAt(const QPoint &at) const {
    const QString here = run("xdotool", {"getmouselocation"});
    if (here.startsWith(QStringLiteral("x:%1 y:%2 ").arg(at.x()).arg(at.y())))
      run("xdotool", {"click", "1"});
    else
      run("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
  }
  void type(const QString &text) const { run("xdotool", {"type", "--delay", "40", text}); }
  void key(const char *keys) const { run("xdotool", {"key", QLatin1String(keys)}); }
  void activate(const QString &id) const {
    run("xdotool", {"windowactivate", "--sync", id});
    ASSERT_TRUE(testsupport::waitUntil([&] { return activeWindow() == id; }));
  }
  // The program's windows from the bottom of the stack to its top, as the window manager keeps
  // them.
  QStringList stacking() const {
    const QString out = run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    QStringList ids;
    for (const auto &m : QRegularExpression("0x[0-9a-f]+").globalMatch(out))
      ids << QString::number(m.captured(0).toULongLong(nullptr, 16));
    return ids;
  }

  QDBusMessage simulator(const char *method, const QVariantList &args = {}) const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(be, "/Simulator", "org.qel.vArivevorer.Simulator", QLatin1String(method));
    call.setArguments(args);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
  }
  QList<Caller> callers() const {
    QList<Caller> out;
    const QDBusMessage reply = simulator("Callers");
    if (reply.type() != QDBusMessage::ReplyMessage)
      return out;
    const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
      int id = 0, direction = 0;
      Caller c;
      arg.beginStructure();
      arg >> id >> direction >> c.state >> c.number;
      arg.endStructure();
      out << c;
    }
    arg.endArray();
    return out;
  }
  QString sentText() const {
    QVariant requests;
    Plist::fromData(simulator("SentSms").arguments().value(0).toString().toUtf8(), &requests);
    return requests.toList().value(0).toMap().value("text").toString();
  }

  // Starts the program with the message editor open; its window once the modem takes messages
  // (the first arrival's note is answered by a click).
  void launch(const QProcessEnvironment &extra) {
    QProcessEnvironment env = programEnvironment();
    env.insert("QEL_MODEMLIST_DIR", home.filePath("ModemList"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    env.remove("WAYLAND_DISPLAY");
    // A runtime folder of the test's own: the program log in it is this test's program's alone.
    QDir().mkpath(runtime());
    QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime());
    for (const QString &k : extra.keys())
      env.insert(k, extra.value(k));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(program());
  }
  QString runtime() const { return home.filePath("runtime"); }
  QString programLog() const {
    QFile log(runtime() + "/qel-connection-manager/program.log");
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
  }
  QString startWithEditor(const QProcessEnvironment &extra = {}) {
    QProcessEnvironment env = extra;
    env.insert("QEL_START_ACTION", "newMessage");
    launch(env);
    QString editor;
    if (!testsupport::waitUntil([&] { return !(editor = shownWindows("^New Message$").value(0)).isEmpty(); },
                                e2edesktop::kWindowCeilingMs))
      return {};
    if (!testsupport::waitUntil([&] {
          return simulator("DeliverSms", {"+15550101", "before the letters", -1}).arguments().value(0).toInt() > 0;
        }))
      return {};
    QString note;
    if (!testsupport::waitUntil([&] { return !(note = shownWindows("^Message received$").value(0)).isEmpty(); }))
      return {};
    clickAt(screenRect(note).bottomRight() - QPoint(50, 24));
    if (!testsupport::waitUntil([&] { return !viewable(note); }))
      return {};
    return editor;
  }
  QString mainWindow() const { return shownWindows("^Connection Manager$").value(0); }
  // Starts the program with the quit question asked over a message being typed; returns it.
  QString startWithQuitQuestion() {
    const QString editor = startWithEditor();
    if (editor.isEmpty())
      return QString();
    const QString main = mainWindow();
    activate(editor);
    type("+15550100");
    key("Tab");
    type("a message");
    key("ctrl+q");
    return dialogBesides({editor, main});
  }
  // Starts the program with the Import file dialog open; returns it.
  QString startWithImportDialog() { return startShowing("QEL_START_ACTION", "importPhoneBook", "^Import Contacts$"); }
  // Starts the program with one run knob set; returns the window titled `title` once it shows.
  QString startShowing(const QString &knob, const QString &value, const QString &title) {
    QProcessEnvironment env;
    env.insert(knob, value);
    launch(env);
    QString dialog;
    testsupport::waitUntil([&] { return !(dialog = shownWindows(title).value(0)).isEmpty(); },
                           e2edesktop::kWindowCeilingMs);
    return dialog;
  }
  // The dialog the user was given: the active window once it is neither of these. Beside a busy
  // suite the keys that open it can take long to be read: twice the usual ceiling.
  QString dialogBesides(const QStringList &others) const {
    QString id;
    if (!testsupport::waitUntil(
            [&] {
              id = activeWindow();
              return !id.isEmpty() && !others.contains(id) && viewable(id);
            },
            2 * testsupport::kBusyCeilingMs))
      describeDesktop("no dialog with the keys", others.value(others.size() - 1));
    return others.contains(id) ? QString() : id;
  }
  // What the desktop shows, and what the program made but the desktop does not show, with its
  // state: the cause of a window that never had the keys.
  void describeDesktop(const char *what, const QString &main) const {
    const QString id = activeWindow();
    QStringList shown;
    const QStringList shownIds = shownWindows(".");
    for (const QString &window : shownIds)
      shown << window + " \"" + run("xdotool", {"getwindowname", window}).trimmed() + "\"";
    QStringList hidden;
    for (const QString &window : searchWindows({"--name", "."}))
      if (!shownIds.contains(window) && !viewable(window)) {
        const QString info = run("xwininfo", {"-id", window});
        const auto state = QRegularExpression("Map State: (\\w+)").match(info).captured(1);
        hidden << window + " \"" + run("xdotool", {"getwindowname", window}).trimmed() + "\" " + state + " " +
                      run("xprop", {"-id", window, "WM_STATE", "_NET_WM_STATE"}).simplified();
      }
    if (app.state() == QProcess::NotRunning)
      std::printf("%s: the program ended (%s, status %d)\n", what,
                  app.exitStatus() == QProcess::CrashExit ? "crashed" : "exited", app.exitCode());
    std::printf("%s: the program's log ends:\n%s\n", what, qPrintable(programLog().right(3000)));
    std::printf("%s: the X input focus: %s\n", what, qPrintable(run("xdotool", {"getwindowfocus", "-f"}).trimmed()));
    std::printf("%s: the active window %s \"%s\" (main %s); shown: %s; not shown: %s\n", what, qPrintable(id),
                qPrintable(id.isEmpty() ? QString() : run("xdotool", {"getwindowname", id}).trimmed()),
                qPrintable(main), qPrintable(shown.join(", ")), qPrintable(hidden.join(", ")));
    std::fflush(stdout);
  }
  // The window manager's allowed actions tell the buttons it draws on a window: close only.
  void expectCloseOnly(const QString &id) const {
    const QString actions = run("xprop", {"-id", id, "_NET_WM_ALLOWED_ACTIONS"});
    EXPECT_TRUE(actions.contains("_NET_WM_ACTION_CLOSE")) << actions.toStdString();
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MINIMIZE")) << actions.toStdString();
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE")) << actions.toStdString();
  }
  // The tip of a ringing call (the "Call Ended" note has the same title and is lower).
  QString callTip() const {
    for (const QString &id : shownWindows("^Call$"))
      if (screenRect(id).height() > 90)
        return id;
    return {};
  }
};

// The notes a report, a class-0 message, a broadcast and the network's USSD question bring, by
// their titles (the class-0 one is the tall one of the message notes), and the modem's control
// that brings each.
struct NoteKind {
  const char *what;
  const char *title;
  bool tallOnly;
  const char *control;
  QVariantList args;
};
const NoteKind kNotes[] = {
    {"a delivery report", "^Delivery Reports$", false, "DeliverReport", {"+15550100", 1}},
    {"a class-0 message", "^Message received$", true, "DeliverClass0", {"+15550103", "flash news"}},
    {"a broadcast", "^Broadcast message$", false, "Broadcast", {"+4930", "cell news"}},
    {"a USSD question from the network", "^USSD$", false, "UssdPush", {"Menu: 1 Balance 2 Offers", 15, 1}}};

// A call rings and its caller hangs up while the user types a message: every letter lands in the
// editor, which stays above the main window and keeps the keys; the tip and the "Call Ended" note
// come beside it (the note titled so that its title fits) and go. The call used to pull the main
// window over the editor and the note took the keys for its two seconds.
TEST_F(ComingWindowsTest, TypingWhileACallRingsAndEndsStaysInTheEditor) {
  // The note goes by itself after two seconds, which a loaded machine's window polls can miss
  // whole: here it stays until it has been seen and typed past.
  QProcessEnvironment lasting;
  lasting.insert("QEL_CALL_END_NOTE_MS", QString::number(testsupport::kBusyCeilingMs));
  const QString editor = startWithEditor(lasting);
  ASSERT_FALSE(editor.isEmpty()) << "no editor, or the modem took no message";
  const QString main = mainWindow();
  ASSERT_FALSE(main.isEmpty());
  activate(editor);
  type("+15550100");
  key("Tab");
  QString typed;
  const auto typeOn = [&](const QString &text) {
    type(text);
    typed += text;
  };
  typeOn("Before the call ");
  ASSERT_TRUE(simulator("Ring", {"+15550177"}).arguments().value(0).toBool());
  QString tip;
  ASSERT_TRUE(testsupport::waitUntil([&] { return !(tip = callTip()).isEmpty(); })) << "the ringing call showed no tip";
  EXPECT_EQ(activeWindow(), editor) << "the ringing call took the keys";
  typeOn("while it rings ");
  ASSERT_TRUE(simulator("RemoteHangup", {0}).arguments().value(0).toBool());
  QString ended;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    for (const QString &id : shownWindows("^Call$"))
      if (id != tip && viewable(id))
        ended = id;
    return !ended.isEmpty();
  })) << "no \"Call Ended\" note";
  EXPECT_EQ(activeWindow(), editor) << "the \"Call Ended\" note took the keys";
  typeOn("and after it ended.");
  EXPECT_TRUE(testsupport::waitUntil([&] { return !viewable(ended) && !viewable(tip); }, e2edesktop::kWindowCeilingMs));
  EXPECT_EQ(activeWindow(), editor);
  // The editor is still above the main window.
  const QStringList order = stacking();
  const auto editorAt = order.indexOf(QString::number(editor.toULongLong()));
  const auto mainAt = order.indexOf(QString::number(main.toULongLong()));
  EXPECT_GT(editorAt, mainAt) << "the main window came over the editor";

  activate(editor);
  key("Tab");
  key("space");
  QString sent;
  if (!testsupport::waitUntil([&] { return !(sent = sentText()).isEmpty(); }))
    describeDesktop("nothing sent", main);
  ASSERT_FALSE(sent.isEmpty()) << "nothing was sent";
  EXPECT_EQ(sent, typed);
}

// A delivery report, a class-0 message, a broadcast and a USSD question arrive while the user answers the quit
// question, while the "Sending..." sheet is up and while a send's result is open: each note is
// made but waits (it used to stand over the dialog, where its OK did nothing), and once the
// dialog is answered each note is there and goes with a click on its OK. A fresh run for each
// dialog, so that each note's window is made by the arrival.
TEST_F(ComingWindowsTest, NotesThatComeWhileADialogIsOpenAreEachAnsweredByAClick) {
  struct Round {
    const char *what;
    // Opens the dialog from the editor with its text typed; returns it.
    std::function<QString(const QString &editor, const QString &main)> open;
    // Answers it.
    std::function<void(const QString &dialog)> answer;
  };
  QString main;
  // The send's result, once the send failed: the editor has gone (its text kept as a draft) and
  // the result is the window with the keys.
  const auto result = [&] {
    QString id;
    const bool keys = testsupport::waitUntil(
        [&] {
          id = activeWindow();
          return shownWindows("^New Message$").isEmpty() && !id.isEmpty() && id != main && viewable(id);
        },
        2 * testsupport::kBusyCeilingMs);
    // What the desktop showed instead, for the cause of a result that never had the keys.
    if (!keys)
      describeDesktop("no result with the keys", main);
    return id == main ? QString() : id;
  };
  const Round rounds[] = {
      {"the quit question",
       [&](const QString &editor, const QString &) {
         key("ctrl+q");
         return dialogBesides({editor, main});
       },
       [&](const QString &) { key("Escape"); }},
      {"the sending sheet",
       [&](const QString &editor, const QString &) {
         simulator("SetSendsUnanswered", {true});
         key("Tab");
         key("space");
         return dialogBesides({editor, main});
       },
       // The held send is answered as failed; the result that follows is answered too.
       [&](const QString &) {
         simulator("SetSendsUnanswered", {false});
         const QString shown = result();
         ASSERT_FALSE(shown.isEmpty()) << "no send result";
         key("Return");
         ASSERT_TRUE(testsupport::waitUntil([&] { return !viewable(shown); }));
       }},
      {"the send's result",
       [&](const QString &, const QString &) {
         simulator("SetSmsSendResult", {false});
         key("Tab");
         key("space");
         return result();
       },
       [&](const QString &) { key("Return"); }},
  };
  for (const Round &round : rounds) {
    SCOPED_TRACE(round.what);
    stop(app);
    const QString editor = startWithEditor();
    ASSERT_FALSE(editor.isEmpty()) << "no editor, or the modem took no message";
    main = mainWindow();
    activate(editor);
    type("+15550100");
    key("Tab");
    type("a message");
    const QString dialog = round.open(editor, main);
    ASSERT_FALSE(dialog.isEmpty()) << "the dialog did not open";
    const QString dialogName = run("xdotool", {"getwindowname", dialog}).trimmed();
    SCOPED_TRACE("the dialog: " + dialogName.toStdString());
    for (const NoteKind &kind : kNotes)
      simulator(kind.control, kind.args);
    // Each note's window is made as its arrival is taken; one on screen over the dialog would at
    // least have to answer a click.
    const auto made = [&](const NoteKind &kind) -> QString {
      for (const QString &id : searchWindows({"--name", QLatin1String(kind.title)}))
        if ((!kind.tallOnly || screenRect(id).height() > 200) && id != dialog)
          return id;
      return {};
    };
    QStringList notes;
    for (const NoteKind &kind : kNotes) {
      SCOPED_TRACE(kind.what);
      QString id;
      ASSERT_TRUE(testsupport::waitUntil([&] { return !(id = made(kind)).isEmpty(); })) << "no note was made";
      notes << id;
      if (viewable(id)) {
        clickAt(screenRect(id).bottomRight() - QPoint(50, 24));
        EXPECT_TRUE(testsupport::waitUntil([&] { return !viewable(id); }))
            << "a note stood over \"" << dialogName.toStdString() << "\" and did not answer a click";
      }
    }
    EXPECT_TRUE(viewable(dialog)) << "the dialog went by itself";
    round.answer(dialog);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !viewable(dialog); }));
    // They come where notes come, one above the other: the user answers the one on top first.
    for (const QString &id : notes)
      ASSERT_TRUE(testsupport::waitUntil([&] { return viewable(id); })) << "a note did not come after the dialog";
    while (!notes.isEmpty()) {
      const QStringList order = stacking();
      QString top = notes.first();
      for (const QString &id : notes)
        if (order.indexOf(QString::number(id.toULongLong())) > order.indexOf(QString::number(top.toULongLong())))
          top = id;
      SCOPED_TRACE(run("xdotool", {"getwindowname", top}).trimmed().toStdString());
      clickAt(screenRect(top).bottomRight() - QPoint(50, 24));
      EXPECT_TRUE(testsupport::waitUntil([&] { return !viewable(top); })) << "a click on OK did not answer the note";
      notes.removeAll(top);
    }
  }
}

// The first call of a run rings while the user answers a question or picks a file to import:
// the tip offers Answer and Hang up above the dialog, without the keys, and each does what it
// says (they used to do nothing for the first call of each run). A fresh run for each case, so
// that the tip's window is first made while the dialog is open.
TEST_F(ComingWindowsTest, TheFirstCallOfARunIsAnsweredFromItsTipOverAQuestion) {
  struct Dialog {
    const char *what;
    // Starts the program with the dialog open; returns the dialog.
    std::function<QString()> open;
  };
  const Dialog dialogs[] = {
      {"the quit question", [&] { return startWithQuitQuestion(); }},
      {"the Import file dialog",
       [&] {
         const QString dialog = startWithImportDialog();
         // The program takes the modem's news, as after the editor's first note: a message
         // arrives, and its note is made (it waits for the dialog). A call that rings before
         // the program listens to the modem is not this test's matter.
         if (!testsupport::waitUntil([&] {
               return simulator("DeliverSms", {"+15550101", "before the call", -1}).arguments().value(0).toInt() > 0;
             }) ||
             !testsupport::waitUntil([&] {
               return !searchWindows({"--name", "^Message received$"}).isEmpty();
             }))
           return QString();
         return dialog;
       }},
  };
  struct Choice {
    const char *what;
    // Where on the tip, as a share of its width: Answer is the left one of its buttons along the
    // bottom, Hang up the next (a third column, for OK, stays empty or not).
    double across;
    // The calls once the choice is done.
    std::function<bool(const QList<Caller> &)> done;
  };
  const Choice choices[] = {
      {"Answer", 1.0 / 6,
       [](const QList<Caller> &now) {
         return now.size() == 1 && now.first().number == "+15550177" && now.first().state == 0;
       }},
      {"Hang up", 0.6, [](const QList<Caller> &now) { return now.isEmpty(); }},
  };
  for (const Dialog &dialog : dialogs)
    for (const Choice &choice : choices) {
      SCOPED_TRACE(std::string(dialog.what) + ", " + choice.what);
      stop(app);
      const QString question = dialog.open();
      ASSERT_FALSE(question.isEmpty()) << "the dialog did not open";
      ASSERT_TRUE(
          testsupport::waitUntil([&] { return simulator("Ring", {"+15550177"}).arguments().value(0).toBool(); }));
      QString tip;
      ASSERT_TRUE(testsupport::waitUntil([&] { return !(tip = callTip()).isEmpty(); })) << "no tip";
      EXPECT_EQ(activeWindow(), question) << "the tip took the keys from the dialog";
      const QRect r = screenRect(tip);
      clickAt({r.left() + int(r.width() * choice.across), r.bottom() - 20});
      EXPECT_TRUE(testsupport::waitUntil([&] { return choice.done(callers()); }))
          << "the tip's " << choice.what << " did not do it";
      EXPECT_TRUE(viewable(question)) << "the dialog stays for the user";
      if (!callers().isEmpty()) {
        simulator("RemoteHangup", {0});
        ASSERT_TRUE(testsupport::waitUntil([&] { return callers().isEmpty(); }));
      }
      key("Escape");
    }
}

// A second launch while a question or a sheet is open (the program's window minimised, the user
// in another program) brings the window back with the keys in that dialog, which Esc then closes.
// It used to activate the main window under a sheet, blocked, where the keys went nowhere.
TEST_F(ComingWindowsTest, ASecondLaunchGivesTheKeysToTheOpenDialog) {
  if (QStandardPaths::findExecutable("xmessage").isEmpty())
    GTEST_SKIP() << "xmessage is not installed";
  struct Dialog {
    const char *what;
    // Starts the program with the dialog open; returns the dialog.
    std::function<QString()> open;
  };
  const Dialog dialogs[] = {
      {"the quit question", [&] { return startWithQuitQuestion(); }},
      {"the Import file dialog (a sheet)", [&] { return startWithImportDialog(); }},
      {"the PIN sheet", [&] { return startShowing("QEL_SCENARIO", "sim-pin", "^Enter PIN$"); }},
  };
  for (const Dialog &dialog : dialogs) {
    SCOPED_TRACE(dialog.what);
    stop(app);
    const QString open = dialog.open();
    ASSERT_FALSE(open.isEmpty()) << "the dialog did not open";
    // The user turns to another program.
    QProcess other;
    QProcessEnvironment otherEnv = QProcessEnvironment::systemEnvironment();
    otherEnv.insert("DISPLAY", display);
    other.setProcessEnvironment(otherEnv);
    other.start("xmessage", {"-title", "Elsewhere", "another program"});
    const auto stopOther = qScopeGuard([&] { stop(other); });
    QString elsewhere;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !(elsewhere = shownWindows("^Elsewhere$").value(0)).isEmpty(); }));
    activate(elsewhere);
    // The program's window away in the task bar, the dialog with it.
    run("xdotool", {"windowminimize", "--sync", mainWindow()});
    // The second launch hands its request to the running program and ends.
    QProcess second;
    QProcessEnvironment env = app.processEnvironment();
    env.remove("QEL_START_ACTION");
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(program());
    ASSERT_TRUE(second.waitForFinished(testsupport::kBusyCeilingMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return activeWindow() == open; }))
        << "the keys went to " << run("xdotool", {"getwindowname", activeWindow()}).trimmed().toStdString();
    key("Escape");
    EXPECT_TRUE(testsupport::waitUntil([&] { return !viewable(open); })) << "Esc did not reach the dialog";
  }
}

// Ctrl+Q while a profile is being edited over the "Edit Configuration" sheet, its name typed on:
// the quit asks first (as over a message being typed); Cancel keeps the program, the sheets and
// what was typed, and Save ends the program with the typed profile on disk. It used to cancel both
// sheets and end at once, the typing gone.
TEST_F(ComingWindowsTest, CtrlQOverAProfileBeingEditedAsksAndKeepsWhatWasTyped) {
  // The operator's preset, which the sheet only shows, and one of the user's, which it edits.
  const QString profiles = home.filePath("ModemList/dialConfig.plist");
  ASSERT_TRUE(Plist::writeFile(profiles, QVariantList{QVariantMap{{"provider", "Operator"}, {"apnName", "op.apn"}},
                                                      QVariantMap{{"provider", "Mine"}, {"apnName", "mine.apn"}}}));
  const QString sheet = startShowing("QEL_START_ACTION", "popUpDialConfigWindow", "^Edit Configuration$");
  ASSERT_FALSE(sheet.isEmpty()) << "the sheet did not open";
  const QString main = mainWindow();
  activate(sheet);
  // The user's profile clicked in the list, then Edit, the second of the buttons on the right.
  const QRect area = screenRect(sheet);
  clickAt(area.topLeft() + QPoint(140, 73));
  clickAt(QPoint(area.right() - 51, area.top() + 49));
  QString edit;
  ASSERT_TRUE(testsupport::waitUntil([&] { return !(edit = shownWindows("^Edit$").value(0)).isEmpty(); }))
      << "the edit sheet did not open";
  ASSERT_TRUE(testsupport::waitUntil([&] { return activeWindow() == edit; }));
  // The name field has the keys.
  key("End");
  type(" typed");
  // The question, or the program's end.
  const auto asked = [&] {
    QString id;
    testsupport::waitUntil(
        [&] {
          id = activeWindow();
          return app.state() == QProcess::NotRunning ||
                 (!id.isEmpty() && !QStringList{edit, sheet, main}.contains(id) && viewable(id));
        },
        2 * testsupport::kBusyCeilingMs);
    return app.state() == QProcess::NotRunning || QStringList{edit, sheet, main}.contains(id) ? QString() : id;
  };
  key("ctrl+q");
  QString question = asked();
  ASSERT_FALSE(question.isEmpty()) << "no question: the program "
                                   << (app.state() == QProcess::NotRunning ? "ended" : "went on");
  key("Escape");
  ASSERT_TRUE(testsupport::waitUntil([&] { return !viewable(question); }));
  EXPECT_EQ(app.state(), QProcess::Running);
  EXPECT_TRUE(viewable(edit)) << "the edit sheet went";
  EXPECT_TRUE(viewable(sheet)) << "the Edit Configuration sheet went";
  // Asked again, the typing is kept.
  activate(edit);
  key("ctrl+q");
  question = asked();
  ASSERT_FALSE(question.isEmpty()) << "no question the second time";
  key("Return");
  ASSERT_TRUE(app.waitForFinished(testsupport::kProgramRunCeilingMs)) << "the program did not end";
  EXPECT_EQ(app.exitCode(), 0);
  QVariant saved;
  ASSERT_TRUE(Plist::readFile(profiles, &saved));
  QStringList names;
  for (const QVariant &profile : saved.toList())
    names << profile.toMap().value("provider").toString();
  EXPECT_EQ(names, (QStringList{"Operator", "Mine typed"}));
}

// A call's tip comes where notes come, in the screen's bottom right corner and inside the screen,
// clear of the main window's menu and toolbar: the tip of a call that rings while the user types
// in the editor, and a waiting call's tip over the main window. The window manager used to centre
// it over the main window's top, on the toolbar's Call and Record buttons. It has a title and a
// close button only (minimise and maximise left its title no room and could hide a ringing call);
// it comes without the keys, and a click on it gives them.
TEST_F(ComingWindowsTest, ACallsTipLeavesTheToolbarFree) {
  const QString editor = startWithEditor();
  ASSERT_FALSE(editor.isEmpty()) << "no editor, or the modem took no message";
  const QString main = mainWindow();
  activate(editor);
  const QRect screen(0, 0, 1280, 900);
  const auto checkPlace = [&](const QString &tip) {
    const QRect at = screenRect(tip), window = screenRect(main);
    // The menu and the toolbar are within the upper third of the main window.
    const QRect top(window.topLeft(), QSize(window.width(), window.height() / 3));
    EXPECT_TRUE(screen.contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
    EXPECT_FALSE(at.intersects(top)) << "the tip stands on the toolbar at " << at.x() << "," << at.y();
    EXPECT_GT(at.center().x(), screen.center().x());
    EXPECT_GT(at.center().y(), screen.center().y());
    expectCloseOnly(tip);
  };
  ASSERT_TRUE(simulator("Ring", {"+15550177"}).arguments().value(0).toBool());
  QString tip;
  ASSERT_TRUE(testsupport::waitUntil([&] { return !(tip = callTip()).isEmpty(); })) << "no tip";
  {
    SCOPED_TRACE("a ringing call's tip");
    checkPlace(tip);
  }
  const QRect r = screenRect(tip);
  clickAt({r.left() + r.width() / 6, r.bottom() - 20});
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const QList<Caller> now = callers();
    return now.size() == 1 && now.first().state == 0;
  })) << "the call was not answered";
  // Answered while the editor is in use, the tip may stay for the running call (with its Hang up,
  // the Call page being out of reach); the waiting call's tip is the one looked at next.
  activate(main);
  ASSERT_TRUE(simulator("Ring", {"+15550188"}).arguments().value(0).toBool());
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const QList<Caller> now = callers();
    return now.size() == 2 && !(tip = callTip()).isEmpty() && viewable(tip);
  })) << "no tip for the waiting call";
  {
    SCOPED_TRACE("a waiting call's tip");
    checkPlace(tip);
  }
  EXPECT_EQ(activeWindow(), main) << "the tip took the keys";
  const QRect at = screenRect(tip);
  clickAt({at.left() + at.width() / 2, at.top() + 8});
  EXPECT_TRUE(testsupport::waitUntil([&] { return activeWindow() == tip; })) << "a click did not give the tip the keys";
  simulator("RemoteHangup", {0});
}

// The PIN and PUK sheets offer close only too, and take the keys once the user clicks them.
TEST_F(ComingWindowsTest, TheCodeSheetsOfferNoMinimiseOrMaximise) {
  const struct { const char *scenario, *title; } sheets[] = {{"sim-pin", "^Enter PIN$"}, {"sim-puk", "^Unlock PIN$"}};
  for (const auto &sheet : sheets) {
    SCOPED_TRACE(sheet.scenario);
    stop(app);
    const QString open = startShowing("QEL_SCENARIO", sheet.scenario, sheet.title);
    ASSERT_FALSE(open.isEmpty()) << "the sheet did not open";
    expectCloseOnly(open);
    // It came by itself: it takes the keys once the user comes to it.
    const QRect r = screenRect(open);
    clickAt({r.left() + r.width() / 2, r.top() + 12});
    EXPECT_TRUE(testsupport::waitUntil([&] { return activeWindow() == open; })) << "the sheet has not the keys";
  }
}

// On a screen 768 px high the composer opens over the main window's bottom and wholly on the
// screen, its frame included, whatever size the editor takes once shown: as the program starts
// with it, and opened again (Ctrl+N) over a main window whose frame is down at the screen's
// bottom (as a window maximised on a laptop's screen is) or dragged past it.
TEST_F(ComingWindowsTest, TheComposerStaysOnALowScreen) {
  // A window's frame as the window manager drew it: its inside grown by the extents it tells.
  const auto frameOf = [&](const QString &id) {
    const QString extents = run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"});
    const auto m = QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)").match(extents);
    EXPECT_TRUE(m.hasMatch()) << extents.toStdString();
    return screenRect(id).marginsAdded(
        QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt()));
  };
  for (const char *size : {"1366x768x24", "1024x768x24"}) {
    SCOPED_TRACE(size);
    stop(app);
    desktop.stop();
    const QString failed = desktop.start(home.filePath("config"), QLatin1String(size));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    display = desktop.display;
    const QString editor = startWithEditor();
    ASSERT_FALSE(editor.isEmpty()) << "no editor, or the modem took no message";
    const QRect root(0, 0, QString::fromLatin1(size).section('x', 0, 0).toInt(), 768);
    const auto check = [&](const char *when) {
      SCOPED_TRACE(when);
      const QRect frame = frameOf(editor);
      EXPECT_TRUE(root.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height() << ", its bottom at " << frame.bottom();
    };
    check("at the start");
    // The main window's frame down at the screen's bottom, then dragged 40 px past it; the frame's
    // top-left is what a move asks for.
    const QString main = mainWindow();
    for (const int below : {0, 40}) {
      SCOPED_TRACE(below);
      const QRect mainFrame = frameOf(main);
      const int top = root.bottom() + 1 + below - mainFrame.height();
      run("xdotool", {"windowmove", "--sync", main, QString::number(mainFrame.x()), QString::number(top)});
      ASSERT_TRUE(testsupport::waitUntil([&] { return frameOf(main).bottom() == root.bottom() + below; }))
          << "the main window's frame is not where it was moved: its bottom at " << frameOf(main).bottom();
      const QRect before = screenRect(editor);
      activate(main);
      key("ctrl+n");
      ASSERT_TRUE(testsupport::waitUntil([&] { return screenRect(editor) != before; }))
          << "Ctrl+N did not place the composer again";
      check("opened again over the main window's bottom");
    }
  }
}

// The ruvoz window with the web engine on and software OpenGL (its band holds a web view, which
// switches the window to drawing with OpenGL): a call answered from its tip while the user types
// in the message editor, then a waiting call's tip over the main window, which goes on drawing
// (its call timer moves). The tip used to be a tool window inside the main window, and froze its
// drawing: the two screenshots stayed the same.
TEST_F(ComingWindowsTest, TheRuvozWindowStillDrawsWhileAWaitingCallsTipIsUp) {
  for (const char *tool : {"import"})
    if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
      GTEST_SKIP() << tool << " is not installed";
  const QString modemList = shippedModemListWithRuvoz();
  ASSERT_FALSE(modemList.isEmpty());
  QProcessEnvironment env;
  env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
  env.insert("QEL_WEBENGINE", "1");
  // The call page, whose timer moves, beside the band's web view.
  env.insert("QEL_START_PAGE", "Call");
  env.insert("QEL_START_ACTION", "newMessage");
  launch(env);
  QString main, editor;
  ASSERT_TRUE(testsupport::waitUntil([&] { return !(main = mainWindow()).isEmpty() && viewable(main); },
                                     e2edesktop::kWindowCeilingMs));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !(editor = shownWindows("^New Message$").value(0)).isEmpty(); },
                                     e2edesktop::kWindowCeilingMs));
  activate(editor);
  const QString shot = home.filePath("main.png");
  const auto picture = [&] {
    QFile::remove(shot);
    run("import", {"-window", main, shot});
    return QImage(shot);
  };
  // The first call rings while the user is in the editor: answered from its tip.
  ASSERT_TRUE(testsupport::waitUntil([&] { return simulator("Ring", {"+15550177"}).arguments().value(0).toBool(); }));
  QString tip;
  ASSERT_TRUE(testsupport::waitUntil([&] { return !(tip = callTip()).isEmpty(); })) << "no tip";
  const QRect r = screenRect(tip);
  clickAt({r.left() + r.width() / 6, r.bottom() - 20});
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const QList<Caller> now = callers();
    return now.size() == 1 && now.first().state == 0;
  })) << "the call was not answered";
  // The editor out of the way: nothing of it, nor its cursor, in the main window's pictures.
  run("xdotool", {"windowminimize", "--sync", editor});
  activate(main);
  // The second caller waits: its tip comes over the main window, which goes on drawing.
  ASSERT_TRUE(simulator("Ring", {"+15550188"}).arguments().value(0).toBool());
  ASSERT_TRUE(testsupport::waitUntil([&] {
    for (const QString &id : shownWindows("^Call$"))
      if (screenRect(id).height() > 90 && viewable(id))
        return true;
    return false;
  })) << "no tip for the waiting call";
  const QImage before = picture();
  ASSERT_FALSE(before.isNull());
  EXPECT_TRUE(testsupport::waitUntil([&] { return picture() != before; })) << "the main window stopped drawing";
  simulator("RemoteHangup", {0});
}

// A window of another program for the code sheet tests: what is typed into it is written to the
// file QEL_TYPING_PAD_FILE names at each change. Run by those tests on their display (it skips
// when run by itself) until they end it.
TEST(TypingPad, OnScreenKeepsWhatIsTypedInAFile) {
  const QString file = qEnvironmentVariable("QEL_TYPING_PAD_FILE");
  if (file.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "run by the code sheet tests on their display";
  QPlainTextEdit pad;
  pad.setWindowTitle(QStringLiteral("Typing Pad"));
  pad.resize(420, 300);
  QObject::connect(&pad, &QPlainTextEdit::textChanged, [&] {
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
      out.write(pad.toPlainText().toUtf8());
      out.commit();
    }
  });
  pad.show();
  QEventLoop().exec();
}

// The card asks for its PIN by itself (the modem plugged, a card put in) while the user types
// lines of digits and Return in another program: the code sheet comes without the keys, every
// line stays in that program and the card keeps its tries. A click on the main window behind
// the sheet (the user coming to it) gives the sheet the keys, and the PIN typed then unlocks the
// card.
TEST_F(ComingWindowsTest, LinesTypedInAnotherProgramNeverReachACodeSheetThatComesByItself) {
  const QString padFile = home.filePath("pad.txt");
  QProcess pad;
  QProcessEnvironment padEnv = QProcessEnvironment::systemEnvironment();
  padEnv.insert("QT_QPA_PLATFORM", "xcb");
  padEnv.insert("DISPLAY", display);
  padEnv.remove("WAYLAND_DISPLAY");
  padEnv.insert("QEL_TYPING_PAD_FILE", padFile);
  pad.setProcessEnvironment(padEnv);
  pad.setProcessChannelMode(QProcess::ForwardedChannels);
  pad.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TypingPad.*")});
  const auto endPad = qScopeGuard([&] { stop(pad); });
  QString padWindow;
  ASSERT_TRUE(testsupport::waitUntil([&] { return !(padWindow = shownWindows("^Typing Pad$").value(0)).isEmpty(); },
                                     e2edesktop::kWindowCeilingMs))
      << "the typing pad did not come up";
  const auto simState = [&](int *pinTries) {
    const QDBusMessage reply = simulator("SimState");
    *pinTries = reply.arguments().value(1).toInt();
    return reply.arguments().value(0).toString();
  };
  const auto linesInPad = [&] {
    QFile f(padFile);
    if (!f.open(QIODevice::ReadOnly))
      return 0;
    return int(QString::fromUtf8(f.readAll()).split('\n').count(QStringLiteral("5551234")));
  };
  const auto typeLines = [&](int lines) {
    for (int i = 0; i < lines; ++i) {
      type("5551234");
      key("Return");
    }
  };
  const struct {
    const char *when;
    const char *startScenario;
    std::function<void()> asks;
  } cases[] = {
      {"the modem plugged", "sim-pin", [&] { simulator("Plug"); }},
      {"a card put in", "sim-ready", [&] { simulator("SetSim", {"sim-pin"}); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.when);
    stop(app);
    QProcessEnvironment env;
    env.insert("QEL_SCENARIO", c.startScenario);
    launch(env);
    QString main;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !(main = mainWindow()).isEmpty() && viewable(main); },
                                       e2edesktop::kWindowCeilingMs));
    int tries = 0;
    if (QLatin1String(c.startScenario) == QLatin1String("sim-pin")) {
      // The sheet of the start goes with the modem.
      ASSERT_TRUE(
          testsupport::waitUntil([&] { return !shownWindows("^Enter PIN$").isEmpty(); }, e2edesktop::kWindowCeilingMs));
      simulator("Unplug");
      ASSERT_TRUE(testsupport::waitUntil([&] { return shownWindows("^Enter PIN$").isEmpty(); }));
    } else {
      ASSERT_TRUE(testsupport::waitUntil([&] { return simState(&tries) == QLatin1String("Ready"); }));
    }
    activate(padWindow);
    const int linesBefore = linesInPad();
    c.asks();
    typeLines(7);
    QString sheet;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !(sheet = shownWindows("^Enter PIN$").value(0)).isEmpty(); },
                                       e2edesktop::kWindowCeilingMs))
        << "the card did not ask for its PIN";
    typeLines(7);
    EXPECT_TRUE(testsupport::waitUntil([&] { return linesInPad() - linesBefore == 14; }))
        << linesInPad() - linesBefore << " of 14 lines reached the other program";
    EXPECT_EQ(activeWindow(), padWindow) << "the keys left the other program";
    EXPECT_EQ(simState(&tries), QStringLiteral("PIN"));
    EXPECT_EQ(tries, 3) << "keys typed elsewhere were sent as PIN tries";
    // The user comes to the program: a click on the main window beside the sheet.
    const QRect m = screenRect(main);
    ASSERT_GT(screenRect(sheet).left(), m.left() + 8) << "the sheet covers the main window's left edge";
    clickAt({m.left() + 8, m.top() + m.height() / 2});
    ASSERT_TRUE(testsupport::waitUntil([&] { return activeWindow() == sheet; }))
        << "a click on the window behind the sheet did not give it the keys";
    type("1234");
    key("Return");
    EXPECT_TRUE(testsupport::waitUntil([&] { return simState(&tries) == QLatin1String("Ready"); }))
        << "the PIN typed once the user came to the sheet did not unlock the card";
    activate(padWindow);
  }
}

} // namespace comingwindows
