/*
 * Tests the call-record export helpers: tab-separated text, CSV with quoting, filling of
 * printf-style number patterns, and the steps between KB, MB, GB and TB. plainFormats() fixes the
 * date text and passes word keys through unchanged, so every expected line is exact. sample()
 * gives three records with awkward names, a duration of 100000 seconds, and one record with no
 * fields at all.
 */
#include "RecordFormats.h"
#include "RecordsFixture.h"

namespace {

// The date function ignores the time it is given and returns dateText. The word function returns
// the key, so headers read "Connect Name" and so on.
RecordFieldFormats plainFormats(const QString &dateText) {
  RecordFieldFormats formats;
  formats.date = [dateText](const QDateTime &) { return dateText; };
  formats.word = [](const QString &key) { return key; };
  return formats;
}

DialRecordList sample() {
  // 100000 s is 27·3600 + 46·60 + 40, which gives "27:46:40". The amounts "1.00" and "2048" appear
  // as "1.00 KB" and "2.00 MB" when amounts are shown with units.
  DialRecord a = DialRecord::fromMap(RecordsFixture::record("Plain", "2024-01-10T10:00:00Z", 100000, "1.00", "2048"));
  DialRecord b = DialRecord::fromMap(RecordsFixture::record("Home, office", "2024-01-10T10:00:00Z", 5, "0", "0"));
  DialRecord c = DialRecord::fromMap(RecordsFixture::record("Say \"hi\"", "2024-01-10T10:00:00Z", 3661, "0", "0"));
  DialRecord empty; // every field absent
  return {a, b, c, empty};
}

TEST(RecordsExport, TextHasTwoTabsAfterEveryField) {
  const QStringList lines = recordsAsText(sample(), plainFormats("10 Jan"), false).split('\n');
  // Six lines: the header, four records, and an empty string after the final newline.
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[0],
            "Connect Name\t\tStart Time\t\tDisconnect Time\t\tDuration\t\tData Receive\t\tData Transport\t\t");
  EXPECT_EQ(lines[1], "Plain\t\t10 Jan\t\t10 Jan\t\t27:46:40\t\t1.00\t\t2048\t\t");
  // The empty record still gives six fields with two tabs each, so twelve tabs.
  EXPECT_EQ(lines[4], "\t\t\t\t\t\t\t\t\t\t\t\t");
  EXPECT_EQ(lines[5], "");
  // With amounts shown as the table shows them.
  EXPECT_EQ(recordsAsText(sample(), plainFormats("d"), true).split('\n')[1],
            "Plain\t\td\t\td\t\t27:46:40\t\t1.00 KB\t\t2.00 MB\t\t");
}

TEST(RecordsExport, CsvQuotesNamesAndDatesThatHoldCommasOrQuotes) {
  struct Case {
    QString dateText;
    int row;
    QString line;
  };
  // Any field holding a comma or a quote is wrapped in quotes and its inner quotes are doubled.
  // Every line ends with a comma, so the empty record is ",,,,,,".
  const Case cases[] = {
      {"10/01/24", 1, "Plain,10/01/24,10/01/24,27:46:40,1.00 KB,2.00 MB,"},
      {"10/01/24", 2, "\"Home, office\",10/01/24,10/01/24,00:00:05,0.00 KB,0.00 KB,"},
      {"10/01/24", 3, "\"Say \"\"hi\"\"\",10/01/24,10/01/24,01:01:01,0.00 KB,0.00 KB,"},
      {"Jan 10, 2024", 1, "Plain,\"Jan 10, 2024\",\"Jan 10, 2024\",27:46:40,1.00 KB,2.00 MB,"},
      {"10/01/24", 4, ",,,,,,"},
  };
  for (const Case &c : cases) {
    const QStringList lines = recordsAsCsv(sample(), plainFormats(c.dateText)).split('\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "Connect Name,Start Time,Disconnect Time,Duration,Data Receive,Data Transport,");
    EXPECT_EQ(lines[c.row], c.line);
  }
  EXPECT_EQ(formatWordsForCSV(""), "");
  // Empty and null input stay apart: the empty string gives an empty string, and null gives null.
  EXPECT_TRUE(formatWordsForCSV(QString()).isNull());
}

TEST(RecordsExport, NumberFormatsAreFilledNeverInterpreted) {
  struct Case {
    QString pattern;
    QList<double> values;
    QString text;
  };
  // Only numeric conversions take values, in order, with width and flags kept, so 2.26 under
  // "%5.1f" becomes "  2.3". "%%" becomes "%", "%s %n %@" stay as text, and a conversion with no
  // value left gives nothing.
  const Case cases[] = {
      {"%0.2f KB", {1023.994}, "1023.99 KB"},
      {"%02d:%02d:%02d", {27, 46, 40}, "27:46:40"},
      {"%d%% of %s %n %@", {5}, "5% of %s %n %@"},
      {"%0.2f %0.2f", {1}, "1.00 "},
      {"%5.1f|%-4d|%+d", {2.26, 7, 3}, "  2.3|7   |+3"},
      {"%ld", {-42}, "-42"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(fillNumberPattern(c.pattern, c.values), c.text) << c.pattern.toStdString();
  EXPECT_EQ(durationText(100000), "27:46:40");
  // The input is KB, and each 1024 steps up one unit. 1073741823 KB is just below 1024³, so it
  // stays "1024.00 GB".
  EXPECT_EQ(autoChangeKBDataToMBGBUnit(1023.99), "1023.99 KB");
  EXPECT_EQ(autoChangeKBDataToMBGBUnit(1024), "1.00 MB");
  EXPECT_EQ(autoChangeKBDataToMBGBUnit(1048576), "1.00 GB");
  EXPECT_EQ(autoChangeKBDataToMBGBUnit(1073741823.0), "1024.00 GB");
  EXPECT_EQ(autoChangeKBDataToMBGBUnit(1073741824.0 * 3), "3.00 TB");
  // Takes bytes: 1048575/1024 rounds to "1024.00 KB", while 1048576 gives "1.00 MB". Negative
  // input gives an empty string.
  EXPECT_EQ(formatTransferData(1048575.0), "1024.00 KB");
  EXPECT_EQ(formatTransferData(1048576.0), "1.00 MB");
  EXPECT_EQ(formatTransferData(-1.0), "");
  // The statistics' figures step on to terabytes as the records' total does ("5120.00 GB" was
  // shown for 5 TB).
  const struct {
    double value;
    QStringList formats;
    const char *text;
  } steps[] = {
      {1073741824.0 * 1024 - 1024 * 1024 * 10, {"%0.2f KB", "%0.2f MB", "%0.2f GB"}, "1023.99 GB"},
      {1073741824.0 * 1024 * 5, {"%0.2f KB", "%0.2f MB", "%0.2f GB"}, "5.00 TB"},
      {1073741824.0 * 1024 * 2, {"%0.2f Kb/s", "%0.2f Mb/s", "%0.2f Gb/s"}, "2.00 Tb/s"},
      {1073741824.0 * 1024 * 2, {"%0.2f K", "%0.2f M", "%0.2f G", "%0.2f Tera"}, "2.00 Tera"},
  };
  // Past the last format given, the unit steps to T. For example, 1024⁴ − 10·1024² bytes is 1024
  // GB less about 0.0098 GB, which gives "1023.99 GB". With a fourth format given, "Tera" is used.
  for (const auto &c : steps)
    EXPECT_EQ(formatTransferData(c.value, c.formats), c.text) << c.text;
  EXPECT_EQ(formatTransferData(1073741824.0 * 1024 * 5), "5.00 TB");
}

} // namespace
