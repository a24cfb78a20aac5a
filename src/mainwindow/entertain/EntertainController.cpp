/*
 * Builds and drives the Entertainment tab: a two-column table of the configured entries beside a
 * web-link picture. build makes the controller only when the configuration lists entries, lays out
 * the table and picture, and routes each selection change to tableViewSelectionDidChange. The
 * model shows the controller's item list through a pointer, so every change to that list must be
 * followed by a reload or a dataChanged. Selecting an entry opens its worded link; the picture
 * entry opens its link only while the picture is enabled, and otherwise posts
 * WebLinkImageViewDisabled; notifications switch that state on and off.
 */
#include "EntertainController.h"

#include "ConfigManager.h"
#include "ConfigService.h"
#include "DownloadUtilities.h"
#include "NotificationTables.h"
#include "Plist.h"
#include "QELAlertPanel.h"
#include "StatusBarView.h"
#include "WebLinkControls.h"
#include "WeblinkUpdateUtilities.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QPalette>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
using WordGlobe::word;

// The folder pictures of the list: the bundle's, else the desktop's own folder icons.
QImage folderImage(bool open) {
  // The bundle's picture wins; only a missing one falls back to the style's standard folder icon,
  // drawn at 16 by 16.
  const QImage image =
      StatusImages::imageNamed(open ? QStringLiteral("OpenFolder.png") : QStringLiteral("FolderSet.png"));
  if (!image.isNull())
    return image;
  const QIcon icon = QApplication::style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirIcon);
  return icon.pixmap(16, 16).toImage();
}
} // namespace

// ---- the table ----

int EntertainTableModel::rowCount(const QModelIndex &parent) const {
  // The table is flat: any valid parent has no rows, and no list means no rows.
  return parent.isValid() || !items_ ? 0 : int(items_->size());
}

int EntertainTableModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant EntertainTableModel::data(const QModelIndex &index, int role) const {
  // A row past the list's end gives no data instead of reading out of range.
  if (!items_ || !index.isValid() || index.row() >= items_->size())
    return {};
  const QVariantMap &item = items_->at(index.row());
  // Each role is answered for one column only: the name text for the Name column and the picture
  // for the Icon column.
  const QString column = columnIdentifier(index.column());
  if (role == Qt::DisplayRole && column == QLatin1String("Name"))
    return item.value(column);
  if (role == Qt::DecorationRole && column == QLatin1String("Icon"))
    return item.value(column);
  // The first row is drawn highlighted.
  if (role == Qt::BackgroundRole && index.row() == 0)
    return QApplication::palette().color(QPalette::AlternateBase);
  return {};
}

Qt::ItemFlags EntertainTableModel::flags(const QModelIndex &index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- the controller ----

EntertainController::EntertainController(QObject *parent) : QELUIController(parent) {
  // The configured names are read before the model is given the list, which the controller owns
  // and the model only points at.
  getEnterTainConfig();
  model_.setItems(&entertainItemsArray_);
}

EntertainController *EntertainController::build(QTabWidget *tabs, QObject *owner) {
  ConfigService *config = ConfigService::sharedConfigService();
  // With no tab widget, no configuration or no configured entries, nothing is built and no tab is
  // added.
  if (!tabs || !config || config->readEntertainTableConfig().toList().isEmpty())
    return nullptr;
  // The controller belongs to the given owner while the page belongs to the tab widget.
  auto *controller = new EntertainController(owner);
  auto *page = new QWidget(tabs);
  page->setObjectName(QStringLiteral("Entertainment"));
  page->setProperty("itemIdentifier", QStringLiteral("Entertainment"));
  auto *table = new QTableView(page);
  table->setObjectName(QStringLiteral("tableViewOfEntertainItems"));
  table->setModel(controller->model());
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  table->setShowGrid(false);
  table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  table->horizontalHeader()->setStretchLastSection(true);
  auto *picture = new WebLinkImageView(page);
  picture->setObjectName(QStringLiteral("webLinkImageViewOfDidoroPopKorn"));
  picture->setMinimumSize(160, 120);
  picture->setAlignment(Qt::AlignCenter);
  auto *layout = new QHBoxLayout(page);
  layout->addWidget(table, 2);
  layout->addWidget(picture, 1, Qt::AlignTop);
  controller->tableViewOfEntertainItems_ = table;
  controller->webLinkImageViewOfDidoroPopKorn_ = picture;
  QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, controller, [controller, table] {
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    // The table allows one selected row, so the first one is the selection; a cleared selection
    // passes -1.
    controller->tableViewSelectionDidChange(rows.isEmpty() ? -1 : rows.first().row());
  });
  tabs->addTab(page, QStringLiteral("Entertainment"));
  return controller;
}

void EntertainController::getEnterTainConfig() {
  entertainConfigArray_.clear();
  ConfigService *config = ConfigService::sharedConfigService();
  if (!config)
    return;
  for (const QVariant &name : config->readEntertainTableConfig().toList())
    if (name.typeId() == QMetaType::QString && !name.toString().isEmpty())
      entertainConfigArray_ << name.toString();
}

void EntertainController::registerMessages() {
  registerNotification(entertainObserverTable);
}

void EntertainController::initializeController() {
  // The picture is read from the download folder: it must be known before the first load.
  initWebDownloadAndLinkUpdateUtilitiesOfEntertain();
  initEntertainTableViewController();
  // The picture starts disabled and false until the enable notification arrives.
  if (webLinkImageViewOfDidoroPopKorn_)
    webLinkImageViewOfDidoroPopKorn_->setEnabled(false);
  webLinkOfDidoroPopKornFlag_ = false;
}

void EntertainController::initEntertainTableViewController() {
  // Rebuilding resets every icon to the closed folder; names are stored worded and later compared
  // with worded keys.
  entertainItemsArray_.clear();
  const QImage folder = folderImage(false);
  for (const QString &key : std::as_const(entertainConfigArray_))
    entertainItemsArray_ << QVariantMap{{QStringLiteral("Icon"), folder}, {QStringLiteral("Name"), word(key)}};
  model_.reload();
  // The picture is loaded after the rows, which needs the download folder set beforehand.
  loadCurrentWebLinkImage();
}

void EntertainController::initWebDownloadAndLinkUpdateUtilitiesOfEntertain() {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  if (!config)
    return;
  // Both the download folder and the link list are paths inside the configuration folder.
  DownloadUtilities::sharedDownloadManager()->setDownloadFolder(
      config->getFilePathWithFileName(QStringLiteral("vuzira/images/")));
  WeblinkUpdateUtilities::sharedUpdateManager()->setcfgFile(
      config->getFilePathWithFileName(QStringLiteral("IconLinks.plist")));
}

void EntertainController::loadCurrentWebLinkImage() {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  QVariant list;
  // A missing ConfigManager or unreadable link list leaves the picture as it was.
  if (!config || !Plist::readFile(config->getFilePathWithFileName(QStringLiteral("IconLinks.plist")), &list))
    return;
  for (const QVariant &entry : list.toList()) {
    // Only the first entry whose store path ends with the picture's file name is shown.
    if (entry.toMap().value(QStringLiteral("ImageStorePath")).toString().endsWith(QLatin1String(kTvPictureFileName))) {
      loadCurrentWebLinkImageInView(entry.toMap());
      return;
    }
  }
}

void EntertainController::loadCurrentWebLinkImageInView(const QVariantMap &entry) {
  const QString store = entry.value(QStringLiteral("ImageStorePath")).toString();
  // The suffix is checked again, so this can be handed any entry.
  if (!store.endsWith(QLatin1String(kTvPictureFileName)) || !webLinkImageViewOfDidoroPopKorn_)
    return;
  const QString path = WeblinkUpdateUtilities::resolveStorePath(store);
  const QImage image(path);
  // An unresolved path or a file that does not load keeps the previous picture.
  if (path.isEmpty() || image.isNull())
    return;
  webLinkImageViewOfDidoroPopKorn_->setPixmap(QPixmap::fromImage(image));
  webLinkImageViewOfDidoroPopKorn_->setWebLinkString(word(QStringLiteral("DidoroPopkornLink")));
}

void EntertainController::changeRowIconForSelectedRow(int row) {
  const QImage closed = folderImage(false);
  // Every row is closed first, so at most one row shows the open folder; -1 or a row out of range
  // leaves all closed.
  for (QVariantMap &item : entertainItemsArray_)
    item.insert(QStringLiteral("Icon"), closed);
  if (row >= 0 && row < entertainItemsArray_.size())
    entertainItemsArray_[row].insert(QStringLiteral("Icon"), folderImage(true));
}

void EntertainController::tableViewSelectionDidChange(int row) {
  changeRowIconForSelectedRow(row);
  // The whole table is signalled, since every icon may have changed.
  model_.dataChanged(model_.index(0, 0), model_.index(std::max(0, int(entertainItemsArray_.size()) - 1), 1));
  // Without a selected row there is nothing to open.
  if (row < 0 || row >= entertainItemsArray_.size())
    return;
  const QString name = entertainItemsArray_.at(row).value(QStringLiteral("Name")).toString();
  // Names are matched by their worded text, so this works only while word gives the same text as
  // when the rows were built.
  if (name == word(QStringLiteral("DidoroPopkorn"))) {
    SelectionDidoroPopkornDidChange();
    return;
  }
  QString link;
  // Only the Games and Music entries have links; any other name does nothing.
  if (name == word(QStringLiteral("Games")))
    link = word(QStringLiteral("GamesLink"));
  else if (name == word(QStringLiteral("Music")))
    link = word(QStringLiteral("MusicLink"));
  if (link.isEmpty())
    return;
  openSafari(link);
  if (tableViewOfEntertainItems_)
    tableViewOfEntertainItems_->clearSelection();
}

void EntertainController::SelectionDidoroPopkornDidChange() {
  // The flag follows the enable and disable notifications below.
  if (webLinkOfDidoroPopKornFlag_)
    openSafari(word(QStringLiteral("DidoroPopkornLink")));
  else
    notificationCenter->postNotificationName(QStringLiteral("WebLinkImageViewDisabled"), nullptr);
}

void EntertainController::tabViewItemWillChange(const Notification &n) {
  // Focus moves to the table only when the tab being changed to is the Entertainment one.
  if (n.userInfo.value(QStringLiteral("TabViewItemWillChange")).toString() == QLatin1String("Entertainment") &&
      tableViewOfEntertainItems_)
    tableViewOfEntertainItems_->setFocus();
}

void EntertainController::updateWebLinkImageView(const Notification &) {
  loadCurrentWebLinkImage();
}

void EntertainController::showAlertWindowWhenWebLinkImageViewDisabled(const Notification &) {
  // The alert has one OK button; the empty text leaves out a second button.
  NSRunAlertPanelExt(word(QStringLiteral("Prompt!")), word(QStringLiteral("Please try after connecting to internet")),
                     word(QStringLiteral("OK")), QString());
}

void EntertainController::setWebLinkeImageViewDisabled(const Notification &) {
  if (webLinkImageViewOfDidoroPopKorn_)
    webLinkImageViewOfDidoroPopKorn_->setEnabled(false);
  webLinkOfDidoroPopKornFlag_ = false;
}

void EntertainController::setWebLinkeImageViewEnabled(const Notification &) {
  if (webLinkImageViewOfDidoroPopKorn_)
    webLinkImageViewOfDidoroPopKorn_->setEnabled(true);
  webLinkOfDidoroPopKornFlag_ = true;
}
