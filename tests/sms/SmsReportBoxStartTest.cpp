// A long reports box at start: read beside the window, and a new report put in as its own bytes.
#include "PlistList.h"
#include "SmsTabFixture.h"
#include "StallWatch.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace {

class LargeReportBox : public SmsStuck {
protected:
  // Some 25 MB, as years of sent messages with reports leave it; a quarter of that under the
  // sanitizers, which read it several times slower.
  static constexpr int kReports = testsupport::kUnderAsan ? 20000 : 80000;
  // As the program reads its lists: beside the window.
  void SetUp() override {
    smsSettings.insert("isHaveDeliveryReportBox", true);
    SmsService::setLoadsPcListsInBackground(true);
  }
  void TearDown() override {
    SmsStuck::TearDown();
    SmsService::setLoadsPcListsInBackground(false);
  }
  QString boxPath() const { return modemList() + QStringLiteral("/smsReportsBoxData.plist"); }
  QByteArray boxBytes() const {
    QFile f(boxPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void writeBox() {
    QDir().mkpath(modemList());
    QVariantList reports;
    reports.reserve(kReports);
    const QDateTime first(QDate(2021, 1, 1), QTime(8, 0), QTimeZone::utc());
    for (int i = 0; i < kReports; ++i) {
      const QString number = QStringLiteral("+4930%1").arg(i % 20000, 8, 10, QLatin1Char('0'));
      reports << QVariantMap{{"messagetext", QStringLiteral("Successful to send message(s) to:") + number},
                             {"mobilephone", number},
                             {"RESULT", 1},
                             {"stat", 1},
                             {"username", QStringLiteral("Contact %1 of the long address book").arg(i % 20000)},
                             {"date", first.addSecs(qint64(kReports - i) * 600)}};
    }
    ASSERT_TRUE(Plist::writeFile(boxPath(), reports));
    // One number written as no whole write of the box writes it: it stays only when the rest of
    // the file is copied as it lies.
    QByteArray text = boxBytes();
    const qsizetype at = text.lastIndexOf("<integer>1</integer>");
    ASSERT_GT(at, 0);
    text.replace(at, 20, "<integer>01</integer>");
    QFile f(boxPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(text), text.size());
  }
};

// Mend: the box is read beside the window (a 40 MB box held the main thread 13-22 s at start),
// the counts and the box fill when it is in, and a report that arrives then goes in front of the
// file as its own bytes, the rest copied unread.
TEST_F(LargeReportBox, IsReadBesideTheWindowAndANewReportCostsOneRecord) {
  writeBox();
  ASSERT_GT(QFileInfo(boxPath()).size(), qint64(kReports) * 250);
  testsupport::StallWatch watch;
  testsupport::LoadingWatch loading([&] { return c() && c()->deliveryReportsLoading(); });
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_EQ(SMSController::deliveryReportBoxPath(), boxPath());
  parts.window->show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->deliveryReportsLoading(); }, 120000));
  loading.stop();
  EXPECT_GT(loading.turns(), 0) << "the window waited for the box";
  // The goal of under 100 ms is the benchmark's (bench_smstab): here, on a machine of any load,
  // no step of the main thread comes near the time the read itself took beside it.
  EXPECT_LT(watch.longestMs(), std::max<qint64>(50, loading.spanMs() / 4)) << "the longest stall of the main thread";
  ASSERT_TRUE(ready());
  // The counts follow the read, without a look at the reports.
  const QString reportsRow =
      page()
          ->msgBoxSelectAt->item(c()->getBoxDisplayOrderWithBox(DELIVERY_REPORTBOX, page()->msgBoxSelectAt->count()))
          ->text();
  EXPECT_TRUE(reportsRow.endsWith(QStringLiteral("(%1)").arg(kReports))) << reportsRow.toStdString();
  choose(AT_PC, DELIVERY_REPORTBOX);
  ASSERT_EQ(table()->rowCount(), kReports);

  const QByteArray before = boxBytes();
  const qsizetype firstRecord = before.indexOf("<dict>");
  ASSERT_GT(firstRecord, 0);
  backend->control("DeliverReport", {QStringLiteral("+15550071"), 1});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->deliveryReports().size() == size_t(kReports) + 1; }));
  const QByteArray after = boxBytes();
  EXPECT_TRUE(after.endsWith(QByteArrayView(before).sliced(firstRecord)))
      << "the reports before are copied as they lie";
  QVariant onDisk;
  ASSERT_EQ(Plist::readList(boxPath(), &onDisk), Plist::ListRead::Read);
  ASSERT_EQ(onDisk.toList().size(), kReports + 1);
  EXPECT_EQ(onDisk.toList().first().toMap().value("mobilephone").toString(), QStringLiteral("+15550071"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return table()->rowCount() == kReports + 1; }));
  EXPECT_TRUE(QDir(modemList()).entryList({QStringLiteral("smsReportsBoxData.plist.damaged*")}, QDir::Files).isEmpty());
}

} // namespace
