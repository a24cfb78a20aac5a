#pragma once

#include "MmArea.h"

#include <QHash>
#include <QSet>
#include <functional>

class MmSmsStore;
class PcArrivalQueue;

// Messages from the network (Messaging.Added with received=true), announced to the program as
// the simulated modem announces them once the message is complete: a short message with one
// 768/101 per part (cut with the program's codec, one reference per sender for a long text,
// the message's own time stamp), a class-0 message as 768/99 (shown, then removed from the
// modem), a status report ModemManager could not match to a sent message as 768/100.
//
// Where it stays: in the store ModemManager filed it in (the packages name the SIM, 1, or the
// device, 4), or, when the user keeps arrivals on the PC or ModemManager holds it in no store,
// first in the PC list's InBox and off the modem (position 0). The list may hold a million
// messages: it is written beside the requests (PcArrivalQueue), the modem's copy deleted once the
// message is kept on disk, and the news sent once it is in the list.
//
// ModemManager also signals the messages it reads from the modem's stores while the modem is
// being enabled; only messages signalled once the modem is enabled are news, and those found in
// the device store ("me"), where ModemManager files arrivals while the program is closed: where
// the window does not list that store, or the user keeps arrivals on the PC, an unread one is told
// as an arrival (and so moved to the PC), and a read one is moved to the PC's InBox as read,
// without news.
class MmSmsArrivals : public MmArea {
  Q_OBJECT
public:
  explicit MmSmsArrivals(ModemManagerModem &modem);

  void deviceArrived() override;
  void deviceLeft() override;
  // A record put first in `box` of the PC list for a request (a sent message, a copy to the PC),
  // kept on disk beside the list and written in turn with the arrivals, never on the thread that
  // answers requests. `done` hears once whether the list was written (it stays queued when not;
  // a `copy`, whose source stays where it is, is dropped instead: PcArrivalQueue::addCopy).
  void fileForRequest(int box, const QVariantMap &record, std::function<void(bool written)> done, bool copy = false);
  // Another write of the PC list for a request (a draft), in turn with the filings, beside the
  // requests; `done` hears whether it wrote.
  void writeForRequest(std::function<bool()> write, std::function<void(bool written)> done);

private:
  MmSmsStore *store() const;
  void added(const QString &path, bool received);
  void held(const QString &path);
  void check(const QString &path);
  void announce(const QString &path, const QVariantMap &properties);
  // Sends the news of a message kept at `position` (its 768/101 packages).
  void tell(const QVariantMap &properties, const QVariantMap &record, int position);
  // Puts a message of the modem's first in the PC list's InBox and then removes it from the modem;
  // `filed` is called once it is in the list.
  void fileOnPc(const QString &path, const QVariantMap &record, std::function<void()> filed);
  void announceReport(const QString &path, const QVariantMap &properties);
  void announceClass0(const QString &path, const QVariantMap &properties);

  // Arrivals not complete yet (parts still coming) or not read yet.
  QSet<QString> waiting_;
  QHash<QString, quint8> references_;
  bool listening_ = false;
  // Arrivals on their way into the PC list (shared with the simulated modem's store).
  PcArrivalQueue *queue_ = nullptr;
};
