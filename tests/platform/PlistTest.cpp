#include "Plist.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtEndian>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

TEST(Plist, RoundTripsEveryTypeThroughXml) {
  const QVariantMap in{
      {"string", QStringLiteral("héllo")},
      {"int", qint64(-42)},
      {"big", qint64(1) << 40},
      {"real", 2.5},
      {"yes", true},
      {"no", false},
      {"date", QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15), QTimeZone::utc())},
      {"data", QByteArray("\x00\x01\xff", 3)},
      {"array", QVariantList{1, "two", QVariantList{}}},
      {"dict", QVariantMap{{"nested", QVariantMap{{"k", "v"}}}}},
  };
  QVariant out;
  ASSERT_TRUE(Plist::fromData(Plist::toXml(in), &out));
  const QVariantMap m = out.toMap();
  EXPECT_EQ(m.value("string").toString(), QStringLiteral("héllo"));
  EXPECT_EQ(m.value("int").toLongLong(), -42);
  EXPECT_EQ(m.value("big").toLongLong(), qint64(1) << 40);
  EXPECT_DOUBLE_EQ(m.value("real").toDouble(), 2.5);
  EXPECT_EQ(m.value("yes").typeId(), QMetaType::Bool);
  EXPECT_TRUE(m.value("yes").toBool());
  EXPECT_FALSE(m.value("no").toBool());
  EXPECT_EQ(m.value("date").toDateTime(), in.value("date").toDateTime());
  EXPECT_EQ(m.value("data").toByteArray(), QByteArray("\x00\x01\xff", 3));
  EXPECT_EQ(m.value("array").toList().size(), 3);
  EXPECT_EQ(m.value("dict").toMap().value("nested").toMap().value("k").toString(), "v");
}

// A list of records repeats its keys and many short values (numbers, service centres): read,
// each is one string shared by every record, not an allocation per record, and still reads the
// same; values of equal text but from other records stay equal.
TEST(Plist, RecordsShareTheirRepeatedKeysAndShortValues) {
  QVariantList records;
  for (int i = 0; i < 3; ++i)
    records << QVariantMap{
        {"mobilephone", "+15550001"},
        {"messagetext", QStringLiteral("Text %1 that is long enough not to be one of the short ones").arg(i)},
        {"sca", "+15550000000"}};
  QVariant out;
  ASSERT_TRUE(Plist::fromData(Plist::toXml(QVariantMap{{"InBox", records}}), &out));
  const QVariantList read = out.toMap().value("InBox").toList();
  ASSERT_EQ(read.size(), 3);
  const QVariantMap first = read.at(0).toMap(), last = read.at(2).toMap();
  EXPECT_EQ(first.firstKey().constData(), last.firstKey().constData()) << "one key string";
  for (const char *key : {"mobilephone", "sca"})
    EXPECT_EQ(first.value(key).toString().constData(), last.value(key).toString().constData()) << key;
  EXPECT_EQ(last.value("mobilephone").toString(), "+15550001");
  EXPECT_EQ(last.value("messagetext").toString(), records.at(2).toMap().value("messagetext").toString());
}

// A large list read from bytes handed over whole lets its text go while its values are made.
// Its values are those of the same bytes read from a copy; a document the quick reader refuses
// only near its end (a CDATA section in the last record) is still read whole by libplist, so no
// text went before the verdict.
TEST(Plist, ALargeListHandedOverReadsAlikeWhateverReadsIt) {
  QVariantList records;
  // Let go of from 256 KiB on, 128 KiB at a time.
  const qsizetype usual = Plist::detail::setLetGoFrom(256 << 10);
  const QString filler = QStringLiteral(" & more, to fill a large list with text").repeated(4);
  for (int i = 0; i < 4000; ++i)
    records << QVariantMap{{"messagetext", QStringLiteral("Message %1").arg(i) + filler},
                           {"mobilephone", QStringLiteral("+1555%1").arg(i % 700)},
                           {"date", QDateTime::fromSecsSinceEpoch(1700000000 + i, QTimeZone::utc())},
                           {"stat", i % 3},
                           {"parts", QVariantList{i, QStringLiteral("p%1").arg(i)}}};
  const QByteArray plain = Plist::toXml(QVariantMap{{"InBox", records}});
  ASSERT_GT(plain.size(), 1 << 20) << "large enough to be let go of in several steps";
  const QByteArray refused = [&] {
    QByteArray doc = plain;
    const qsizetype last = doc.lastIndexOf("<string>Message 3999");
    if (last > 0)
      doc.replace(last, 8, "<string><![CDATA[]]>");
    return doc;
  }();
  ASSERT_TRUE(refused.contains("CDATA"));
  // An empty CDATA section adds nothing to the text: both documents hold the same values.
  QVariant fromCopy;
  ASSERT_TRUE(Plist::fromData(plain, &fromCopy));
  for (const QByteArray *doc : {&plain, &refused}) {
    SCOPED_TRACE(doc == &plain ? "read quickly" : "refused near its end");
    QVariant handedOver;
    QByteArray bytes(doc->constData(), doc->size());
    ASSERT_TRUE(Plist::fromData(std::move(bytes), &handedOver));
    EXPECT_TRUE(bytes.isEmpty());
    const QVariantList read = handedOver.toMap().value("InBox").toList();
    ASSERT_EQ(read.size(), records.size());
    EXPECT_TRUE(handedOver == fromCopy);
    EXPECT_EQ(read.last().toMap().value("messagetext").toString(), records.last().toMap().value("messagetext"));
    EXPECT_EQ(read.first().toMap(), records.first().toMap());
  }
  // A truncated large document is refused either way.
  QByteArray cut = plain.left(plain.size() / 2);
  QVariant none;
  EXPECT_FALSE(Plist::fromData(std::move(cut), &none));
  Plist::detail::setLetGoFrom(usual);
}

// The quick reader takes the lists the program writes; where it reads a document at all, it
// reads it as libplist does, and what it does not know for certain it leaves to libplist.
TEST(Plist, TheQuickReaderTakesOurListsAndAgreesWithLibplistOnEveryDocument) {
  const QVariantMap list{
      {"InBox", QVariantList{QVariantMap{
                    {"concatSmsFlag", false},
                    {"smsInfo", QVariantMap{{"messagetext", "Fish & chips <3 \"ok\" it's"},
                                            {"date", QDateTime(QDate(2024, 3, 1), QTime(9, 20, 30), QTimeZone::utc())},
                                            {"stat", 1},
                                            {"index", qint64(-7)},
                                            {"rate", 2.5},
                                            {"pdu", QByteArray(200, '\x7f')}}},
                    {"empty", QVariantMap{}},
                    {"none", QVariantList{}},
                    {"blank", QString()}}}},
      {"DraftBox", QVariantList{}}};
  QVariant quick, general;
  const QByteArray written = Plist::toXml(list);
  ASSERT_TRUE(Plist::detail::readXmlQuickly(written, &quick)) << written.constData();
  ASSERT_TRUE(Plist::detail::readGenerally(written, &general));
  EXPECT_EQ(quick, general);
  EXPECT_EQ(quick, QVariant(list));

  const auto doc = [](const char *body) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
                      "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">") +
           body + "</plist>\n";
  };
  struct Case {
    QByteArray text;
    bool quick; // whether the quick reader should take it
  };
  const Case cases[] = {
      {doc("<dict><key>a&amp;b</key><string> x &#233;&#x263A; </string></dict>"), true},
      {doc("<dict><key/><string/></dict>"), false},
      {doc("<dict>\n\t<!-- note --><key>k</key>\n\t<integer>0</integer><key>k</key><true/></dict>"), true},
      {doc("<array><integer>123456789012345678</integer><integer>-5</integer><false/></array>"), true},
      {doc("<array><integer>1234567890123456789</integer></array>"), false},
      {doc("<array><integer>0x10</integer><integer>010</integer></array>"), false},
      {doc("<array><integer> 5</integer></array>"), false},
      {doc("<array><real>-0.125</real><real>3</real></array>"), true},
      {doc("<array><real>1e5</real></array>"), false},
      {doc("<array><real>.5</real></array>"), false},
      {doc("<array><date>2069-01-01T00:00:00Z</date><date>1970-01-01T00:00:00Z</date></array>"), true},
      {doc("<array><date>2099-01-01T00:00:00Z</date></array>"), false},
      {doc("<array><date>2024-02-30T00:00:00Z</date></array>"), false},
      {doc("<array><date>2024-02-29T10:00:00.5Z</date></array>"), false},
      {doc("<array><data>\n\tAAEC\n\t/w==\n\t</data><data></data></array>"), true},
      {doc("<array><data>AAE</data></array>"), false},
      {doc("<array><data>A*EC</data></array>"), false},
      {doc("<array><string><![CDATA[a<b]]></string></array>"), false},
      {doc("<array><string attr=\"1\">x</string></array>"), false},
      {doc("<array><string>&bogus;</string></array>"), false},
      {doc("<array><string>&#0;</string></array>"), false},
      {"<dict><key>bare</key><string>no prolog</string></dict>", true},
      {doc("<dict><key>a</key></dict>"), false},
      {doc("<dict><string>no key</string></dict>"), false},
      {doc("<array><true/></array>trailing"), false},
      {doc("<array><true></true></array>"), false},
      {"<?xml version=\"1.0\"?><!DOCTYPE plist PUyList-2.0.dtd\"><plist><true/></plist>", false},
      // An internal subset is passed over as libplist passes it, quoted "]>" and all; its
      // entities are not libplist's.
      {"<!DOCTYPE plist [ <!ENTITY e \"]>\"> <!-- x --> ]>\n<plist version=\"1.0\"><array><string>a</string></array>"
       "</plist>",
       true},
      {"<!DOCTYPE plist [ <!ENTITY e \"x\"> ]><plist><array><string>&e;</string></array></plist>", false},
      {"<!DOCTYPE plist [ <!-- ]> --> ]><plist><array/></plist>", false},
      {"<!DOCTYPE plist [ <!ENTITY e \"x\"> ", false},
      {"<plist version=\"1>0\"><true/></plist>", false},
      {"<true/>", false},
      {"<array></array><!-- unclosed", false},
      {"<plist><array><!----></array></plist>", true},
      {"<plist><array><!---></array></plist>", false},
      {QByteArray("<dict><key>\0a</key><string>b\0c</string></dict>", 38), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.constData());
    QVariant q, g;
    const bool tookQuick = Plist::detail::readXmlQuickly(c.text, &q);
    EXPECT_EQ(tookQuick, c.quick);
    const bool tookGeneral = Plist::detail::readGenerally(c.text, &g);
    if (tookQuick) {
      EXPECT_TRUE(tookGeneral);
      EXPECT_EQ(q, g);
    }
    QVariant read;
    EXPECT_EQ(Plist::fromData(c.text, &read), tookQuick || tookGeneral);
    EXPECT_EQ(read, tookQuick ? q : g);
  }
}

// A file edited by hand may hold characters XML cannot (libplist reads them); they are never
// written, so a value read is already the value the next write stores, by either reader.
TEST(Plist, CharactersXmlCannotHoldReadAsTheyWillBeWritten) {
  const QByteArray prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
  const QByteArray texts[] = {
      "<dict><key>k\x04"
      "ey</key><string>a\x01"
      "b\x1f\tc</string></dict>",                                                // raw, quick reader
      "<dict><key>k&#4;ey</key><string>a&#x1;b&#31;&#9;c &amp;</string></dict>", // references
      "<dict><key>k\x04"
      "ey</key><string><![CDATA[a\x01"
      "b\x1f\tc]]></string></dict>", // libplist only
  };
  for (const QByteArray &body : texts) {
    SCOPED_TRACE(body.constData());
    QVariant read;
    ASSERT_TRUE(Plist::fromData(prolog + body + "</plist>\n", &read));
    const QVariantMap map = read.toMap();
    ASSERT_EQ(map.keys(), QStringList{QStringLiteral("key")});
    EXPECT_TRUE(map.value(QStringLiteral("key")).toString().startsWith(QStringLiteral("ab\tc")));
    QVariant again;
    ASSERT_TRUE(Plist::fromData(Plist::toXml(read), &again));
    EXPECT_EQ(again, read);
  }
}

TEST(Plist, RefusesGarbageAndEmptyInput) {
  QVariant out;
  EXPECT_FALSE(Plist::fromData(QByteArray(), &out));
  EXPECT_FALSE(Plist::fromData("not a plist", &out));
  EXPECT_FALSE(Plist::fromData("<?xml version=\"1.0\"?><plist><dict><key>a</key>", &out));
  EXPECT_FALSE(out.isValid());
}

TEST(Plist, BinaryStringWithANulDoesNotAbort) {
  // {"a": "x\0y"} as a binary plist: an edited file must not take the program down.
  const QByteArray binary = QByteArray::fromHex("62706c6973743030d10102516153780079080b0d000000000000010100000000000000"
                                                "0300000000000000000000000000000011");
  QVariant out;
  ASSERT_TRUE(Plist::fromData(binary, &out));
  // libplist keeps the text up to the NUL.
  EXPECT_TRUE(out.toMap().value("a").toString().startsWith(QLatin1Char('x')));
}

// `levels` arrays, each holding the next, the innermost holding the string "x".
QByteArray nestedXml(int levels) {
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//x//DTD PLIST 1.0//EN\" "
                   "\"x.dtd\">\n<plist version=\"1.0\">";
  xml += QByteArray("<array>").repeated(levels) + "<string>x</string>" + QByteArray("</array>").repeated(levels);
  return xml + "</plist>\n";
}

// The same as a binary list: object i is an array referring to object i + 1. With `cycle` the
// innermost array refers back to the root instead of holding the string.
QByteArray nestedBinary(int levels, bool cycle = false) {
  QByteArray out = "bplist00";
  QList<quint32> offsets;
  const auto be32 = [](quint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
  };
  const auto be64 = [](quint64 v) {
    QByteArray b(8, '\0');
    qToBigEndian(v, b.data());
    return b;
  };
  for (int i = 0; i < levels; ++i) {
    offsets.append(quint32(out.size()));
    out += char(0xA1) + be32(cycle && i == levels - 1 ? 0 : quint32(i + 1));
  }
  offsets.append(quint32(out.size()));
  out += "\x51x";
  const quint64 table = quint64(out.size());
  for (quint32 o : offsets)
    out += be32(o);
  out += QByteArray(6, '\0') + char(4) + char(4) + be64(quint64(offsets.size())) + be64(0) + be64(table);
  return out;
}

// Descends `levels` single-item arrays and answers the innermost value.
QVariant innermost(QVariant v, int levels) {
  for (int i = 0; i < levels && v.typeId() == QMetaType::QVariantList && v.toList().size() == 1; ++i)
    v = v.toList().first();
  return v;
}

TEST(Plist, RefusesTooDeepNestingBeforeParsing) {
  // 200,000 levels overflowed the stack in libplist at every start; the limit answers as for a
  // damaged file, quickly.
  struct Case {
    const char *name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"xml 600", nestedXml(600)},
      {"xml 200000", nestedXml(200000)},
      {"binary 600", nestedBinary(600)},
      {"binary 200000", nestedBinary(200000)},
      {"binary cycle", nestedBinary(3, true)},
  };
  QTemporaryDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath("deep.plist");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    f.close();
    QElapsedTimer timer;
    timer.start();
    QVariant out;
    EXPECT_FALSE(Plist::readFile(path, &out));
    EXPECT_FALSE(out.isValid());
    const qint64 ms = timer.elapsed();
    std::printf("  %s (%lld bytes) refused in %lld ms\n", c.name, qint64(c.bytes.size()), ms);
    EXPECT_LT(ms, 2000);
  }
}

// Markup the reader reads in its own way around deep nesting: quotes in the declaration, in the
// document type and its internal subset, and in attributes; a NUL byte ending a tag's name. Each
// once hid the nesting from the check in front of the reader, which then died freeing the tree.
struct Disguise {
  const char *name;
  QByteArray head, open, close, tail;
};
// A key (a plain string in an array) and a value: what a dictionary or an array can hold last.
const QByteArray kInnermost = "<key>k</key><string>x</string>";
const Disguise kDisguises[] = {
    {"'<' in an attribute", "<plist><array x=\"<\">", "<array>", "</array>", "</array></plist>"},
    {"'[' quoted in the document type, ']>' in a closing comment", "<!DOCTYPE plist \"[\" ><plist><array>", "<array>",
     "</array>", "</array></plist><!-- ]> -->"},
    {"'?>' quoted in the declaration", "<?xml version=\"1.0\" x=\"?><!--\"?><plist>", "<array>", "</array>",
     "</plist>"},
    {"']>' quoted in the internal subset", "<!DOCTYPE plist [ <!ENTITY e \"]><!--\"> ]><plist>", "<array>", "</array>",
     "</plist>"},
    {"'/>' quoted in an attribute", "<plist>", "<array x=\"/>\">", "</array>", "</plist>"},
    {"NUL in the name", "<plist>", QByteArray("<array\0>", 8), "</array>", "</plist>"},
    {"dictionaries with keys in attributes", "<plist><dict>", "<key a=\"<\">k</key><dict b='x'>", "</dict>",
     "</dict></plist>"},
};

TEST(Plist, DisguisedDeepNestingIsRefusedQuickly) {
  // Opened only (as a damaged file ends) and closed again: both kill a reader that recurses.
  for (const Disguise &d : kDisguises) {
    for (const bool closed : {false, true}) {
      SCOPED_TRACE(std::string(d.name) + (closed ? " closed" : " open"));
      const int levels = 200000;
      QByteArray bytes = d.head + d.open.repeated(levels);
      if (closed)
        bytes += kInnermost + d.close.repeated(levels) + d.tail;
      QElapsedTimer timer;
      timer.start();
      QVariant out;
      EXPECT_FALSE(Plist::fromData(bytes, &out));
      EXPECT_FALSE(out.isValid());
      EXPECT_LT(timer.elapsed(), 2000);
    }
  }
}

// The walk in front of libplist sees exactly the nesting libplist builds, on every disguise and
// on the ordinary shapes, so it neither lets a deep file through nor refuses a shallow one.
TEST(Plist, WalkAndReaderAgreeOnNesting) {
  for (const Disguise &d : kDisguises) {
    SCOPED_TRACE(d.name);
    for (int levels : {1, 3, 40}) {
      const QByteArray bytes = d.head + d.open.repeated(levels) + kInnermost + d.close.repeated(levels) + d.tail;
      const int built = Plist::detail::builtDepth(bytes);
      ASSERT_GE(built, levels) << bytes.constData();
      EXPECT_EQ(Plist::detail::walkedXmlDepth(bytes, 1000), built);
    }
  }
  const QByteArray ordinary[] = {
      nestedXml(7),
      Plist::toXml(QVariantMap{{"a", QVariantList{QVariantMap{{"b", QVariantList{1, 2}}}, QVariantList{}}}}),
      "<plist><array><string>a<!-- </string><array> --><![CDATA[</string><array>]]></string><array/><dict/>"
      "<true></true><integer> 1 </integer></array></plist>",
  };
  for (const QByteArray &bytes : ordinary) {
    SCOPED_TRACE(bytes.constData());
    const int built = Plist::detail::builtDepth(bytes);
    ASSERT_GT(built, 0);
    EXPECT_EQ(Plist::detail::walkedXmlDepth(bytes, 1000), built);
  }
}

TEST(Plist, ParsesNestingWithinTheLimit) {
  for (int levels : {1, 100, 500}) {
    SCOPED_TRACE(levels);
    QVariant out;
    ASSERT_TRUE(Plist::fromData(nestedXml(levels), &out));
    EXPECT_EQ(innermost(out, levels).toString(), "x");
    ASSERT_TRUE(Plist::fromData(nestedBinary(levels), &out));
    EXPECT_EQ(innermost(out, levels).toString(), "x");
  }
  // Many empty or self-closed containers side by side and markup in comments are no depth.
  QByteArray wide = "<plist><array><!-- " + QByteArray("<array>").repeated(1000) + " -->";
  wide += QByteArray("<array/>").repeated(1000) + QByteArray("<dict></dict>").repeated(1000) +
          "<string><![CDATA[<array><array>]]></string></array></plist>";
  QVariant out;
  ASSERT_TRUE(Plist::fromData(wide, &out));
  EXPECT_EQ(out.toList().size(), 2001);
}

TEST(Plist, ReadDictionaryRejectsOtherRoots) {
  QTemporaryDir dir;
  const QString path = dir.filePath("array.plist");
  ASSERT_TRUE(Plist::writeFile(path, QVariantList{1, 2}));
  QVariantMap map{{"stale", 1}};
  EXPECT_FALSE(Plist::readDictionary(path, &map));
  EXPECT_TRUE(map.isEmpty());
  EXPECT_FALSE(Plist::readDictionary(dir.filePath("missing.plist"), &map));
}

TEST(Plist, FailedWriteKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("keep.plist");
  ASSERT_TRUE(Plist::writeFile(path, QVariantMap{{"v", 1}}));
  EXPECT_FALSE(Plist::writeFile(dir.filePath("no/such/folder/x.plist"), QVariantMap{{"v", 2}}));
  QVariantMap back;
  ASSERT_TRUE(Plist::readDictionary(path, &back));
  EXPECT_EQ(back.value("v").toInt(), 1);
}

TEST(Plist, WritesWithRequestedPermissions) {
  QTemporaryDir dir;
  const QString path = dir.filePath("private.plist");
  ASSERT_TRUE(Plist::writeFile(path, QVariantMap{{"v", 1}}, int(QFileDevice::ReadOwner | QFileDevice::WriteOwner)));
  const auto perms = QFile::permissions(path);
  EXPECT_TRUE(perms & QFileDevice::ReadOwner);
  EXPECT_FALSE(perms & QFileDevice::ReadGroup);
  EXPECT_FALSE(perms & QFileDevice::ReadOther);
}

} // namespace
