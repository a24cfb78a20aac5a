#pragma once

#include "BackendRequests.h"
#include "CallAudioPath.h"
#include "CallPackages.h"
#include "CallPage.h"
#include "CallsNeighbour.h"
#include "ComingWindow.h"
#include "QELUIController.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

// The controller of the Call tab: it places and answers the voice calls the modem makes, hangs
// them up, holds, swaps and joins them, sends DTMF digits, follows the backend's stage codes and
// caller lists, and keeps the call stage the rest of the program reads. Split by concern:
// CompoundCallController.cpp (life, registrations, device and network events, requests),
// CompoundCallControllerDial.cpp (dial, answer, hang-up, keypad, stage codes, disconnect),
// CompoundCallControllerMulti.cpp (caller lists, multi-call mode, the two-party case),
// CompoundCallControllerPage.cpp (page wording, prompts, tip window, timing, end sheet, log
// records). It is also the face of the voice calls and SIM services to the other subsystems
// (CallsNeighbour), passing the USSD and SIM toolkit operations on to their controllers.
class CompoundCallController : public QELUIController, public CallsNeighbour {
  Q_OBJECT
public:
  // The call stage: 0 idle, any other value a call in progress.
  enum Stage {
    kIdle = 0,
    kActive = 1,
    kHeld = 2,
    kTwoParties = 3,
    kDialling = 4,
    kIncoming = 16,
    kWaiting = 32,
    kAnswering = 64,
  };
  enum RecordType { kRecordNone = 0, kRecordMissed = 1, kRecordReceived = 2, kRecordDialled = 3 };

  explicit CompoundCallController(QObject *parent = nullptr);
  ~CompoundCallController() override;

  // Outlet: the page's own controls (made by the controller when the builder gives none).
  QPointer<CallPage> page;

  int callStage() const override { return m_callStage; }
  // Every change of the stage goes through here, so that the plug-in hears of it.
  void setCallStage(int stage) {
    if (m_callStage == kIdle && stage != kIdle)
      ++callNumber_;
    m_callStage = stage;
    if (stage != kWaiting)
      mainCallHeld_ = false;
    // A microphone muted for one call is not muted for the next.
    if (stage == kIdle)
      releaseMute();
    publishCallState();
  }
  // The notification that tells the call plug-in the one call state both halves show: the stage,
  // the page's status words and what the page's buttons offer.
  static constexpr const char *kCallStateChanged = "callStateChanged";
  // The state as last told, for tests: "CallStage", "CallStatus", "CanDial", "CanAnswer",
  // "CanHangup", "CallNumber", "Muted".
  QVariantMap callState() const;
  // A ringing or waiting call: Dial answers it (and says so).
  bool isAnswerable() const { return m_callStage == kIncoming || m_callStage == kWaiting; }
  bool is2GNetRegisted() const override { return Net2GFlag; }
  // The USSD controller's and the SIM toolkit's operations for the other subsystems; nothing
  // (false) while that controller is absent.
  bool callLogStillUnsaved() override;
  bool getConnectBtnEnableRadirer() const override;
  QObject *ussdHostController() const override;
  void setUssdBundleDelegate(QObject *delegate) override;
  void toolkitExitClicked() override;
  void toolkitSelectClicked(int index) override;

  // ---- page actions (also the main window's call menu items and the plug-in's requests) ----
  Q_INVOKABLE void selectDialCallStyle(QObject *sender = nullptr) override;
  Q_INVOKABLE void hangClicked(QObject *sender = nullptr) override;
  // Answers a ringing call, or dials as the Dial button would; nothing while idle.
  Q_INVOKABLE void answerCall(QObject *sender = nullptr);
  Q_INVOKABLE void dialNumberButnClicked(QObject *sender);
  Q_INVOKABLE void backSpace(QObject *sender = nullptr);
  Q_INVOKABLE void callHold(QObject *sender = nullptr);
  Q_INVOKABLE void multipleCall(QObject *sender = nullptr);
  Q_INVOKABLE void gotoCallRecord(QObject *sender = nullptr);
  Q_INVOKABLE void incomingCallTipAnswer(QObject *sender = nullptr);
  Q_INVOKABLE void incomingCallTipHangup(QObject *sender = nullptr);
  Q_INVOKABLE void incomingCallTipOKClicked(QObject *sender = nullptr);
  // The microphone and speaker buttons show or hide their sliders (set to the device volume);
  // the sliders set the default input and output device volume.
  Q_INVOKABLE void microPhoneButtonClicked(QObject *sender = nullptr);
  Q_INVOKABLE void speakerButtonClicked(QObject *sender = nullptr);
  Q_INVOKABLE void microPhoneVolumeSliderChanged(QObject *sender);
  Q_INVOKABLE void speakerVolumeSliderChanged(QObject *sender);
  // The number field's search menu: the contact picker for one number, whose choice comes back
  // as "makeCallWithPhoneNumber".
  Q_INVOKABLE void showSelectWindow(QObject *sender = nullptr);
  // The numbers of the search menu, the latest first.
  QStringList recentSearches() const { return recentSearches_; }
  // The call-kind sheet: OK dials when voice is chosen, Cancel empties the number field.
  Q_INVOKABLE void selectDialCallStyleOK(QObject *sender = nullptr);
  Q_INVOKABLE void selectDialCallStyleCancel(QObject *sender = nullptr);
  // Shows the configured special number in the call plug-in's input box ("SpecialPhoneNumber").
  Q_INVOKABLE void letPhoneNumberDisplayedOnInputBox(QObject *sender = nullptr);
  // The number field's filter: keeps 0-9 + P W * #, at most 32 of them.
  void controlTextDidChange();
  static QString filterDialNumber(const QString &text);

  // ---- notifications ----
  Q_INVOKABLE void makeCallWithPhoneNumber(const Notification &n);
  Q_INVOKABLE void dialNumberButnFromBundle(const Notification &n);
  Q_INVOKABLE void setMuteBtnDownFromBundle(const Notification &n);
  Q_INVOKABLE void setMuteBtnUpFromBundle(const Notification &n);
  Q_INVOKABLE void setVolumeFromBundle(const Notification &n);
  Q_INVOKABLE void updateNetworkStatus(const Notification &n);
  Q_INVOKABLE void devicePlugin(const Notification &n);
  Q_INVOKABLE void simReady(const Notification &n);
  Q_INVOKABLE void deviceRemoved(const Notification &n);
  Q_INVOKABLE void tabViewItemWillChange(const Notification &n);
  Q_INVOKABLE void notifyDeviceUnlockSuccess(const Notification &n);
  Q_INVOKABLE void notifyDeviceUnlockFailed(const Notification &n);
  Q_INVOKABLE void updateLanguages(const Notification &n);
  Q_INVOKABLE void toolbarItemsEnableChanged(const Notification &n = {});
  Q_INVOKABLE void machineWillSleep();

  // ---- backend packages ----
  Q_INVOKABLE void voiceInitFinished(const Notification &n);
  Q_INVOKABLE void initRgentPhone(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfIncomingCall(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfWaitingCall(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfCallStageChanged(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfRing(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfCheckCall(const Notification &n);
  Q_INVOKABLE void dealWithMultipleCallOptResult(const Notification &n);

  // The decoded forms the handlers pass on (tests drive them directly).
  void callStageDidChange(int code);
  void showIncomingCall(const QString &number);
  void showWaitingCall(const QString &number);
  void upDateCaller(const QList<CallPackages::CallerRecord> &callers);
  void receiveCallerListInSingleMode(const QList<CallPackages::CallerRecord> &callers);

  // ---- requests ----
  void sendCommandOfVoiceCallToNumber(const QString &number);
  void sendCommandOfHangupCall();
  void sendCommandOfAnswerCall();
  void sendCommandOfCallDTMF(QChar key);
  void sendCHLDCmdWithOption(quint32 option);
  void checkCallerState();
  // Sees every request as it goes to the backend (minor id and data); tests install one.
  using RequestObserver = BackendRequests::Observer;
  static void setRequestObserver(RequestObserver observer);

  // ---- call audio ----
  // Both do nothing when the audio is already in that state.
  void startVoiceDataSequenceGrabbing();
  void stopVoiceDataSequenceGrabbing();
  // The running call's audio path; null before the first call.
  CallAudioPath *audioPath() const { return audioPath_.get(); }
  // The voice-data service; the process-wide one unless a test installs its own before the
  // first call (not owned).
  void setVoiceDataConnection(SharedDistantConnection *link) { serverProto_ = link; }
  SharedDistantConnection *voiceDataConnection() const;
  bool isAudioRunning() const { return audioRunning_; }
  int audioStarts() const { return audioStarts_; }
  int audioStops() const { return audioStops_; }

  // ---- state read by the page, the plug-ins and the tests ----
  bool supportMultipleCall() const;
  bool supportCallWait() const;
  QString dialNumberString() const { return m_dialNumberString; }
  QString phoneNumberInCallTip() const { return phoneNumberInCallTip_; }
  bool hasIncomingCall() const { return m_hasIncomingCall; }
  bool hasIncomingCallInTip() const { return hasIncomingCallInTip_; }
  qint64 connectTime() const { return m_connectTime; }
  bool isDtmfEnabled() const { return m_isdtmfEnabled; }
  bool isVoiceOverUsbEnabled() const { return m_isVoiceOverUsbEnabled; }
  bool isUrgentCall() const { return m_isUrgentCall; }
  bool isMicrophoneMuted() const { return microPhoneIsMute_; }
  double volume() const { return volume_; }
  QStringList urgentCallNumbers() const { return urgentCallNumberList; }
  const QVariantList &callers() const { return callerArray_; }
  bool isCallTimerRunning() const { return callTimingTimer_.isActive(); }
  bool isPromptRunning() const { return promptTimer_.isActive(); }
  QString promptText() const { return promptText_; }
  bool isTipCloseScheduled() const { return tipCloseTimer_.isActive(); }
  int tipCloseIntervalMs() const { return tipCloseTimer_.isActive() ? tipCloseTimer_.interval() : -1; }
  // How often a note that goes by itself looks again whether the pointer left it.
  static constexpr int kPointerRecheckMs = ComingWindow::kPointerRecheckMs;
  int endNoteCloseIntervalMs() const { return endSheetTimer_.isActive() ? endSheetTimer_.interval() : -1; }
  // Seconds since 1 January 2001 (UTC), the time base of the connect times.
  static qint64 referenceSeconds();
  static QString durationText(qint64 seconds);
  // The caller-state texts of the caller table (not worded).
  static QString callerStateText(int state);

  // Device status as the device events set it.
  void netcardChanged(int code);
  bool isDeviceOnline() const { return m_netCardState == 0; }
  bool isSimReady() const { return m_simCardState == 0; }

protected:
  void initializeNibResources() override;
  void registerMessages() override;
  void initializeController() override;
  void loadCommonBundle() override;

private slots:
  void prepareForSleep(bool sleeping);

private:
  void sendRequest(int minor, const QByteArray &data = QByteArray());

  // Dial road.
  void originateVoiceCall();
  bool isUssdComand(const QString &text);
  void answerIncomingCall();
  void dealDialWithCallHoldStage();
  void dealDialWithCallHoldConnectedStage();
  void dealDialWithCallWaitStage();
  void hangupInSingleMode();
  void hangupWaitingCallFromMainPage();
  void responseToCallDisconnected();
  void incomingCallEstablished();
  void refreshVoiceAvailability();
  void changeCallWindow();
  void showMainCallAlone();
  void alertCallInProgress();
  void releaseMute();
  // Every call still up ends with the program (a logout's SIGTERM): the modem hangs up and each
  // call is logged, as an unplug logs it.
  void endCallsAtQuit();

  // Multi-call.
  void hangClickedWhenSupportMultipleCall();
  int checkDataCardCallState() const;
  void applyStageFromCallers(int stage);
  void setButtonState();
  void reloadCallerTable();
  void receiveHangupWhenHasCallInIncommingCallTip(const QList<CallPackages::CallerRecord> &callers);
  // The page's one call left, in its +CLCC state.
  void showOneCallInState(int state);
  void setBtnStateWithDialBtn(bool dial, bool hangup, bool hold, bool multiple);
  // Multi-call mode: the caller-list entry of the tip window's call (empty when the list does
  // not hold it), and the tip following that caller's state.
  QVariantMap tipCallerEntry() const;
  void followTipCaller();
  // The tip's call is the one waiting to be answered.
  bool tipCallWaits() const;
  void forgetTipCall();
  // Single-call mode: the page's held call is released by its id once the caller list gives it.
  bool releaseHeldFromList(const QList<CallPackages::CallerRecord> &callers);

  // Page.
  void changeNibLanguage();
  void initMultipleCallNib();
  void initSearchField();
  void addRecentSearch(const QString &number);
  void setStatus(const QString &wordingKey);
  void setCallName(const QString &number);
  // Empties the name on the page and in the plug-in.
  void clearCallName();
  // The page's mark of the calls missed since the user last looked at the log (also shown at a
  // ring with "PromptWhenIncomingCall").
  void showMissedCallMark();
  void wordMissedCallMark();
  // Shows the tip window above any open question, which does not block it: a ringing call is
  // answered whatever else the user was asked.
  void showTipWindow();
  // Where the tip's frame goes: the bottom right corner of the screen's room, where desktops
  // put what comes by itself, clear of the main window's toolbar (the window manager centred it
  // over the main window's top, on its Call and Record buttons). `frame` is the tip's frame
  // around its inside, `screen` the screen's room.
  static QPoint tipPlace(const QSize &tip, const QMargins &frame, const QRect &screen);
  // A question is open (a modal window of the program's).
  static bool questionOpen();
  // Whether the user cannot reach the page's Answer and Hang up now, or would lose keys to a page
  // turned to them: a question is open, the main window is away or not the one worked in, or a
  // text field of another page has the keys.
  bool pageOutOfReach() const;
  void hideMissedCallMark();
  // Whether the toolbar offers the log now.
  bool recordPageOffered() const;
  // The note on the page that the call runs without the computer's audio.
  void showAudioNotice(bool shown);
  void setMenuItems(bool accept, bool reject);
  void enableDial(bool on);
  void enableHangup(bool on);
  void enableNumberField(bool on);
  void setNumberField(const QString &text);
  QString numberFieldText() const;
  void spinDialPrompt(const QString &wordingKey);
  void promptTick();
  bool promptStageHolds() const;
  void announceWaitingCall();
  void promptIncomingCallOfNumber(const QString &number);
  void doIncomingCallNotification(const QString &number);
  void initialzeIncomingCallNotify();
  void setCloseIncomingCallWinTime();
  void closeTipWindow();
  void scheduleTimerForCallTiming();
  void invalidateTimerForCallTiming();
  void updateCallTiming();
  void promptCallEndStatus(qint64 seconds);
  void closeCallEndWindow();
  void alert(const QString &titleKey, const QString &messageKey);
  // Posts the call state when it differs from the one last posted (always with `force`).
  void publishCallState(bool force = false);
  void alertWithItemTitle(const QString &messageKey);
  QString word(const QString &key) const;

  // Call log.
  // Each answers the duration it logged in seconds, or -1 when the record has none.
  qint64 saveCallRecordOfMainCall();
  qint64 saveCallRecordOfTipCall();
  void saveCallRecordWithCaller(const QVariantMap &caller);
  void addRecord(const QVariantMap &record, int type);

  int m_callStage = kIdle;
  int m_callStyle = 0;
  QString m_dialNumberString;
  QString phoneNumberInCallTip_;
  qint64 m_connectTime = 0;
  qint64 connectTimeInCallTip_ = 0;
  bool m_hasIncomingCall = false;
  bool hasIncomingCallInTip_ = false;
  // The tip window holds a second call (a waiting call, in single-call mode), not the ring of
  // the page's own.
  bool tipHoldsSecondCall_ = false;
  // The tip's call is the active one (answered from the tip, not swapped back since).
  bool tipCallActive_ = false;
  // The tip shows the page's own call, answered there while the page was out of the user's
  // reach: it stays, with Hang up, for as long as that call is up.
  bool tipShowsPageCall_ = false;
  // A call waits (kWaiting) beside the page's own call, which is on hold, not active.
  bool mainCallHeld_ = false;
  // The page's held call hung up beside a waiting call: released by its id (CHLD 1x) when the
  // caller list names it, so that the waiting call keeps waiting; an Answer given meanwhile is
  // sent after the release.
  QString releaseHeldOnList_;
  bool answerAfterRelease_ = false;
  bool audioRunning_ = false;
  int m_callRecordType = kRecordNone;
  bool m_isdtmfEnabled = false;
  int m_netCardState = 1;
  int m_simCardState = 1;
  bool m_isVoiceOverUsbEnabled = false;
  bool Net2GFlag = false;
  QStringList urgentCallNumberList;
  bool m_isUrgentCall = false;
  QVariantList callerArray_;
  bool microPhoneIsMute_ = false;
  double volume_ = 1.0;
  QVariantMap currentRecord_;
  QStringList recentSearches_;
  QString networkStatus_;
  bool menuAccept_ = false;
  bool menuReject_ = false;
  int audioStarts_ = 0;
  int audioStops_ = 0;
  QVariantMap publishedState_;
  int missedCalls_ = 0;
  // Calls are counted as they begin on an idle line; each caller list asked for remembers the
  // call it was asked in, oldest first.
  int callNumber_ = 0;
  QList<int> listsAskedInCall_;

  QTimer promptTimer_;
  QString promptText_;
  QString promptKey_;
  int promptStep_ = 0;
  QTimer callTimingTimer_;
  QTimer tipCloseTimer_;
  QTimer endSheetTimer_;
  int endNoteMs_ = 2000;
  std::unique_ptr<CallPage> ownPage_;
  std::unique_ptr<CallAudioPath> audioPath_;
  SharedDistantConnection *serverProto_ = nullptr;
};

extern CompoundCallController *g_CompoundCallController;
