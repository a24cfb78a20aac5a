// SMSController: the message editor (new, reply, forward, to a number, a draft opened from the
// DraftBox) and drafts (through the backend, or straight into the PC DraftBox).
#include "ListFile.h"
#include "ModalQuestions.h"
#include "Neighbourhood.h"
#include "NotificationCenter.h"
#include "QELAlertPanel.h"
#include "QELMsgCenter.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SettingsNeighbour.h"
#include "SmsDraftRequest.h"
#include "SmsMessageKey.h"
#include "SmsRecord.h"
#include "SmsSendWindows.h"
#include "SmsSendWording.h"
#include "SmsService.h"
#include "ThreeWayQuestion.h"
#include "WindowManners.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimeZone>

using namespace smssend;

namespace {
constexpr int kMinorDelete = 92;
constexpr int kOperationDraft = 17;

QString withSeparator(const QString &number, const QString &separator) {
  if (number.isEmpty() || separator.isEmpty() || number.endsWith(separator.at(0)))
    return number;
  return number + separator;
}

bool isPcOrTcard(int position) {
  return position == AT_PC || position == AT_TCARD;
}
} // namespace

SmsEditorWindow *SMSController::messageWindow() {
  if (send_.messageWindow)
    return send_.messageWindow;
  auto *editor = new SmsEditorWindow(wndMain ? wndMain.data() : nullptr);
  send_.messageWindow = editor;
  wordEditor(editor);
  connect(editor->SendMessageBtn, &QPushButton::clicked, this, [this, editor] { sendMessage(editor->SendMessageBtn); });
  connect(editor->SaveToDraftBtn, &QPushButton::clicked, this,
          [this, editor] { saveMessageToDraft(editor->SaveToDraftBtn); });
  connect(editor->MessageWinCancelBtn, &QPushButton::clicked, this,
          [this, editor] { cancel(editor->MessageWinCancelBtn); });
  connect(editor, &SmsEditorWindow::cancelRequested, this, [this] { cancel(nullptr); });
  connect(editor->sendMessageText, &QPlainTextEdit::textChanged, this, [this] { textDidChangeForSMS(); });
  connect(editor->sendMessageTo, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
  initSearchField();
  registerSkinItems({{editor, "wndSMSMessageEdit"},
                     {editor->MessageWinCancelBtn, "btnSMSCancelEditMsg"},
                     {editor->SaveToDraftBtn, "btnSMSSaveToDraft"},
                     {editor->SendMessageBtn, "btnSMSSendMsg"},
                     {editor->sendMessageTo, "textSendMessageTo"},
                     {editor->receiverName, "labelSMSSendTo"},
                     {editor->textCount, "labelSMSTextCount"},
                     {editor->sendMessageText, "textSendMessage"}});
  return editor;
}

void SMSController::wordEditor(SmsEditorWindow *editor) {
  editor->toCaption->setText(word("To:"));
  editor->SendMessageBtn->setText(word("Send"));
  editor->SaveToDraftBtn->setText(word("SaveToDraft"));
  editor->MessageWinCancelBtn->setText(getControlWordingValueByKey(QStringLiteral("Cancel"), kModuleSms));
}

QString SMSController::stringForSMSEditor() const {
  return send_.messageWindow ? send_.messageWindow->sendMessageText->toPlainText() : QString();
}

void SMSController::setStringForSMSEditor(const QString &text) {
  // A text longer than five parts is cut before the editor takes it, with the word the editor's
  // own cut says: laid out whole first, a forwarded message of three million characters held the
  // window 32 s before that cut.
  const SmsTextCount count = SmsTextCount::of(text, currentSmsCodecSettings());
  messageWindow()->sendMessageText->setPlainText(count.text);
  if (count.cut)
    warnTextTooLong();
}

void SMSController::openMessageWin(bool freshContent) {
  SmsEditorWindow *editor = messageWindow();
  if (freshContent || !editor->isVisible()) {
    send_.openedText = stringForSMSEditor();
    send_.openedRecipients = editor->sendMessageTo->text();
  }
  QWidget *main = editor->parentWidget();
  if (hasModuleWith(QStringLiteral("Call"))) {
    // A free window over the main window, so the user can go on using the main window.
    editor->setWindowFlags(Qt::Window);
    editor->setWindowModality(Qt::NonModal);
    if (main) {
      const QRect m = main->frameGeometry(), inside = main->geometry();
      const QMargins frame(inside.left() - m.left(), inside.top() - m.top(), m.right() - inside.right(),
                           m.bottom() - inside.bottom());
      const QScreen *screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
      editor->move(composerPlace(m, frame, editor->size(), screen ? screen->availableGeometry() : QRect()));
    }
  } else {
    editor->setWindowFlags(Qt::Sheet | Qt::Dialog);
    editor->setWindowModality(main ? Qt::WindowModal : Qt::ApplicationModal);
  }
  // A window of its own, named for what it does (the desktop lists it by this name).
  editor->setWindowTitle(word("New Message"));
  editor->show();
  editor->raise();
  editor->activateWindow();
}

QPoint SMSController::composerPlace(const QRect &mainFrame, const QMargins &frame, const QSize &composer,
                                    const QRect &screen) {
  const QSize outer = composer.grownBy(frame);
  QRect place(QPoint(mainFrame.left() + (mainFrame.width() - composer.width()) / 2,
                     std::max(0, mainFrame.bottom() - 28 - composer.height())),
              outer);
  // A main window reaching below the screen (a tall window, a frame the start could not know)
  // took the composer's bottom off the screen with it.
  if (screen.isValid())
    place = WindowManners::keptInside(place, screen);
  return place.topLeft();
}

void SMSController::closeMessageWin() {
  if (!send_.messageWindow || !send_.messageWindow->isVisible())
    return;
  // Answers to saves made before now belong to a message the editor no longer shows, so none of
  // them gives the next message its Save button back: it starts with it.
  ++editorRun_;
  send_.messageWindow->SaveToDraftBtn->setEnabled(true);
  send_.messageWindow->hide();
}

void SMSController::newMessage(QObject *) {
  SmsEditorWindow *editor = messageWindow();
  send_.replyPrefill.clear();
  if (!editor->isVisible()) {
    editor->sendNumInfo->clear();
    editor->textCount->clear();
    editor->sendMessageTo->clear();
    editor->receiverName->clear();
    editor->sendMessageTo->setFocus();
    setStringForSMSEditor(QString());
    send_.isDraftSms = false;
    setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), false);
  }
  if (SmsService::sharedSmsService()->sendingSMSInBackGround())
    setSMSInterfaceWhenSendSMSONBackGround();
  // An editor already open keeps what the user typed in it, and a close still asks about it.
  openMessageWin(false);
}

void SMSController::replyMessage(QObject *sender) {
  SmsEditorWindow *editor = messageWindow();
  editor->textCount->clear();
  editor->receiverName->clear();
  // The reply button and the menu item take the selected message's number; a module that
  // filled the recipients field itself calls with no sender through sendMessageToNumber.
  const bool fromSelection = sender != editor;
  send_.replyPrefill.clear();
  if (fromSelection && !currentSMSRecord_.isEmpty()) {
    const QString number = SmsRecord::number(currentSMSRecord_).trimmed();
    if (!number.isEmpty() && !SmsRecipients::isDialable(number)) {
      // A sender that writes under a name has no number to answer to: said before anything is
      // written for it.
      NSBeginAlertPanelExt(word("Warning"),
                           word("This message came from \"%1\", a name and not a phone number: it cannot be "
                                "answered.")
                               .arg(number),
                           word("OK"));
      return;
    }
  }
  if (fromSelection) {
    editor->sendMessageTo->clear();
    if (!currentSMSRecord_.isEmpty()) {
      const QString number = SmsRecord::number(currentSMSRecord_);
      const QString special = specialNameOf(number);
      editor->sendMessageTo->setText(special.isEmpty() ? withSeparator(number, phoneSeparator()) : special);
      send_.replyPrefill = editor->sendMessageTo->text();
    }
  }
  send_.isDraftSms = false;
  setStringForSMSEditor(QString());
  openMessageWin();
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), false);
}

// A draft keeps the recipients as typed, separators too; only the separator Reply put after the
// number it filled in goes, while the field is still as Reply left it.
QString SMSController::draftRecipients() const {
  const QString typed = send_.messageWindow ? send_.messageWindow->sendMessageTo->text() : QString();
  const QString separator = phoneSeparator();
  if (typed.isEmpty() || typed != send_.replyPrefill || separator.isEmpty() || !typed.endsWith(separator))
    return typed;
  return typed.chopped(separator.size());
}

void SMSController::sendMessageToNumber(const QString &number) {
  SmsEditorWindow *editor = messageWindow();
  editor->sendMessageTo->setText(number);
  replyMessage(editor);
}

void SMSController::forwardMessage(QObject *) {
  SmsEditorWindow *editor = messageWindow();
  send_.replyPrefill.clear();
  send_.isDraftSms = getCurrentBox() == DraftBox && !currentSMSRecord_.isEmpty();
  if (send_.isDraftSms)
    send_.draft = SmsDraftKey::of(currentSMSRecord_, getCurrentPosition());
  editor->sendMessageTo->clear();
  editor->receiverName->clear();
  setStringForSMSEditor(currentSMSRecord_.isEmpty() ? QString() : SmsRecord::text(currentSMSRecord_));
  openMessageWin();
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), false);
}

bool SMSController::editorHoldsTypedText() const {
  const SmsEditorWindow *editor = send_.messageWindow;
  if (!editor || !editor->isVisible())
    return false;
  const QString text = stringForSMSEditor();
  const QString separator = phoneSeparator();
  const QStringList to = SmsRecipients::items(editor->sendMessageTo->text(), separator);
  if (text.isEmpty() && to.isEmpty())
    return false;
  return text != send_.openedText || to != SmsRecipients::items(send_.openedRecipients, separator);
}

void SMSController::cancel(QObject *) {
  if (!editorHasUnsavedDraft() && editorHoldsTypedText()) {
    // Typed and never saved: the user says what becomes of it. Esc and the question's close
    // button keep the editor as it is.
    ThreeWayQuestion::begin(questionTitle(), word("This message has not been saved. Save it as a draft?"),
                            word("Save as Draft"), word("Discard"), word("Keep Editing"), [this](int answer) {
                              if (answer == ModalQuestions::kDefaultAnswer && editorHoldsTypedText())
                                saveMessageToDraft();
                              else if (answer == ModalQuestions::kAlternateAnswer)
                                closeEditorOnCancel();
                            });
    return;
  }
  if (editorHasUnsavedDraft()) {
    // The text the user asked to keep is not stored yet: closing drops it, so only on purpose.
    // The question does not wait, so that packages (the device's removal too) go on meanwhile.
    // Return and Esc keep the text: only the Discard button itself throws it away.
    NSBeginAlertPanelExt(
        questionTitle(), word("This draft has not been saved yet. Close the editor and discard it?"),
        word("Keep Editing"), word("Discard"),
        [this](int answer, bool closedByRemoval) {
          if (answer == 1 || closedByRemoval)
            return;
          discardEditorDraft();
          closeEditorOnCancel();
        },
        AlertEscape::Default);
    return;
  }
  closeEditorOnCancel();
}

void SMSController::closeEditorOnCancel() {
  send_.isDraftSms = false;
  closeMessageWin();
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), true);
}

void SMSController::saveMessageToDraft(QObject *) {
  SmsService::sharedSmsService()->setSmsCurrentOperate(kOperationDraft);
  if (m_nNetCardStatus == kNoDevice) {
    saveSMSToDraftWhenNetCaredUnDetected();
    return;
  }
  SmsEditorWindow *editor = messageWindow();
  const bool toSim = smsSwitch("isSaveDraftSMSToSIM");
  if (toSim) {
    if (SmsRecipients::isUnValidCharWithSendNumString(editor->sendMessageTo->text())) {
      warn("Receiver's phone number should not be null!!");
      return;
    }
    if (stringForSMSEditor().isEmpty()) {
      warn("SMS content is empty!!");
      return;
    }
  }
  DraftSave save;
  save.request.text = stringForSMSEditor();
  save.request.recipients = draftRecipients();
  save.request.centre = Neighbourhood::settings() ? Neighbourhood::settings()->readMessageCenter() : QString();
  save.request.report = Neighbourhood::settings() && Neighbourhood::settings()->readDeliveryReport();
  save.request.validity = quint32(Neighbourhood::settings() ? Neighbourhood::settings()->readValidityPeriod() : 3);
  if (!save.request.encode()) {
    // Refused, never cut: the editor stays open with everything the user typed.
    qWarning("SMS: the draft does not fit a draft request");
    warn("SMS content exceeds the max length!");
    return;
  }
  // The old copy goes only once the new one is stored; the editor stays open, with everything
  // typed in it, until the store answers.
  save.old = send_.isDraftSms ? send_.draft : SmsDraftKey();
  save.fromEditor = true;
  save.editorRun = editorRun_;
  // The kept copy of this message is replaced by this save.
  dropHeldEditorDraft();
  if (!sendDraftSave(save)) {
    holdDraft(save, DraftRefused);
    return;
  }
  if (toSim)
    setButtonState(0);
}

void SMSController::dealWithMsgOfSaveSMSToDraft(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.type != 1)
    return;
  // The modem told where it put the draft in the PC list: the lists take that one record, and
  // the load below finds them the file (no read of a long list for one draft).
  if (msg.result == 0 && !draftsInFlight_.isEmpty())
    takeStoredDraft(draftsInFlight_.first(), msg.payload());
  loadSmsList();
  setButtonState(1);
  if (draftsInFlight_.isEmpty()) {
    // No save of ours is waiting for this answer.
    reloadTable();
    return;
  }
  const DraftSave save = draftsInFlight_.takeFirst();
  if (!send_.resaves.isEmpty())
    send_.resaves.removeFirst();
  if (save.discarded) {
    // The user let the message go while the modem was still answering.
    if (msg.result == 0) {
      if (const std::optional<SmsDraftKey> stored = storedDraftOf(save))
        deleteDraft(*stored);
    } else if (heldDrafts_.isEmpty()) {
      heldDraftSaid_ = false;
    }
    reloadTable();
    return;
  }
  if (msg.result != 0) {
    // Not stored: the draft is kept (the editor keeps its text and the draft it came from) and
    // saved again by itself.
    holdDraft(save, msg.result == SmsDraftRequest::kResultNotWritten ? DraftNotWritten : DraftRefused);
    reloadTable();
    return;
  }
  saveSucceeded();
  draftSaveStored(save);
  reloadTable();
}

bool SMSController::takeStoredDraft(const DraftSave &save, const QByteArray &payload) {
  SmsService *service = SmsService::sharedSmsService();
  const std::optional<SmsDraftStored> told = SmsDraftStored::decode(payload);
  if (!service || !told)
    return false;
  ListFile::Replaced done;
  done.before = {told->beforeSize, told->beforeMtimeNs, told->beforeInode};
  done.after = {told->afterSize, told->afterMtimeNs, told->afterInode};
  done.inPlace = told->inPlace;
  done.growth = told->growth;
  const QVariantMap record{{QStringLiteral("messagetext"), save.request.text},
                           {QStringLiteral("mobilephone"), save.request.recipients},
                           {QStringLiteral("date"), QDateTime::fromSecsSinceEpoch(told->dateSecs, QTimeZone::utc())},
                           {QStringLiteral("stat"), told->stat}};
  return service->takeToldPcAppend(DraftBox, record, done);
}

void SMSController::addToPcDraftBoxWithPhone(const QString &number, const QString &text) {
  const QString body = text.isNull() ? stringForSMSEditor() : text;
  if (m_nNetCardStatus == kNoDevice) {
    // No backend to ask: the draft goes into the PC list itself.
    const QVariantMap draft{{QStringLiteral("messagetext"), body},
                            {QStringLiteral("mobilephone"), number},
                            {QStringLiteral("date"), QDateTime::currentDateTime()},
                            {QStringLiteral("stat"), QString()}};
    // Kept and written again when the list cannot take it now.
    storeInPcList(DraftBox, draft, false);
  } else {
    DraftSave save;
    save.request.text = body;
    save.request.recipients = number;
    if (save.request.encode() && !sendDraftSave(save))
      holdDraft(save, DraftRefused);
  }
  if (page) {
    page->saveAtPos->setCurrentRow(std::max(0, qelPositionManager_.getPositionOrderByPositon(AT_PC)));
    selectSaveAt();
    page->msgBoxSelectAt->setCurrentRow(getBoxDisplayOrderWithBox(DraftBox, page->msgBoxSelectAt->count()));
    msgBoxSelect();
  }
  loadSmsList();
  reloadTable();
}

bool SMSController::deleteDraft(const SmsDraftKey &key) {
  if (!key.valid)
    return false;
  if (isPcOrTcard(key.position)) {
    const QString path = SmsListFiles::pathOfPosition(key.position);
    if (path.isEmpty())
      return false;
    if (key.position == AT_PC)
      if (const int taken = takePcDraft(key); taken >= 0)
        return taken > 0;
    if (key.position == AT_TCARD)
      if (const int taken = takeCardDraft(key); taken >= 0)
        return taken > 0;
    const QString boxKey = getBoxStrWithBox(DraftBox);
    bool removed = false;
    ListFile::update(path, [&](QVariantMap &dict) {
      QVariantList drafts = dict.value(boxKey).toList();
      const int at = key.findIn(drafts);
      if (at < 0)
        return false;
      drafts.removeAt(at);
      dict.insert(boxKey, drafts);
      removed = true;
      return true;
    });
    loadSmsList();
    reloadTable();
    return removed;
  }
  // A draft of the device's stores is deleted by the backend, at its index in a fresh list.
  loadSmsList();
  const int at = key.findIn(boxList(key.position, DraftBox));
  if (at < 0 || !qelMsgCenter)
    return false;
  const QVariantMap draft = boxList(key.position, DraftBox).at(at).toMap();
  const int index = draft.value(QStringLiteral("index"), at).toInt();
  QByteArray data(12, '\0');
  const quint32 words[3] = {quint32(key.position), quint32(DraftBox), quint32(index)};
  for (int w = 0; w < 3; ++w)
    for (int b = 0; b < 4; ++b)
      data[4 * w + b] = char((words[w] >> (8 * b)) & 0xFF);
  // The draft itself besides its place: another program's change of the store since the read
  // makes the backend delete this draft where it is now, or nothing.
  data += SmsMessageKey::encode(SmsMessageKey::of(draft));
  return qelMsgCenter->sendMessageModuleID(kModuleSms, kMajorSms, kMinorDelete, 0, 0, data);
}

int SMSController::takePcDraft(const SmsDraftKey &key) {
  SmsService *service = SmsService::sharedSmsService();
  if (!service)
    return -1;
  // The draft as the service holds it: at its place, else near it, else anywhere in the box (a
  // box of drafts is short; the long list is the InBox).
  QVariantList drafts = service->pcList(DraftBox);
  const qsizetype place = service->pcPlaceOf(DraftBox, QVariantMap{{QStringLiteral("index"), key.index}});
  qsizetype at = -1;
  for (qsizetype d = 0; d <= 64 && at < 0; ++d)
    for (qsizetype c : {place + d, place - d})
      if (at < 0 && c >= 0 && c < drafts.size() && key.matches(drafts.at(c).toMap()))
        at = c;
  for (qsizetype c = 0; c < drafts.size() && at < 0; ++c)
    if (key.matches(drafts.at(c).toMap()))
      at = c;
  // Not held (the lists are not read yet, or come from another file): deleteDraft changes the
  // file itself.
  if (at < 0)
    return -1;
  const QVariantList one{drafts.at(at)};
  // The box is closed up where it lies: no copy of it is kept here to be detached.
  drafts = QVariantList();
  // Out of the held lists at once, out of the file beside the window: one record, no read of the
  // list and no write of it on the main thread; the table loses the one row.
  const int taken = service->takePcRecords(DraftBox, one, {}, {});
  if (taken < 0)
    return -1;
  loadBoxinPCList();
  if (getCurrentPosition() == AT_PC && getCurrentBox() == DraftBox)
    reloadTable();
  else
    setMsgBoxInfo();
  return taken;
}

int SMSController::takeCardDraft(const SmsDraftKey &key) {
  const QString boxKey = smsBoxNames().value(DraftBox);
  if (!messagesFromTcard_.contains(boxKey))
    return -1;
  // A box of drafts is short: looked for at its number, else anywhere in it.
  const QVariantList drafts = messagesFromTcard_.value(boxKey).toList();
  qsizetype at = cardPlaceOf(drafts, key.index);
  if (at >= 0 && !key.matches(drafts.at(at).toMap()))
    at = -1;
  for (qsizetype c = 0; c < drafts.size() && at < 0; ++c)
    if (key.matches(drafts.at(c).toMap()))
      at = c;
  if (at < 0)
    return -1;
  const int taken = takeCardRecords(DraftBox, {drafts.at(at)});
  if (taken <= 0)
    return taken;
  setSynTcardSmsFlag(true);
  // The table loses the one row when it shows the card's drafts; the counts follow.
  if (getCurrentPosition() == AT_TCARD && getCurrentBox() == DraftBox)
    reloadTable();
  else
    setMsgBoxInfo();
  refreshTreeCounts();
  return taken;
}

QString SMSController::getPhoneNumWithSMSDict(const QVariantMap &entry, int box, int position) const {
  if (entry.isEmpty())
    return QString();
  if (box == DraftBox && isPcOrTcard(position) && SmsRecord::isFlat(entry))
    return withSeparator(entry.value(QStringLiteral("mobilephone")).toString(), phoneSeparator());
  return SmsRecord::number(entry);
}

void SMSController::setTextAndPhoneWhenDoubleClickDrafBox() {
  SmsEditorWindow *editor = messageWindow();
  if (currentSMSRecord_.isEmpty()) {
    setStringForSMSEditor(QString());
    return;
  }
  const QString number = getPhoneNumWithSMSDict(currentSMSRecord_, DraftBox, getCurrentPosition());
  if (!number.isEmpty()) {
    const QString sep = phoneSeparator();
    const QString bare = number.endsWith(sep) ? number.left(number.size() - sep.size()) : number;
    const QString special = specialNameOf(bare);
    editor->sendMessageTo->setText(special.isEmpty() ? number : special);
  }
  setStringForSMSEditor(SmsRecord::text(currentSMSRecord_));
}

void SMSController::sendMessageInDraftBox(QObject *) {
  if (!page || selectedRows_.size() > 1)
    return;
  SmsEditorWindow *editor = messageWindow();
  send_.replyPrefill.clear();
  const int box = getCurrentBox();
  if (box == DraftBox) {
    send_.isDraftSms = !currentSMSRecord_.isEmpty();
    send_.draft = SmsDraftKey::of(currentSMSRecord_, getCurrentPosition());
    editor->sendMessageTo->clear();
    editor->receiverName->clear();
    setStringForSMSEditor(QString());
    setTextAndPhoneWhenDoubleClickDrafBox();
    // The separator put after the draft's recipients is there for typing another one: sent or
    // kept again as it is, the draft keeps its recipients as they were.
    const QString stored = currentSMSRecord_.value(QStringLiteral("mobilephone")).toString();
    if (SmsRecord::isFlat(currentSMSRecord_) && !stored.isEmpty() &&
        editor->sendMessageTo->text() == stored + phoneSeparator())
      send_.replyPrefill = editor->sendMessageTo->text();
    if (!smsSwitch("HideSpecialNumber"))
      controlTextDidChange();
  } else if (box == InBox || box == OutBox) {
    send_.isDraftSms = false;
    editor->sendMessageTo->clear();
    editor->receiverName->clear();
    setStringForSMSEditor(QString());
    if (!currentSMSRecord_.isEmpty()) {
      const QString number = SmsRecord::number(currentSMSRecord_);
      const QString special = specialNameOf(number);
      editor->sendMessageTo->setText(special.isEmpty() ? withSeparator(number, phoneSeparator()) : special);
      setStringForSMSEditor(SmsRecord::text(currentSMSRecord_));
    }
  } else {
    send_.isDraftSms = false;
  }
  openMessageWin();
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), false);
}

void SMSController::replyMessageFromMMS(const QString &number) {
  SmsEditorWindow *editor = messageWindow();
  send_.replyPrefill.clear();
  editor->textCount->clear();
  editor->sendMessageTo->setText(number);
  editor->receiverName->clear();
  setStringForSMSEditor(QString());
  openMessageWin();
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), false);
}

void SMSController::reloadPCSmsList() {
  const QString path = SmsListFiles::pathOfPosition(AT_PC);
  if (!path.isEmpty())
    ListFile::update(path, [this](QVariantMap &dict) {
      bool changed = false;
      for (int box : {int(InBox), int(OutBox), int(DraftBox)}) {
        const QString key = getBoxStrWithBox(box);
        if (!dict.contains(key)) {
          dict.insert(key, QVariantList());
          changed = true;
        }
      }
      return changed;
    });
  loadSmsList();
  reloadTable();
}

// The buttons of the tab that open the editor, and the list's double-click.
void SMSController::bindSendActions() {
  send_.delayTimer.setSingleShot(true);
  connect(&send_.delayTimer, &QTimer::timeout, this, [this] { delaySendStatus(); });
  send_.operatorNoSendInfoWnd = smsSwitch("noSendInfoWnd");
  if (!page)
    return;
  connect(page->newMessageBtn, &QPushButton::clicked, this, [this] { newMessage(page->newMessageBtn); });
  connect(page->replyBtn, &QPushButton::clicked, this, [this] { replyMessage(page->replyBtn); });
  connect(page->forwardMessageBtn, &QPushButton::clicked, this, [this] { forwardMessage(page->forwardMessageBtn); });
  connect(page->msgBoxList, &QAbstractItemView::doubleClicked, this,
          [this] { sendMessageInDraftBox(page->msgBoxList); });
}
