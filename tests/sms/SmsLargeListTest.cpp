// A PC list of 100,000 messages in the program with the simulated modem: the window is up while
// the list is still being read (its table waits with a busy bar), the table then holds every
// message, and a message the modem files on the PC comes in as one row in front, the chosen row
// and the scroll position kept.
#include "ListFile.h"
#include "MainController.h"
#include "MainWindowBuilder.h"
#include "PackageLink.h"
#include "QELMsgCenter.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SmsFixture.h"
#include "SmsRecord.h"
#include "SmsService.h"
#include "SmsTableModel.h"
#include "TestSupport.h"

#include <QItemSelectionModel>
#include <QMainWindow>
#include <QScrollBar>
#include <QTabWidget>

namespace {

// The sanitizer build walks the same road with a fifth of the list, within a test's time.
constexpr int kLarge = testsupport::kUnderAsan ? 20000 : 100000;

class LargePcList : public SmsFixture {
protected:
  QString ui = testsupport::uniqueBusName(QStringLiteral("ui"));
  QString be = testsupport::uniqueBusName(QStringLiteral("be"));
  std::unique_ptr<PackageLink> link;
  std::unique_ptr<QELMsgCenter> center;
  std::unique_ptr<testsupport::BackendProcess> backend;
  std::unique_ptr<SmsService> service;
  QObject owner;
  MainWindowBuilder::Parts parts;

  // The bundle's own settings, as the program starts with them.
  QVariantMap settings() const override {
    QVariantMap dict;
    Plist::readDictionary(testsupport::buildBundlePath() + QStringLiteral("/Resources/ModemList/settings.plist"),
                          &dict);
    return dict;
  }

  void SetUp() override {
    SmsFixture::SetUp();
    QVariantList inBox;
    inBox.reserve(kLarge);
    for (int i = 0; i < kLarge; ++i)
      inBox << records::single(QStringLiteral("message %1: see you at the station at seven").arg(i),
                               QStringLiteral("+1555%1").arg(i, 6, 10, QLatin1Char('0')), i % 3 == 0 ? 0 : 1);
    ASSERT_TRUE(Plist::writeFile(listPath("SmsList_PC.plist"), QVariantMap{{"InBox", inBox}}));
    qputenv("QEL_MODEMLIST_DIR", modemList.toLocal8Bit());
    SmsService::setLoadsPcListsInBackground(true);
  }

  void TearDown() override {
    delete parts.window;
    parts = {};
    qDeleteAll(owner.children());
    center.reset();
    backend.reset();
    link.reset();
    SmsService::setSharedSmsService(nullptr);
    service.reset();
    SmsService::setLoadsPcListsInBackground(false);
    qunsetenv("QEL_MODEMLIST_DIR");
    SmsFixture::TearDown();
  }

  SMSPage *page() const { return g_SMSController ? g_SMSController->page : nullptr; }
  int rows() const { return g_SMSController->tableModel()->rowCount(); }
};

TEST_F(LargePcList, OpensAfterTheWindowAndTakesAnArrivalAsOneRow) {
  link = std::make_unique<PackageLink>(ui, be);
  if (!link->open())
    GTEST_SKIP() << "no session bus";
  center = std::make_unique<QELMsgCenter>(link.get());
  service = std::make_unique<SmsService>();
  SmsService::setSharedSmsService(service.get());
  ASSERT_TRUE(service->pcListsPending());
  parts = MainWindowBuilder::build(center.get(), nullptr, &owner);
  ASSERT_TRUE(parts.window && page());
  parts.window->show();
  parts.mainController->notifyChangeTabViewItem(QStringLiteral("SMS"));
  // The window and the message page are up before the list is in.
  EXPECT_TRUE(service->pcListsPending());
  EXPECT_EQ(rows(), 0);
  EXPECT_TRUE(page()->loadingBar->isVisible());

  ASSERT_TRUE(testsupport::waitUntil([&] { return rows() == kLarge; }, 180000));
  EXPECT_FALSE(page()->loadingBar->isVisible());
  EXPECT_EQ(page()->inBoxMessageNum->text(), QStringLiteral("(%1)").arg(kLarge));

  testsupport::useFreeOperatorAddress();
  backend = std::make_unique<testsupport::BackendProcess>(
      ui, be, testsupport::buildBundlePath() + QStringLiteral("/Resources/Scenarios/sim-ready.plist"));
  ASSERT_TRUE(backend->start());
  // The modem's stores are ready (its list-ready reply read the lists again, the PC's unchanged).
  const int simRow = g_SMSController->qelPositionManager().getPositionOrderByPositon(AT_SIM);
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        const QListWidgetItem *sim = page()->saveAtPos->item(simRow);
        return g_SMSController->getNetCardStatus() == 12 && sim && (sim->flags() & Qt::ItemIsEnabled);
      },
      30000));

  QTableView *table = page()->msgBoxList;
  table->selectRow(500);
  table->scrollTo(table->model()->index(500, 0), QAbstractItemView::PositionAtTop);
  const int scrolled = table->verticalScrollBar()->value();
  int resets = 0;
  QObject::connect(table->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  ASSERT_EQ(backend->control("DeliverSms", {QString("+15559999"), QString("a new one"), 0}).value(0).toInt(), 1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return g_SMSController->arrivalState().announced == 1; }, 60000));
  ASSERT_EQ(rows(), kLarge + 1);
  EXPECT_EQ(resets, 0);
  const QModelIndex first = table->model()->index(0, 1);
  EXPECT_EQ(first.data().toString(), QStringLiteral("+15559999"));
  QList<int> selected;
  for (const QModelIndex &index : table->selectionModel()->selectedRows())
    selected << index.row();
  EXPECT_EQ(selected, QList<int>{501});
  EXPECT_EQ(table->verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(g_SMSController->boxList(AT_PC, InBox).size(), kLarge + 1);
  EXPECT_EQ(SmsRecord::number(g_SMSController->boxList(AT_PC, InBox).first().toMap()), QStringLiteral("+15559999"));

  // The first arrival left room in front of the box: the next is written where the file lies
  // (the same file, the same size), drawn as one more row, and the file holds it first.
  const QString pcList = listPath("SmsList_PC.plist");
  const ListFile::Identity held = ListFile::identityOf(pcList);
  ASSERT_EQ(backend->control("DeliverSms", {QString("+15558888"), QString("one more"), 0}).value(0).toInt(), 1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return g_SMSController->arrivalState().announced == 2; }, 60000));
  ASSERT_EQ(rows(), kLarge + 2);
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(table->model()->index(0, 1).data().toString(), QStringLiteral("+15558888"));
  EXPECT_EQ(table->model()->index(1, 1).data().toString(), QStringLiteral("+15559999"));
  const ListFile::Identity now = ListFile::identityOf(pcList);
  EXPECT_EQ(now.inode, held.inode);
  EXPECT_EQ(now.size, held.size);
  QVariantMap dict;
  ASSERT_EQ(ListFile::read(pcList, &dict), ListFile::ReadState::Read);
  const QVariantList inBox = dict.value("InBox").toList();
  ASSERT_EQ(inBox.size(), kLarge + 2);
  EXPECT_EQ(SmsRecord::text(inBox.first().toMap()), QStringLiteral("one more"));
}

} // namespace
