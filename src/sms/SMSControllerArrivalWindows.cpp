// SMSController: the windows an arrival shows (new message, notification, class 0, delivery
// report, store full, special numbers), their buttons, and the jump to the InBox.
#include "AnimationView.h"
#include "ComingWindow.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "NotificationCenter.h"
#include "QELMsgCenter.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SmsArrivalWindows.h"
#include "SmsRecord.h"
#include "SmsSendWording.h"
#include "SmsService.h"
#include "SmsTableModel.h"
#include "WordGlobe.h"

#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

using namespace smssend;

namespace {
constexpr int kAutoDeleteMinor = 112;
constexpr int kDefaultCloseSeconds = 5;

bool config(bool (ConfigService::*sw)() const) {
  ConfigService *c = ConfigService::sharedConfigService();
  return c && (c->*sw)();
}

QVariant special(const char *key) {
  return ConfigService::readValue(QStringLiteral("ShowSpecialSMS"), QLatin1String(key));
}
} // namespace

// Built once, on first use, and kept in arrival_, so every later call returns the same window.
// Both its OK button and a close by the user go through newSMSArriveMsgOK, which stops the close
// timer, hides the window and stops the sound.
SmsNoteWindow *SMSController::newSMSArriveMsg() {
  if (!arrival_.newSMSArriveMsg) {
    auto *w =
        new SmsNoteWindow(wndMain, QStringLiteral("newSMSArriveMsg"),
                          SmsNoteWindow::Title | SmsNoteWindow::Field1 | SmsNoteWindow::Field2 | SmsNoteWindow::Field3);
    connect(w->okBtn, &QPushButton::clicked, this, [this] { newSMSArriveMsgOK(); });
    connect(w, &SmsNoteWindow::closedByUser, this, [this] { newSMSArriveMsgOK(); });
    // Stored before wordArrivalWindows runs, because that loop skips windows whose pointer is
    // still null; in the other order, the new window would keep no title or words.
    arrival_.newSMSArriveMsg = w;
    wordArrivalWindows();
    registerSkinItems({{w, "wndSMSNewSMSArrive"},
                       {w->okBtn, "btnSMSNewMsgArriveOK"},
                       {w->label1, "labelNewSMSFrom"},
                       {w->field1, "textNewSMSFrom"},
                       {w->label2, "labelNewSMSName"},
                       {w->field2, "textNewSMSName"},
                       {w->label3, "labelNewSMSDate"},
                       {w->field3, "textNewSMSDate"}});
    // Connected only here, and this branch runs once, so the timeout has a single handler.
    // newSmsArrivedNotification restarts the timer for each announcement.
    arrival_.closeTimer.setSingleShot(true);
    // It goes by itself, but not from under the pointer: a click on it would fall on what lies
    // below (the table's header, which sorts the list).
    connect(&arrival_.closeTimer, &QTimer::timeout, this, [this] {
      // While the pointer is over the window, the timer is re-armed for another short wait instead
      // of closing. This repeats until the pointer leaves, and only then does close_newSMS_Msg
      // hide the window.
      if (ComingWindow::pointerHolds(arrival_.newSMSArriveMsg))
        arrival_.closeTimer.start(ComingWindow::kPointerRecheckMs);
      else
        close_newSMS_Msg();
    });
  }
  return arrival_.newSMSArriveMsg;
}

// The notification window's OK ("Read") closes it and jumps to the InBox. Its other button and a
// close by the user only clear and hide it.
SmsNoteWindow *SMSController::newSMSNotificationWnd() {
  if (!arrival_.newSMSNotificationWnd) {
    auto *w =
        new SmsNoteWindow(wndMain, QStringLiteral("newSMSNotificationWnd"),
                          SmsNoteWindow::Title | SmsNoteWindow::Field1 | SmsNoteWindow::Content | SmsNoteWindow::Other);
    // Read goes on to the InBox and to the first row of the table; Close does not.
    connect(w->okBtn, &QPushButton::clicked, this, [this] { newSMSNotificationRead(); });
    connect(w->otherBtn, &QPushButton::clicked, this, [this] { newSMSNotificationClose(); });
    connect(w, &SmsNoteWindow::closedByUser, this, [this] { newSMSNotificationClose(); });
    arrival_.newSMSNotificationWnd = w;
    wordArrivalWindows();
  }
  return arrival_.newSMSNotificationWnd;
}

SmsNoteWindow *SMSController::class0ArriveWin() {
  if (!arrival_.class0ArriveWin) {
    auto *w =
        new SmsNoteWindow(wndMain, QStringLiteral("class0ArriveWin"), SmsNoteWindow::Title | SmsNoteWindow::Content);
    connect(w->okBtn, &QPushButton::clicked, this, [this] { class0ArriveOK(); });
    connect(w, &SmsNoteWindow::closedByUser, this, [this] { class0ArriveOK(); });
    arrival_.class0ArriveWin = w;
    wordArrivalWindows();
    registerSkinItems({{w, "wndSMSClass0NewSMS"}, {w->okBtn, "btnSMSClass0MsgOK"}, {w->content, "textSMSMessage"}});
  }
  return arrival_.class0ArriveWin;
}

// No skin items are registered for this window, and its OK only hides it: the new-message sound is
// not stopped here.
SmsNoteWindow *SMSController::hyperlinkWindow() {
  if (!arrival_.hyperlinkWindow) {
    auto *w =
        new SmsNoteWindow(wndMain, QStringLiteral("hyperlinkWindow"), SmsNoteWindow::Title | SmsNoteWindow::Content);
    // The links open outside, through the same door as the tab's own text view.
    w->content->setOpenLinks(false);
    // With setOpenLinks off, the browser does not follow a clicked link itself; openLink receives
    // the URL instead.
    connect(w->content, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) { openLink(url); });
    connect(w->okBtn, &QPushButton::clicked, w, &SmsNoteWindow::orderOut);
    arrival_.hyperlinkWindow = w;
    wordArrivalWindows();
  }
  return arrival_.hyperlinkWindow;
}

// The report window holds one report at a time. OK and a close by the user both go to SMSReportOK,
// which drops the report shown and shows the one kept before it, if any.
SmsNoteWindow *SMSController::reportWindow() {
  if (!arrival_.Win_SMSReport) {
    auto *w = new SmsNoteWindow(wndMain, QStringLiteral("Win_SMSReport"), SmsNoteWindow::Content);
    connect(w->okBtn, &QPushButton::clicked, this, [this] { SMSReportOK(); });
    connect(w, &SmsNoteWindow::closedByUser, this, [this] { SMSReportOK(); });
    arrival_.Win_SMSReport = w;
    wordArrivalWindows();
    registerSkinItems({{w, "wndSMSReport"}, {w->okBtn, "btnSMSReportOK"}, {w->content, "labelSMSReport"}});
  }
  return arrival_.Win_SMSReport;
}

SmsNoteWindow *SMSController::smsSimMaxWarningWin() {
  if (!arrival_.smsSimMaxWarningWin) {
    auto *w =
        new SmsNoteWindow(wndMain, QStringLiteral("smsSimMaxWarningWin"), SmsNoteWindow::Title | SmsNoteWindow::Check);
    // The box's state is kept in simMaxWarningChecked; alertFullWithPosition reads it in the
    // ZUDE_ZEZ variant to hold back later SIM-full warnings.
    connect(w->check, &QCheckBox::toggled, this, [this](bool on) { arrival_.simMaxWarningChecked = on; });
    connect(w->okBtn, &QPushButton::clicked, this, [this] { smsSimMaxWarningOK(); });
    connect(w, &SmsNoteWindow::closedByUser, this, [this] { smsSimMaxWarningOK(); });
    arrival_.smsSimMaxWarningWin = w;
    wordArrivalWindows();
    registerSkinItems(
        {{w, "wndSMSSimMaxWarning"}, {w->okBtn, "btnSMSSimMaxWarning"}, {w->title, "labelSMSSimMaxText"}});
  }
  return arrival_.smsSimMaxWarningWin;
}

SmsNoteWindow *SMSController::specialSMSWnd() {
  if (!arrival_.specialSMSWnd) {
    auto *w = new SmsNoteWindow(wndMain, QStringLiteral("specialSMSWnd"),
                                SmsNoteWindow::Field1 | SmsNoteWindow::Field2 | SmsNoteWindow::Content);
    connect(w->okBtn, &QPushButton::clicked, this, [this] { specialNewSMSWndClose(); });
    connect(w, &SmsNoteWindow::closedByUser, this, [this] { specialNewSMSWndClose(); });
    arrival_.specialSMSWnd = w;
    wordArrivalWindows();
  }
  return arrival_.specialSMSWnd;
}

// The arrival windows' fixed words: set when a window is made, and again in another language.
// Each window has a title of its own, or the desktop would name it after the program's file.
void SMSController::wordArrivalWindows() {
  // A null key leaves that control's text untouched, so one table serves windows built with
  // different parts.
  struct Words {
    SmsNoteWindow *window;
    const char *title, *label1, *label2, *label3, *ok, *other, *check;
  };
  const Words all[] = {
      {arrival_.newSMSArriveMsg, "Message received", "From:", "Name:", "Date:", "OK", nullptr, nullptr},
      {arrival_.newSMSNotificationWnd, "Message received", "From:", nullptr, nullptr, "Read", "Close", nullptr},
      {arrival_.class0ArriveWin, "Message received", nullptr, nullptr, nullptr, "OK", nullptr, nullptr},
      {arrival_.hyperlinkWindow, "Message received", nullptr, nullptr, nullptr, "OK", nullptr, nullptr},
      {arrival_.specialSMSWnd, "Message received", "From:", "Date:", nullptr, "OK", nullptr, nullptr},
      {arrival_.panelNewSmsArriveOfPop_Up, "Message received", "popupFrom", "time", nullptr, "Open", nullptr, nullptr},
      {arrival_.winNewSmsContextOfPop_Up, "Message received", "popupFrom", "popupPhone", "time", "OK", nullptr,
       nullptr},
      {arrival_.Win_SMSReport, "Delivery Report", nullptr, nullptr, nullptr, "OK", nullptr, nullptr},
      {arrival_.smsSimMaxWarningWin, "Warning", nullptr, nullptr, nullptr, "OK", nullptr, "Do not remind me again"},
  };
  // Generic over the control type and its setter, so labels, buttons and the check box share one
  // null check. A missing control or a null key writes nothing.
  const auto put = [](auto *control, const char *key, auto set) {
    if (control && key)
      (control->*set)(word(key));
  };
  // Windows not made yet are skipped; each factory calls this again once its window exists, so the
  // new window gets its words then.
  for (const Words &w : all) {
    if (!w.window)
      continue;
    w.window->setWindowTitle(word(w.title));
    put(w.window->label1, w.label1, &QLabel::setText);
    put(w.window->label2, w.label2, &QLabel::setText);
    put(w.window->label3, w.label3, &QLabel::setText);
    put(w.window->okBtn, w.ok, &QPushButton::setText);
    put(w.window->otherBtn, w.other, &QPushButton::setText);
    put(w.window->check, w.check, &QCheckBox::setText);
  }
  // The report the note holds is the newest kept (an OK shows the one before it); its sentence
  // is worded again, so a note open across a language switch reads in the new language.
  if (arrival_.Win_SMSReport && !arrival_.DeliveryReportList.isEmpty()) {
    // receiveReport appends, so the last entry is the newest report still kept, which is the one
    // the window shows.
    const QVariantMap shown = arrival_.DeliveryReportList.last().toMap();
    // The date in the new language's way, from the date itself where it was kept.
    const QDateTime date = shown.value(QStringLiteral("DATE")).toDateTime();
    // Records kept with a valid DATE are re-formatted by shownDate in the current language;
    // otherwise the stored TIME text is shown as it was.
    wordReport(shown.value(QStringLiteral("RESULT")).toInt(), shown.value(QStringLiteral("PHONE")).toString(),
               date.isValid() ? shownDate(date) : shown.value(QStringLiteral("TIME")).toString());
  }
}

// The sound is stopped only if an announcement started it, and the flag is cleared either way. A
// second close therefore does not stop a sound started since for something else.
void SMSController::stopNewSMSSound() {
  if (arrival_.newSMSSound)
    stopSound(kSoundSMS);
  arrival_.newSMSSound = false;
}

// The number goes in field1 and the date in field3. The name row (label2 and field2) is hidden and
// cleared when the name is unknown, so an earlier message's name never stays visible.
void SMSController::initNewSMSArriveMsgWndPropertyWithPhoneNumber(const QString &number, const QString &name,
                                                                  const QString &date) {
  SmsNoteWindow *w = newSMSArriveMsg();
  w->field1->setText(number);
  w->field3->setText(date);
  // A number no contact names comes with itself as its name: it is shown once, as the number.
  const bool unnamed = name.trimmed().isEmpty() || name.trimmed() == number.trimmed();
  // Example: name "+4412" with number "+4412" counts as unnamed, so the name row is hidden. When
  // the switch is on, an unset hasPhoneNumber callable also counts as not found.
  const bool unknown = unnamed || (smsSwitch("UnshowNewMessageNameIfNotFoundInPhoneBook") &&
                                   !(arrival_.hasPhoneNumber && arrival_.hasPhoneNumber(number)));
  w->label2->setVisible(!unknown);
  w->field2->setVisible(!unknown);
  w->field2->setText(unknown ? QString() : name);
}

// The window's top-left is placed so that it is centred on the main window. Example: main frame at
// (100,50), 800x600, and a 200x100 window give (100+300, 50+250) = (400,300). Without a main
// window the result is (0,0).
QPoint SMSController::centerTheNewSMSArriveWnd(const QSize &size) const {
  if (!wndMain)
    return {};
  const QRect main = wndMain->frameGeometry();
  return {main.x() + int((main.width() - size.width()) * 0.5), main.y() + int((main.height() - size.height()) * 0.5)};
}

// Returns false, and moves nothing, when either window is missing.
bool SMSController::setNewWindPlaceBasesWndMainPlace(QWidget *window) {
  if (!window || !wndMain)
    return false;
  window->move(centerTheNewSMSArriveWnd(window->frameGeometry().size()));
  return true;
}

// announced counts every announcement. Both windows get the title whichever one is shown, because
// both may already exist and be reused.
void SMSController::newSmsArrivedNotification() {
  ++arrival_.announced;
  SmsNoteWindow *arrive = newSMSArriveMsg();
  SmsNoteWindow *note = newSMSNotificationWnd();
  arrive->title->setText(word("New sms arrived!"));
  note->title->setText(word("New sms arrived!"));
  const bool picture = !smsSwitch("isNotHaveNewSmsPic");
  if (smsSwitch("centerTheNewSMSArriveWnd")) {
    arrive->move(centerTheNewSMSArriveWnd(arrive->frameGeometry().size()));
    note->move(centerTheNewSMSArriveWnd(note->frameGeometry().size()));
  }
  // Only one window is raised. The pop-up switch wins first, then the notification window; the
  // plain arrival window is used unless noNewSMSTipWnd is set.
  if (smsSwitch("smsPopUpOfZ3i"))
    showNewSMSWindowOfPop_Up();
  else if (smsSwitch("newSMSNotification"))
    note->orderFront();
  else if (!smsSwitch("noNewSMSTipWnd"))
    arrive->orderFront();
  playShortSound(kSoundSMS);
  arrival_.newSMSSound = true;
  // The timer is stopped before being re-armed, so an earlier countdown cannot close the window
  // early.
  arrival_.closeTimer.stop();
  const QVariant closeTime = ConfigService::readValue(QStringLiteral("SMS"), QStringLiteral("New_SMS_Close_time"));
  // An unset value gives 5 seconds (5000 ms), and zero or a negative value means the window never
  // closes by itself. Only newSMSArriveMsg is closed by the timer.
  const int seconds = closeTime.isValid() ? closeTime.toInt() : kDefaultCloseSeconds;
  if (seconds > 0)
    arrival_.closeTimer.start(seconds * 1000);
  // The picture is used only when the animation view exists and isNotHaveNewSmsPic is off.
  if (picture && arrival_.Pic_newsms) {
    arrival_.Pic_newsms->show();
    // A miniaturised window starts it when it comes back.
    if (!newSmsAnimationPaused_)
      arrival_.Pic_newsms->startAnimation();
  }
}

// The timer's target. It hides the arrival window only if it was ever made, so a timeout never
// creates it.
void SMSController::close_newSMS_Msg() {
  if (arrival_.newSMSArriveMsg)
    arrival_.newSMSArriveMsg->orderOut();
  stopNewSMSSound();
}

// A message stored in the modem (AT_ME) gets the modem-full text whatever the type. For other
// stores, type picks the case: 0 means the SIM is full, 1 means the message was filed on the PC,
// and 4 means the database is full.
void SMSController::alertFullWithPosition(int position, int type) {
  SmsNoteWindow *w = smsSimMaxWarningWin();
  const bool variant = ConfigService::readBool(QStringLiteral("specialSoftVersion"), QStringLiteral("ZUDE_ZEZ"));
  auto show = [this, w](const QString &text) {
    // Every text except the SIM-full one clears simFullShown. This way an OK on another warning
    // does not count as an answer to the SIM-full one, and a later SIM-full check does not take
    // the window as already showing it.
    arrival_.simFullShown = false;
    w->title->setText(text);
    w->orderFront();
  };
  if (position == AT_ME) {
    show(word("Modem SMS bank is full!"));
    return;
  }
  switch (type) {
  case 0:
    if (smsSwitch("AutoDeleteState")) {
      autoDeleteSMSWhenSIMCardFull();
      return;
    }
    // Every reload of a full SIM comes here; the user hears it once per filling.
    if (arrival_.simFullAnswered || (arrival_.simFullShown && (w->isVisible() || w->isWaitingOutModalWindow())))
      return;
    qInfo().noquote() << word("Sim sms numbers is max!");
    w->title->setText(word("(U)SIM SMS bank is full!"));
    // In the variant, the title is set but the window is not raised once the user has ticked the
    // box. In that case simFullShown is left as it was.
    if (variant) {
      if (arrival_.simMaxWarningChecked)
        return;
      w->check->setVisible(true);
    }
    arrival_.simFullShown = true;
    w->orderFront();
    return;
  // receiveNewSms passes type 1 for a record at the SIM-full position; the "do not remind" box
  // belongs to the SIM-full text, so it is hidden here.
  case 1:
    if (variant)
      w->check->setVisible(false);
    show(word("New message is too long, and will be saved in PC!"));
    return;
  case 4:
    show(word("Database is full,please delete some items."));
    return;
  // An unknown type still raises the window, with an empty title.
  default:
    show(QString());
  }
}

// The auto-delete request goes to the sms module with kAutoDeleteMinor. Nothing is sent when the
// message centre is absent.
void SMSController::autoDeleteSMSWhenSIMCardFull() {
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSms, kMajorSms, kAutoDeleteMinor, 1, 0, {});
}

// Counts the SIM slots the selected rows would take, where a concatenated record takes one slot
// per entry in its smsInfo list. Example: a single message plus a 3-part one need 4 slots; with a
// capacity of 50 and 47 used, 3 >= 4 is false.
bool SMSController::hasEnoughCapacityWithMax() const {
  // The selected rows are rows of the table as shown.
  const QVariantList &list = tableModel_->rows();
  int parts = 0;
  for (int row : selectedRows_) {
    // A row past the end gives an empty map, which counts as one plain message.
    const QVariantMap record = list.value(row).toMap();
    parts += record.value(QStringLiteral("concatSmsFlag")).toBool()
                 ? int(record.value(QStringLiteral("smsInfo")).toList().size())
                 : 1;
  }
  return m_nSIM_Cap - m_nSIM_Used >= parts;
}

// ---- special numbers ----

bool SMSController::ifTwoNumbersMatch(const QString &a, const QString &b) {
  // An unset threshold gives 8, and an unset precisionNumbers reads as false.
  const QVariant threshold = special("specialNumberMatchThreshold");
  return smsarrival::ifTwoNumbersMatch(a, b, special("precisionNumbers").toBool(),
                                       threshold.isValid() ? threshold.toInt() : 8);
}

// True as soon as one configured number matches; an empty or absent list gives false.
bool SMSController::isSpecailSMSNumber(const QString &number) const {
  for (const QVariant &n : special("SpecialSMSNumbers").toList())
    if (ifTwoNumbersMatch(number, n.toString()))
      return true;
  return false;
}

// The special window is filled before the number is checked. A number not in the list falls back
// to the ordinary announcement, and the filled window stays hidden.
void SMSController::showSMSFromSpecialNumbers(const QString &number, const QString &name, const QString &time,
                                              const QString &content, const SmsArrivalRecord *record) {
  SmsNoteWindow *w = specialSMSWnd();
  w->field1->setText(name);
  w->field2->setText(time);
  w->content->setPlainText(content);
  if (!isSpecailSMSNumber(number)) {
    newSmsArrivedNotification();
    return;
  }
  // When the TK312 handling takes the message, the special window is not shown and no sound flag
  // is set here.
  if (zididEdizodTK312SMSProcess(number, content, record))
    return;
  showSpecialSMSWnd();
  playShortSound(kSoundSMS);
  arrival_.newSMSSound = true;
}

// Runs only when a record is given and the settings hold a ZididEdizodTK312 entry; otherwise it
// returns false and the caller goes on. The entry's ShowSMSNotification chooses between a full
// announcement and a bare sound.
bool SMSController::zididEdizodTK312SMSProcess(const QString &number, const QString &content,
                                               const SmsArrivalRecord *record) {
  if (!record || !settingDict().contains(QStringLiteral("ZididEdizodTK312")))
    return false;
  if (settingDict()
          .value(QStringLiteral("ZididEdizodTK312"))
          .toMap()
          .value(QStringLiteral("ShowSMSNotification"))
          .toBool())
    newSmsArrivedNotification();
  else
    playShortSound(kSoundSMS);
  // The part counters tell listeners where this piece sits in a long message; they are sent for
  // every part, since this runs for each arrival.
  if (notificationCenter)
    notificationCenter->postNotificationName(QStringLiteral("USSDBundleMessage"), nullptr,
                                             {{QStringLiteral("Action"), QStringLiteral("TopUpSMS")},
                                              {QStringLiteral("SMSContents"), content},
                                              {QStringLiteral("SMSTel"), number},
                                              {QStringLiteral("IsUniSMS"), record->concat},
                                              {QStringLiteral("UniSMSTotal"), int(record->total)},
                                              {QStringLiteral("UniSMSCurrent"), int(record->sequence)}});
  return true;
}

void SMSController::showSpecialSMSWnd() {
  SmsNoteWindow *w = specialSMSWnd();
  // The window is centred on the main window only when ShowInModal is set and a main window
  // exists; otherwise it keeps its last position.
  if (special("ShowInModal").toBool() && wndMain)
    w->move(centerTheNewSMSArriveWnd(w->frameGeometry().size()));
  w->orderFront();
}

// Hides the window only if it exists, so a close never creates it.
void SMSController::closeSpecialSMSWnd() {
  if (arrival_.specialSMSWnd)
    arrival_.specialSMSWnd->orderOut();
}

// The fields are cleared so that the next special message never shows this one's text while it is
// being filled.
void SMSController::specialNewSMSWndClose() {
  SmsNoteWindow *w = specialSMSWnd();
  w->field1->clear();
  w->field2->clear();
  w->content->clear();
  closeSpecialSMSWnd();
  stopNewSMSSound();
}

// ---- the delivery-report window ----

void SMSController::SmsReportArrivedwithResult(int result, const QString &number, const QString &time) {
  // The text is always re-worded, even when configuration keeps the window hidden. A later OK, or
  // a language switch, then finds the current report in it.
  wordReport(result, number, time);
  if (!config(&ConfigService::isNotShowSMSReportWndWhenHasReportBox))
    reportWindow()->orderFront();
}

// The name is taken from the special names first, then from the phone book, and falls back to the
// bare number.
void SMSController::wordReport(int result, const QString &number, const QString &time) {
  SmsNoteWindow *w = reportWindow();
  const QString shownTime = config(&ConfigService::isNotShowSMSReportArrivingTime) ? QString() : time;
  QString name = specialNameOf(number);
  if (name.isEmpty())
    name = searchNameAtPhoneBookInSms(number);
  if (name.isEmpty())
    name = number;
  // A result the modem does not name is a failure: the window never keeps an earlier report's text.
  const char *key = result == 1   ? "Successful to send message(s) to:%@ "
                    : result == 2 ? "Pending to send message(s) to:%@ "
                                  : "Fail to send message(s) to:%@ ";
  // fill replaces the %@ markers in order, so the name goes into the first and the time (empty
  // when arrival times are hidden) into the second.
  const QString format = word(key) + QStringLiteral("\r\n %@");
  w->content->setPlainText(smsarrival::fill(format, {name, shownTime}));
}

// DeliveryReportList acts as a stack. With reports A, B and C, C is shown; OK shows B, the next OK
// shows A, and the last OK hides the window and stops the sound.
void SMSController::SMSReportOK() {
  if (!arrival_.DeliveryReportList.isEmpty())
    arrival_.DeliveryReportList.removeLast();
  if (!arrival_.DeliveryReportList.isEmpty()) {
    const QVariantMap next = arrival_.DeliveryReportList.last().toMap();
    // The re-shown report takes its stored TIME text, not a date re-formatted in the current
    // language.
    SmsReportArrivedwithResult(next.value(QStringLiteral("RESULT")).toInt(),
                               next.value(QStringLiteral("PHONE")).toString(),
                               next.value(QStringLiteral("TIME")).toString());
    return;
  }
  reportWindow()->orderOut();
  stopNewSMSSound();
}

// ---- the buttons ----

void SMSController::newSMSArriveMsgOK() {
  // The timer is stopped first, so it cannot fire on a window the user has already closed.
  arrival_.closeTimer.stop();
  newSMSArriveMsg()->orderOut();
  stopNewSMSSound();
  if (config(&ConfigService::isGoToSMSPageWhenNewSMSArrives))
    GotoInbox();
}

void SMSController::smsSimMaxWarningOK() {
  // Only an OK on the SIM-full text counts as the answer that keeps later SIM-full alerts silent.
  if (arrival_.simFullShown)
    arrival_.simFullAnswered = true;
  smsSimMaxWarningWin()->orderOut();
}

void SMSController::class0ArriveOK() {
  class0ArriveWin()->orderOut();
}

// The fields of the notification window are cleared whichever window is passed in; only the passed
// window is hidden.
void SMSController::closeNewSMSNotificationWnd(SmsNoteWindow *window) {
  SmsNoteWindow *w = newSMSNotificationWnd();
  w->field1->clear();
  w->content->clear();
  if (window)
    window->orderOut();
  stopNewSMSSound();
}

void SMSController::newSMSNotificationClose() {
  closeNewSMSNotificationWnd(newSMSNotificationWnd());
}

void SMSController::newSMSNotificationRead() {
  closeNewSMSNotificationWnd(newSMSNotificationWnd());
  GotoInbox();
  autoSelectNewSMSRowInTableView();
}

// Does nothing when the switch is off, when there is no page, or when the table is empty;
// otherwise the first row becomes the only selection and the table takes the focus.
void SMSController::autoSelectNewSMSRowInTableView() {
  if (!smsSwitch("autoSelectNewSMSInTableView") || !page)
    return;
  if (tableModel_->rowCount() == 0)
    return;
  page->msgBoxList->clearSelection();
  page->msgBoxList->selectRow(0);
  page->msgBoxList->setFocus();
}

void SMSController::GotoInbox() {
  ConfigService *c = ConfigService::sharedConfigService();
  // menuCompleteModelClicked is an optional callable, called unless the UI model configuration is
  // 3.
  if (c && c->getUIModelConfig() != 3 && arrival_.menuCompleteModelClicked)
    arrival_.menuCompleteModelClicked();
  notifyChangeTabViewItem(QStringLiteral("SMS"));
  if (!page)
    return;
  // A message at the SIM-full position, or no arrival recorded yet (a negative position), is
  // looked for on the PC, where such messages are filed.
  const int position =
      arrival_.m_revNewPos == smsarrival::kSimFullPosition || arrival_.m_revNewPos < 0 ? AT_PC : arrival_.m_revNewPos;
  const int row = qelPositionManager_.getPositionOrderByPositon(position);
  // An unknown position gives a row outside the list, and the storage selection is then left as it
  // was.
  if (row >= 0 && row < page->saveAtPos->count())
    page->saveAtPos->setCurrentRow(row);
  showOrHiddenDeliveryReportBox();
  const int inBoxRow = boxTables_.getBoxDisplayOrderWithBox(InBox, page->msgBoxSelectAt->count());
  if (inBoxRow < page->msgBoxSelectAt->count())
    page->msgBoxSelectAt->setCurrentRow(inBoxRow);
  // The storage is selected before the box, so msgBoxSelect reads the box of the store just
  // chosen.
  selectSaveAt();
  msgBoxSelect();
}

bool SMSController::hasNewSMSInPos(int position) const {
  // Stores other than the PC and the SIM never report new messages.
  const QVariantList *list = position == AT_PC ? &pcInBoxList_ : position == AT_SIM ? &simInBoxList_ : nullptr;
  if (!list)
    return false;
  // The PC's whole InBox, in the file's order or sorted: its service counts its unread records as
  // they change, so it is not walked (a selection read a slice at a time asks after every slice,
  // and a box with nothing unread near the top of its order was walked to its end at every
  // delete, arrival and search).
  if (position == AT_PC) {
    // A negative count means the service's counts do not describe this list, so the walks below
    // decide instead.
    if (const int unread = pcInBoxUnreadCount(*list); unread >= 0)
      return unread > 0;
    // The card's part of the box: its unread records are among those the service's unread list
    // holds, looked over rather than the box.
    if (ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("displayPCSMSByIMSI"))) {
      const QString imsi =
          ConfigManager::sharedConfigManager()
              ? ConfigManager::sharedConfigManager()->getConfiguration().value(QStringLiteral("IMSI")).toString()
              : QString();
      const QVariantList &unread = SmsService::sharedSmsService()->pcUnreadEntries();
      // With no IMSI configured, nothing on the card's part of the box counts as new, and the
      // whole box is not walked either.
      return !imsi.isEmpty() && std::any_of(unread.cbegin(), unread.cend(), [&imsi](const QVariant &r) {
        const QVariantMap record = r.toMap();
        const QVariantMap summary = smsarrival::summaryOf(record);
        return summary.contains(QStringLiteral("stat")) && summary.value(QStringLiteral("stat")).toInt() == 0 &&
               record.value(QStringLiteral("IMSI")).toString() == imsi;
      });
    }
  }
  // A record whose summary has stat 0 counts as new, and the walk stops at the first one.
  for (const QVariant &r : *list) {
    const QVariantMap summary = smsarrival::summaryOf(r.toMap());
    if (summary.contains(QStringLiteral("stat")) && summary.value(QStringLiteral("stat")).toInt() == 0)
      return true;
  }
  return false;
}

// Returns -1 when the service's counts cannot stand for the list shown.
int SMSController::pcInBoxUnreadCount(const QVariantList &shown) const {
  const auto counts = pcInBoxCounts(shown);
  return counts ? counts->unread : -1;
}

std::optional<SmsRecord::Counts> SMSController::pcInBoxCounts(const QVariantList &shown) const {
  // The rows are the whole box when nothing is left out by the card in the device, and as many as
  // the service holds: a sort, or a search's rows kept aside, holds the same records in another
  // list.
  const SmsService *service = SmsService::sharedSmsService();
  if (!service)
    return std::nullopt;
  // isSharedWith is true when the list is the service's own list data, so the service's counts
  // apply directly.
  if (shown.isSharedWith(service->pcList(InBox)))
    return service->pcCounts(InBox);
  // Example: a search showing 12 of 40 records differs in size, so no counts are returned and the
  // caller walks the list. A list of the same size, such as a sort, holds the same records and
  // takes the service's counts.
  if (ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("displayPCSMSByIMSI")) ||
      shown.size() != service->pcList(InBox).size())
    return std::nullopt;
  return service->pcCounts(InBox);
}
