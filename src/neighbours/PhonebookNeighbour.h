#pragma once

#include <QString>
#include <QVariantList>
#include <functional>

class QObject;

class QWidget;

// What the other subsystems call on the phonebook (PBController and the contact picker).
class PhonebookNeighbour {
public:
  virtual ~PhonebookNeighbour() = default;

  // ---- numbers and names (the message lists, the call pages and the call log) ----
  // The name of the first contact whose number matches `number` by its last digits (PC contacts
  // first, then the SIM's once read); the number itself when none matches.
  virtual QString searchNameAtPhoneBook(const QString &number) = 0;
  // The same from the contacts in hand, without waiting for a phonebook still being read: the
  // number itself for a contact not in yet. For names a list shows, which follow
  // whenContactsArrive.
  virtual QString nameFromContactsInHand(const QString &number) { return searchNameAtPhoneBook(number); }
  // Runs `refresh` on `context`'s thread each time the PC contacts arrive (the start's read taken
  // in, the file read again), while `context` lives: the names shown are looked up again then.
  virtual void whenContactsArrive(QObject *context, std::function<void()> refresh) {
    (void)context;
    (void)refresh;
  }
  // The names as searchNameAtPhoneBook gives them, over the contacts as they are now, in a form
  // any thread may call (for a walk over many numbers beside the window); `stamp` changes with
  // the contacts. Empty while the phonebook is still read, or where there is none.
  struct NameSnapshot {
    std::function<QString(const QString &)> name;
    quint64 stamp = 0;
  };
  virtual NameSnapshot nameSnapshot() { return {}; }
  // True when a contact matches `number` by the same rule.
  virtual bool hasPhoneNumber(const QString &number) = 0;
  // Opens the new-contact window of a store ("PC", "(U)SIM" or "Data Card") with the number
  // filled in.
  virtual void toPbUserWinWithPhoneNumber(const QString &number, const QString &position) = 0;
  // The contact picker laid out for one number, on `window`; the number chosen comes back as the
  // notification "makeCallWithPhoneNumber".
  virtual void showContactPickerForCall(QWidget *window) = 0;

  // ---- the PC store (the device status and the settings window) ----
  // Loads the PC phonebook of a SIM (its IMSI and "phoneBook.plist" joined by "_") and shows it.
  virtual void loadPcPhoneListByImsi(const QString &fileName) = 0;
  // Reads phoneBook.plist again after someone else wrote it (a restore) and shows it.
  virtual void reloadPCPhoneList() = 0;
  // The PC groups a backup takes: the file's, or the phonebook's own while it holds changes the
  // disk has not taken yet. False, with nothing given, when the phonebook file cannot be read.
  virtual bool pcContactsForBackup(QVariantList *groups) = 0;
  // Changes to the PC contacts the disk refused are held (and tried again) until a save takes
  // them: saves them once more now, and answers whether some are still not on disk.
  virtual bool pcChangesStillUnsaved() { return false; }
  // Shows the PC store on the phonebook page.
  virtual void selectAtPCSide() = 0;
  // Names the default group in the current language (after a language change).
  virtual void setCurDefGrpName() = 0;
  // "read/highest" of the SIM contacts, for the diagnostics window.
  virtual QString getDiagnosticsContact() const = 0;

  // The phonebook's "Warning!" alert with the worded `key` and one OK button.
  virtual void popupAlertOk(const QString &key) = 0;
};
