#pragma once
// A heavy user's data in the program's own file layouts, shared by the benchmarks: ten years of
// connection records, a PC phonebook of thousands of contacts in groups, and a PC message list.
// Each is written by the plist module, as another writer of the format would.
#include "PBTypes.h"
#include "Plist.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

namespace heavyprofile {

constexpr int kRecords = 30000;
constexpr int kContacts = 5000;
constexpr int kContactGroups = 20;
constexpr int kMessages = 10000;

// One finished connection as the program stores it, with one key it does not read.
inline QVariantMap connectionRecord(const QDateTime &start, int i) {
  const qint64 seconds = 60 + (i * 7919) % 7200;
  return {{"connectname", i % 3 == 0 ? QStringLiteral("Operator Internet (default profile)")
                                     : QStringLiteral("Mobile broadband, second profile")},
          {"starttime", start},
          {"disconnecttime", start.addSecs(seconds)},
          {"connecttime", seconds},
          {"receivebyte", QString::number((i * 104729) % 500000 / 7.0, 'f', 2)},
          {"sendbyte", QString::number((i * 15485863LL) % 90000 / 3.0, 'f', 2)},
          {"localaddr", QStringLiteral("100.64.%1.%2").arg(i % 256).arg(i / 256 % 256)},
          {"profileNote", QStringLiteral("Records written by the connection road since the first day of use.")}};
}

// About eight connections a day, ending now.
inline bool writeRecordFile(const QString &path, int count = kRecords) {
  QVariantList list;
  list.reserve(count);
  QDateTime start = QDateTime::currentDateTimeUtc().addYears(-10);
  for (int i = 0; i < count; ++i) {
    start = start.addSecs(10 * 3600 + (i * 37) % 3600);
    list << connectionRecord(start, i);
  }
  return Plist::writeFile(path, list);
}

// phoneBook.plist: `groupCount` groups sharing `contacts`; the mobile numbers go to `numbers`.
inline bool writePhoneBook(const QString &path, int groupCount = kContactGroups, int contacts = kContacts,
                           QStringList *numbers = nullptr) {
  QRandomGenerator rng(42);
  QVariantList groups;
  for (int g = 0; g < groupCount; ++g) {
    QVariantList group{QVariantMap{{PBKey::kGroupName, QStringLiteral("Group %1").arg(g)}}};
    for (int c = 0; c < contacts / groupCount; ++c) {
      const QString number = QStringLiteral("0%1").arg(rng.bounded(100000000, 999999999));
      if (numbers)
        *numbers << number;
      group << QVariantMap{{PBKey::kUserName, QStringLiteral("Name %1 %2").arg(rng.bounded(100000)).arg(c)},
                           {PBKey::kMobilePhone, number},
                           {PBKey::kHomePhone, QStringLiteral("030%1").arg(c)},
                           {PBKey::kOfficePhone, QStringLiteral("040%1").arg(g)},
                           {PBKey::kEmail, QStringLiteral("user%1@example.org").arg(c)}};
    }
    groups << QVariant(group);
  }
  return Plist::writeFile(path, groups);
}

// One stored part of a message with every field the program writes for one: an ordinary short
// text from one of a thousand numbers.
inline QVariantMap messagePart(int n, int seq) {
  return {{"messagetext", seq <= 1 ? QStringLiteral("Bus number %1 leaves at seven").arg(n)
                                   : QStringLiteral("so be at the stop by a quarter to")},
          {"mobilephone", QStringLiteral("+1555%1").arg(n % 1000, 7, 10, QLatin1Char('0'))},
          {"date", QDateTime::fromSecsSinceEpoch(1700000000 + qint64(n) * 60, QTimeZone::utc())},
          {"stat", n % 3 == 0 ? 0 : 1},
          {"sca", QStringLiteral("+15550000000")},
          {"pdu", QString()},
          {"pid", 0},
          {"dcs", 0},
          {"index", n},
          {"box", 0},
          {"seqNum", seq}};
}

// A stored message made of the parts `part` makes: one with sequence number 0, or `parts` long
// parts numbered from 1, under the summary of the first.
template <typename PartOf> QVariantMap messageOf(int n, int parts, PartOf part) {
  if (parts <= 1) {
    const QVariantMap p = part(0);
    return {
        {"concatSmsFlag", false},
        {"concatSmsInfo",
         QVariantMap{{"mobilephone", p.value("mobilephone")}, {"date", p.value("date")}, {"stat", p.value("stat")}}},
        {"smsInfo", p}};
  }
  QVariantList stored;
  for (int seq = 1; seq <= parts; ++seq)
    stored << part(seq);
  const QVariantMap first = stored.first().toMap();
  return {{"concatSmsFlag", true},
          {"concatSmsInfo", QVariantMap{{"mobilephone", first.value("mobilephone")},
                                        {"date", first.value("date")},
                                        {"stat", first.value("stat")},
                                        {"refIndex", n % 256},
                                        {"totalNum", parts}}},
          {"smsInfo", stored}};
}

// One stored message, about 850 bytes of the list's text, so that a million stay well inside
// the 1 GiB the program reads of a list; every twentieth is long, in two stored parts.
inline QVariantMap message(int n) {
  return messageOf(n, n % 20 != 0 ? 1 : 2, [n](int seq) { return messagePart(n, seq); });
}

// A message list whose `key` array holds `count` records made by `recordOf(n)`, beside the boxes
// of `others`. Written as the list's text directly, a thousand records at a time through the
// writer, so that a list of a million messages is made without holding it (the whole list as
// one value would take several GB and most of a quarter of an hour); replaced whole once written.
template <typename RecordOf>
bool writeLongList(const QString &path, const QString &key, int count, RecordOf recordOf, QVariantMap others = {}) {
  // The document of the other boxes with a stand-in for the long array, which goes in its place.
  others.insert(key, 0);
  const QByteArray doc = Plist::toXml(others), keyTag = "<key>" + key.toUtf8() + "</key>",
                   standIn = "<integer>0</integer>";
  const qsizetype at = doc.indexOf(keyTag), standInAt = doc.indexOf(standIn, at);
  QSaveFile f(path);
  if (at < 0 || standInAt < 0 || !f.open(QIODevice::WriteOnly))
    return false;
  f.write(doc.left(at + keyTag.size()) + "\n\t<array>\n");
  for (int from = 0; from < count; from += 1000) {
    QVariantList chunk;
    for (int n = from; n < std::min(count, from + 1000); ++n)
      chunk << recordOf(n);
    const QByteArray xml = Plist::toXml(chunk);
    const qsizetype b = xml.indexOf("<array>") + 7, e = xml.lastIndexOf("</array>");
    f.write(xml.mid(b, e - b));
  }
  f.write("\t</array>" + doc.mid(standInAt + standIn.size()));
  return f.commit();
}

// SmsList_PC.plist with `count` messages in the in-box.
inline bool writeMessageList(const QString &path, int count = kMessages) {
  QVariantList inBox;
  inBox.reserve(count);
  for (int n = 0; n < count; ++n)
    inBox << message(n);
  return Plist::writeFile(path, QVariantMap{{"InBox", inBox}});
}

enum Part { kRecordsPart = 1, kContactsPart = 2, kMessagesPart = 4, kAllParts = 7 };

// The files of `parts` in a ModemList folder.
inline bool writeAll(const QString &modemList, int parts = kAllParts) {
  const QDir dir(modemList);
  return (!(parts & kRecordsPart) || writeRecordFile(dir.filePath(QStringLiteral("dialRecordData.plist")))) &&
         (!(parts & kContactsPart) || writePhoneBook(dir.filePath(QStringLiteral("phoneBook.plist")))) &&
         (!(parts & kMessagesPart) || writeMessageList(dir.filePath(QStringLiteral("SmsList_PC.plist"))));
}

} // namespace heavyprofile
