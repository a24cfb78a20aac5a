/*
 * Simulates the modem's contact memories, kept as dictionaries inside the modem's scenario map
 * under the Phonebook key, so every change is a read-modify-write of that map. When the SIM
 * becomes ready, pushRead writes a memory's contacts to a plist file in a private temporary folder
 * and sends a read result with that memory's limits and the file's path, which also makes it the
 * active memory. Write and switch requests arrive as modem messages, act on the active memory and
 * are always answered. A countdown of forced failures is spent one per request.
 */
#include "Phonebook.h"

#include "BackendFolders.h"
#include "PBModemBlocks.h"
#include "Plist.h"
#include "SimAlphaIdLength.h"
#include "SimulatedModem.h"

namespace {
const QString kPhonebook = QStringLiteral("Phonebook");
const QString kContacts = QStringLiteral("Contacts");
const QString kActive = QStringLiteral("Active");
constexpr int kModule = 4;
constexpr int kPrivateFile = 0x0600; // owner read and write

QString storeName(int store) {
  return store == Phonebook::kME ? QStringLiteral("ME") : QStringLiteral("SIM");
}

// A missing key yields the fallback; a present value that is not a number reads as 0.
int limit(const QVariantMap &memory, const char *key, int fallback) {
  return memory.value(QLatin1String(key), fallback).toInt();
}

int capacityOf(const QVariantMap &memory, int store) {
  return limit(memory, "Capacity", store == Phonebook::kME ? 500 : 250);
}

// A text fits when it is not longer than its limit (a field the memory lacks takes no text).
bool fits(const QString &text, int max) {
  // A negative limit counts as 0, so a field limited to 0 accepts only empty text: with max 0, ""
  // fits and "1" does not.
  return text.size() <= std::max(0, max);
}
} // namespace

// The folder lives under the user's runtime folder where there is one, named with the process
// id; the folders of backends that were killed are removed first.
QString Phonebook::folderTemplate() {
  BackendFolders::removeLeftByEndedProcesses();
  return BackendFolders::phonebookTemplate();
}

// The folder and its list files are removed with this object. On SIM ready the ME memory, when the
// scenario has one, is pushed before the SIM; since each push sets the active memory, the SIM ends
// up active.
Phonebook::Phonebook(SimulatedModem &modem) : ModemPartOf(modem) {
  folder_.setAutoRemove(true);
  modem_.onSimReady([this] {
    if (!memory(kME).isEmpty())
      pushRead(kME);
    pushRead(kSIM);
  });
  modem_.on(PBModemBlocks::kWriteMajor, PBModemBlocks::kWriteMinor,
            [this](const UIMsg &m) { handleWrite(m.payload()); });
  modem_.on(PBModemBlocks::kSwitchMajor, PBModemBlocks::kSwitchMinor,
            [this](const UIMsg &m) { handleSwitch(int(Payload::u32At(m, 0))); });
}

int Phonebook::storeCode(const QString &name) {
  if (name == QLatin1String("SIM"))
    return kSIM;
  if (name == QLatin1String("ME"))
    return kME;
  return 0;
}

QVariantMap Phonebook::memory(int store) const {
  const QVariantMap book = modem_.scenario().value(kPhonebook).toMap();
  if (store == kSIM)
    return book.value(storeName(kSIM), QVariantMap{{kContacts, QVariantList()}}).toMap();
  return book.value(storeName(store)).toMap();
}

void Phonebook::storeMemory(int store, const QVariantMap &memory) {
  // The memories are part of the modem's scenario, as the network's run-time changes are.
  auto &scenario = const_cast<QVariantMap &>(modem_.scenario());
  // The Phonebook dictionary is a copy, so it is changed and then inserted back whole.
  QVariantMap book = scenario.value(kPhonebook).toMap();
  book.insert(storeName(store), memory);
  scenario.insert(kPhonebook, book);
}

void Phonebook::setActive(int store) {
  auto &scenario = const_cast<QVariantMap &>(modem_.scenario());
  QVariantMap book = scenario.value(kPhonebook).toMap();
  book.insert(kActive, store);
  scenario.insert(kPhonebook, book);
}

int Phonebook::activeMemory() const {
  // Without an Active key the SIM counts as active.
  return modem_.scenario().value(kPhonebook).toMap().value(kActive, kSIM).toInt();
}

QString Phonebook::listFilePath(int store) const {
  // Empty when the temporary folder could not be created; pushRead then writes no file and sends
  // the empty path.
  return folder_.isValid() ? folder_.filePath(storeName(store) + QStringLiteral("_Items.plist")) : QString();
}

void Phonebook::pushRead(int store) {
  const QVariantMap mem = memory(store);
  const QString path = listFilePath(store);
  if (!path.isEmpty())
    Plist::writeFile(path, mem.value(kContacts).toList(), kPrivateFile);
  setActive(store);
  PBModemBlocks::ReadResult r;
  r.numberMaxLen = limit(mem, "NumberLength", 40);
  r.nameMaxLen = limit(mem, "NameLength", 14);
  r.minIndex = 1;
  r.maxIndex = capacityOf(mem, store);
  r.listFilePath = path;
  r.number2MaxLen = limit(mem, "Number2Length", 0);
  r.number3MaxLen = limit(mem, "Number3Length", 0);
  r.emailMaxLen = limit(mem, "EmailLength", 0);
  r.storage = store;
  modem_.send(PBModemBlocks::kReadResultMajor, PBModemBlocks::kReadResultMinor, 0, 0,
              PBModemBlocks::encodeReadResult(r), kModule);
}

bool Phonebook::takeFailure() {
  if (failuresLeft_ <= 0)
    return false;
  --failuresLeft_;
  return true;
}

void Phonebook::handleWrite(const QByteArray &data) {
  const PBModemBlocks::Request req = PBModemBlocks::parseRequest(data);
  const int store = activeMemory();
  QVariantMap mem = memory(store);
  const int capacity = capacityOf(mem, store);
  // The forced failure is taken first, so every write or delete spends one even when it would fail
  // anyway. The index must lie in 1..capacity: with capacity 250, both 0 and 251 are refused.
  bool ok = !takeFailure() && !mem.isEmpty() && req.index >= 1 && req.index <= capacity;
  QVariantList contacts = mem.value(kContacts).toList();
  qsizetype at = -1;
  // When several contacts share the requested index, the last one wins; -1 means that no contact
  // holds the index.
  for (qsizetype i = 0; i < contacts.size(); ++i)
    if (contacts.at(i).toMap().value(QStringLiteral("ITEM_INDEX")).toInt() == req.index)
      at = i;
  if (ok && req.operation == PBModemBlocks::kOperationWrite) {
    // Names are measured by the encoded length of their SIM alpha identifier, the other texts by
    // their character count.
    ok = SimAlphaId::encodedLength(req.name) <= limit(mem, "NameLength", 14) &&
         fits(req.number, limit(mem, "NumberLength", 40)) && fits(req.number2, limit(mem, "Number2Length", 0)) &&
         fits(req.number3, limit(mem, "Number3Length", 0)) && fits(req.email, limit(mem, "EmailLength", 0));
    if (ok) {
      QVariantMap item{{QStringLiteral("ITEM_INDEX"), req.index},
                       {QStringLiteral("ITEM_NAME"), req.name},
                       {QStringLiteral("ITEM_NUM1"), req.number}};
      if (!req.number2.isEmpty())
        item.insert(QStringLiteral("ITEM_NUM2"), req.number2);
      if (!req.number3.isEmpty())
        item.insert(QStringLiteral("ITEM_NUM3"), req.number3);
      if (!req.email.isEmpty())
        item.insert(QStringLiteral("ITEM_EMAIL"), req.email);
      // An existing record with that index is replaced; otherwise the new one is appended, so the
      // list is not kept in index order.
      if (at >= 0)
        contacts[at] = item;
      else
        contacts.append(item);
    }
  } else if (ok && req.operation == PBModemBlocks::kOperationDelete) {
    // Deleting an index that holds no contact still succeeds.
    if (at >= 0)
      contacts.removeAt(at);
  } else {
    ok = false;
  }
  // Only a successful request changes the scenario, but an answer goes out in every case.
  if (ok) {
    mem.insert(kContacts, contacts);
    storeMemory(store, mem);
  }
  modem_.send(PBModemBlocks::kWriteMajor, PBModemBlocks::kWriteMinor, 0, 0,
              PBModemBlocks::encodeWriteResult({req.index, req.operation, ok}), kModule);
}

void Phonebook::handleSwitch(int wanted) {
  // The SIM can always be chosen, ME only when the scenario has that memory; the forced failure is
  // taken first here too.
  const bool ok = !takeFailure() && (wanted == kSIM || (wanted == kME && !memory(kME).isEmpty()));
  if (ok)
    setActive(wanted);
  modem_.send(PBModemBlocks::kSwitchMajor, PBModemBlocks::kSwitchMinor, 0,
              ok ? uint8_t(PBModemBlocks::kSwitched) : UIMsg::kResultFailure, {}, kModule);
}

bool Phonebook::setContacts(int store, const QVariantMap &memory) {
  if (store != kSIM && store != kME)
    return false;
  storeMemory(store, memory);
  // The read result is pushed only while the modem is plugged in with a ready SIM; otherwise the
  // SIM-ready handler pushes it.
  if (modem_.isPlugged() && modem_.sim().state() == SimCard::State::Ready)
    pushRead(store);
  return true;
}

QVariantMap Phonebook::contacts(int store) const {
  return store == kSIM || store == kME ? memory(store) : QVariantMap();
}
