// The SIM-full warning against the simulated modem, where new messages are saved on the SIM: the
// user hears it once each time the SIM fills, and never while the result sheet of a send run
// blocks it, so that its OK answers the keyboard and the mouse.
#include "MainWindowFixture.h"
#include "Plist.h"
#include "SMSController.h"
#include "SettingController.h"
#include "SmsArrivalWindows.h"
#include "SmsSendWindows.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

class SmsFullSim : public MainWindowFixture {
protected:
  QString modemList() const { return dir.filePath(QStringLiteral("ModemList")); }
  void SetUp() override {
    MainWindowFixture::SetUp();
    qputenv("QEL_MODEMLIST_DIR", modemList().toLocal8Bit());
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    qunsetenv("QEL_MODEMLIST_DIR");
  }
  SMSController *sms() const { return g_SMSController; }
  SmsNoteWindow *note() const { return sms()->smsSimMaxWarningWin(); }
  SmsSendingWindow *sheet() const { return sms()->sendingWindow(); }
  bool ready() const {
    return testsupport::waitUntil(
        [&] { return sms()->getNetCardStatus() == 12 && sms()->simCapacity() > 0 && sms()->receivePosition() == 1; });
  }
  void send(const QString &text) {
    sms()->newMessage();
    sms()->messageWindow()->sendMessageTo->setText(QStringLiteral("+15550200"));
    sms()->messageWindow()->sendMessageText->setPlainText(text);
    sms()->messageWindow()->SendMessageBtn->click();
  }
  // The run is over and its result sheet is up, with the reloads that followed it done.
  bool runOverWithSheet() {
    return testsupport::waitUntil([&] { return !sms()->sendState().running && sheet()->isVisible(); }) && settle();
  }
  QStringList inBoxTexts(const char *file) const {
    QVariantMap dict;
    Plist::readDictionary(modemList() + QLatin1Char('/') + QLatin1String(file), &dict);
    QStringList texts;
    for (const QVariant &r : dict.value(QStringLiteral("InBox")).toList()) {
      const QVariantMap m = r.toMap();
      texts << (m.contains(QStringLiteral("smsInfo")) &&
                        m.value(QStringLiteral("smsInfo")).typeId() == QMetaType::QVariantMap
                    ? m.value(QStringLiteral("smsInfo")).toMap().value(QStringLiteral("messagetext")).toString()
                    : m.value(QStringLiteral("messagetext")).toString());
    }
    return texts;
  }
  // As the user presses, through the window system, where a modal window blocks what it hides.
  static void pressReturn(QWidget *window) { QTest::keyClick(window->windowHandle(), Qt::Key_Return); }
  static void clickOk(QWidget *window, QPushButton *ok) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, ok->mapTo(window, ok->rect().center()));
  }
};

TEST_F(SmsFullSim, ASendWithAFullSimEndsWithOneNoteTheUserCanAnswer) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  parts.window->show();
  sms()->sendState().delayMs = 20;
  const QString fullText = Map_Name_Item_of_IndexString(QStringLiteral("(U)SIM SMS bank is full!"));
  int shown = 0;
  struct ShowCounter : QObject {
    int *count;
    explicit ShowCounter(int *c) : count(c) {}
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Show)
        ++*count;
      return false;
    }
  } counter(&shown);
  note()->installEventFilter(&counter);

  // The SIM fills: the note is up. Unanswered, it waits while a send run's sheets block it.
  backend->control("SetSmsCapacity", {1, sms()->simUsed()});
  ASSERT_TRUE(testsupport::waitUntil([&] { return note()->isVisible(); }));
  EXPECT_EQ(note()->title->text(), fullText);
  send(QStringLiteral("first"));
  ASSERT_TRUE(runOverWithSheet());
  EXPECT_FALSE(note()->isVisible());
  // The sheet answers the mouse; the note then stands alone, once, and Return answers it.
  clickOk(sheet(), sheet()->cancelSendBtn);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet()->isVisible(); }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return note()->isVisible(); }));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(shown, 2);
  pressReturn(note());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !note()->isVisible(); }));

  // Answered, it is not said again while the SIM stays full: not after a send, nor on opening New.
  send(QStringLiteral("second"));
  ASSERT_TRUE(runOverWithSheet());
  EXPECT_FALSE(note()->isVisible());
  pressReturn(sheet());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet()->isVisible(); }));
  sms()->newMessage();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(note()->isVisible());
  EXPECT_EQ(shown, 2);
  sms()->messageWindow()->hide();

  // Room again, then full again: a new filling is said once more, and the mouse answers it.
  const int used = sms()->simUsed();
  backend->control("SetSmsCapacity", {1, used + 5});
  ASSERT_TRUE(testsupport::waitUntil([&] { return sms()->simCapacity() == used + 5; }));
  ASSERT_TRUE(settle());
  EXPECT_FALSE(note()->isVisible());
  backend->control("SetSmsCapacity", {1, used});
  ASSERT_TRUE(testsupport::waitUntil([&] { return note()->isVisible(); }));
  EXPECT_EQ(note()->title->text(), fullText);
  clickOk(note(), note()->okBtn);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !note()->isVisible(); }));
  EXPECT_EQ(shown, 3);
}

// The user saves new messages on the PC instead (as one does once the SIM is full): the modem
// stores the next arrival there, with room left on the SIM.
TEST_F(SmsFullSim, NewMessagesSavedOnThePcArriveThere) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  SettingController *settings = g_SettingController;
  ASSERT_NE(settings, nullptr);
  QComboBox *where = settings->MessageStoreLoc;
  ASSERT_NE(where, nullptr);
  const int pc = where->findText(Map_Name_Item_of_IndexString(QStringLiteral("PC")));
  ASSERT_GE(pc, 0);
  where->setCurrentIndex(pc);
  settings->MessageSetApply(nullptr);
  ASSERT_TRUE(testsupport::waitUntil([&] { return backend->control("StoreLocation").value(0).toInt() == 2; }));
  backend->control("DeliverSms", {QString("+15550300"), QString("kept on the computer"), -1});
  ASSERT_TRUE(testsupport::waitUntil([&] { return inBoxTexts("SmsList_PC.plist").contains("kept on the computer"); }));
  EXPECT_FALSE(inBoxTexts("SmsList_Sim.plist").contains("kept on the computer"));
}

} // namespace
