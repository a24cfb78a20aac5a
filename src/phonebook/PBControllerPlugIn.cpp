// PBController: the contract with a phonebook plug-in that draws the Phonebook tab instead of the
// program's page. The plug-in posts requests on the notification centre (the payload's key is
// the request's name); the controller answers with notifications the plug-in observes. A request
// without its key is ignored.
#include "MessagesNeighbour.h"
#include "ModalQuestions.h"
#include "Neighbourhood.h"
#include "NotificationTables.h"
#include "PBAlphaId.h"
#include "PBController.h"
#include "PBNameSort.h"
#include "WordGlobe.h"

namespace {
// The request's payload: the value under its own name; invalid when the key is missing.
QVariant payload(const Notification &n, const char *name) {
  // Yields an invalid QVariant when the key is absent. Every request handler checks for that
  // before acting, and any other entries in userInfo are ignored.
  return n.userInfo.value(QLatin1String(name));
}

void post(QObject *sender, const char *name, const QVariant &value) {
  // The answer's payload key is the same as its notification name, so an observer reads the value
  // back under the name it subscribed to.
  NotificationCenter::defaultCenter().postNotificationName(QLatin1String(name), sender, {{QLatin1String(name), value}});
}
} // namespace

// Walks the table until the entry whose selector is null and subscribes this controller to each
// notification, except the main-window change.
void PBController::registerPlugInRequests() {
  // The main-window change is observed by the base class's own table already.
  for (const NotificationPair *p = PhoneBookNotficationTable; p->selector; ++p)
    if (qstrcmp(p->selector, "changeMainWindowOfApp:") != 0)
      notificationCenter->addObserver(this, QByteArray(p->selector), QString::fromLatin1(p->notification));
}

void PBController::postAddContactResult() {
  // The answer always carries the whole merged list, not only the changed record, so the plug-in
  // can redraw from it after an add, an edit or a delete.
  post(this, kPBAddContactResult, m_allPhoneList);
}

// ---- requests ----

void PBController::SearUserInUSIMSide(const Notification &n) {
  const QVariant text = payload(n, kSearchItemInSIM);
  if (!text.isValid())
    return;
  setSearchText(text.toString());
  // getSearchContactsFromSIM appends to the search group, so it is emptied first. Without this,
  // earlier results would stay in the answer next to the new ones.
  m_CurrentSearchGroup.clear();
  getSearchContactsFromSIM();
  post(this, kPBSearchUserInSIM, m_CurrentSearchGroup);
}

// Checks the name, then the number, then uniqueness, and stops at the first failure with one
// alert. Uniqueness is checked against PC and SIM names only, and only when the setting is on.
bool PBController::isUserNameAndMobilePhoneRightful(const PBContactRecord &fields) {
  if (fields.value(PBKey::kUserName).toString().isEmpty()) {
    popupAlertOk(QStringLiteral("The name should not be null!"));
    return false;
  }
  if (fields.value(PBKey::kMobilePhone).toString().isEmpty()) {
    popupAlertOk(QStringLiteral("The mobilephone should not be null!"));
    return false;
  }
  if (m_contactNameUniqueCheckingEnabled && !contactNameIsUnique(fields.value(PBKey::kUserName).toString())) {
    popupAlertOk(QStringLiteral("The name is already exist !"));
    return false;
  }
  return true;
}

void PBController::runPlugInSimRequest(std::function<void()> request) {
  // The request acts on the modem's active memory: with a device memory on, the SIM is made
  // active first and the request goes on at the switch's answer.
  if (hasMePosition_ && currentStorage_ != kStorageSIM) {
    // Only one deferred request is held, so a later deferred request takes the place of an earlier
    // one that is still waiting.
    plugInSimRequest_ = std::move(request);
    PendingSwitch pending{kStorageSIM, false};
    // continuesPlugIn marks this queued switch as the one a plug-in request is waiting on.
    pending.continuesPlugIn = true;
    pendingSwitches_.append(pending);
    // Without a message centre the request stays stored, but no switch is sent.
    if (qelMsgCenter)
      qelMsgCenter->sendMessageModuleID(kModulePhonebook, PBModemBlocks::kSwitchMajor, PBModemBlocks::kSwitchMinor, 0,
                                        0, PBModemBlocks::encodeI32(kStorageSIM));
    return;
  }
  request();
}

void PBController::continuePlugInSimRequest(int result) {
  // The request is moved out and the slot cleared before it runs. If the request defers again, it
  // can then store itself without being wiped when this call returns.
  std::function<void()> request = std::move(plugInSimRequest_);
  plugInSimRequest_ = {};
  // A switch that did not succeed drops the request unrun.
  if (result == PBModemBlocks::kSwitched && request)
    request();
}

void PBController::addNewUserInSIMOrPC(const Notification &n) {
  const QVariant value = payload(n, kAddNewUserToSIMOrPC);
  if (!value.isValid())
    return;
  const PBContactRecord record = value.toMap();
  // Only the name and the mobile phone are kept from the request. Any other fields the plug-in
  // sent are discarded.
  bundleFields_ = {{PBKey::kUserName, record.value(PBKey::kUserName)},
                   {PBKey::kMobilePhone, record.value(PBKey::kMobilePhone)}};
  if (!isUserNameAndMobilePhoneRightful(bundleFields_))
    return;
  // No SIM read yet: no list to add to.
  if (!simInitFinished_)
    return;
  const int index = simNewContactIndex();
  // An index past the SIM's last slot means the SIM is full, and the contact goes to the PC
  // instead. For example, simMaxIndex_ 250 and a next index of 251 take the PC path.
  if (index > simMaxIndex_) {
    saveBundleUserInfoToPC();
    return;
  }
  runPlugInSimRequest([this] {
    // The number is taken again in the memory now active.
    const int free = simNewContactIndex();
    if (free <= simMaxIndex_)
      saveBundleUserInfoToSIM(free);
    else
      saveBundleUserInfoToPC();
  });
}

void PBController::saveBundleUserInfoToSIM(int index) {
  // The pending operation is marked as an add before the record is sent to the SIM.
  phonebookOperate_ = kPBOperationAdd;
  PBContactRecord record = bundleFields_;
  record.insert(PBKey::kIndex, index);
  record.insert(PBKey::kSavePos, PBTag::kSIM);
  saveContactToSim(record);
}

void PBController::saveBundleUserInfoToPC() {
  // A PC store with no groups gets one first, so the new contact has a group to go into.
  if (pcGroups().isEmpty())
    addGroup();
  PBContactRecord record = bundleFields_;
  // The index is read before the add and then stamped only on the merged list's copy. The stored
  // PC record keeps no index of its own.
  const int index = pcNewContactIndex();
  if (!addContactToPcPhoneList(record, 0)) {
    popupAlertOk(QStringLiteral("PC Record full,Please delete records first!"));
    return;
  }
  savePcChange();
  record.insert(PBKey::kIndex, index);
  addContactToAllPhoneList(record, PBTag::kPC);
  page().reloadContactTableAndDeselect();
  postAddContactResult();
}

void PBController::saveNewUserToPB(const Notification &n) {
  const QVariant value = payload(n, kSaveNewUserToPB);
  // Takes the request either nested under its own key or as the whole userInfo. Either way, it
  // needs a mobile phone to go on, and the position is read under "savePosition".
  const QVariantMap request = value.isValid() ? value.toMap() : n.userInfo;
  if (!request.contains(PBKey::kMobilePhone))
    return;
  toPbUserWinWithPhoneNumber(request.value(PBKey::kMobilePhone).toString(),
                             request.value(QStringLiteral("savePosition")).toString());
}

void PBController::CheckBundleUserName(const Notification &n) {
  const QVariant value = payload(n, kCheckInputUserName);
  if (!value.isValid())
    return;
  // The typed name is reshaped to fit the SIM's name length, kept in the bundle, and echoed back
  // so the plug-in shows the form that will be saved.
  const QString name = PBAlphaId::reSetNameStrWithInputName(value.toString(), simNameMaxLen_);
  bundleFields_.insert(PBKey::kUserName, name);
  post(this, kPBFormatUserName, name);
}

void PBController::CheckBundleMobilePhone(const Notification &n) {
  const QVariant value = payload(n, kCheckInputMobilePhone);
  if (!value.isValid())
    return;
  // The number is filtered and capped to the SIM's number length, kept in the bundle, and echoed
  // back to the plug-in.
  const QString number = ContentControl(value.toString(), simNumberMaxLen_);
  bundleFields_.insert(PBKey::kMobilePhone, number);
  post(this, kPBFormatMobilePhone, number);
}

// Keeps only digits, '*', '#' and '+'. If any character was dropped, it alerts and returns the
// filtered text without the length check: "12a3" gives "123". Otherwise text over maxLength is cut
// with a too-long alert: with a cap of 3, "12345" gives "123". A negative maxLength means no cap.
QString PBController::ContentControl(const QString &text, int maxLength) {
  if (text.isEmpty())
    return text;
  QString kept;
  for (const QChar c : text)
    if ((c >= u'0' && c <= u'9') || c == u'*' || c == u'#' || c == u'+')
      kept.append(c);
  if (kept.size() != text.size()) {
    popupAlertOk(QStringLiteral("The item contains invalid charactor(s)!"));
    return kept;
  }
  if (maxLength >= 0 && kept.size() > maxLength) {
    popUpAlertTooLong();
    return kept.left(maxLength);
  }
  return kept;
}

void PBController::getSelectContact(const Notification &n) {
  const QVariant value = payload(n, kGetSelectContact);
  if (!value.isValid())
    return;
  const int row = value.toInt();
  // A row outside the SIM list selects nothing and answers nothing.
  if (row < 0 || row >= getSimUserNumber())
    return;
  showTabViewSelectedUSIMUserList(row);
  // The answer is the SIM contact held in m_SimContact once the row has been selected.
  post(this, kPBSelectUserInfo, m_SimContact);
}

bool PBController::pcRecordOfMergedIndex(int index, int *group, int *row) const {
  // The merged list's PC entries are copies of PC records with a number of their own: the
  // record is the one the entry was copied from.
  PBContactRecord entry = getRuvozUserByIndexFromAllPhoneList(index, PBTag::kPC);
  if (entry.isEmpty())
    return false;
  entry.remove(PBKey::kIndex);
  entry.remove(PBKey::kSavePos);
  for (int g = 0; g < pcGroups().size(); ++g) {
    const QVariantList list = pcGroups().at(g).toList();
    // Starts at 1 because element 0 of each group is its header, the map that holds the group
    // name. For that reason *row is the position after the header.
    for (int i = 1; i < list.size(); ++i) {
      if (list.at(i).toMap() == entry) {
        *group = g;
        *row = i - 1;
        return true;
      }
    }
  }
  return false;
}

void PBController::editUserInSIMOrPC(const Notification &n) {
  const QVariant value = payload(n, kEditUserInSIMOrPC);
  if (!value.isValid())
    return;
  const PBContactRecord request = value.toMap();
  if (!request.contains(PBKey::kIndex))
    return;
  bundleFields_ = {{PBKey::kUserName, request.value(PBKey::kUserName)},
                   {PBKey::kMobilePhone, request.value(PBKey::kMobilePhone)}};
  if (!isUserNameAndMobilePhoneRightful(bundleFields_))
    return;
  const int index = request.value(PBKey::kIndex).toInt();
  // SIM edits go through runPlugInSimRequest, so they run only once the SIM is the active memory.
  // The record and the operation kind are set inside the deferred call.
  if (request.value(PBKey::kSavePos).toString() == PBTag::kSIM) {
    const PBContactRecord record{{PBKey::kIndex, index},
                                 {PBKey::kUserName, request.value(PBKey::kUserName)},
                                 {PBKey::kMobilePhone, request.value(PBKey::kMobilePhone)},
                                 {PBKey::kSavePos, request.value(PBKey::kSavePos)}};
    runPlugInSimRequest([this, record] {
      phonebookOperate_ = kPBOperationEdit;
      m_SimContact = record;
      saveContactToSim(record);
    });
    return;
  }
  int g = -1, row = -1;
  // A PC entry whose record cannot be found gets no answer.
  if (!pcRecordOfMergedIndex(index, &g, &row))
    return;
  // The record changes where it stands, in its own group.
  QVariantList group = pcGroups().at(g).toList();
  PBContactRecord record = group.at(row + 1).toMap();
  record.insert(PBKey::kUserName, bundleFields_.value(PBKey::kUserName));
  record.insert(PBKey::kMobilePhone, bundleFields_.value(PBKey::kMobilePhone));
  group[row + 1] = record;
  // Sorting starts at 1 so the header stays first. The edited record may move within its group.
  PBNameSort::sortByUserName(group, 1);
  pcGroups()[g] = group;
  // Records the edited group's name in pcGroupsInOrder_.
  pcGroupsInOrder_.insert(group.value(0).toMap().value(PBKey::kGroupName).toString());
  pcChanged();
  m_PcContact = record;
  savePcChange();
  // The merged list's copy is found by PC tag and index and updated in place. Only the first match
  // is changed.
  for (QVariant &v : m_allPhoneList) {
    QVariantMap r = v.toMap();
    if (r.value(PBKey::kSavePos).toString() == PBTag::kPC && r.value(PBKey::kIndex).toInt() == index) {
      r.insert(PBKey::kUserName, record.value(PBKey::kUserName));
      r.insert(PBKey::kMobilePhone, record.value(PBKey::kMobilePhone));
      v = r;
      break;
    }
  }
  page().reloadContactTableAndDeselect();
  postAddContactResult();
}

void PBController::deleteUserInSIMOrPC(const Notification &n) {
  const QVariant value = payload(n, kDeleteUserInSIMOrPC);
  if (!value.isValid())
    return;
  const PBContactRecord request = value.toMap();
  if (!request.contains(PBKey::kIndex))
    return;
  const int index = request.value(PBKey::kIndex).toInt();
  const bool sim = request.value(PBKey::kSavePos).toString() == PBTag::kSIM;
  int g = -1, row = -1;
  // A PC record is looked up before the confirmation, so the user is never asked about a record
  // that would not be deleted. SIM indexes are not checked here.
  if (!sim && !pcRecordOfMergedIndex(index, &g, &row))
    return;
  if (!popupAlertOkCancel(QStringLiteral("Are you sure you want to delete the selected record(s)?")))
    return;
  if (sim) {
    // Like edits, SIM deletes are deferred until the SIM is active. The index is queued in the
    // delete list before the delete is sent.
    runPlugInSimRequest([this, index] {
      phonebookOperate_ = kPBOperationPlugInDelete;
      addContactToDelUserList(index);
      deleteContactFromSim(index);
    });
    return;
  }
  QVariantList group = pcGroups().at(g).toList();
  // row + 1 skips the group's header.
  group.removeAt(row + 1);
  pcGroups()[g] = group;
  pcChanged();
  savePcChange();
  deleteItemInAllUserList(index, PBTag::kPC);
  page().reloadContactTableAndDeselect();
  SetConpacityShow();
  postAddContactResult();
}

// Removes only the first entry with the given tag and index. An entry with no index never matches.
void PBController::deleteItemInAllUserList(int index, const QString &tag) {
  for (int i = 0; i < m_allPhoneList.size(); ++i) {
    const QVariantMap r = m_allPhoneList.at(i).toMap();
    if (r.value(PBKey::kSavePos).toString() == tag && r.contains(PBKey::kIndex) &&
        r.value(PBKey::kIndex).toInt() == index) {
      m_allPhoneList.removeAt(i);
      return;
    }
  }
}

// ---- operations the plug-in may use ----

bool PBController::isSendMessageToGroupEnabled() const {
  return m_isSendMessageToGroupEnabled;
}

bool PBController::isSendMessageToIndexedGroupValid(int group) const {
  // A group is valid for messaging when it holds at least one contact.
  return sumOfContactInGroup(group) > 0;
}

// Gathers the non-empty mobile numbers of the group, skipping its header. It resets the table and
// buttons, then opens a new-message window only if the messages neighbour is present. An
// out-of-range group gives an empty list.
void PBController::sendMessageToIndexedGroup(int group) {
  QStringList numbers;
  const QVariantList list = pcGroups().value(group).toList();
  for (int i = 1; i < list.size(); ++i) {
    const QString number = list.at(i).toMap().value(PBKey::kMobilePhone).toString();
    if (!number.isEmpty())
      numbers << number;
  }
  page().reloadContactTableAndDeselect();
  SetMutexButton(false, false, false);
  buttonControl(true, false, false, true, false, false);
  if (auto *sms = Neighbourhood::messages())
    sms->toNewMsgWinWithPhoneNumbers(numbers, QStringLiteral("PhoneBook"));
}

// Returns 1 when the user agrees to save on the PC and 2 when they decline. It returns 0 when the
// setting is off and only an alert is shown.
int PBController::addUserSimFullProc() {
  const bool none = simHasNoPhonebook();
  if (setting("SaveToPCWhenSimFull"))
    return popupAlertOkCancel(none ? QStringLiteral("There is no phonebook on the SIM. Save the contact on the PC?")
                                   : QStringLiteral("The SIM card is full.Do you want to save the contact to PC?"))
               ? 1
               : 2;
  popupAlertOk(none ? QStringLiteral("There is no phonebook on the SIM.")
                    : QStringLiteral("SIM Record full,Please delete records first!"));
  return 0;
}

// True only when one record matches both name and number exactly. A record missing either key
// never matches.
bool PBController::isSameItemInCurtContent(const QString &name, const QString &number, const PBContactList &list) {
  for (const QVariant &v : list) {
    const QVariantMap r = v.toMap();
    if (r.contains(PBKey::kUserName) && r.contains(PBKey::kMobilePhone) &&
        r.value(PBKey::kUserName).toString() == name && r.value(PBKey::kMobilePhone).toString() == number)
      return true;
  }
  return false;
}

void PBController::popUpAlertTooLong() {
  popupAlertOk(QStringLiteral("This item exceeds the max length!"));
}

void PBController::popupAlertAboutNameIsNull() {
  popupAlertOk(QStringLiteral("The name should not be null!"));
}

void PBController::popupAlertAboutSameContact() {
  popupAlertOk(QStringLiteral("You have saved same Name/MobilePhone before!"));
}

// Appends to the caller's list. A selected row outside the memory-card list reads as an empty map,
// and its empty number is skipped.
void PBController::sendSMSInTCard(QStringList &numbers) {
  for (int row : selectedRows_) {
    const QString number = m_TCardPhoneList.value(row).toMap().value(PBKey::kMobilePhone).toString();
    if (!number.isEmpty())
      numbers << number;
  }
  page().reloadContactTableAndDeselect();
}

// Returns the first record with that index, or an empty map when none has it.
PBContactRecord PBController::getItemByIndex(int index, const PBContactList &list) {
  for (const QVariant &v : list) {
    const QVariantMap r = v.toMap();
    if (r.contains(PBKey::kIndex) && r.value(PBKey::kIndex).toInt() == index)
      return r;
  }
  return {};
}
