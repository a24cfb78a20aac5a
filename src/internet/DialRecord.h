#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Keys of a connection record, in export order.
inline const QString kRecordConnectName = QStringLiteral("connectname");
inline const QString kRecordStartTime = QStringLiteral("starttime");
inline const QString kRecordDisconnectTime = QStringLiteral("disconnecttime");
inline const QString kRecordConnectTime = QStringLiteral("connecttime");
inline const QString kRecordReceiveByte = QStringLiteral("receivebyte");
inline const QString kRecordSendByte = QStringLiteral("sendbyte");
inline const QString kRecordLocalAddr = QStringLiteral("localaddr");

// The record keys in the order of the table's columns and of both exports.
const QStringList &RecordFileHeaderKeys();
// Their column titles (wording keys), in the same order.
const QStringList &RecordFileHeaderTitles();

// One finished connection, held in a few machine words: years of records stay a few megabytes.
// Dates are milliseconds since the epoch (UTC, as the file holds them) so that sums and period
// filters compare integers, never calendar objects. The amounts are kept as the numbers the sums
// read; the "%0.2f" text this program writes is rebuilt from them digit for digit. Whatever the
// typed fields do not keep (keys this program does not read, an amount or address in another
// form) stays in `extra` exactly as the file had it, so writing a record back loses nothing;
// most records have nothing there.
struct DialRecord {
  // How an amount is held: missing, as "%0.2f" text rebuilt from its value, or as the file had
  // it in `extra` under its key.
  enum class Form : quint8 { None, Hundredths, Extra };
  // How the local address is held: missing (or in `extra`), as a number, or as a dotted quad.
  enum class AddressForm : quint8 { None, Integer, Dotted };

  QString connectName;
  qint64 startMs = 0;
  qint64 disconnectMs = 0;
  qint64 connectTime = 0; // seconds
  // What one record may hold, whatever its file says: an exabyte each way (every amount a file of
  // ours has written keeps its form) and ten years online.
  // A damaged or hand-made record stays within what the totals, the limits and the page show.
  static constexpr double kMaxKB = 1e15;
  static constexpr qint64 kMaxSeconds = qint64(10) * 366 * 24 * 3600;
  static qint64 boundedSeconds(qint64 s) { return s < -kMaxSeconds ? -kMaxSeconds : s > kMaxSeconds ? kMaxSeconds : s; }
  static double boundedKB(double kb) { return kb < -kMaxKB ? -kMaxKB : kb > kMaxKB ? kMaxKB : kb; }
  double receiveKB = 0; // the float values of the stored amounts
  double sendKB = 0;
  // Identity within this process: deleting selected rows removes exactly these records.
  quint64 id = 0;
  qint64 localAddress = 0;
  QVariantMap extra;
  Form receiveForm = Form::None;
  Form sendForm = Form::None;
  AddressForm addressForm = AddressForm::None;
  bool hasName = false;
  bool hasStart = false;
  bool hasDisconnect = false;
  bool hasConnectTime = false;

  // The amounts as the file holds them (invalid when missing).
  QVariant receiveByte() const { return amount(receiveForm, receiveKB, kRecordReceiveByte); }
  QVariant sendByte() const { return amount(sendForm, sendKB, kRecordSendByte); }
  void setReceiveByte(const QVariant &value) { setAmount(value, kRecordReceiveByte, &receiveKB, &receiveForm); }
  void setSendByte(const QVariant &value) { setAmount(value, kRecordSendByte, &sendKB, &sendForm); }
  QVariant localAddr() const;
  void setLocalAddr(const QVariant &value);

  // Equal when every key and value is equal (the identity is not compared).
  bool sameContent(const DialRecord &other) const;

  QVariantMap toMap() const;
  static DialRecord fromMap(const QVariantMap &map);

  // The "%0.2f" text of an amount that is held as hundredths.
  static QString hundredthsText(double kb);
  static QByteArray hundredthsBytes(double kb);
  static void appendHundredths(QByteArray &out, double kb);
  // True when `text` is one this program writes for an amount ("-"? digits "." two digits, few
  // enough digits to be rebuilt exactly from a double); `kb` gets its value.
  static bool isHundredthsText(QStringView text, double *kb);
  static bool isHundredthsText(QLatin1StringView text, double *kb);

private:
  QVariant amount(Form form, double kb, const QString &key) const;
  void setAmount(const QVariant &value, const QString &key, double *kb, Form *form);
};

using DialRecordList = QList<DialRecord>;

// The float value of a stored amount: a number, or the leading decimal of a text ("12.5"), else 0.
double recordAmountValue(const QVariant &value);
