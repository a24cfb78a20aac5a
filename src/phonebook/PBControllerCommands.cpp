// PBController: the page's commands: the store switch, new, edit and delete contact with the
// dialog's OK and cancel, call, SMS, groups, save as, and the numbers other pages hand over.
#include "ConfigService.h"
#include "MessagesNeighbour.h"
#include "Neighbourhood.h"
#include "NotificationTables.h"
#include "PBController.h"
#include "PBGroupNames.h"
#include "PBSource.h"
#include "Plist.h"
#include "QELAlertPanel.h"
#include "SelectWindowControl.h"
#include "WordGlobe.h"

namespace {
using WordGlobe::word;
} // namespace

// The key goes through word for the message, as do the title and the button. The panel's answer is
// not read, so the caller only learns that the warning was shown.
void PBController::popupAlertOk(const QString &key) {
  NSRunAlertPanelExt(word(QStringLiteral("Warning!")), word(key), word(QStringLiteral("OK")));
}

// Shows the same warning as popupAlertOk but goes through NSBeginAlertPanelExt. Nothing is read
// back from it.
void PBController::noticeAlertOk(const QString &key) {
  NSBeginAlertPanelExt(word(QStringLiteral("Warning!")), word(key), word(QStringLiteral("OK")));
}

// Only an answer of 1, the OK button, gives true. Cancel or any other answer gives false.
bool PBController::popupAlertOkCancel(const QString &key) {
  return NSRunAlertPanelExt(word(QStringLiteral("Warning!")), word(key), word(QStringLiteral("OK")),
                            word(QStringLiteral("Cancel"))) == 1;
}

// ---- the store switch ----

void PBController::selectSavePos(int tag) {
  // Picking the store already shown does nothing. The details text, the menu and any pending modem
  // switch stay as they are.
  if (tag == lastSelectSavePos_)
    return;
  // No contact is selected in the store being switched to, so the details and the pop menu are
  // reset first.
  controls_.details = word(QStringLiteral("There is not contact selected"));
  SetPopMenuItem(false, false, false);
  // Only SIM maps to kStorageSIM; every other tag maps to kStorageME. The value is only read in
  // the SIM and ME case below.
  const int storage = tag == kSaveInSIM ? kStorageSIM : kStorageME;
  switch (tag) {
  case kSaveInPC:
    selectAtPCSide();
    page().selectGroupRow(-1);
    break;
  case kSaveInSIM:
  case kSaveInME:
    // The modem switch is only asked for when there is an ME position and the modem is on the
    // other memory. Until then the buttons and the store choice are turned off, so no command
    // starts against the store still shown.
    if (hasMePosition_ && currentStorage_ != storage) {
      // The store shows once the modem has switched to it.
      phonebookOperate_ = kPBOperationSwitchStore;
      buttonControl(false, false, false, false, false, false);
      setSavePosEnabled(false);
      setModemStorage(storage);
    } else if (tag == kSaveInSIM) {
      selectAtSimSide();
    } else {
      selectAtMeSide();
    }
    break;
  case kSaveInTCard:
    selectAtTCardSide();
    break;
  default:
    break;
  }
}

// ---- new and edit ----

bool PBController::canAddNewContactInPC() {
  // Counts the contacts of all PC groups together against one limit. For example, at
  // pcUserMaxCount_ 1000 with 1000 contacts, the user is warned and no dialog opens.
  if (sumOfContactInPC() < pcUserMaxCount_)
    return true;
  popupAlertOk(QStringLiteral("PC Record full,Please delete records first!"));
  return false;
}

// Both conditions must hold. A zero simMaxIndex_ before the card has been read is not taken as a
// card without a phonebook.
bool PBController::simHasNoPhonebook() const {
  // Read, and no room at all: the card keeps no contacts (or the modem gives no way to them).
  return simInitFinished_ && simMaxIndex_ <= 0;
}

bool PBController::canAddNewContactInSIM() {
  // With simMaxIndex_ 250, 249 contacts still leave room and 250 do not. A simMaxIndex_ of 0
  // always goes on to the full or no-phonebook handling.
  if (getSimUserNumber() < simMaxIndex_)
    return true;
  // A card without a phonebook is told as such, not as a full one.
  const bool none = simHasNoPhonebook();
  // Without saveToPCWhenSimIsFull_, the user only gets the warning.
  if (!saveToPCWhenSimIsFull_) {
    popupAlertOk(none ? QStringLiteral("There is no phonebook on the SIM.")
                      : QStringLiteral("SIM Record full,Please delete records first!"));
    return false;
  }
  // On OK, the page and the controller move to the PC store and its new-contact dialog is opened
  // there. The SIM add itself is still refused below.
  if (popupAlertOkCancel(none ? QStringLiteral("There is no phonebook on the SIM. Save the contact on the PC?")
                              : QStringLiteral("The SIM card is full.Do you want to save the contact to PC?"))) {
    page().showStore(kSaveInPC);
    selectAtPCSide();
    if (newUser())
      page().openContactDialog(false);
  }
  return false;
}

bool PBController::canAddNewContactInME() {
  // The data card's store is limited by meMaxIndex_, the same way the SIM is limited by
  // simMaxIndex_.
  if (getMeUserNumber() < meMaxIndex_)
    return true;
  popupAlertOk(QStringLiteral("Data Card Record full,Please delete records first!"));
  return false;
}

// Each store has its own test. A lastSelectSavePos_ that matches none of them refuses the add.
bool PBController::canAddNewContact() {
  switch (lastSelectSavePos_) {
  case kSaveInPC:
    return canAddNewContactInPC();
  case kSaveInSIM:
    return canAddNewContactInSIM();
  case kSaveInME:
    return canAddNewContactInME();
  case kSaveInTCard:
    // The memory card's store takes a contact only with a card whose phonebook could be prepared.
    if (!tcardInitFinished_ && !initTCardFilePath()) {
      popupAlertOk(QStringLiteral("No memory card is available."));
      return false;
    }
    settleCardRead();
    if (getTCardUserNumber() >= pcUserMaxCount_) {
      popupAlertOk(QStringLiteral("SD Card Record full,Please delete records first!"));
      return false;
    }
    return true;
  default:
    return false;
  }
}

// newUser refuses while a batch runs. Otherwise it clears the pending add and delete lists, checks
// the store's room, and for the PC store requires at least one group. Only then does it put the
// dialog into add mode for the current group.
bool PBController::newUser() {
  // While a batch awaits its results its pending records stay: they pair the results.
  if (batchRunning())
    return false;
  clearAddUserList();
  clearDelUserList();
  if (!canAddNewContact())
    return false;
  if (lastSelectSavePos_ == kSaveInPC && sumOfGroupInPC() == 0) {
    popupAlertOk(QStringLiteral("There is no group,please create a group first!"));
    return false;
  }
  phonebookOperate_ = kPBOperationAdd;
  setDialogStore(lastSelectSavePos_, m_CurGroupIndex);
  addUser_ = true;
  editUser_ = false;
  dialogOpen_ = true;
  return true;
}

// Each store needs its selected contact, and an empty record refuses the edit. The pending add and
// delete lists are cleared first, as newUser does.
bool PBController::editUser() {
  if (batchRunning())
    return false;
  clearAddUserList();
  clearDelUserList();
  switch (lastSelectSavePos_) {
  case kSaveInPC: {
    if (m_PcContact.isEmpty())
      return false;
    const int group = groupIndexWithName(m_PcContact.value(PBKey::kGroupName).toString());
    // When pcContactRow_ is 0 or more, the contact is a row of the current group. Otherwise the
    // dialog's group is looked up from the contact's kGroupName.
    setDialogStore(kSaveInPC, pcContactRow_ >= 0 ? m_CurGroupIndex : group);
    break;
  }
  case kSaveInSIM:
    if (m_SimContact.isEmpty())
      return false;
    setDialogStore(kSaveInSIM, -1);
    break;
  case kSaveInME:
    if (m_MeContact.isEmpty())
      return false;
    setDialogStore(kSaveInME, -1);
    break;
  case kSaveInTCard:
    if (m_TCardContact.isEmpty())
      return false;
    setDialogStore(kSaveInTCard, -1);
    break;
  default:
    return false;
  }
  phonebookOperate_ = kPBOperationEdit;
  editUser_ = true;
  addUser_ = false;
  dialogOpen_ = true;
  return true;
}

// Only edit mode starts from the contact selected in the dialog's store; add mode starts empty. A
// handed-over dialogNumber_ takes the mobile field first. Failing that, the number of the SMS
// selected on the messages page is used, but only when savePhoneNumberFromSMS_ is set and that
// page exists.
PBContactRecord PBController::dialogRecord() const {
  PBContactRecord record;
  if (phonebookOperate_ == kPBOperationEdit)
    record = dialogStore_ == kSaveInSIM     ? m_SimContact
             : dialogStore_ == kSaveInME    ? m_MeContact
             : dialogStore_ == kSaveInTCard ? m_TCardContact
                                            : m_PcContact;
  if (!dialogNumber_.isEmpty())
    record.insert(PBKey::kMobilePhone, dialogNumber_);
  else if (savePhoneNumberFromSMS_ && Neighbourhood::messages())
    record.insert(PBKey::kMobilePhone, Neighbourhood::messages()->getMobilePhoneFromSelectedSMS());
  return record;
}

// Nothing is stored when validation fails; validTextFieldContent is handed failedField. The length
// check runs only when the PhoneBook_IsCheckUserInformationLen setting is on. After the store, the
// dialog state is reset and an active search is run again so its results show the change.
bool PBController::adduserok(const PBContactRecord &fields, QString *failedField) {
  if (!validTextFieldContent(fields, failedField))
    return false;
  if (ConfigService::readBool(QStringLiteral("PhoneBook"), QStringLiteral("PhoneBook_IsCheckUserInformationLen")) &&
      !checkTextFieldLength(fields))
    return false;
  if (phonebookOperate_ == kPBOperationAdd)
    contactIsAdded(fields);
  else if (phonebookOperate_ == kPBOperationEdit)
    contactIsEdited(fields);
  canceladduser();
  if (isSearching())
    searchUser(m_searchText);
  SetConpacityShow();
  return true;
}

// Closes the dialog's state entirely: the mode flags, the handed-over number, the SMS flag and the
// selection. The next newUser or editUser therefore starts clean.
void PBController::canceladduser() {
  addUser_ = editUser_ = false;
  dialogOpen_ = false;
  dialogNumber_.clear();
  savePhoneNumberFromSMS_ = false;
  selectedRows_.clear();
  controls_.details = word(QStringLiteral("There is not contact selected"));
  page().reloadContactTableAndDeselect();
  controlsChanged();
}

// The PC record gets exactly these keys as strings, so a field the dialog lacks is stored as an
// empty string. Its group name comes from the group's header, read with row -1. A refused add
// leaves the store unsaved and says it is full.
void PBController::contactIsAdded(const PBContactRecord &fields) {
  switch (dialogStore_) {
  case kSaveInPC: {
    const int group = dialogGroupIndex();
    PBContactRecord record;
    for (const QString &key :
         {PBKey::kUserName, PBKey::kMobilePhone, PBKey::kOfficePhone, PBKey::kHomePhone, PBKey::kEmail})
      record.insert(key, fields.value(key).toString());
    if (isDisplayRemark_)
      record.insert(PBKey::kRemark, fields.value(PBKey::kRemark).toString());
    record.insert(PBKey::kGroupName, getPCUserByIndex(group, -1).value(PBKey::kGroupName).toString());
    if (addContactToPcPhoneList(record, group))
      savePcChange();
    else
      popupAlertOk(QStringLiteral("PC Record full,Please delete records first!"));
    break;
  }
  case kSaveInSIM:
    contactIsAddedInSIM(fields);
    break;
  case kSaveInME:
    contactIsAddedInME(fields);
    break;
  case kSaveInTCard:
    addUserItemInTCard(fields);
    break;
  default:
    break;
  }
}

// Starting from a copy of m_PcContact keeps the keys the dialog does not set, such as kGroupName.
void PBController::contactIsEdited(const PBContactRecord &fields) {
  switch (dialogStore_) {
  case kSaveInPC: {
    if (m_PcContact.isEmpty())
      return;
    PBContactRecord record = m_PcContact;
    for (const QString &key :
         {PBKey::kUserName, PBKey::kMobilePhone, PBKey::kOfficePhone, PBKey::kHomePhone, PBKey::kEmail})
      record.insert(key, fields.value(key).toString());
    if (isDisplayRemark_)
      record.insert(PBKey::kRemark, fields.value(PBKey::kRemark).toString());
    int group = m_CurGroupIndex;
    // Element 0 of a group list is its header, so row r is element r+1; for example, row 0 is
    // element 1. When the row no longer holds the same record, the first equal record in any group
    // is removed instead. If none is found, nothing changes.
    if (pcContactRow_ >= 0 && getUserFromCurGroup(pcContactRow_) == m_PcContact) {
      QVariantList g = pcGroups().at(m_CurGroupIndex).toList();
      g.removeAt(pcContactRow_ + 1);
      pcGroups()[m_CurGroupIndex] = g;
    } else {
      group = groupIndexWithName(m_PcContact.value(PBKey::kGroupName).toString());
      if (!deleteContactFromPC(m_PcContact))
        return;
    }
    // A group name that matches no group puts the contact in group 0.
    if (group < 0)
      group = 0;
    // The edited contact takes the place it had: a store over its capacity (a file written
    // elsewhere) must not lose it.
    putContactIntoPcGroup(record, group);
    savePcChange();
    m_PcContact.clear();
    pcContactRow_ = -1;
    break;
  }
  case kSaveInSIM:
    contactIsEditedInSIM(fields);
    break;
  case kSaveInME:
    contactIsEditedInME(fields);
    break;
  case kSaveInTCard:
    // A file the card did not take leaves the contact as it was, and says so.
    if (!editUserItemInTCard(fields))
      popupAlertOk(QStringLiteral("PB_CardWriteFailed"));
    m_TCardContact.clear();
    break;
  default:
    break;
  }
}

// ---- delete ----

void PBController::deleteUser() {
  // Needs a selection, no running batch, and the user's confirmation.
  if (selectedRows_.isEmpty() || batchRunning())
    return;
  if (!popupAlertOkCancel(QStringLiteral("Are you sure you want to delete the selected record(s)?")))
    return;
  deleteCurrectSelectedUser();
}

// The card branch resets the selection and the controls here. The PC, SIM and ME paths do that
// inside their own functions.
void PBController::deleteCurrectSelectedUser() {
  switch (lastSelectSavePos_) {
  case kSaveInPC:
    deleteContactsInPC();
    break;
  case kSaveInSIM:
  case kSaveInME:
    deleteContactsInPos(lastSelectSavePos_);
    break;
  case kSaveInTCard:
    deleteUserFromTCard(selectedRows_);
    selectedRows_.clear();
    m_TCardContact.clear();
    SetMutexButton(false, false, false);
    page().reloadContactTableAndDeselect();
    SetConpacityShow();
    controls_.details = word(QStringLiteral("There is not contact selected"));
    buttonControl(!isSearching(), false, false, false, false, false);
    break;
  default:
    break;
  }
}

// Compares whole records and skips each group's header at element 0. Only the first equal record,
// in group order, is removed; a duplicate stays. The function returns false when nothing matched.
bool PBController::deleteContactFromPC(const PBContactRecord &record) {
  for (int g = 0; g < pcGroups().size(); ++g) {
    QVariantList group = pcGroups().at(g).toList();
    for (int i = 1; i < group.size(); ++i) {
      if (group.at(i).toMap() == record) {
        group.removeAt(i);
        pcGroups()[g] = group;
        pcChanged();
        return true;
      }
    }
  }
  return false;
}

// The rows are copied because the selection is cleared at the end.
void PBController::deleteContactsInPC() {
  QList<int> rows = selectedRows_;
  if (isSearching()) {
    // One pass over the results and one over each group, whatever the selection's size: each
    // chosen result takes out the first contact equal to it, as one delete after another would.
    QSet<int> chosenRows;
    QHash<QString, QList<QVariantMap>> chosen; // by name
    // A row given twice, or one outside the results, is taken once or not at all. The chosen
    // records are bucketed by name so that each group record is only compared against records of
    // the same name.
    for (int row : std::as_const(rows)) {
      if (row < 0 || row >= m_CurrentSearchGroup.size() || chosenRows.contains(row))
        continue;
      chosenRows.insert(row);
      const QVariantMap record = m_CurrentSearchGroup.at(row).toMap();
      chosen[record.value(PBKey::kUserName).toString()].append(record);
    }
    QVariantList results;
    results.reserve(m_CurrentSearchGroup.size() - chosenRows.size());
    for (int row = 0; row < m_CurrentSearchGroup.size(); ++row)
      if (!chosenRows.contains(row))
        results.append(m_CurrentSearchGroup.at(row));
    m_CurrentSearchGroup = results;
    // Each match removes one copy from its bucket, so two chosen equal results delete two equal
    // contacts. kept is only built from the first match on, starting with the prefix that includes
    // the header. For example, [h,a,b,c] with b chosen gives [h,a] at element 2, then [h,a,c]. A
    // group without a match is left untouched, and the walk stops once every bucket is used up.
    for (int g = 0; g < pcGroups().size() && !chosen.isEmpty(); ++g) {
      const QVariantList group = pcGroups().at(g).toList();
      QVariantList kept;
      bool changed = false;
      for (qsizetype i = 0; i < group.size(); ++i) {
        if (i > 0) {
          const QVariantMap record = group.at(i).toMap();
          const auto bucket = chosen.find(record.value(PBKey::kUserName).toString());
          if (bucket != chosen.end() && bucket->removeOne(record)) {
            if (bucket->isEmpty())
              chosen.erase(bucket);
            if (!changed) {
              kept = group.mid(0, i);
              changed = true;
            }
            continue;
          }
        }
        if (changed)
          kept.append(group.at(i));
      }
      if (changed)
        pcGroups()[g] = kept;
    }
    pcChanged();
    buttonControl(false, false, false, false, false, false);
  } else if (m_CurGroupIndex >= 0 && m_CurGroupIndex < pcGroups().size()) {
    // One pass over the group whatever the selection's size.
    const QVariantList group = pcGroups().at(m_CurGroupIndex).toList();
    // Rows are shifted by one past the header, so the header is never flagged. For example, rows
    // {0,2} on [h,a,b,c] flag elements 1 and 3 and keep [h,b]. Rows past the end are ignored.
    QList<bool> chosen(group.size(), false);
    for (int row : rows)
      if (row >= 0 && row + 1 < group.size())
        chosen[row + 1] = true;
    QVariantList kept;
    kept.reserve(group.size());
    for (qsizetype i = 0; i < group.size(); ++i)
      if (!chosen.at(i))
        kept.append(group.at(i));
    pcGroups()[m_CurGroupIndex] = kept;
    pcChanged();
    buttonControl(true, false, false, true, false, false);
  }
  savePcChange();
  selectedRows_.clear();
  m_PcContact.clear();
  pcContactRow_ = -1;
  SetMutexButton(false, false, false);
  page().reloadContactTableAndDeselect();
  SetConpacityShow();
  controls_.details = word(QStringLiteral("There is not contact selected"));
  controlsChanged();
}

void PBController::deleteContactsInPos(int savePos) {
  // The modem deletes in the memory it is on: a store it is not on is left alone.
  const int storage = savePos == kSaveInSIM ? kStorageSIM : kStorageME;
  if (currentStorage_ != storage)
    return;
  // A selected row is turned into the contact's modem slot (kIndex) from the list shown, whether
  // that is the search results or the store.
  const PBContactList list = isSearching() ? m_CurrentSearchGroup : listOfStorage(storage);
  preDoWithProcessBeforeOperation(int(selectedRows_.size()));
  clearDelUserList();
  buttonControl(true, false, false, !isSearching() || savePos == kSaveInSIM, false, false);
  QList<int> indexes;
  for (int row : selectedRows_)
    if (row >= 0 && row < list.size())
      indexes << list.at(row).toMap().value(PBKey::kIndex).toInt();
  // The tally is started before any delete is sent. Each index enters the pending delete list
  // before its request, so the result has a pending entry to pair with.
  startDeleteTally(indexes, list, false);
  for (int index : std::as_const(indexes)) {
    addContactToDelUserList(index);
    deleteContactFromSim(index);
  }
  selectedRows_.clear();
  SetMutexButton(false, false, false);
  page().reloadContactTableAndDeselect();
  controls_.details = word(QStringLiteral("There is not contact selected"));
  // The add-group and add-user buttons are put back to their current state; the rest go off with
  // the cleared selection.
  buttonControl(controls_.addGroup, false, false, controls_.addUser, false, false);
}

// ---- call and SMS ----

void PBController::call() {
  // Only the first selected row is called. The memory card's store gives no call.
  if (selectedRows_.isEmpty() || lastSelectSavePos_ == kSaveInTCard)
    return;
  const PBContactRecord record = shownContactAt(selectedRows_.first());
  const QString number = record.value(PBKey::kMobilePhone).toString();
  if (number.isEmpty()) {
    NSRunAlertPanelExt(word(QStringLiteral("STRING_WARNING_LABEL")), word(QStringLiteral("Mobilephone is null!")),
                       word(QStringLiteral("STRING_OK_LABEL")));
    return;
  }
  notificationCenter->postNotificationName(QLatin1String(kCallWithPhoneNumber), this,
                                           {{QLatin1String(kCallWithPhoneNumber), number}});
}

// On when at least one selected row shows a mobile number. The memory card's store turns it off
// unless a search is shown.
bool PBController::shouldEnableSendSmsButton() const {
  if (!isSearching() && lastSelectSavePos_ == kSaveInTCard)
    return false;
  for (int row : selectedRows_)
    if (!shownContactAt(row).value(PBKey::kMobilePhone).toString().isEmpty())
      return true;
  return false;
}

void PBController::sendSMS() {
  SetMutexButton(false, false, false);
  controls_.sms = false;
  // Group sending goes its own way and leaves the selection as it is.
  if (m_bGroupsentSMS) {
    controls_.sms = true;
    sendSMSToOneGroup();
    return;
  }
  const PBContactList list = shownContacts();
  QStringList numbers;
  PBContactList records;
  for (int row : selectedRows_) {
    // A row outside the list yields an empty map, so it adds neither a number nor a record.
    const PBContactRecord r = list.value(row).toMap();
    const QString number = r.value(PBKey::kMobilePhone).toString();
    if (!number.isEmpty())
      numbers << number;
    if (m_contactNumbersSelcectionEnabled && !r.isEmpty())
      records << r;
  }
  if (m_contactNumbersSelcectionEnabled) {
    SelectWindowControl picker;
    picker.setSourceRange(1);
    picker.setAvailableContactNumbers(availableNumbersOfContacts(records));
    // Any answer other than 1 empties the list, so nothing is sent. Otherwise only the numbers
    // chosen in the picker are used, not the ones gathered above.
    numbers = picker.showModalWindow() == 1 ? picker.selectedContactNumbers() : QStringList();
  }
  // The new message window opens, and the SMS tab is shown, only with at least one number and a
  // messages page.
  if (auto *sms = Neighbourhood::messages(); !numbers.isEmpty() && sms) {
    sms->toNewMsgWinWithPhoneNumbers(numbers, QStringLiteral("PhoneBook"));
    notifyChangeTabViewItem(QStringLiteral("SMS"));
  }
  selectedRows_.clear();
  page().reloadContactTableAndDeselect();
  controls_.details = word(QStringLiteral("There is not contact selected"));
  controlsChanged();
}

// ---- groups ----

void PBController::addGroupCommand() {
  // Groups exist only in the PC store.
  if (lastSelectSavePos_ != kSaveInPC)
    return;
  addGroupItem();
  SetConpacityShow();
  setMoveMenu();
}

// isEditing_ is off for the whole step and turned back on at the end, whatever the outcome. A
// reserved group is skipped without a message. The last group is refused with one. After a delete,
// group 0 becomes current.
void PBController::deleteGroup() {
  const int row = m_CurGroupIndex;
  if (row < 0 || row >= sumOfGroupInPC())
    return;
  isEditing_ = false;
  if (sumOfGroupInPC() == 1) {
    popupAlertOk(QStringLiteral("The last group should not be deleted!"));
  } else if (!getPCUserByIndex(row, -1).value(PBKey::kReservedGroup).toBool() &&
             popupAlertOkCancel(
                 QStringLiteral("Are you sure you want to delete the group and all the record(s) in it?"))) {
    deleteGrop(row);
    deleteSeletedGroupNode();
    setCurrentgroup(0);
    selectedRows_.clear();
    page().reloadGroupTable();
    page().reloadContactTableAndDeselect();
    SetConpacityShow();
    setMoveMenu();
  }
  isEditing_ = true;
}

// Reserved groups and rows out of range cannot be renamed.
bool PBController::renameGroup(int row, const QString &name) {
  if (row < 0 || row >= sumOfGroupInPC() || getPCUserByIndex(row, -1).value(PBKey::kReservedGroup).toBool())
    return false;
  // The default group's name as shown is not a new name: the file keeps the one it holds.
  const QString stored = getPCUserByIndex(row, -1).value(PBKey::kGroupName).toString();
  // For example, if the stored name differs from its shown form and the user confirms the shown
  // form unchanged, the function returns true and nothing is written.
  if (name != stored && name == PBGroupNames::shown(stored))
    return true;
  if (!checkGroupName(name, row))
    return false;
  // Every element, the header included, takes the new kGroupName. The groups are sorted again
  // afterwards, which is why group 0 is selected at the end.
  QVariantList group = pcGroups().at(row).toList();
  for (int i = 0; i < group.size(); ++i) {
    QVariantMap r = group.at(i).toMap();
    r.insert(PBKey::kGroupName, name);
    group[i] = r;
  }
  pcGroups()[row] = group;
  m_CurGroupIndex = row;
  pcChanged();
  sortGroupInPC();
  savePcChange();
  setCurrentgroup(0);
  initialNodeOfPc();
  page().reloadGroupTable();
  page().reloadContactTableAndDeselect();
  setMoveMenu();
  return true;
}

// ---- save as ----

bool PBController::saveRecord2File(int tag, const QString &path) {
  // The PC store is written with all groups and their headers; the SIM store as its list. Any
  // other tag, or an empty path, writes nothing and gives false.
  if (path.isEmpty())
    return false;
  if (tag == kSaveInPC)
    return Plist::writeFile(path, pcGroups());
  if (tag == kSaveInSIM)
    return Plist::writeFile(path, m_SimPhoneList);
  return false;
}

// ---- numbers handed over by other pages ----

void PBController::toPbUserWinWithPhoneNumber(const QString &number, const QString &position) {
  // "(U)SIM" and "Data Card" pick the modem stores; any other position saves on the PC. When the
  // modem is on the other memory, the dialog waits for the switch, marked by
  // kPBOperationSaveNumber. setSaveToNumber runs first in every branch.
  setSaveToNumber(position, number);
  if (position == QLatin1String("(U)SIM")) {
    if (hasMePosition_ && currentStorage_ != kStorageSIM) {
      phonebookOperate_ = kPBOperationSaveNumber;
      setModemStorage(kStorageSIM);
    } else {
      savePhoneNumberFromOtherModuleToSIM(number);
    }
  } else if (position == QLatin1String("Data Card")) {
    if (hasMePosition_ && currentStorage_ != kStorageME) {
      phonebookOperate_ = kPBOperationSaveNumber;
      setModemStorage(kStorageME);
    } else {
      savePhoneNumberFromOtherModuleToME(number);
    }
  } else {
    savePhoneNumberFromOtherModuleToPC(number);
  }
}

// The picker is created without a parent and is not kept here.
void PBController::showContactPickerForCall(QWidget *window) {
  // One number, for the call page; the picker deletes itself when it closes and posts its
  // choice as "makeCallWithPhoneNumber".
  auto *picker = new SelectWindowControl;
  picker->allowsContactTableMultiSelection(false);
  picker->ResizeWindowForCall();
  picker->showWindow(window);
}

// A refused newUser, because of a full store, a running batch or no group, opens no dialog and
// drops the number. The number is set after newUser and before the dialog opens, so dialogRecord
// picks it up.
void PBController::savePhoneNumberFromOtherModuleToPC(const QString &number) {
  page().showStore(kSaveInPC);
  selectAtPCSide();
  if (!newUser())
    return;
  dialogNumber_ = number;
  page().openContactDialog(true);
}

void PBController::savePhoneNumberFromOtherModuleToSIM(const QString &number) {
  page().showStore(kSaveInSIM);
  selectAtSimSide();
  if (!newUser())
    return;
  dialogNumber_ = number;
  page().openContactDialog(true);
}

void PBController::savePhoneNumberFromOtherModuleToME(const QString &number) {
  page().showStore(kSaveInME);
  selectAtMeSide();
  if (!newUser())
    return;
  dialogNumber_ = number;
  page().openContactDialog(true);
}

// ---- the search bar ----

void PBController::showOrHideSearchbar() {
  // Each call flips the bar, and the page is given the new state.
  searchBarShown_ = !searchBarShown_;
  page().setSearchBarShown(searchBarShown_);
}
