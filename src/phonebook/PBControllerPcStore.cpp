// PBController: the PC store (phoneBook.plist and its groups) and the merged list.
#include "ConfigManager.h"
#include "FirstPaintWatch.h"
#include "PBController.h"
#include "PBGroupNames.h"
#include "PBNameSort.h"
#include "PBPcFile.h"
#include "Plist.h"
#include "QELAlertPanel.h"
#include "SafeFile.h"
#include "WordGlobe.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace {
QVariantList groupAt(const QVariantList &groups, int g) {
  return g >= 0 && g < groups.size() ? groups.at(g).toList() : QVariantList();
}
QString groupNameOf(const QVariant &group) {
  return group.toList().value(0).toMap().value(PBKey::kGroupName).toString();
}
// Size, modification time and inode: enough to tell that someone else replaced the file.
QString fingerprint(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return QStringLiteral("none");
  return QStringLiteral("%1:%2.%3:%4")
      .arg(qint64(st.st_size))
      .arg(qint64(st.st_mtim.tv_sec))
      .arg(qint64(st.st_mtim.tv_nsec))
      .arg(quint64(st.st_ino));
}
// `group` with its last `count` contacts put where their names place them among the others.
QVariantList placeByName(QVariantList group, int count, const QCollator &collator) {
  const qsizetype kept = group.size() - count;
  if (count <= 0 || kept < 1)
    return group;
  if (qsizetype(count) * 8 > group.size()) {
    PBNameSort::sortByUserName(group, collator, 1);
    return group;
  }
  QVariantList tail = group.mid(kept);
  PBNameSort::sortByUserName(tail, collator, 0);
  const auto nameOf = [](const QVariant &v) { return v.toMap().value(PBKey::kUserName).toString(); };
  QVariantList out;
  out.reserve(group.size());
  qsizetype from = 0;
  for (const QVariant &v : std::as_const(tail)) {
    const QString name = nameOf(v);
    const auto at =
        std::upper_bound(group.cbegin() + std::max<qsizetype>(from, 1), group.cbegin() + kept, name,
                         [&](const QString &n, const QVariant &r) { return collator.compare(n, nameOf(r)) < 0; });
    const qsizetype upTo = at - group.cbegin();
    for (; from < upTo; ++from)
      out.append(group.at(from));
    out.append(v);
  }
  for (; from < kept; ++from)
    out.append(group.at(from));
  return out;
}
// A failed save is tried again this often while it keeps failing.
constexpr int kPcSaveRetryMs = 30000;
} // namespace

QString PBController::getPhoneBookFilePathWithFileName(const QString &fileName) const {
  return PBPcFile::path(fileName);
}

void PBController::loadListFromFile() {
  const QString path = getPhoneBookFilePathWithFileName(kCMPhoneBookFile);
  // The file is read as the write beside the window left it.
  settlePcSaveBeside();
  if (pcSavePending_) {
    // Changes the disk did not take are newer than the file, unless someone wrote it since.
    if (fingerprint(path) == pcFileAtFailure_) {
      if (savePhoneList2File())
        qInfo() << "phonebook: the changes that could not be saved earlier are saved now";
      pcChanged();
      return;
    }
    qWarning() << "phonebook: the file was replaced while changes waited to be saved; the file is taken";
    pcSaveSucceeded();
  }
  // The file is read as it is now: a start-up read not taken in yet may have read it before
  // someone wrote it (a restore), so it is dropped, and what it would have shown comes after.
  const bool startUpReadPending = pcRead_.pending();
  if (startUpReadPending) {
    pcRead_.cancel();
    QTimer::singleShot(0, this, [this] { pcStoreArrived(); });
  }
  PcRead read = readPcFile(path, PBNameSort::collator());
  pcFile_->rebase(read.groups, read.file);
  pcGroupsInOrder_ = std::move(read.inOrder);
  m_PcPhoneList = std::move(read.groups);
  if (read.state == PBPcFile::ReadState::SetAside || read.state == PBPcFile::ReadState::Kept)
    tellPcFileUnreadable(int(read.state));
  pcChanged();
  if (!startUpReadPending)
    emit contactsArrived();
}

PBController::PcRead PBController::readPcFile(const QString &path, const QCollator &collator) {
  PcRead read;
  // A writer of its contacts cut short (killed, the power gone) named the bytes it was writing
  // beside it: they are written first, so the file reads whole.
  read.file = PBPcRecordFile::settle(path);
  read.groups = PBPcFile::read(path, &read.state);
  // Contacts added since the file was last written whole stand at their group's end: they take
  // the places their names give them, as when they were added.
  if (read.state == PBPcFile::ReadState::Read && read.file.size > 0) {
    QByteArray text;
    if (SafeFile::readRegular(path, &text, SafeFile::kListMaxReadBytes) == SafeFile::ReadResult::Read &&
        ListFile::identityOf(path) == read.file) {
      const QList<int> atEnd = PBPcRecordFile::putInAtEnd(text);
      text.clear();
      for (qsizetype g = 0; g < read.groups.size() && g < atEnd.size(); ++g)
        if (atEnd.at(g) > 0)
          read.groups[g] = placeByName(read.groups.at(g).toList(), atEnd.at(g), collator);
    }
  }
  for (const QVariant &g : std::as_const(read.groups)) {
    const QVariantList &group = *static_cast<const QVariantList *>(g.constData());
    bool inOrder = true;
    QString previous;
    for (qsizetype i = 1; i < group.size() && inOrder; ++i) {
      QString name = group.at(i).toMap().value(PBKey::kUserName).toString();
      inOrder = i == 1 || collator.compare(previous, name) <= 0;
      previous = std::move(name);
    }
    if (inOrder)
      read.inOrder.insert(groupNameOf(g));
  }
  return read;
}

namespace {
bool g_readsPcListInBackground = false;
bool g_writesPcChangesBeside = false;
} // namespace

void PBController::setReadsPcListInBackground(bool on) {
  g_readsPcListInBackground = on;
}

bool PBController::readsPcListInBackground() {
  return g_readsPcListInBackground;
}

PBController::PcRead PBController::readPcFileAhead(const QString &path, const QCollator &collator, int maxCount) {
  PcRead read = readPcFile(path, collator);
  if (read.groups.isEmpty())
    return read;
  // The page sorts the groups the same way once the read is in: the group it shows first is this one.
  PBNameSort::sortGroups(read.groups, collator);
  const QVariantList first = read.groups.at(0).toList();
  read.firstGroupEntries = {first, pcEntriesOf(first, {}, maxCount), maxCount};
  return read;
}

void PBController::startPcRead() {
  // Held until the window has been drawn once: the window is built and shown without the worker
  // competing for the processor, and the contacts fill the page a moment later. Anything that
  // needs them earlier (a name for a number, a change, a reload) takes them at once.
  pcRead_.start([path = getPhoneBookFilePathWithFileName(kCMPhoneBookFile), collator = PBNameSort::collator(),
                 max = pcUserMaxCount_] { return readPcFileAhead(path, collator, max); },
                this, [this] { settlePcRead(); }, true);
  FirstPaintWatch::afterFirstPaint(wndMain, this, [this] { pcRead_.release(); });
}

void PBController::settlePcRead() {
  if (!pcRead_.pending())
    return;
  PcRead read = pcRead_.take();
  settlePcSaveBeside();
  pcFile_->rebase(read.groups, read.file);
  pcGroupsInOrder_ = std::move(read.inOrder);
  m_PcPhoneList = std::move(read.groups);
  pcEntriesAhead_ = std::move(read.firstGroupEntries);
  pcChanged();
  if (read.state == PBPcFile::ReadState::SetAside || read.state == PBPcFile::ReadState::Kept) {
    // Taken perhaps in the middle of another step (a name for a table cell): the notice waits
    // for the event loop. Its word on saves holds from now: the default group made below cannot
    // be saved either, and is no news of its own.
    if (read.state == PBPcFile::ReadState::Kept)
      pcSaveFailureTold_ = true;
    const int state = int(read.state);
    QTimer::singleShot(0, this, [this, state] { tellPcFileUnreadable(state); });
  }
  finishPcLoad();
  // The lookup of names for numbers over a long phonebook is built beside the window; names shown
  // meanwhile come from the contacts in hand, and are looked up again once it is in.
  pcLookupBuildGeneration_ = pcGeneration_;
  pcLookupBuild_.start([groups = m_PcPhoneList, threshold = m_threshold] { return buildPcLookup(groups, threshold); },
                       this,
                       [this] {
                         takePcLookup();
                         if (std::exchange(contactsNewsAfterLookup_, false))
                           emit contactsArrived();
                       },
                       false);
  // The page is refreshed once the step that needed the contacts is done, not in its middle.
  QTimer::singleShot(0, this, [this] { pcStoreArrived(); });
}

void PBController::pcStoreArrived() {
  // What the page put off while the file was read: the default group's name in the language
  // shown, the tables, the capacity and the move menu.
  changeDefGrpWithLag();
  page().reloadGroupTable();
  page().reloadContactTableAndDeselect();
  SetConpacityShow();
  setMoveMenu();
  // Names other pages showed while the contacts were read are looked up again (once the lookup
  // being built beside the window is in).
  if (pcLookupBuild_.pending() && !pcLookupBuild_.ended())
    contactsNewsAfterLookup_ = true;
  else
    emit contactsArrived();
  // The modem's packages that waited for the file, in their order.
  runPutOffPackages();
}

void PBController::tellPcFileUnreadable(int state) {
  // A file kept in place takes no save: the notice below says so, and saves need not repeat it.
  if (state == int(PBPcFile::ReadState::Kept))
    pcSaveFailureTold_ = true;
  const QString text =
      state == int(PBPcFile::ReadState::SetAside)
          // The copy lies beside the file: its name alone fits the alert, a whole path is cut.
          ? Map_Name_Item_of_IndexString(
                QStringLiteral("The damaged phonebook file was kept as %1. The phonebook starts empty."))
                .arg(QFileInfo(PBPcFile::lastSetAsidePath()).fileName())
          : Map_Name_Item_of_IndexString(QStringLiteral("The phonebook file could not be read. It is left as it "
                                                        "is, and changes to the phonebook cannot be saved."));
  NSBeginAlertPanelExt(Map_Name_Item_of_IndexString(QStringLiteral("Warning")), text,
                       Map_Name_Item_of_IndexString(QStringLiteral("OK")));
}

void PBController::pcSaveFailed() {
  pcFileAtFailure_ = fingerprint(getPhoneBookFilePathWithFileName(kCMPhoneBookFile));
  pcSavePending_ = true;
  if (!pcSaveRetry_) {
    pcSaveRetry_ = new QTimer(this);
    pcSaveRetry_->setObjectName(QStringLiteral("pcSaveRetry"));
    pcSaveRetry_->setSingleShot(true);
    connect(pcSaveRetry_, &QTimer::timeout, this, [this] {
      if (pcSavePending_ && savePhoneList2File())
        qInfo() << "phonebook: the changes that could not be saved earlier are saved now";
    });
  }
  pcSaveRetry_->start(kPcSaveRetryMs);
  if (pcSaveFailureTold_)
    return;
  // Once until a save succeeds: a full disk fails every save, and one notice says it all.
  pcSaveFailureTold_ = true;
  NSBeginAlertPanelExt(Map_Name_Item_of_IndexString(QStringLiteral("Warning")),
                       Map_Name_Item_of_IndexString(
                           QStringLiteral("The phonebook could not be saved (is the disk full?). Your changes are kept "
                                          "and saving is tried again.")),
                       Map_Name_Item_of_IndexString(QStringLiteral("OK")));
}

void PBController::pcSaveSucceeded() {
  pcSavePending_ = false;
  pcSaveFailureTold_ = false;
  pcFileAtFailure_.clear();
  if (pcSaveRetry_)
    pcSaveRetry_->stop();
}

void PBController::loadPcPhoneList(const QString &text) {
  if (text.isNull())
    return;
  // Every SIM shares the one file, whatever name the caller hands over.
  loadListFromFile();
  finishPcLoad();
}

void PBController::finishPcLoad() {
  if (isAddDefGroupName_ && m_PcPhoneList.isEmpty()) {
    // As addGroup, written beside the window: this runs at start, on the window's thread.
    const QString name = getNewGroupItem();
    pcGroups().append(QVariant(QVariantList{QVariantMap{{PBKey::kGroupName, name}}}));
    addGroupNodeWithGroupName(name);
    savePhoneListBeside();
  }
  sortGroupInPC();
  setCurrentgroup(0);
  setMoveAndDelStatus(false);
  initialNodeOfPc();
}

void PBController::loadPcPhoneListByImsi(const QString &text) {
  loadPcPhoneList(text);
  page().reloadGroupTable();
  page().reloadContactTableAndDeselect();
}

void PBController::reloadPhoneList() {
  m_CurGroupIndex = -1;
  loadListFromFile();
  if (!pcGroups().isEmpty())
    m_CurGroupIndex = 0;
  sortGroupInPC();
  if (m_CurGroupIndex >= 0) {
    const QString name = groupNameOf(pcGroups().at(m_CurGroupIndex));
    if (!pcGroupsInOrder_.contains(name)) {
      QVariantList group = pcGroups().at(m_CurGroupIndex).toList();
      PBNameSort::sortByUserName(group, 1);
      pcGroups()[m_CurGroupIndex] = group;
      pcGroupsInOrder_.insert(name);
    }
  }
}

void PBController::reloadPCPhoneList() {
  reloadPhoneList();
  page().reloadGroupTable();
  page().reloadContactTableAndDeselect();
  // The file may hold other groups and contacts now (a restore): the count and the Copy to and
  // Move to menus follow it, so nothing is copied into a group that is gone.
  SetConpacityShow();
  setMoveMenu();
}

bool PBController::pcChangesStillUnsaved() {
  // The end waits for a write beside the window: what it wrote, or failed to, is known then.
  settlePcSaveBeside();
  return pcSavePending_ && !savePhoneList2File();
}

bool PBController::pcContactsForBackup(QVariantList *groups) {
  settlePcSaveBeside();
  const QVariantList &held = pcGroups();
  const QString path = getPhoneBookFilePathWithFileName(kCMPhoneBookFile);
  // Changes the disk did not take are newer than the file (unless the file could not be read:
  // then the phonebook holds none of its contacts).
  if (pcSavePending_) {
    if (PBPcFile::isKept(path))
      return false;
    *groups = held;
    return true;
  }
  // Read as the program reads it: bytes a writer cut short left named are written first.
  PcRead onDisk = readPcFile(path, PBNameSort::collator());
  if (onDisk.state != PBPcFile::ReadState::Read && onDisk.state != PBPcFile::ReadState::Missing)
    return false;
  *groups = std::move(onDisk.groups);
  return true;
}

void PBController::setWritesPcChangesBeside(bool on) {
  g_writesPcChangesBeside = on;
}

bool PBController::writesPcChangesBeside() {
  return g_writesPcChangesBeside;
}

void PBController::savePhoneListBeside() {
  const QString path = getPhoneBookFilePathWithFileName(kCMPhoneBookFile);
  if (path.isEmpty())
    return;
  // One at a time: a change made while a write is under way goes in once it is done, with every
  // other change made meanwhile (the writer writes what differs from the file as it left it).
  if (pcSaveBeside_.pending() && !pcSaveBeside_.ended()) {
    pcSaveAgain_ = true;
    return;
  }
  settlePcSaveBeside();
  pcSaveAgain_ = false;
  pcSaveBeside_.start([path, groups = m_PcPhoneList, file = pcFile_] { return file->write(path, groups); }, this,
                      [this] {
                        if (!pcSaveBeside_.pending())
                          return;
                        takePcSave(pcSaveBeside_.take());
                        if (std::exchange(pcSaveAgain_, false))
                          savePhoneListBeside();
                      },
                      false);
}

void PBController::settlePcSaveBeside() {
  if (!pcSaveBeside_.pending())
    return;
  takePcSave(pcSaveBeside_.take());
  // What changed while it was written goes in now: whoever waits for the file finds it all there.
  if (std::exchange(pcSaveAgain_, false))
    takePcSave(pcFile_->write(getPhoneBookFilePathWithFileName(kCMPhoneBookFile), pcGroups()));
}

void PBController::savePcChange() {
  if (g_writesPcChangesBeside)
    savePhoneListBeside();
  else
    savePhoneList2File();
}

bool PBController::takePcSave(const PBPcRecordFile::Outcome &outcome) {
  if (outcome.written)
    pcSaveSucceeded();
  else if (!outcome.otherWriter)
    pcSaveFailed();
  if (outcome.otherWriter) {
    // Another writer changed the file meanwhile (another copy of the program, a restore): what
    // the page shows comes from the file as it is now.
    QTimer::singleShot(0, this, [this] { showPcFileAgain(); });
  }
  return outcome.written;
}

void PBController::showPcFileAgain() {
  settlePcSaveBeside();
  if (pcSaveBeside_.pending())
    return;
  reloadPCPhoneList();
}

bool PBController::savePhoneList2File() {
  const QString path = getPhoneBookFilePathWithFileName(kCMPhoneBookFile);
  if (path.isEmpty())
    return false;
  // A write beside the window still on its way holds older contacts: in first.
  settlePcSaveBeside();
  pcSaveAgain_ = false;
  return takePcSave(pcFile_->write(path, pcGroups()));
}

int PBController::sumOfContactInGroup(int group) const {
  const QVariantList g = groupAt(pcGroups(), group);
  return g.isEmpty() ? 0 : int(g.size()) - 1;
}

int PBController::sumOfContactInCurrentGroup() const {
  return sumOfContactInGroup(m_CurGroupIndex);
}

PBContactRecord PBController::getPCUserByIndex(int group, int row) const {
  return groupAt(pcGroups(), group).value(row + 1).toMap();
}

void PBController::setCurrentgroup(int group) {
  if (group < 0 || group >= pcGroups().size())
    return;
  m_CurGroupIndex = group;
}

QVariantList PBController::currentGroup() const {
  return groupAt(pcGroups(), m_CurGroupIndex);
}

QString PBController::getNewGroupItem() const {
  const QString base = Map_Name_Item_of_IndexString(QStringLiteral("Group"));
  for (int n = 0;; ++n) {
    const QString name = base + QStringLiteral(" %1").arg(n);
    if (!isFindTheSameGroupName(name))
      return name;
  }
}

void PBController::addGroup() {
  const QString name = getNewGroupItem();
  pcGroups().append(QVariant(QVariantList{QVariantMap{{PBKey::kGroupName, name}}}));
  addGroupNodeWithGroupName(name);
  sortGroupInPC();
  savePcChange();
}

void PBController::addGroupItem() {
  addGroup();
  page().reloadGroupTable();
  page().reloadContactTableAndDeselect();
}

bool PBController::isFindTheSameGroupName(const QString &name) const {
  return groupIndexWithName(name) >= 0;
}

int PBController::groupIndexWithName(const QString &name) const {
  for (int g = 0; g < pcGroups().size(); ++g)
    if (groupNameOf(pcGroups().at(g)) == name)
      return g;
  // The views show the default group in the current language's words, whatever the file holds.
  for (int g = 0; g < pcGroups().size(); ++g)
    if (PBGroupNames::shown(groupNameOf(pcGroups().at(g))) == name)
      return g;
  return -1;
}

bool PBController::checktNewGroupItem(const QString &name, int groupIndex) const {
  for (int g = 0; g < pcGroups().size(); ++g)
    if (g != groupIndex && groupNameOf(pcGroups().at(g)) == name)
      return false;
  return true;
}

void PBController::deleteGrop(int group) {
  if (group < 0 || group >= pcGroups().size())
    return;
  pcGroups().removeAt(group);
  m_CurGroupIndex = -1;
  pcChanged();
  savePcChange();
}

void PBController::sortGroupInPC() {
  // The current group follows its own array through the exchanges.
  const QVariant current =
      m_CurGroupIndex >= 0 && m_CurGroupIndex < pcGroups().size() ? pcGroups().at(m_CurGroupIndex) : QVariant();
  PBNameSort::sortGroups(pcGroups(), PBNameSort::collator());
  if (current.isValid())
    m_CurGroupIndex = int(pcGroups().indexOf(current));
  pcChanged();
}

QVariantList PBController::getGroupWithGroupName(const QString &name) const {
  return groupAt(pcGroups(), groupIndexWithName(name));
}

bool PBController::addContactToPcPhoneList(const PBContactRecord &record, int group) {
  if (group < 0 || group >= pcGroups().size() || sumOfContactInPC() >= pcUserMaxCount_)
    return false;
  putContactIntoPcGroup(record, group);
  return true;
}

void PBController::putContactIntoPcGroup(const PBContactRecord &record, int group) {
  if (group < 0 || group >= pcGroups().size())
    return;
  // Taken out while it changes: a batch (an import) does not copy the group for every record.
  QVariantList g = pcGroups().at(group).toList();
  pcGroups()[group] = QVariant();
  const QString groupName = groupNameOf(QVariant(g));
  if (g.size() > 2 && !pcGroupsInOrder_.contains(groupName)) {
    // A group as the file gave it, in any order: sorted whole once.
    g.append(record);
    PBNameSort::sortByUserName(g, 1);
  } else {
    // In name order (this sorted it last): the record goes after the last one its name does not
    // sort before, where a sort of the whole group would put it, found by halves.
    const QCollator collator = PBNameSort::collator();
    const QString name = record.value(PBKey::kUserName).toString();
    const auto at = std::upper_bound(g.cbegin() + std::min<qsizetype>(1, g.size()), g.cend(), name,
                                     [&collator](const QString &n, const QVariant &v) {
                                       return collator.compare(n, v.toMap().value(PBKey::kUserName).toString()) < 0;
                                     });
    g.insert(at - g.cbegin(), QVariant(record));
  }
  pcGroups()[group] = QVariant(std::move(g));
  pcGroupsInOrder_.insert(groupName);
  pcChanged();
}

int PBController::addUser2CurGrop(const PBContactRecord &record) {
  if (!addContactToPcPhoneList(record, m_CurGroupIndex))
    return 2;
  savePcChange();
  return 1;
}

PBContactRecord PBController::getUserFromCurGroup(int row) const {
  if (row < 0)
    return {};
  return getPCUserByIndex(m_CurGroupIndex, row);
}

void PBController::deleteUserFromCurGrop(int row) {
  if (m_CurGroupIndex < 0 || m_CurGroupIndex >= pcGroups().size())
    return;
  QVariantList g = pcGroups().at(m_CurGroupIndex).toList();
  if (row < 0 || row + 1 >= g.size())
    return;
  g.removeAt(row + 1);
  pcGroups()[m_CurGroupIndex] = g;
  pcChanged();
  savePcChange();
}

int PBController::sumOfContactInPC() const {
  if (notAddCountWhenSameRecord_)
    return getPCCurUserCountWhenNameAndNumberUnique();
  return sumOfContactInPCPlain();
}

int PBController::sumOfContactInPCPlain() const {
  int sum = 0;
  for (int g = 0; g < pcGroups().size(); ++g)
    sum += sumOfContactInGroup(g);
  return sum;
}

int PBController::getPCCurUserCountWhenNameAndNumberUnique() const {
  // The capacity label asks for this at every table reload: one pass with a set of (name,
  // number) pairs that shares the records' strings, no key built per record.
  // A record lacking the name or the number never equals a counted one, so it always counts.
  QSet<std::pair<QString, QString>> seen;
  seen.reserve(sumOfContactInPCPlain());
  int incomplete = 0;
  for (const QVariant &g : pcGroups()) {
    if (g.typeId() != QMetaType::QVariantList)
      continue;
    const QVariantList &group = *static_cast<const QVariantList *>(g.constData());
    for (qsizetype i = 1; i < group.size(); ++i) {
      const QVariant &v = group.at(i);
      if (v.typeId() != QMetaType::QVariantMap) {
        ++incomplete;
        continue;
      }
      const QVariantMap &r = *static_cast<const QVariantMap *>(v.constData());
      const auto name = r.constFind(PBKey::kUserName);
      const auto mobile = r.constFind(PBKey::kMobilePhone);
      if (name == r.cend() || mobile == r.cend()) {
        ++incomplete;
        continue;
      }
      seen.insert({name->toString(), mobile->toString()});
    }
  }
  return int(seen.size()) + incomplete;
}

bool PBController::newContactIndexExistInList(int index, const QVariantList &list, int startIndex) {
  // A record without "index" is passed over; it must not end the scan, or a number further on
  // would count as free and a write would overwrite that record.
  for (int i = std::max(startIndex, 0); i < list.size(); ++i) {
    const QVariantMap r = list.at(i).toMap();
    const auto it = r.constFind(PBKey::kIndex);
    if (it != r.cend() && it->toInt() == index)
      return true;
  }
  return false;
}

namespace {
// The record numbers taken in the PC store: those the current group's records carry and those
// the merged list gave to PC entries. Built once, then handed out smallest first.
class PcNumbers {
public:
  PcNumbers(const QVariantList &group, const PBContactList &all, int max) : max_(max) {
    for (int i = 1; i < group.size(); ++i) {
      const QVariantMap r = group.at(i).toMap();
      const auto it = r.constFind(PBKey::kIndex);
      if (it != r.cend())
        taken_.insert(it->toInt());
    }
    for (const QVariant &v : all) {
      const QVariantMap r = v.toMap();
      if (r.value(PBKey::kSavePos).toString() == PBTag::kPC)
        taken_.insert(r.value(PBKey::kIndex).toInt());
    }
  }
  // The smallest free number, now taken; past the capacity, the capacity plus one every time.
  int take() {
    while (next_ <= max_ && taken_.contains(next_))
      ++next_;
    if (next_ > max_)
      return max_ + 1;
    taken_.insert(next_);
    return next_;
  }

private:
  QSet<int> taken_;
  int max_;
  int next_ = 1;
};
} // namespace

int PBController::pcNewContactIndex() const {
  // PC records carry no number of their own: the numbers the merged list gave to PC entries
  // count as taken, so every PC entry gets its own.
  return PcNumbers(currentGroup(), m_allPhoneList, pcUserMaxCount_).take();
}

// ---- merged list ----

QVariantList PBController::pcEntriesOf(const QVariantList &group, const PBContactList &all, int maxCount) {
  // One set for the whole group: numbers only grow taken, so each record gets the smallest number
  // free after those before it, as a fresh look for every record would give.
  PcNumbers numbers(group, all, maxCount);
  QVariantList entries;
  entries.reserve(std::max<qsizetype>(0, group.size() - 1));
  for (int i = 1; i < group.size(); ++i) {
    QVariantMap r = group.at(i).toMap();
    r.insert(PBKey::kIndex, numbers.take());
    r.insert(PBKey::kSavePos, PBTag::kPC);
    entries.append(r);
  }
  return entries;
}

void PBController::addPcPhoneListToAllPhoneList() {
  const QVariantList group = currentGroup();
  PcEntries ahead = std::exchange(pcEntriesAhead_, {});
  // Entries made beside the window hold while the group is the very one they were made from and
  // no PC entry of the merged list takes a number yet: a long group then costs one step here.
  const bool aheadHolds = !group.isEmpty() && ahead.group.isSharedWith(group) && ahead.maxCount == pcUserMaxCount_ &&
                          std::none_of(m_allPhoneList.cbegin(), m_allPhoneList.cend(), [](const QVariant &v) {
                            return v.toMap().value(PBKey::kSavePos).toString() == PBTag::kPC;
                          });
  const QVariantList entries =
      aheadHolds ? std::move(ahead.entries) : pcEntriesOf(group, m_allPhoneList, pcUserMaxCount_);
  if (m_allPhoneList.isEmpty())
    m_allPhoneList = entries;
  else
    m_allPhoneList.append(entries);
}

void PBController::addListToAllPhoneList(const PBContactList &list, int storage) {
  QString tag;
  switch (storage) {
  case kStorageME:
    tag = PBTag::kME;
    break;
  case kStorageSIM:
    tag = PBTag::kSIM;
    break;
  case kStorageTCard:
    tag = PBTag::kTCard;
    break;
  default:
    return;
  }
  for (const QVariant &v : list)
    addContactToAllPhoneList(v.toMap(), tag);
}

void PBController::addContactToAllPhoneList(const PBContactRecord &record, const QString &tag) {
  QVariantMap r = record;
  r.insert(PBKey::kSavePos, tag);
  m_allPhoneList.append(r);
}

PBContactRecord PBController::getUserFromAllContact(int row) const {
  return m_allPhoneList.value(row).toMap();
}

PBContactRecord PBController::getRuvozUserByIndexFromAllPhoneList(int index, const QString &tag) const {
  for (const QVariant &v : m_allPhoneList) {
    const QVariantMap r = v.toMap();
    if (r.value(PBKey::kSavePos).toString() == tag && r.contains(PBKey::kIndex) &&
        r.value(PBKey::kIndex).toInt() == index)
      return r;
  }
  return {};
}

void PBController::deleteItemByIndex(int index, PBContactList &list) {
  for (int i = 0; i < list.size(); ++i) {
    const QVariantMap r = list.at(i).toMap();
    if (r.contains(PBKey::kIndex) && r.value(PBKey::kIndex).toInt() == index) {
      list.removeAt(i);
      return;
    }
  }
}
