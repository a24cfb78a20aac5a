// PBController: the search over the stores, unique names, and the number-to-name lookup.
#include "PBController.h"
#include "PBSearch.h"

// ---- search ----

bool PBController::isMatchforSearchString(const PBContactRecord &record) const {
  // Builds a matcher from the current search text, prefix mode and case flag on each call.
  return PBSearchMatcher{m_searchText, m_prefixMatchModeEnabled, caseSensitiveSearch_}.matches(record);
}

void PBController::getSearchContactsFromPC() {
  // An empty PC store is skipped. Otherwise matches are appended as stored: unlike the SIM and ME
  // searches, they get no list index, and the search group is not cleared here.
  if (sumOfContactInPC() == 0)
    return;
  const PBSearchMatcher matcher{m_searchText, m_prefixMatchModeEnabled, caseSensitiveSearch_};
  for (const QVariant &g : pcGroups()) {
    const QVariantList group = g.toList();
    for (int i = 1; i < group.size(); ++i)
      if (matcher.matches(group.at(i).toMap()))
        m_CurrentSearchGroup.append(group.at(i));
  }
}

namespace {
// Each match is copied with kListIndex set to its row as a string, so a result can be traced back
// to its store list. For example, the third row gets "2".
void searchStoreList(const PBSearchMatcher &matcher, const PBContactList &list, PBContactList &into) {
  for (int row = 0; row < list.size(); ++row) {
    QVariantMap r = list.at(row).toMap();
    if (!matcher.matches(r))
      continue;
    r.insert(PBKey::kListIndex, QString::number(row));
    into.append(r);
  }
}
} // namespace

void PBController::getSearchContactsFromSIM() {
  searchStoreList({m_searchText, m_prefixMatchModeEnabled, caseSensitiveSearch_}, m_SimPhoneList, m_CurrentSearchGroup);
}

void PBController::getSearchContactsFromME() {
  searchStoreList({m_searchText, m_prefixMatchModeEnabled, caseSensitiveSearch_}, m_MePhoneList, m_CurrentSearchGroup);
}

PBContactRecord PBController::getUserFromCurSearchGroup(int row) const {
  // value() gives an empty map for a row out of range.
  return m_CurrentSearchGroup.value(row).toMap();
}

void PBController::deleteUserFromCurSearchGroup(int row) {
  // A row of 10000 clears the whole search group. Any other row out of range changes nothing.
  if (row == 10000)
    m_CurrentSearchGroup.clear();
  else if (row >= 0 && row < m_CurrentSearchGroup.size())
    m_CurrentSearchGroup.removeAt(row);
}

// ---- names ----

bool PBController::pcContactNameExist(const QString &name) const {
  for (const QVariant &g : pcGroups()) {
    const QVariantList group = g.toList();
    for (int i = 1; i < group.size(); ++i) {
      const QVariantMap r = group.at(i).toMap();
      if (r.contains(PBKey::kUserName) && r.value(PBKey::kUserName).toString() == name)
        return true;
    }
  }
  return false;
}

// The PC is searched across all groups, while SIM and ME are searched as flat lists. Any other
// storage value answers false.
bool PBController::contactNameExist(const QString &name, int storage) const {
  auto inList = [&name](const PBContactList &list) {
    for (const QVariant &v : list) {
      const QVariantMap r = v.toMap();
      if (r.contains(PBKey::kUserName) && r.value(PBKey::kUserName).toString() == name)
        return true;
    }
    return false;
  };
  switch (storage) {
  case kSaveInPC:
    return pcContactNameExist(name);
  case kSaveInSIM:
    return inList(m_SimPhoneList);
  case kSaveInME:
    return inList(m_MePhoneList);
  default:
    return false;
  }
}

bool PBController::contactNameIsUnique(const QString &name) const {
  // Only PC and SIM names count. A name that exists only in the ME store is still unique.
  return !contactNameExist(name, kSaveInPC) && !contactNameExist(name, kSaveInSIM);
}

// Matches by substring, so "Ann" also collects "Anna" and "Joanne". An empty name collects every
// record that has a name. PC headers are skipped, and contacts in m_AddContactList are included.
PBContactList PBController::searchResemblesOfContact(const PBContactRecord &record) const {
  PBContactList found;
  const QString name = record.value(PBKey::kUserName).toString();
  auto collect = [&](const QVariantList &list, int from) {
    for (int i = from; i < list.size(); ++i) {
      const QVariantMap r = list.at(i).toMap();
      if (r.contains(PBKey::kUserName) && r.value(PBKey::kUserName).toString().contains(name))
        found.append(r);
    }
  };
  for (const QVariant &g : pcGroups())
    collect(g.toList(), 1);
  collect(m_SimPhoneList, 0);
  collect(m_AddContactList, 0);
  return found;
}

QString PBController::createUniqueOfContactName(const QString &name, int storage, PBContactList list) const {
  const int limit = storage == kSaveInSIM ? simNameMaxLen_ : pcNameMaxLen_;
  auto taken = [](const PBContactList &l, const QString &candidate) {
    for (const QVariant &v : l)
      if (v.toMap().value(PBKey::kUserName).toString() == candidate)
        return true;
    return false;
  };
  QString candidate = name;
  // The first try is the name itself against the given list. After that, candidate k is the name
  // cut to leave room for the suffix plus k, checked against the records that resemble that
  // candidate. For example, with a limit of 6, "Robert" becomes "Rober1", then "Rober2", until one
  // is free.
  for (int k = 1; taken(list, candidate); ++k) {
    const QString suffix = QString::number(k);
    // A store without a known limit (0) cuts nothing.
    const int keep = limit > 0 ? std::max(0, limit - int(suffix.size())) : int(name.size());
    candidate = name.left(keep) + suffix;
    // The list is refreshed for each candidate because a candidate can clash with names the
    // original list did not contain.
    list = searchResemblesOfContact({{PBKey::kUserName, candidate}});
  }
  return candidate;
}

void PBController::validateDuplicateContact(PBContactRecord &record, int storage) const {
  const QString name = record.value(PBKey::kUserName).toString();
  if (name.isEmpty())
    return;
  const PBContactList resembles = searchResemblesOfContact(record);
  // The name is changed only when something resembles it, and then to the first free variant.
  if (!resembles.isEmpty())
    record.insert(PBKey::kUserName, createUniqueOfContactName(name, storage, resembles));
}

void PBController::doUniqueCheckIfNeededOfContact(PBContactRecord &record, int storage) const {
  if (m_contactNameUniqueCheckingEnabled)
    validateDuplicateContact(record, storage);
}

// Emits one entry per non-empty number whose column the page shows. The number is labelled under
// the mobile-phone key, for example "555(Office)", so one contact can give up to three entries.
PBContactList PBController::availableNumbersOfContacts(const PBContactList &records) const {
  static const QList<std::pair<QString, QString>> numbers = {
      {PBKey::kMobilePhone, QStringLiteral("Mobile")},
      {PBKey::kOfficePhone, QStringLiteral("Office")},
      {PBKey::kHomePhone, QStringLiteral("Home")},
  };
  PBContactList out;
  for (const QVariant &v : records) {
    const QVariantMap r = v.toMap();
    for (const auto &[key, label] : numbers) {
      const QString number = r.value(key).toString();
      if (number.isEmpty() || !page().hasContactColumn(key))
        continue;
      out.append(QVariantMap{{PBKey::kUserName, r.value(PBKey::kUserName)},
                             {PBKey::kMobilePhone, QStringLiteral("%1(%2)").arg(number, label)}});
    }
  }
  return out;
}

// True when the number holds a character other than digits, '*', '#', or a '+' at the start. A
// lone "+" is true and an empty number is false. For example, "+12" gives false and "1+2" gives
// true.
bool PBController::checkAddFlag(const QString &number) {
  if (number.isEmpty())
    return false;
  if (number == QLatin1String("+"))
    return true;
  for (qsizetype i = 0; i < number.size(); ++i) {
    const QChar c = number.at(i);
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digit && c != QLatin1Char('*') && c != QLatin1Char('#') && !(c == QLatin1Char('+') && i == 0))
      return true;
  }
  return false;
}

// ---- lookup ----

namespace {
// Key -> name of the first contact (in list order) whose "mobilephone" gives that key.
void indexList(const QVariantList &list, int from, int threshold, QHash<QString, QString> &index) {
  for (int i = from; i < list.size(); ++i) {
    const QVariantMap r = list.at(i).toMap();
    const QString key = pbLookupKey(r.value(PBKey::kMobilePhone).toString(), threshold);
    // The first contact in list order keeps a key, and numbers that give an empty key are skipped.
    if (!key.isEmpty() && !index.contains(key))
      index.insert(key, r.value(PBKey::kUserName).toString());
  }
}
} // namespace

PBController::PcLookup PBController::buildPcLookup(const QVariantList &groups, int threshold) {
  PcLookup lookup;
  for (const QVariant &g : groups) {
    const QVariantList group = g.toList();
    indexList(group, 1, threshold, lookup.names);
    // Each group's size minus its header counts its contacts. std::max keeps a group without
    // elements from counting -1.
    lookup.contacts += std::max(0, int(group.size()) - 1);
  }
  return lookup;
}

void PBController::rebuildPcLookup() {
  PcLookup built = buildPcLookup(pcGroups(), m_threshold);
  pcLookup_ = std::move(built.names);
  pcContactCount_ = built.contacts;
  pcLookupDirty_ = false;
}

void PBController::takePcLookup() {
  // The background result is used only if the lookup is still dirty and was built from the current
  // PC generation. Otherwise it is discarded, and the lookup stays dirty for a rebuild on this
  // thread.
  if (!pcLookupBuild_.pending())
    return;
  PcLookup built = pcLookupBuild_.take();
  if (pcLookupDirty_ && pcLookupBuildGeneration_ == pcGeneration_) {
    pcLookup_ = std::move(built.names);
    pcContactCount_ = built.contacts;
    pcLookupDirty_ = false;
  }
}

void PBController::rebuildSimLookup() {
  simLookup_.clear();
  indexList(m_SimPhoneList, 0, m_threshold, simLookup_);
  simLookupDirty_ = false;
}

QString PBController::searchNameAtPhoneBook(const QString &number) {
  // A build beside the window is waited for only by one who needs the name now.
  takePcLookup();
  if (pcLookupDirty_)
    rebuildPcLookup();
  if (simLookupDirty_)
    rebuildSimLookup();
  hasPhoneNumberFlag_ = false;
  // With no PC contacts and an empty SIM that has been read, no name can exist, and the number is
  // returned as it is.
  if (pcContactCount_ == 0 && simInitFinished_ && m_SimPhoneList.isEmpty())
    return number;
  const QString key = pbLookupKey(number, m_threshold);
  const QString *name = nullptr;
  // PC names are preferred over SIM names. The SIM is consulted only once it has been read, and
  // the flag is set only on a hit.
  if (const auto it = pcLookup_.constFind(key); it != pcLookup_.cend())
    name = &it.value();
  else if (const auto sim = simLookup_.constFind(key); simInitFinished_ && sim != simLookup_.cend())
    name = &sim.value();
  if (!name)
    return number;
  hasPhoneNumberFlag_ = true;
  return *name;
}

QString PBController::nameFromContactsInHand(const QString &number) {
  // The PC contacts still being read (or their lookup still being built) are not waited for: the
  // SIM's, when read, answer alone.
  if (pcLookupBuild_.ended())
    takePcLookup();
  // With no PC read or build pending, the full lookup runs. Otherwise only the SIM can answer, and
  // only after its read.
  if (!pcRead_.pending() && !pcLookupBuild_.pending())
    return searchNameAtPhoneBook(number);
  if (simLookupDirty_)
    rebuildSimLookup();
  if (!simInitFinished_)
    return number;
  const auto sim = simLookup_.constFind(pbLookupKey(number, m_threshold));
  return sim != simLookup_.cend() ? sim.value() : number;
}

PhonebookNeighbour::NameSnapshot PBController::nameSnapshot() {
  // Of the lookups as searchNameAtPhoneBook has them; none while the PC contacts or their lookup
  // are still made beside the window (the caller looks up on this thread meanwhile).
  if (pcLookupBuild_.ended())
    takePcLookup();
  if (pcRead_.pending() || pcLookupBuild_.pending())
    return {};
  if (pcLookupDirty_)
    rebuildPcLookup();
  if (simLookupDirty_)
    rebuildSimLookup();
  NameSnapshot snapshot;
  // Folds both generations and the SIM-read state into one value, so a caller can tell this
  // snapshot from one taken before a change.
  snapshot.stamp = (pcGeneration_ << 32) ^ (simGeneration_ << 1) ^ quint64(simInitFinished_);
  // The indexes are shared with this controller, never changed through these copies.
  snapshot.name = [pc = pcLookup_, sim = simLookup_, threshold = m_threshold, simIn = simInitFinished_,
                   none = pcContactCount_ == 0 && simInitFinished_ && m_SimPhoneList.isEmpty()](const QString &number) {
    if (none)
      return number;
    const QString key = pbLookupKey(number, threshold);
    if (const auto it = pc.constFind(key); it != pc.cend())
      return it.value();
    if (const auto it = sim.constFind(key); simIn && it != sim.cend())
      return it.value();
    return number;
  };
  return snapshot;
}

void PBController::whenContactsArrive(QObject *context, std::function<void()> refresh) {
  // refresh runs on each contactsArrived in context's thread, and the connection ends when context
  // is destroyed.
  connect(this, &PBController::contactsArrived, context, std::move(refresh));
}

bool PBController::hasPhoneNumber(const QString &number) {
  // The name is discarded, and only the flag that the lookup sets is reported.
  searchNameAtPhoneBook(number);
  return hasPhoneNumberFlag_;
}

PBContactRecord PBController::getMatchUserItemAtUSIMSide(const QString &number) const {
  // Scans the merged list for the first record whose lookup key equals the number's key. A record
  // with an empty key never matches, and an empty map means no match.
  const QString key = pbLookupKey(number, m_threshold);
  for (const QVariant &v : m_allPhoneList) {
    const QVariantMap r = v.toMap();
    const QString own = pbLookupKey(r.value(PBKey::kMobilePhone).toString(), m_threshold);
    if (!own.isEmpty() && own == key)
      return r;
  }
  return {};
}
