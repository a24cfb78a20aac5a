// PBController: copying and moving the selected contacts into another store (a PC group, the
// SIM, the device memory or the memory card).
//
// A move deletes each source only once its copy has reached the destination: a PC source as
// soon as its record's write result (or the PC file's write) is in, a SIM or device-memory
// source after the last result of the batch, with the modem switched back to the source's
// memory for the deletes. A source whose copy was not written stays.
#include "ConfigService.h"
#include "PBAlphaId.h"
#include "PBController.h"
#include "PhoneBookService.h"
#include "QELAlertPanel.h"
#include "WordGlobe.h"

#include <QSet>

namespace {
// The pending record's private mark: which move source it came from. Never sent, never stored.
const QString kMoveSourceKey = QStringLiteral("qelMoveSource");
// Likewise: which selected contact of a copy or move the record belongs to.
const QString kCopyContactKey = QStringLiteral("qelCopyContact");

using WordGlobe::word;

int takeMoveSource(PBContactRecord &record) {
  const int id = record.contains(kMoveSourceKey) ? record.value(kMoveSourceKey).toInt() : -1;
  record.remove(kMoveSourceKey);
  record.remove(kCopyContactKey);
  return id;
}

// Applies the page's command rules again now that a batch is under way: New, Edit and Delete
// wait for its results (the rules know the batch), the rest stays as it was.
void applyBatchRules(PBController &c) {
  const PBPageControls &k = c.controls();
  c.buttonControl(k.addGroup, k.deleteGroup, k.editGroup, k.addUser, k.deleteUser, k.editUser);
}
} // namespace

// ---- the commands ----

void PBController::move(const QString &destination) {
  if (batchRunning() || destination.isEmpty())
    return;
  moveDestName_ = destination;
  if (destination == word("(U)SIM") || destination == word("Data Card")) {
    // The warning about what the smaller records drop comes while the user can still cancel:
    // Cancel copies nothing.
    const bool accepted =
        ConfigService::readBool(QStringLiteral("PhoneBook"),
                                QStringLiteral("PhoneBook_PopUpSelectAlertWnd_IfCopyToSim"))
            ? popupAlertOkCancel(QStringLiteral("The info may be lost! Do you want to copy the contact to (U)Sim?"))
            : notShowInfoLostTip_ || popupAlertOkCancel(QStringLiteral("The info may be lost!"));
    if (!accepted) {
      moveDestName_.clear();
      return;
    }
  }
  phonebookOperate_ = kPBOperationCopy;
  setMoveAndDelStatus(false);
  startCopy();
}

void PBController::moveAndDelcont(const QString &destination) {
  if (batchRunning() || destination.isEmpty())
    return;
  moveDestName_ = destination;
  // As for a copy: Cancel on the warning moves nothing.
  if ((destination == word("(U)SIM") || destination == word("Data Card")) && !notShowInfoLostTip_ &&
      !popupAlertOkCancel(QStringLiteral("The info may be lost!"))) {
    moveDestName_.clear();
    return;
  }
  phonebookOperate_ = kPBOperationMove;
  setMoveAndDelStatus(true);
  startCopy();
}

void PBController::startCopy() {
  clearAddUserList();
  copyTally_.clear();
  tallyIsImport_ = false;
  moveSources_.clear();
  moveDeletes_.clear();
  const QString dest = getMoveDestName();
  if (dest == word("SD Card")) {
    copyIntoTCard();
    return;
  }
  if (!canCopyContacts()) {
    // Refused before anything was sent: the contacts the user chose stay chosen, with the
    // commands they allow.
    const QList<int> chosen = selectedRows_;
    clearAddUserList();
    endCopy();
    contactSelectionChanged(chosen);
    return;
  }
  setPBMenuAndExportStatus(false);
  setSavePosEnabled(false);
  if (dest == word("(U)SIM")) {
    if (hasMePosition_ && currentStorage_ != kStorageSIM)
      setModemStorage(kStorageSIM);
    else
      copyContactsToSIM();
  } else if (dest == word("Data Card")) {
    if (hasMePosition_ && currentStorage_ != kStorageME)
      setModemStorage(kStorageME);
    else
      copyContactsToME();
  } else {
    copyContactsToPC();
  }
  if (batchRunning())
    applyBatchRules(*this);
}

void PBController::endCopy() {
  tellCopyNotFit();
  phonebookOperate_ = kPBOperationNone;
  setMoveAndDelStatus(false);
  moveSources_.clear();
  moveDeletes_.clear();
  moveDestName_.clear();
  setSavePosEnabled(true);
  contactSelectionChanged({});
}

void PBController::tallyCopyRecord(const PBContactRecord &record, bool written, bool notFit, bool failed) {
  const int contact = record.value(kCopyContactKey, -1).toInt();
  if (contact < 0 || contact >= copyTally_.size())
    return;
  copyTally_[contact].written += written ? 1 : 0;
  copyTally_[contact].notFit += notFit ? 1 : 0;
  copyTally_[contact].failed += failed ? 1 : 0;
}

void PBController::tellCopyNotFit() {
  // Counted in contacts, as the user chose them: a contact is copied whole, in part (some of its
  // numbers took the room) or not at all; an import's contact may also have been refused.
  int whole = 0, part = 0, none = 0, refused = 0, noNumber = 0;
  for (const CopyTally &t : std::as_const(copyTally_)) {
    if (t.noNumber)
      ++noNumber;
    else if (t.failed > 0)
      ++refused;
    else if (t.notFit == 0)
      whole += t.written > 0 ? 1 : 0;
    else if (t.written > 0)
      ++part;
    else
      ++none;
  }
  const int contacts = int(copyTally_.size());
  copyTally_.clear();
  const bool imported = std::exchange(tallyIsImport_, false);
  const bool moved = !imported && phonebookOperate_ == kPBOperationMove;
  // The file's contacts a SIM entry cannot hold are named in the count of the file and told.
  const QString skipped = noNumber > 0 ? QLatin1Char(' ') + word("PB_ImportSkippedNoMobile").arg(noNumber) : QString();
  if (imported && refused > 0) {
    // Writes the modem refused: how many of the file's contacts are on the SIM, and how many
    // are not, instead of a bare "failed" at the first refusal.
    const QString text =
        part + none == 0
            ? word("PB_ImportedRefused").arg(whole).arg(contacts).arg(refused)
            : word("PB_ImportedRefusedNotFit").arg(whole + part).arg(contacts).arg(refused).arg(part + none);
    NSBeginAlertPanelExt(word("Warning"), text + skipped, word("OK"));
    return;
  }
  if (imported && part + none == 0) {
    // Every contact came in: how many, and what a SIM entry leaves out (unless the user chose not
    // to be told).
    if (whole > 0 && (!notShowInfoLostTip_ || noNumber > 0))
      NSBeginAlertPanelExt(QString(), word("PB_ImportedToSim").arg(whole) + skipped, word("OK"));
    else if (noNumber > 0)
      NSBeginAlertPanelExt(QString(), word("PB_ImportedOfFile").arg(whole).arg(contacts) + skipped, word("OK"));
    return;
  }
  if (part + none == 0)
    return;
  // What the user agreed to: as many as fit. Said once the last answer is in, without waiting
  // (the answers of the modem end a batch), in the words of what was done: a move says that what
  // did not fit stayed where it was.
  const char *const wholeOnly[] = {"%1 contact(s) copied; %2 did not fit and were not copied.", "PB_MovedNotFit",
                                   "PB_ImportedNotFit"};
  const char *const withParts[] = {
      "%1 contact(s) copied; %2 copied without the numbers that did not fit; %3 did not fit and were not copied.",
      "PB_MovedPartlyNotFit", "PB_ImportedPartlyNotFit"};
  const int kind = imported ? 2 : moved ? 1 : 0;
  const QString text =
      part == 0 ? word(wholeOnly[kind]).arg(whole).arg(none) : word(withParts[kind]).arg(whole).arg(part).arg(none);
  NSBeginAlertPanelExt(QString(), text + (imported ? skipped : QString()), word("OK"));
}

void PBController::tellBatchCutShort() {
  const bool moving = phonebookOperate_ == kPBOperationMove;
  if (!moving && phonebookOperate_ != kPBOperationCopy && !tallyIsImport_) {
    copyTally_.clear();
    return;
  }
  // The contacts still waiting, by the tally's number: sent without an answer (the modem may
  // have written them) or never sent.
  QSet<int> unanswered, unsent;
  QStringList unansweredNames;
  const auto nameOf = [this](const PBContactRecord &pending) {
    const int id = pending.value(kMoveSourceKey, -1).toInt();
    if (id >= 0 && id < moveSources_.size())
      return moveSources_.at(id).record.value(PBKey::kUserName).toString();
    return pending.value(PBKey::kUserName).toString();
  };
  for (qsizetype i = 0; i < m_AddContactList.size(); ++i) {
    const PBContactRecord pending = m_AddContactList.at(i).toMap();
    const int contact = pending.value(kCopyContactKey, -1).toInt();
    const bool sent = i < addSent_.size() && addSent_.at(i);
    if (sent && !unanswered.contains(contact)) {
      unanswered.insert(contact);
      unansweredNames << nameOf(pending);
    } else if (!sent) {
      unsent.insert(contact);
    }
  }
  int done = 0, stayed = 0;
  for (int c = 0; c < copyTally_.size(); ++c) {
    const CopyTally &t = copyTally_.at(c);
    if (unanswered.contains(c))
      continue;
    if (!t.noNumber && t.written > 0 && t.notFit == 0 && t.failed == 0 && !unsent.contains(c))
      ++done;
    else
      ++stayed;
  }
  // A move from the SIM or the device memory deletes its sources after the copies: those copied
  // whose delete was not answered are on the PC and still in the modem's store.
  QStringList inBoth;
  if (moving) {
    QList<int> indexes = moveDeletes_;
    for (const QVariant &d : std::as_const(m_DelContactList))
      indexes << d.toMap().value(PBKey::kIndex).toInt();
    for (const MoveSource &s : std::as_const(moveSources_))
      if ((s.store == kSaveInSIM || s.store == kSaveInME) && indexes.contains(s.record.value(PBKey::kIndex).toInt()))
        inBoth << s.record.value(PBKey::kUserName).toString();
    // Deletes of sources the modem refused before it went are in both places too; told here,
    // with the rest of the move.
    if (deleteTally_.move) {
      inBoth << deleteTally_.refused;
      deleteTally_ = {};
    }
    done = std::max(0, done - int(inBoth.size()));
  }
  copyTally_.clear();
  const bool imported = std::exchange(tallyIsImport_, false);
  if (done == 0 && stayed == 0 && unansweredNames.isEmpty() && inBoth.isEmpty())
    return;
  QString text = word(moving     ? "PB_MoveCutShort"
                      : imported ? "PB_ImportCutShort"
                                 : "PB_CopyCutShort")
                     .arg(done)
                     .arg(stayed);
  if (!unansweredNames.isEmpty())
    text += QLatin1Char('\n') + word(moving ? "PB_MoveUnanswered" : "PB_CopyUnanswered")
                                    .arg(unansweredNames.size())
                                    .arg(unansweredNames.join(QStringLiteral(", ")));
  if (!inBoth.isEmpty())
    text += QLatin1Char('\n') + word("PB_MoveNotDeleted").arg(inBoth.size()).arg(inBoth.join(QStringLiteral(", ")));
  NSBeginAlertPanelExt(word("Warning"), text, word("OK"));
}

// ---- collecting ----

bool PBController::checkFreeSpaceInPC() {
  if (sumOfContactInPC() < pcUserMaxCount_)
    return true;
  popupAlertOk(QStringLiteral("PC Record full,Please delete records first!"));
  return false;
}

bool PBController::checkFreeSpaceInSIM() {
  if (getSimUserNumber() < simMaxIndex_)
    return true;
  popupAlertOk(simHasNoPhonebook() ? QStringLiteral("There is no phonebook on the SIM.")
                                   : QStringLiteral("SIM Record full,Please delete records first!"));
  return false;
}

bool PBController::checkFreeSpaceInME() {
  if (getMeUserNumber() < meMaxIndex_)
    return true;
  popupAlertOk(QStringLiteral("Data Card Record full,Please delete records first!"));
  return false;
}

bool PBController::checkFreeSpace() {
  const QString dest = getMoveDestName();
  if (dest == word("(U)SIM"))
    return checkFreeSpaceInSIM();
  if (dest == word("Data Card"))
    return checkFreeSpaceInME();
  return checkFreeSpaceInPC();
}

bool PBController::canCopyContacts() {
  if (selectedRows_.isEmpty() || !checkFreeSpace())
    return false;
  filterCopyContacts();
  return reCheckFreeSpace();
}

void PBController::filterCopyContacts() {
  const PBContactList list = shownContacts();
  const bool moving = phonebookOperate_ == kPBOperationMove;
  for (int row : selectedRows_) {
    if (row < 0 || row >= list.size())
      continue;
    const PBContactRecord source = list.at(row).toMap();
    const qsizetype before = m_AddContactList.size();
    addCopyContactToPos(source);
    if (m_AddContactList.size() > before) {
      const int contact = int(copyTally_.size());
      copyTally_.append(CopyTally{});
      for (qsizetype i = before; i < m_AddContactList.size(); ++i) {
        QVariantMap r = m_AddContactList.at(i).toMap();
        r.insert(kCopyContactKey, contact);
        m_AddContactList[i] = r;
      }
    }
    if (!moving)
      continue;
    MoveSource s;
    s.record = source;
    s.store = lastSelectSavePos_;
    s.group = isSearching() ? groupIndexWithName(source.value(PBKey::kGroupName).toString()) : m_CurGroupIndex;
    s.outstanding = int(m_AddContactList.size() - before);
    // A source none of whose records is sent (all of them already in the destination) stays.
    if (s.outstanding == 0)
      continue;
    const int id = int(moveSources_.size());
    moveSources_.append(s);
    for (qsizetype i = before; i < m_AddContactList.size(); ++i) {
      QVariantMap r = m_AddContactList.at(i).toMap();
      r.insert(kMoveSourceKey, id);
      m_AddContactList[i] = r;
    }
  }
}

void PBController::addCopyContactToPos(const PBContactRecord &record) {
  const QString dest = getMoveDestName();
  if (dest == word("(U)SIM"))
    addCopyContact(record, kStorageSIM);
  else if (dest == word("Data Card"))
    addCopyContact(record, kStorageME);
  else
    addCopyContactToPC(record);
}

PBContactRecord PBController::changeContactToPcContact(const PBContactRecord &source) const {
  PBContactRecord r;
  r.insert(PBKey::kUserName, deleteExtraContent(source.value(PBKey::kUserName).toString(), pcNameMaxLen_));
  for (const QString &key : {PBKey::kMobilePhone, PBKey::kOfficePhone, PBKey::kHomePhone})
    r.insert(key, deleteExtraContent(source.value(key).toString(), pcNumberMaxLen_));
  r.insert(PBKey::kEmail, deleteExtraContent(source.value(PBKey::kEmail).toString(), pcEmailMaxLen_));
  return r;
}

void PBController::addCopyContactToPC(const PBContactRecord &record) {
  int group = groupIndexWithName(getMoveDestName());
  if (group < 0)
    group = 0;
  const PBContactRecord r = changeContactToPcContact(record);
  if (isContactNameAndNumberUnique_ || notAllowSameRecordInOneGroup_) {
    const QString name = r.value(PBKey::kUserName).toString(), number = r.value(PBKey::kMobilePhone).toString();
    if (!getContactByName(name, number, m_AddContactList).isEmpty() ||
        !getContactByName(name, number, getGroupWithGroupName(getMoveDestName()).mid(1)).isEmpty())
      return;
  }
  addContactToAddUserList(r);
}

void PBController::addContactNameAndPhoneNumberToArray(const QString &name, const QString &number,
                                                       PBContactList &array) const {
  if (name.isEmpty() || number.isEmpty())
    return;
  if ((isContactNameAndNumberUnique_ || notAllowSameRecordInOneGroup_) &&
      (!getContactByName(name, number, array).isEmpty() || !getContactByName(name, number, m_AddContactList).isEmpty()))
    return;
  array.append(PBContactRecord{{PBKey::kUserName, name}, {PBKey::kMobilePhone, number}});
}

void PBController::changeContactToArray(const PBContactRecord &source, PBContactList &array) const {
  const QString name = PBAlphaId::reSetNameStrWithInputName(source.value(PBKey::kUserName).toString(), simNameMaxLen_);
  auto cutNumber = [&](const QString &key) {
    return deleteExtraContent(source.value(key).toString(), simNumberMaxLen_);
  };
  const QString number = cutNumber(PBKey::kMobilePhone);
  const int k = m_isSupportSimFieldAutoDetection ? simFieldCount() : 1;
  if (m_isSupportSimFieldAutoDetection && !getContactByName(name, number, array).isEmpty())
    return;
  if (k == 1) {
    for (const QString &key : {PBKey::kMobilePhone, PBKey::kHomePhone, PBKey::kOfficePhone})
      addContactNameAndPhoneNumberToArray(name, cutNumber(key), array);
    return;
  }
  if (name.isEmpty())
    return;
  PhoneBookService::changeContactAccordToPBFiledCount(
      source, array, PBContactRecord{{PBKey::kUserName, name}, {PBKey::kMobilePhone, number}}, k,
      {simNumber2MaxLen_, simNumber3MaxLen_, simMailMaxLen_}, simNumberMaxLen_);
}

void PBController::filterDuplicateCopyContact(PBContactList &array, int storage) const {
  for (qsizetype i = array.size() - 1; i >= 0; --i) {
    const PBContactRecord r = array.at(i).toMap();
    const QString name = r.value(PBKey::kUserName).toString(), number = r.value(PBKey::kMobilePhone).toString();
    if (storage == kStorageSIM ? contactNameExistInSIM(name, number) : contactNameExistInME(name, number))
      array.removeAt(i);
  }
}

void PBController::addCopyContact(const PBContactRecord &record, int storage) {
  PBContactList array;
  changeContactToArray(record, array);
  if (isContactNameAndNumberUnique_ || notAllowSameRecordInOneGroup_)
    filterDuplicateCopyContact(array, storage);
  if (array.isEmpty()) {
    setSavePosEnabled(true);
    return;
  }
  for (const QVariant &r : array)
    addContactToAddUserList(r.toMap());
}

bool PBController::reCheckFreeSpace() {
  const int n = int(m_AddContactList.size());
  if (n == 0)
    return false;
  const QString dest = getMoveDestName();
  const bool sim = dest == word("(U)SIM");
  if (!sim && dest != word("Data Card"))
    return true;
  const int count = sim ? getSimUserNumber() : getMeUserNumber();
  const int max = sim ? simMaxIndex_ : meMaxIndex_;
  if (count + n <= max)
    return true;
  if (showTipAboutZ3INotEnoughSpace_) {
    popupAlertOk(sim ? QStringLiteral("SIM card has not enough space,Please delete records first!")
                     : QStringLiteral("Data Card has not enough space,Please delete records first!"));
    return false;
  }
  // A move is asked as a move: what does not fit stays where it is.
  const bool moving = phonebookOperate_ == kPBOperationMove;
  if (!popupAlertOkCancel(
          moving ? (sim ? QStringLiteral("PB_MoveMoreThanRoomSim") : QStringLiteral("PB_MoveMoreThanRoomDevice"))
          : sim  ? QStringLiteral("You are copying more contacts than the left capacity of SIM card, would you like to "
                                   "transfer the number of contacts supported by SIM card?")
                : QStringLiteral("You are copying more contacts than the left capacity of Data Card, would you like to "
                                 "transfer the number of contacts supported by Data card?")))
    return false;
  // Those beyond the room are never sent (the store would only refuse them); their sources stay.
  const int room = std::max(0, max - count);
  while (m_AddContactList.size() > room) {
    const PBContactRecord left = m_AddContactList.takeLast().toMap();
    tallyCopyRecord(left, false, true);
    finishMoveSources(left, false);
    addSent_.removeLast();
  }
  return true;
}

// ---- sending ----

void PBController::copyContactsToPC() {
  const QString dest = getMoveDestName();
  int group = groupIndexWithName(dest);
  if (group < 0)
    group = 0;
  QList<PBContactRecord> written;
  for (const QVariant &v : std::as_const(m_AddContactList)) {
    if (sumOfContactInPC() > pcUserMaxCount_)
      break;
    PBContactRecord r = v.toMap();
    PBContactRecord stored = r;
    takeMoveSource(stored);
    stored.insert(PBKey::kGroupName, dest);
    if (addContactToPcPhoneList(stored, group))
      written << r;
  }
  const PBContactList pending = m_AddContactList;
  clearAddUserList();
  const bool saved = savePhoneList2File();
  // The sources of records the file did not take stay; those the PC store had no room for are
  // told as not fitting, as on the SIM.
  for (const QVariant &v : pending) {
    PBContactRecord r = v.toMap();
    const bool in = written.contains(r);
    if (saved)
      tallyCopyRecord(r, in, !in);
    finishMoveSources(r, saved && in);
  }
  selectedRows_.clear();
  page().reloadGroupTable();
  page().reloadContactTableAndDeselect();
  SetConpacityShow();
  if (!moveDeletes_.isEmpty()) {
    startMoveDeletes();
    return;
  }
  endCopy();
}

void PBController::copyIntoTCard() {
  const PBContactList list = shownContacts();
  const bool moving = phonebookOperate_ == kPBOperationMove;
  QList<PBContactRecord> written;
  settleCardRead();
  for (int row : selectedRows_) {
    if (row < 0 || row >= list.size())
      continue;
    if (getTCardUserNumber() >= pcUserMaxCount_) {
      popupAlertOk(QStringLiteral("SD Card Record full,Please delete records first!"));
      break;
    }
    const PBContactRecord source = list.at(row).toMap();
    if (addUserItemInTCard(changeContactToPcContact(source)) && moving)
      written << source;
  }
  // Each moved source goes once its card file is written.
  for (const PBContactRecord &source : written) {
    MoveSource s;
    s.record = source;
    s.store = lastSelectSavePos_;
    s.group = isSearching() ? groupIndexWithName(source.value(PBKey::kGroupName).toString()) : m_CurGroupIndex;
    s.outstanding = 1;
    moveSources_.append(s);
    PBContactRecord mark{{kMoveSourceKey, int(moveSources_.size() - 1)}};
    finishMoveSources(mark, true);
  }
  selectedRows_.clear();
  page().reloadContactTableAndDeselect();
  SetConpacityShow();
  if (!moveDeletes_.isEmpty()) {
    setSavePosEnabled(false);
    startMoveDeletes();
    return;
  }
  endCopy();
}

// ---- the sources of a move ----

void PBController::finishMoveSources(const PBContactRecord &record, bool written) {
  PBContactRecord r = record;
  const int id = takeMoveSource(r);
  if (id < 0 || id >= moveSources_.size())
    return;
  MoveSource &s = moveSources_[id];
  if (s.outstanding <= 0)
    return;
  --s.outstanding;
  if (!written)
    s.failed = true;
  if (s.outstanding > 0 || s.failed)
    return;
  if (s.store == kSaveInPC) {
    deletePcSource(s.record);
    savePcChange();
  } else if (s.store == kSaveInSIM || s.store == kSaveInME) {
    moveDeleteStorage_ = s.store == kSaveInSIM ? kStorageSIM : kStorageME;
    moveDeletes_ << s.record.value(PBKey::kIndex).toInt();
  } else if (s.store == kSaveInTCard) {
    deleteTCardContact(s.record);
  }
}

void PBController::deletePcSource(const PBContactRecord &source) {
  // The source's own group first: an equal record elsewhere is another contact.
  for (const MoveSource &s : std::as_const(moveSources_)) {
    if (s.record != source || s.group < 0 || s.group >= pcGroups().size())
      continue;
    QVariantList group = pcGroups().at(s.group).toList();
    const qsizetype at = group.indexOf(QVariant(source), 1);
    if (at >= 1) {
      group.removeAt(at);
      pcGroups()[s.group] = group;
      pcChanged();
      return;
    }
    break;
  }
  deleteContactFromPC(source);
}

void PBController::startMoveDeletes() {
  if (moveDeletes_.isEmpty())
    return;
  if (currentStorage_ == moveDeleteStorage_) {
    sendMoveDeletes();
    return;
  }
  pendingSwitches_.append({moveDeleteStorage_, false, true});
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModulePhonebook, PBModemBlocks::kSwitchMajor, PBModemBlocks::kSwitchMinor, 0, 0,
                                      PBModemBlocks::encodeI32(moveDeleteStorage_));
  applyBatchRules(*this);
}

void PBController::sendMoveDeletes() {
  const QList<int> indexes = moveDeletes_;
  moveDeletes_.clear();
  PBContactList sources;
  for (const MoveSource &s : std::as_const(moveSources_))
    sources << QVariant(s.record);
  startDeleteTally(indexes, sources, true);
  preDoWithProcessBeforeOperation(int(indexes.size()));
  clearDelUserList();
  for (int index : indexes)
    addContactToDelUserList(index);
  for (int index : indexes)
    deleteContactFromSim(index);
  applyBatchRules(*this);
}

// ---- the deletes of a batch ----

void PBController::startDeleteTally(const QList<int> &indexes, const PBContactList &contacts, bool move) {
  deleteTally_ = {};
  deleteTally_.active = true;
  deleteTally_.move = move;
  deleteTally_.asked = int(indexes.size());
  for (const QVariant &v : contacts) {
    const PBContactRecord r = v.toMap();
    const int index = r.value(PBKey::kIndex, -1).toInt();
    if (indexes.contains(index))
      deleteTally_.names.insert(index, r.value(PBKey::kUserName).toString());
  }
}

void PBController::tellDeleteTally(bool cut) {
  if (!deleteTally_.active)
    return;
  DeleteTally t = std::exchange(deleteTally_, {});
  QStringList unanswered;
  if (cut)
    for (const QVariant &d : std::as_const(m_DelContactList)) {
      const int index = d.toMap().value(PBKey::kIndex).toInt();
      unanswered << t.names.value(index, QString::number(index));
    }
  if (t.refused.isEmpty() && unanswered.isEmpty())
    return;
  const int deleted = t.asked - int(t.refused.size()) - int(unanswered.size());
  QString text;
  if (!t.refused.isEmpty())
    text = word(t.move ? "PB_MoveDeleteRefused" : "PB_DeleteRefused")
               .arg(deleted)
               .arg(t.asked)
               .arg(t.refused.size())
               .arg(t.refused.join(QStringLiteral(", ")));
  if (!unanswered.isEmpty()) {
    if (!text.isEmpty())
      text += QLatin1Char('\n');
    text += word(t.move ? "PB_MoveDeleteUnanswered" : "PB_DeleteUnanswered")
                .arg(unanswered.size())
                .arg(unanswered.join(QStringLiteral(", ")));
  }
  NSBeginAlertPanelExt(word("Warning"), text, word("OK"));
}
