// The Call page the program draws itself: wording, the status prompts, the incoming-call tip
// window, the call timing and the end sheet; and the call-log records of both modes.
#include "CompoundCallController.h"
#include "ModalQuestions.h"

#include "CallNeighbours.h"
#include "CallRecordController.h"
#include "CallRecordStore.h"
#include "ComingWindow.h"
#include "ConfigService.h"
#include "DeviceVolume.h"
#include "FrameworkLinks.h"
#include "MainWindowNeighbour.h"
#include "Neighbourhood.h"
#include "PhonebookNeighbour.h"
#include "QELAlertPanel.h"
#include "QELUIManager.h"
#include "TextFormats.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateTime>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QWindow>
#include <cmath>

namespace {
// The status grows a dot at a time while the call is set up ("Status: Calling...").
const char *const kPromptSteps[] = {"", ".", "..", "...", "..."};
constexpr int kDefaultTipCloseSeconds = 5;
} // namespace

QString CompoundCallController::word(const QString &key) const {
  return Map_Name_Item_of_IndexString(key);
}

// The call's notices only inform: they never wait, so that a notice raised while a package is
// handled (the audio channel at connect) leaves the packages after it, the device's removal
// among them, flowing.
void CompoundCallController::alert(const QString &titleKey, const QString &messageKey) {
  NSBeginAlertPanelExt(word(titleKey), word(messageKey), word(QStringLiteral("OK")));
}

void CompoundCallController::alertWithItemTitle(const QString &messageKey) {
  NSBeginAlertPanelExt(Map_Name_Item_of_Index(14), word(messageKey), word(QStringLiteral("OK")));
}

// ---- page set-up ----

void CompoundCallController::initializeNibResources() {
  if (!page) {
    ownPage_ = std::make_unique<CallPage>();
    page = ownPage_.get();
  }
  if (qelSkinManager) {
    const QList<QPair<QObject *, const char *>> skinned = {
        {page->endSheet, "CallEndWindow"},
        {page->endSheet->text, "LabelCallEnd"},
        {page->endSheet->time, "LabelCallEndTime"},
        {page->callName, "LabelCallName"},
        {page->dialNumber, "DialNumber_inputfield"},
        {page->dialStatus, "LabelDialStatus"},
        {page->tipWindow, "WindowOfIncomingCallTip"},
        {page->tipWindow->ok, "btnOfOKForIncomingWindow"},
    };
    for (const auto &[control, key] : skinned)
      FrameworkLinks::registerController(qelSkinManager, control, QLatin1String(key), false);
  }
  m_connectTime = 0;
  page->dial->setEnabled(false);
  page->missedCallMark->hide();
  page->dialNumber->setEnabled(false);
  page->dialNumber->clear();
  const QString toDisplay =
      ConfigService::readValue(QStringLiteral("Call"), QStringLiteral("phoneNumberToDisplay")).toString();
  if (!toDisplay.isEmpty())
    page->dialNumber->setText(toDisplay);
  initMultipleCallNib();
  CallStyleSheet *styleSheet = page->selectDialCallStyleWin;
  connect(styleSheet->ok, &QPushButton::clicked, this,
          [this] { selectDialCallStyleOK(page->selectDialCallStyleWin->ok); });
  connect(styleSheet->cancel, &QPushButton::clicked, this,
          [this] { selectDialCallStyleCancel(page->selectDialCallStyleWin->cancel); });
  connect(page->dialNumber, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
  connect(page->dial, &QPushButton::clicked, this, [this] { selectDialCallStyle(page->dial); });
  // Return in the number field is the Dial button, when the button offers it.
  connect(page->dialNumber, &QLineEdit::returnPressed, this, [this] {
    if (page->dial->isEnabled() && page->dial->isVisibleTo(page))
      page->dial->click();
  });
  connect(page->hangup, &QPushButton::clicked, this, [this] { hangClicked(page->hangup); });
  connect(page->hold, &QPushButton::clicked, this, [this] { callHold(page->hold); });
  connect(page->multipleCall, &QPushButton::clicked, this, [this] { multipleCall(page->multipleCall); });
  connect(page->record, &QPushButton::clicked, this, [this] { gotoCallRecord(page->record); });
  connect(page->backSpace, &QPushButton::clicked, this, [this] { backSpace(page->backSpace); });
  connect(page->microPhone, &QPushButton::clicked, this, [this] { microPhoneButtonClicked(page->microPhone); });
  connect(page->speaker, &QPushButton::clicked, this, [this] { speakerButtonClicked(page->speaker); });
  connect(page->microPhoneVolume, &QSlider::valueChanged, this,
          [this] { microPhoneVolumeSliderChanged(page->microPhoneVolume); });
  connect(page->speakerVolume, &QSlider::valueChanged, this,
          [this] { speakerVolumeSliderChanged(page->speakerVolume); });
  for (QPushButton *key : page->keypad)
    connect(key, &QPushButton::clicked, this, [this, key] { dialNumberButnClicked(key); });
  // The mark leads to the calls it tells of.
  connect(page->missedCallMark, &QPushButton::clicked, this, [this] {
    hideMissedCallMark();
    notifyChangeTabViewItem(QStringLiteral("Record"));
    if (g_CallRecordController)
      g_CallRecordController->showRecordsOfKind(0);
  });
  CallTipWindow *tip = page->tipWindow;
  connect(tip->answer, &QPushButton::clicked, this, [this] { incomingCallTipAnswer(page->tipWindow->answer); });
  connect(tip->hangup, &QPushButton::clicked, this, [this] { incomingCallTipHangup(page->tipWindow->hangup); });
  connect(tip->ok, &QPushButton::clicked, this, [this] { incomingCallTipOKClicked(page->tipWindow->ok); });
  changeNibLanguage();
}

void CompoundCallController::initMultipleCallNib() {
  const bool multiple = supportMultipleCall();
  page->callerTable->setVisible(multiple);
  page->hold->setVisible(multiple);
  page->multipleCall->setVisible(multiple);
  page->hold->setEnabled(false);
  page->multipleCall->setEnabled(false);
}

void CompoundCallController::changeNibLanguage() {
  if (!page)
    return;
  CallTipWindow *tip = page->tipWindow;
  tip->title->setText(word(QStringLiteral("You have a incoming call.")));
  tip->nameCaption->setText(word(QStringLiteral("Name:")));
  tip->numberCaption->setText(word(QStringLiteral("Number:")));
  tip->ok->setText(word(QStringLiteral("OK")));
  tip->answer->setText(word(QStringLiteral("Answer")));
  tip->hangup->setText(word(QStringLiteral("Hang up")));
  if (page->callName->text().isEmpty())
    page->callName->setText(QString());
  if (m_callStage == kIdle)
    setStatus(QStringLiteral("Status:Idle"));
  else if (m_callStage == kActive)
    setStatus(QStringLiteral("Status:In use"));
  // Worded while hidden too: the notice's room is the room its words take.
  page->audioNotice->setText(
      word(QStringLiteral("Couldn't create an audio channel.  Check your audio device connections and try again.")));
  page->record->setText(word(QStringLiteral("Record")));
  page->backSpace->setText(word(QStringLiteral("BackSpace")));
  page->microPhone->setText(word(QStringLiteral("MicroPhone")));
  page->speaker->setText(word(QStringLiteral("Speaker")));
  // The sliders have no caption of their own; a screen reader names them after their buttons.
  page->microPhoneVolume->setAccessibleName(page->microPhone->text());
  page->speakerVolume->setAccessibleName(page->speaker->text());
  page->dial->setText(word(isAnswerable() ? QStringLiteral("Answer") : QStringLiteral("Dial")));
  page->hangup->setText(word(QStringLiteral("Hang up")));
  page->hold->setText(word(m_callStage == kHeld ? QStringLiteral("Resume") : QStringLiteral("Hold")));
  page->multipleCall->setText(word(QStringLiteral("Multiple Call")));
  // The mark is worded whether or not its tab is in sight: hidden only when nothing was missed.
  if (!page->missedCallMark->isHidden())
    wordMissedCallMark();
  page->callerTable->setHorizontalHeaderLabels(
      {word(QStringLiteral("Name/Phone Number")), word(QStringLiteral("State"))});
  CallStyleSheet *styleSheet = page->selectDialCallStyleWin;
  styleSheet->setWindowTitle(word(QStringLiteral("Call")));
  styleSheet->voiceCell->setText(word(QStringLiteral("Voice Call")));
  styleSheet->videoCell->setText(word(QStringLiteral("Video Call")));
  styleSheet->ok->setText(word(QStringLiteral("OK")));
  styleSheet->cancel->setText(word(QStringLiteral("Cancel")));
  initSearchField();
}

// ---- the number field's search menu ----

void CompoundCallController::initSearchField() {
  QMenu *menu = page->searchMenu;
  menu->clear();
  menu->setTitle(word(QStringLiteral("Search contact menu")));
  page->searchMenuButton->setToolTip(menu->title());
  page->searchMenuButton->setText(QStringLiteral("\u25BE"));
  menu->addAction(word(QStringLiteral("Select contact")), this, [this] { showSelectWindow(); });
  if (recentSearches_.isEmpty())
    return;
  menu->addSeparator();
  for (const QString &number : std::as_const(recentSearches_))
    menu->addAction(number, this, [this, number] {
      // During a call the field belongs to the call (DTMF digits, the caller's number).
      if (page->dialNumber->isEnabled())
        setNumberField(number);
    });
}

void CompoundCallController::addRecentSearch(const QString &number) {
  constexpr int kMaxRecentSearches = 10;
  if (number.isEmpty())
    return;
  recentSearches_.removeAll(number);
  recentSearches_.prepend(number);
  while (recentSearches_.size() > kMaxRecentSearches)
    recentSearches_.removeLast();
  if (page)
    initSearchField();
}

void CompoundCallController::showSelectWindow(QObject *) {
  if (PhonebookNeighbour *phonebook = Neighbourhood::phonebook())
    phonebook->showContactPickerForCall(wndMain ? wndMain.data() : page.data());
}

// ---- the call-kind sheet ----

void CompoundCallController::selectDialCallStyleOK(QObject *) {
  CallStyleSheet *styleSheet = page->selectDialCallStyleWin;
  const bool voice = styleSheet->dialCallStyle->checkedId() == 0;
  styleSheet->hide();
  if (voice)
    originateVoiceCall();
}

void CompoundCallController::selectDialCallStyleCancel(QObject *) {
  setNumberField(QString());
  page->selectDialCallStyleWin->hide();
}

void CompoundCallController::letPhoneNumberDisplayedOnInputBox(QObject *) {
  ConfigService *switches = ConfigService::sharedConfigService();
  const QString number = switches ? switches->readDisplayInTheInputBoxSpecialPhoneNum().toString() : QString();
  if (number.isEmpty())
    return;
  notificationCenter->postNotificationName(QStringLiteral("SpecialPhoneNumber"), this,
                                           {{QString::fromLatin1(kCallWithPhoneNumber), number}});
  notifyChangeTabViewItem(QStringLiteral("Call"));
}

void CompoundCallController::updateLanguages(const Notification &) {
  changeNibLanguage();
}

// ---- small page helpers ----

void CompoundCallController::setStatus(const QString &wordingKey) {
  // A status of a stage the animation does not run in ends the animation at once.
  if (!promptStageHolds())
    promptTimer_.stop();
  if (page)
    page->dialStatus->setText(word(wordingKey));
  publishCallState();
}

void CompoundCallController::setCallName(const QString &number) {
  const QString name = phonebookNameOf(number);
  if (page)
    page->callName->setText(name);
  notificationCenter->postNotificationName(QString::fromLatin1(kSetCallName), this,
                                           {{QString::fromLatin1(kSetCallName), name}});
}

void CompoundCallController::showMissedCallMark() {
  if (!page)
    return;
  QPushButton *mark = page->missedCallMark;
  if (mark->icon().isNull() && qelSkinManager) {
    // The toolbar's picture is a strip of its four states (up, in, down, disabled) side by side:
    // the mark shows the first, not the strip squeezed.
    const QImage strip = qelSkinManager->imageNamed(QStringLiteral("tbCall.png"));
    const QImage image = strip.copy(0, 0, strip.width() / 4, strip.height());
    if (!image.isNull())
      mark->setIcon(QIcon(QPixmap::fromImage(image)));
  }
  wordMissedCallMark();
  mark->show();
}

void CompoundCallController::wordMissedCallMark() {
  if (!page)
    return;
  QPushButton *mark = page->missedCallMark;
  mark->setText(missedCalls_ > 0 ? fillWordedFormat(word(QStringLiteral("Missed calls: %d")), {missedCalls_})
                                 : word(QStringLiteral("Missed Call")));
  mark->setToolTip(word(QStringLiteral("Missed Call")));
}

bool CompoundCallController::recordPageOffered() const {
  const MainWindowNeighbour *main = Neighbourhood::mainWindow();
  return !main || main->toolbarItemEnabled(QStringLiteral("Record"));
}

// The page's ways to the log (its Record button and the missed-calls mark) are offered exactly
// when the toolbar offers the log.
void CompoundCallController::toolbarItemsEnableChanged(const Notification &) {
  if (!page)
    return;
  const bool offered = recordPageOffered();
  page->record->setEnabled(offered);
  page->missedCallMark->setEnabled(offered);
}

void CompoundCallController::hideMissedCallMark() {
  missedCalls_ = 0;
  if (page)
    page->missedCallMark->hide();
}

void CompoundCallController::clearCallName() {
  if (page)
    page->callName->clear();
  notificationCenter->postNotificationName(QString::fromLatin1(kSetCallName), this,
                                           {{QString::fromLatin1(kSetCallName), QString()}});
}

void CompoundCallController::showAudioNotice(bool shown) {
  if (page)
    page->audioNotice->setVisible(shown);
}

void CompoundCallController::setMenuItems(bool accept, bool reject) {
  menuAccept_ = accept;
  menuReject_ = reject;
  if (auto *main = Neighbourhood::mainWindow())
    main->setCallMenuItemEnable(accept, true, reject, true);
}

void CompoundCallController::enableDial(bool on) {
  if (page)
    page->dial->setEnabled(on);
  publishCallState();
}

void CompoundCallController::enableHangup(bool on) {
  if (page)
    page->hangup->setEnabled(on);
  publishCallState();
}

QVariantMap CompoundCallController::callState() const {
  return publishedState_;
}

void CompoundCallController::publishCallState(bool force) {
  const bool answerable = isAnswerable();
  // A ringing call is answered at once, on the page or its tip: a notice told meanwhile (or up
  // already) is read beside it and holds no window until the ring ends.
  ModalQuestions::setNoticesHold(!answerable);
  // The page's Dial button answers a ringing call: it says so.
  if (page)
    page->dial->setText(word(answerable ? QStringLiteral("Answer") : QStringLiteral("Dial")));
  const QString status = promptTimer_.isActive() && promptStageHolds()
                             ? promptText_
                             : (page ? page->dialStatus->text() : word(QStringLiteral("Status:Idle")));
  const QVariantMap state{
      {QStringLiteral("CallStage"), m_callStage},
      {QStringLiteral("CallStatus"), status},
      // Idle, the plug-in's Dial is offered as the page's is (not without a device or voice).
      // During a call the page's Dial holds, swaps or answers; a new number is refused there, so
      // none is offered.
      {QStringLiteral("CanDial"), m_callStage == kIdle && page && page->dial->isEnabled()},
      {QStringLiteral("CanAnswer"), answerable},
      {QStringLiteral("CanHangup"), m_callStage != kIdle && page && page->hangup->isEnabled()},
      // The page's own call (a waiting call that took its place too); none while idle, where
      // the number is the user's to type.
      {QStringLiteral("CallNumber"), m_callStage != kIdle ? m_dialNumberString : QString()},
      {QStringLiteral("Muted"), microPhoneIsMute_},
  };
  if (!force && state == publishedState_)
    return;
  publishedState_ = state;
  notificationCenter->postNotificationName(QString::fromLatin1(kCallStateChanged), this, state);
}

void CompoundCallController::enableNumberField(bool on) {
  if (page)
    page->dialNumber->setEnabled(on);
}

void CompoundCallController::setNumberField(const QString &text) {
  if (page)
    page->dialNumber->setText(text);
}

QString CompoundCallController::numberFieldText() const {
  return page ? page->dialNumber->text() : QString();
}

// ---- the status animation ----

// One timer on the main thread animates the status label; a new prompt replaces the running one.
void CompoundCallController::spinDialPrompt(const QString &wordingKey) {
  promptKey_ = wordingKey;
  promptText_ = word(wordingKey);
  promptStep_ = 0;
  promptTimer_.start();
  promptTick();
  publishCallState();
}

bool CompoundCallController::promptStageHolds() const {
  return m_callStage == kDialling || m_callStage == kIncoming ||
         (m_callStage == kAnswering && promptKey_ == QStringLiteral("Status:connect"));
}

void CompoundCallController::promptTick() {
  if (!promptStageHolds()) {
    promptTimer_.stop();
    return;
  }
  if (page)
    page->dialStatus->setText(promptText_ + QLatin1String(kPromptSteps[promptStep_ % 5]));
  ++promptStep_;
}

// ---- incoming calls ----

void CompoundCallController::showIncomingCall(const QString &number) {
  notificationCenter->postNotificationName(QString::fromLatin1(kIncomingCall), this,
                                           {{QStringLiteral("IncomingPhoneNumber"), number}});
  if (m_callStage != kIdle && m_callStage != kWaiting) {
    if (m_callStage == kIncoming)
      playSound(kSoundIncomingCall);
  } else {
    notifyDataServiceSwitch(true);
    m_hasIncomingCall = true;
    m_callStyle = 0;
    m_dialNumberString = number;
    setNumberField(number);
    enableDial(true);
    enableHangup(true);
    setMenuItems(true, true);
    enableNumberField(false);
    promptIncomingCallOfNumber(number);
  }
  if (supportMultipleCall())
    checkCallerState();
}

void CompoundCallController::showWaitingCall(const QString &number) {
  const bool tipPath = supportCallWait() && m_callStage == kActive;
  if (supportMultipleCall() && !tipPath) {
    setCallStage(kWaiting);
    checkCallerState();
    showIncomingCall(number);
    return;
  }
  if (m_callStage == kIdle || number.isEmpty())
    return;
  const bool tipStillWaiting = tipHoldsSecondCall_ && connectTimeInCallTip_ == 0;
  const bool alreadyWaiting = tipStillWaiting && number != phoneNumberInCallTip_;
  if (!supportCallWait() || (tipHoldsSecondCall_ && number != phoneNumberInCallTip_)) {
    // A call this page cannot offer (call waiting off, or two calls already on the page) is
    // refused at once, as a busy line would be, and logged as missed: it never rings unseen.
    // A network offers one waiting call at a time: beside one still waiting the release would
    // not tell the two apart, so that one is only logged.
    if (!alreadyWaiting)
      sendCHLDCmdWithOption(0);
    addRecord({{QStringLiteral("mobilephone"), number},
               {QStringLiteral("date"), QDateTime::currentDateTimeUtc()},
               {QStringLiteral("calltime"), durationText(0)}},
              kRecordMissed);
    return;
  }
  phoneNumberInCallTip_ = number;
  tipHoldsSecondCall_ = true;
  connectTimeInCallTip_ = 0;
  tipCallActive_ = false;
  // The page's own call on hold is up all the same: the waiting call can be answered at once
  // (the modem then makes it the active one and keeps the page's call held).
  if (m_callStage == kHeld) {
    mainCallHeld_ = true;
    announceWaitingCall();
    return;
  }
  // While the page's own call is not yet connected (dialled, ringing or being answered), the
  // waiting call is shown and can be refused; it is answered once the page's call is up.
  if (m_callStage != kActive) {
    doIncomingCallNotification(number);
    return;
  }
  announceWaitingCall();
}

// The page's call is up and a second call waits: the page's, the tip's and the plug-in's Answer
// answer it.
void CompoundCallController::announceWaitingCall() {
  setCallStage(kWaiting);
  enableDial(true);
  doIncomingCallNotification(phoneNumberInCallTip_);
}

void CompoundCallController::promptIncomingCallOfNumber(const QString &number) {
  // A call that rings while the user works elsewhere (another window, a question, the main window
  // away or typed in) brings nothing forward and turns no page: the tip offers Answer and Hang up.
  const bool outOfReach = pageOutOfReach();
  if (outOfReach || ConfigService::readBool(QStringLiteral("Call"), QStringLiteral("ShowIncomingCallNotify")))
    doIncomingCallNotification(number);
  if (m_callStage == kIdle) {
    setCallStage(kIncoming);
    playSound(kSoundIncomingCall);
    spinDialPrompt(QStringLiteral("Status: Incomming call"));
  } else if (m_callStage == kWaiting) {
    spinDialPrompt(QStringLiteral("Status: Waiting call"));
  }
  setCallName(number);
  m_connectTime = 0;
  if (!outOfReach)
    notifyChangeTabViewItem(QStringLiteral("Call"));
  if (ConfigService::readBool(QStringLiteral("Call"), QStringLiteral("PromptWhenIncomingCall")))
    showMissedCallMark();
}

void CompoundCallController::doIncomingCallNotification(const QString &number) {
  if (!page || !page->tipWindow)
    return;
  CallTipWindow *tip = page->tipWindow;
  // The tip holds the second call and its buttons act on that call: a third caller rings on the
  // page (whose Answer takes it) and never takes the tip's number.
  if (tipHoldsSecondCall_ && !phoneNumberInCallTip_.isEmpty() && number != phoneNumberInCallTip_)
    return;
  tipShowsPageCall_ = false;
  hasIncomingCallInTip_ = true;
  const bool waitingBesideOwnCall = tipHoldsSecondCall_ && m_callStage != kActive && m_callStage != kWaiting;
  if ((m_callStage == kWaiting || waitingBesideOwnCall) && supportCallWait() &&
      (!supportMultipleCall() || !phoneNumberInCallTip_.isEmpty())) {
    tip->title->setText(word(QStringLiteral("Call Waiting")));
    tip->answer->show();
    tip->hangup->show();
    tip->answer->setEnabled(m_callStage == kWaiting);
    tip->hangup->setEnabled(true);
    tip->ok->hide();
    tipCloseTimer_.stop();
  } else if (!tipHoldsSecondCall_ && pageOutOfReach() && (m_callStage == kIdle || m_callStage == kIncoming)) {
    // The page's Answer and Hang up are out of the user's reach (a question holds them, or the
    // user works elsewhere): the tip offers them itself, for as long as the call rings.
    tip->title->setText(word(QStringLiteral("You have a incoming call.")));
    tip->answer->show();
    tip->hangup->show();
    tip->answer->setEnabled(true);
    tip->hangup->setEnabled(true);
    tip->ok->hide();
    tipCloseTimer_.stop();
  } else {
    tip->title->setText(word(m_callStage == kWaiting ? QStringLiteral("You have a waiting call.")
                                                     : QStringLiteral("You have a incoming call.")));
    initialzeIncomingCallNotify();
  }
  tip->number->setText(number);
  tip->name->setText(phonebookNameOf(number));
  tip->setWindowTitle(word(QStringLiteral("Call")));
  showTipWindow();
}

bool CompoundCallController::questionOpen() {
  return QGuiApplication::modalWindow() != nullptr;
}

bool CompoundCallController::pageOutOfReach() const {
  if (questionOpen())
    return true;
  // Without a main window (a page hosted on its own) there is no window to keep the keys in.
  if (!wndMain)
    return false;
  if (wndMain->isMinimized())
    return true;
  // The simple window is in use: the page lives in the complete window, put away.
  if (page && page->window() != page && page->window() != wndMain.data())
    return true;
  // Closed to the tray, or put away for the other window model (a window never shown yet is the
  // page's, as at start).
  if (wndMain->isHidden())
    return wndMain->testAttribute(Qt::WA_WState_ExplicitShowHide);
  for (const QDialog *d : wndMain->findChildren<QDialog *>())
    if (d->isVisible() && d->isModal())
      return true;
  // The user works in another window, or types in this one: a page turned now would take the
  // keys typed next.
  if (!wndMain->isActiveWindow())
    return true;
  const QWidget *focus = QApplication::focusWidget();
  return focus && focus->window() == wndMain && focus->testAttribute(Qt::WA_InputMethodEnabled) &&
         !(page && page->isAncestorOf(focus));
}

QPoint CompoundCallController::tipPlace(const QSize &tip, const QMargins &frame, const QRect &screen) {
  constexpr int kGap = 12;
  const QSize outer = tip.grownBy(frame);
  return {screen.right() - kGap - outer.width() + 1, screen.bottom() - kGap - outer.height() + 1};
}

void CompoundCallController::showTipWindow() {
  CallTipWindow *tip = page->tipWindow;
  if (!tip->isVisible()) {
    // Its frame is known once it has been shown; before, the main window's stands for it.
    const QWidget *framed = tip->windowHandle() && tip->frameGeometry() != tip->geometry() ? tip : wndMain.data();
    QMargins frame;
    if (framed) {
      const QRect outer = framed->frameGeometry(), inner = framed->geometry();
      frame = {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
               outer.bottom() - inner.bottom()};
    }
    const QScreen *screen = wndMain && wndMain->screen() ? wndMain->screen() : QGuiApplication::primaryScreen();
    tip->adjustSize();
    if (screen)
      tip->move(tipPlace(tip->size(), frame, screen->availableGeometry()));
  }
  ComingWindow::of(tip, ComingWindow::StandsBesideDialogs)->present();
}

void CompoundCallController::initialzeIncomingCallNotify() {
  CallTipWindow *tip = page->tipWindow;
  tip->answer->hide();
  tip->hangup->hide();
  tip->ok->show();
  setCloseIncomingCallWinTime();
}

void CompoundCallController::setCloseIncomingCallWinTime() {
  tipCloseTimer_.stop();
  const QVariant configured = ConfigService::readValue(QStringLiteral("Call"), QStringLiteral("IncomingCallClosetime"));
  const int seconds = configured.isValid() ? configured.toInt() : kDefaultTipCloseSeconds;
  if (seconds > 0)
    tipCloseTimer_.start(std::min(seconds, 24 * 3600) * 1000);
}

void CompoundCallController::closeTipWindow() {
  tipShowsPageCall_ = false;
  tipCloseTimer_.stop();
  if (page && page->tipWindow)
    ComingWindow::of(page->tipWindow, ComingWindow::StandsBesideDialogs)->withdraw();
}

void CompoundCallController::incomingCallTipOKClicked(QObject *) {
  closeTipWindow();
  if (ConfigService *switches = ConfigService::sharedConfigService();
      switches && switches->isGoToCallViewWhenIncoming())
    notifyChangeTabViewItem(QStringLiteral("Call"));
}

// ---- timing and end of call ----

void CompoundCallController::scheduleTimerForCallTiming() {
  callTimingTimer_.start();
  updateCallTiming();
}

void CompoundCallController::invalidateTimerForCallTiming() {
  callTimingTimer_.stop();
  if (page)
    page->timing->clear();
}

void CompoundCallController::updateCallTiming() {
  const qint64 seconds = m_connectTime > 0 ? std::max<qint64>(0, referenceSeconds() - m_connectTime) : 0;
  if (page)
    page->timing->setText(fillWordedFormat(word(QStringLiteral("Time:%02d:%02d:%02d")),
                                           {seconds / 3600, (seconds / 60) % 60, seconds % 60}));
}

void CompoundCallController::promptCallEndStatus(qint64 seconds) {
  if (!page || !page->endSheet)
    return;
  CallEndSheet *sheet = page->endSheet;
  sheet->setWindowTitle(word(QStringLiteral("Call")));
  sheet->text->setText(word(QStringLiteral("Call Ended")));
  sheet->time->setText(durationText(seconds));
  if (!sheet->isVisible() && !ComingWindow::of(sheet)->isWaiting()) {
    if (wndMain && sheet->parentWidget() != wndMain && wndMain->isVisible())
      sheet->setParent(wndMain, sheet->windowFlags());
    // It tells of the end beside the window the user types in, never taking the keys from it.
    if (wndMain && wndMain->isVisible())
      ComingWindow::of(sheet)->present();
    endSheetTimer_.start(endNoteMs_);
  }
}

void CompoundCallController::closeCallEndWindow() {
  if (page && page->endSheet)
    ComingWindow::of(page->endSheet)->withdraw();
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("enabelBtn"));
}

// ---- audio-related requests of the plug-in ----

void CompoundCallController::releaseMute() {
  microPhoneIsMute_ = false;
  if (audioPath_)
    audioPath_->setMicrophoneMuted(false);
}

void CompoundCallController::setMuteBtnDownFromBundle(const Notification &) {
  microPhoneIsMute_ = true;
  if (audioPath_)
    audioPath_->setMicrophoneMuted(true);
  publishCallState();
}

void CompoundCallController::setMuteBtnUpFromBundle(const Notification &) {
  releaseMute();
  publishCallState();
}

void CompoundCallController::setVolumeFromBundle(const Notification &n) {
  volume_ = std::clamp(n.userInfo.value(QString::fromLatin1(kVolumeSliderChange)).toDouble(), 0.0, 1.0);
  setDefaultOutputDeviceVolume(float(volume_));
}

// ---- microphone and speaker volume ----

namespace {
// Shows or hides a volume slider, set first to the device's volume when it appears.
void toggleVolumeSlider(QSlider *slider, float volume) {
  if (!slider)
    return;
  if (slider->isVisibleTo(slider->parentWidget())) {
    slider->hide();
    return;
  }
  const QSignalBlocker quiet(slider);
  slider->setValue(int(std::lround(volume * 100.0f)));
  slider->show();
}
} // namespace

void CompoundCallController::microPhoneButtonClicked(QObject *) {
  if (page)
    toggleVolumeSlider(page->microPhoneVolume, getDefaultInputDeviceVolume());
}

void CompoundCallController::speakerButtonClicked(QObject *) {
  if (page)
    toggleVolumeSlider(page->speakerVolume, getDefaultOutputDeviceVolume());
}

void CompoundCallController::microPhoneVolumeSliderChanged(QObject *sender) {
  if (auto *slider = qobject_cast<QSlider *>(sender))
    setDefaultInputDeviceVolume(float(slider->value()) / 100.0f);
}

void CompoundCallController::speakerVolumeSliderChanged(QObject *sender) {
  if (auto *slider = qobject_cast<QSlider *>(sender))
    setDefaultOutputDeviceVolume(float(slider->value()) / 100.0f);
}

// ---- call log ----

void CompoundCallController::addRecord(const QVariantMap &record, int type) {
  QVariantMap r = record;
  if (type == kRecordMissed)
    r.insert(QStringLiteral("callType"), CallRecordStore::kMissed);
  else if (type == kRecordReceived)
    r.insert(QStringLiteral("callType"), CallRecordStore::kReceived);
  else if (type == kRecordDialled)
    r.insert(QStringLiteral("callType"), CallRecordStore::kDialled);
  if (type == kRecordMissed) {
    notificationCenter->postNotificationName(QString::fromLatin1(kMissedCall), this);
    if (g_CallRecordController)
      g_CallRecordController->recieveMissedCallNotification();
    ++missedCalls_;
    showMissedCallMark();
  }
  currentRecord_ = r;
  if (g_CallRecordController)
    g_CallRecordController->addCallRecord(r);
  m_callRecordType = kRecordNone;
}

// Each call is logged once, when it ends: its direction, whether it was answered (an incoming
// call never connected is missed) and how long it was connected.
qint64 CompoundCallController::saveCallRecordOfMainCall() {
  const bool connected = m_connectTime > 0;
  const qint64 duration = connected ? std::max<qint64>(0, referenceSeconds() - m_connectTime) : 0;
  int type = kRecordDialled;
  if (m_hasIncomingCall)
    type = connected ? kRecordReceived : kRecordMissed;
  m_hasIncomingCall = false;
  addRecord({{QStringLiteral("mobilephone"), m_dialNumberString},
             {QStringLiteral("date"), QDateTime::currentDateTimeUtc()},
             {QStringLiteral("calltime"), durationText(duration)}},
            type);
  return duration;
}

qint64 CompoundCallController::saveCallRecordOfTipCall() {
  if (!tipHoldsSecondCall_)
    return -1;
  tipHoldsSecondCall_ = false;
  const bool answered = connectTimeInCallTip_ > 0;
  const qint64 duration = answered ? std::max<qint64>(0, referenceSeconds() - connectTimeInCallTip_) : 0;
  const QString number = phoneNumberInCallTip_;
  hasIncomingCallInTip_ = false;
  phoneNumberInCallTip_.clear();
  connectTimeInCallTip_ = 0;
  // With several calls the caller list logs every caller as it leaves.
  if (supportMultipleCall())
    return -1;
  addRecord({{QStringLiteral("mobilephone"), number},
             {QStringLiteral("date"), QDateTime::currentDateTimeUtc()},
             {QStringLiteral("calltime"), durationText(duration)}},
            answered ? kRecordReceived : kRecordMissed);
  return duration;
}

void CompoundCallController::saveCallRecordWithCaller(const QVariantMap &caller) {
  const qint64 start = caller.value(QStringLiteral("StartConnectTime")).toLongLong();
  const qint64 duration = start > 0 ? std::max<qint64>(0, referenceSeconds() - start) : 0;
  const bool incoming = caller.value(QStringLiteral("CallStyle")).toInt() == 1;
  const bool missed = incoming && start == 0;
  QVariantMap record{{QStringLiteral("mobilephone"), caller.value(QStringLiteral("PhoneNumber")).toString()},
                     {QStringLiteral("date"), QDateTime::currentDateTimeUtc()},
                     {QStringLiteral("calltime"), durationText(duration)}};
  record.insert(QStringLiteral("callType"), !incoming ? CallRecordStore::kDialled
                                            : missed  ? CallRecordStore::kMissed
                                                      : CallRecordStore::kReceived);
  currentRecord_ = record;
  if (g_CallRecordController)
    g_CallRecordController->addCallRecord(record);
  // Multi-call mode posts no missed-call notification; the page's mark still tells the user.
  if (missed) {
    ++missedCalls_;
    showMissedCallMark();
  }
}
