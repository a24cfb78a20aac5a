// SMSController: the folder tree's titles and counts, and its SIM folder that comes and goes
// with the card.
#include "ConfigService.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SmsService.h"
#include "SmsSource.h"
#include "WordGlobe.h"

#include <QHeaderView>

namespace {
// initSmsTree passes true to build only when m_nNetCardStatus equals this value.
constexpr int kCardReady = 12;

using WordGlobe::word;

// Reads a boolean from the SMS settings group; showChoice uses it to decide whether the delivery
// report box is shown or hidden.
bool sms(const char *key) {
  return ConfigService::readBool(QStringLiteral("SMS"), QLatin1String(key));
}

// An unknown position gets an empty title, so its folder is left without a name.
QString positionTitle(int position) {
  switch (position) {
  case AT_PC:
    return word("PC");
  case AT_SIM:
    return word("(U)SIM");
  case AT_TCARD:
    return word("SD Card");
  case AT_ME:
    return word("ME Position:");
  default:
    return QString();
  }
}

// Boxes with no fixed wording take their name from smsBoxNames, passed through
// Map_Name_Item_of_IndexString.
QString boxTitle(int box) {
  switch (box) {
  case InBox:
    return word("inBox");
  case OutBox:
    return word("OutBox");
  case DraftBox:
    return word("DraftBox");
  case DELIVERY_REPORTBOX:
    return word("Delivery Report");
  case DeletedBox:
    return word("DeletedBox");
  case ImportantBox:
    return word("ImportantBox");
  default:
    return Map_Name_Item_of_IndexString(smsBoxNames().value(box));
  }
}
} // namespace

// Null while no page is shown, so callers must check before using the list.
QListWidget *SMSController::saveAtPos() const {
  return page ? page->saveAtPos : nullptr;
}

QListWidget *SMSController::msgBoxSelectAt() const {
  return page ? page->msgBoxSelectAt : nullptr;
}

// Only creates an SmsSource when none exists, then rebuilds it from the positionOrder setting and
// the box tables. The outline view is attached only when it differs from the one already set. The
// nodes are named last, once the tree's folders exist.
void SMSController::initSmsTree() {
  if (!g_SmsSource)
    new SmsSource(this);
  g_SmsSource->build(ConfigService::readValue(QStringLiteral("SMS"), QStringLiteral("positionOrder")), boxTables_,
                     m_nNetCardStatus == kCardReady);
  g_SmsSource->nodeSelected = [this](int position, int box) { treeNodeSelected(position, box); };
  if (page && page->outlineSMSTree && g_SmsSource->outlineView() != page->outlineSMSTree)
    g_SmsSource->setOutlineView(page->outlineSMSTree);
  Init_SMSNode_Wording();
}

// Ignored while no page is shown or a delete/copy chain runs, so a click cannot switch stores
// under a running chain.
void SMSController::treeNodeSelected(int position, int box) {
  if (!page || chainRunning())
    return;
  const int row = qelPositionManager_.getPositionOrderByPositon(position);
  // A position missing from the position list maps outside the rows and is dropped.
  if (row < 0 || row >= page->saveAtPos->count())
    return;
  // A folder click (box < 0) reselects the position even when its row is already current. A box
  // click under the current position skips selectSaveAt and only moves the box row.
  if (row != page->saveAtPos->currentRow() || box < 0) {
    page->saveAtPos->setCurrentRow(row);
    selectSaveAt();
  }
  if (box < 0)
    return;
  // A result at or past the list's count means the box is not shown in the box list, so nothing is
  // selected.
  const int boxRow = boxTables_.getBoxDisplayOrderWithBox(box, page->msgBoxSelectAt->count());
  if (boxRow >= page->msgBoxSelectAt->count())
    return;
  page->msgBoxSelectAt->setCurrentRow(boxRow);
  msgBoxSelect();
}

// Each box first gets "(0)" as a placeholder. The real counts come from the two calls at the end,
// which need the names set here first.
void SMSController::Init_SMSNode_Wording() {
  if (!g_SmsSource)
    return;
  for (const std::unique_ptr<Node> &folder : g_SmsSource->root()->children()) {
    folder->setNodeName(positionTitle(int(folder->positonInParentNode())));
    for (const std::unique_ptr<Node> &box : folder->children())
      box->setNodeName(boxTitle(int(box->positonInParentNode())) + QStringLiteral("(0)"));
  }
  updateSMSCountOfPosNode();
  refreshTreeCounts();
}

void SMSController::updateSMSCountOfPosNode() {
  // Folder titles carry counts only when DisplaySMSCountInfo is set, and only for PC and SIM.
  if (!g_SmsSource || !ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("DisplaySMSCountInfo")))
    return;
  updateSMSCountOfNodeWithPos(AT_PC);
  updateSMSCountOfNodeWithPos(AT_SIM);
}

void SMSController::updateSMSCountOfNodeWithPos(int position) {
  if (!g_SmsSource || (position != AT_PC && position != AT_SIM))
    return;
  Node *folder = g_SmsSource->getNodeofSavePosByPositonName(position == AT_PC ? QStringLiteral("AT_PC")
                                                                              : QStringLiteral("AT_SIM"));
  if (!folder)
    return;
  // PC's capacity is the AT_PC entry of the MaxSMSCountInfo map; SIM's is m_nSIM_Cap. For example,
  // 120 stored of 1000 gives "PC (120/1000)".
  const int capacity = position == AT_PC
                           ? ConfigService::readValue(QStringLiteral("SMS"), QStringLiteral("MaxSMSCountInfo"))
                                 .toMap()
                                 .value(QStringLiteral("AT_PC"))
                                 .toInt()
                           : m_nSIM_Cap;
  folder->setNodeName(
      QStringLiteral("%1 (%2/%3)").arg(positionTitle(position)).arg(getSMSCountOfNodeWithPos(position)).arg(capacity));
}

// The tree counts a store the way the position list and the capacity checks do: in stored
// parts, reports included on the PC.
int SMSController::getSMSCountOfNodeWithPos(int position) const {
  if (position == AT_PC || position == AT_SIM)
    return getSMSCountWithPos(position);
  // Other positions are not counted and show 0.
  return 0;
}

// Renames only the current position's folder. A box with no count here gets 0 from QHash::value.
void SMSController::setBoxWithSmSCount(int inBox, int outBox, int draft, int deleted, int important, int reports) {
  if (!g_SmsSource)
    return;
  const int position = getCurrentPosition();
  static const QHash<int, QString> names = {{AT_PC, QStringLiteral("AT_PC")},
                                            {AT_SIM, QStringLiteral("AT_SIM")},
                                            {AT_TCARD, QStringLiteral("AT_TCARD")},
                                            {AT_ME, QStringLiteral("AT_ME")}};
  Node *folder = g_SmsSource->getNodeofSavePosByPositonName(names.value(position));
  if (!folder)
    return;
  // BroadCastBox has no parameter, so its count is taken from the stored list.
  const QHash<int, int> counts = {{InBox, inBox},
                                  {OutBox, outBox},
                                  {DraftBox, draft},
                                  {DeletedBox, deleted},
                                  {ImportantBox, important},
                                  {DELIVERY_REPORTBOX, reports},
                                  {BroadCastBox, boxCount(position, BroadCastBox)}};
  for (const std::unique_ptr<Node> &box : folder->children()) {
    const int code = int(box->positonInParentNode());
    box->setNodeName(QStringLiteral("%1(%2)").arg(boxTitle(code)).arg(counts.value(code)));
  }
}

void SMSController::updateSMSCountOfMsgBoxNode(int inBox, int outBox, int draft, int deleted, int important,
                                               int reports) {
  if (!g_SmsSource)
    return;
  // Box names first, then folder titles, then reloadTitles, so the view redraws names that are
  // already final.
  setBoxWithSmSCount(inBox, outBox, draft, deleted, important, reports);
  updateSMSCountOfPosNode();
  g_SmsSource->reloadTitles();
}

int SMSController::boxCount(int position, int box) const {
  // The PC reports box is counted from the arrival records' report array, not from a box list.
  if (position == AT_PC && box == DELIVERY_REPORTBOX)
    return int(arrival_.deliveryReportArray.size());
  return int(boxList(position, box).size());
}

// Every folder's boxes carry their counts, not only the chosen position's: an arrival on the
// SIM while the PC is shown, or a send, shows at once. The special rows of the box list, which
// have no counter label, carry theirs in their text.
void SMSController::refreshTreeCounts() {
  // The destinations follow the card's coming and going too.
  fillSaveDestinations();
  if (page) {
    const int position = getCurrentPosition();
    for (int box : {DELIVERY_REPORTBOX, DeletedBox, ImportantBox, BroadCastBox}) {
      const int row = boxTables_.getBoxDisplayOrderWithBox(box, page->msgBoxSelectAt->count());
      // item() gives null for a row outside the list, so a box that is not displayed is skipped.
      if (QListWidgetItem *item = page->msgBoxSelectAt->item(row))
        // Written as the tree writes its boxes' counts, with no space before the count.
        item->setText(QStringLiteral("%1(%2)")
                          .arg(Map_Name_Item_of_IndexString(getBoxStrWithBox(box)))
                          .arg(boxCount(position, box)));
    }
  }
  // Row texts just changed length, so the lists are fitted again.
  if (page)
    page->fitListsToTheirTexts();
  if (!g_SmsSource)
    return;
  // Walks every folder, not only the current one, so each box's count follows its own position.
  for (const std::unique_ptr<Node> &folder : g_SmsSource->root()->children()) {
    const int position = int(folder->positonInParentNode());
    for (const std::unique_ptr<Node> &box : folder->children()) {
      const int code = int(box->positonInParentNode());
      box->setNodeName(QStringLiteral("%1(%2)").arg(boxTitle(code)).arg(boxCount(position, code)));
    }
  }
  updateSMSCountOfPosNode();
  g_SmsSource->reloadTitles();
}

// One choice, shown alike by the position list, the box list and the tree: the box list offers
// what the chosen position holds, the tree selects the same box, and a sort of another box no
// longer shows its arrow.
void SMSController::showChoice() {
  if (!page)
    return;
  const int position = getCurrentPosition(), box = getCurrentBox();
  for (int special : {DeletedBox, ImportantBox, DELIVERY_REPORTBOX, BroadCastBox})
    showOrHiddenSpecialBox(special);
  if (sms("isHaveDeliveryReportBox"))
    showOrHiddenDeliveryReportBox();
  // Only a change of position or box drops the shown sort. Repeating the same choice keeps the
  // table's order and arrow.
  if (position != shownChoice_.first || box != shownChoice_.second) {
    shownChoice_ = {position, box};
    page->msgBoxList->horizontalHeader()->setSortIndicatorShown(false);
    sortFlags_.clear();
    dropShownSort();
  }
  fillSaveDestinations();
  if (g_SmsSource)
    g_SmsSource->showChoice(position, box);
}

void SMSController::createNodeOfSimWhenSimCardvalid() {
  // Adds the SIM folder only when the SIM is a known position. All nodes are renamed only when
  // addSimFolder reports a change, since the new folder arrives unnamed.
  if (!g_SmsSource || !qelPositionManager_.hasPosition(AT_SIM))
    return;
  if (g_SmsSource->addSimFolder(boxTables_))
    Init_SMSNode_Wording();
}

// Safe to call with no source; the folder removal itself is left to the source.
void SMSController::deleteNodeOfSimWhenSimCardInvalid() {
  if (g_SmsSource)
    g_SmsSource->removeSimFolder();
}
