#include "SmsSendWindows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A button that opens its menu at a click anywhere draws the menu's arrow in its right corner,
// over a centred text that its usual size does not leave room for: it is wide enough for the
// text clear of the arrow on both sides, whatever the language makes of its text.
class MenuButton : public QToolButton {
public:
  using QToolButton::QToolButton;
  QSize sizeHint() const override {
    QSize size = QToolButton::sizeHint();
    if (!menu() || popupMode() == QToolButton::MenuButtonPopup || text().isEmpty())
      return size;
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const int arrow = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    size.setWidth(std::max(size.width(), fontMetrics().horizontalAdvance(text()) + 2 * (arrow + frame)));
    return size;
  }
  QSize minimumSizeHint() const override { return sizeHint(); }
};
} // namespace

SmsEditorWindow::SmsEditorWindow(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("messageWindow"));
  resize(420, 320);
  toCaption = new QLabel(this);
  toCaption->setObjectName(QStringLiteral("labelSendMessageTo"));
  sendMessageTo = new QLineEdit(this);
  sendMessageTo->setObjectName(QStringLiteral("sendMessageTo"));
  toCaption->setBuddy(sendMessageTo);
  searchMenuButton = new MenuButton(this);
  searchMenuButton->setObjectName(QStringLiteral("sendMessageToSearchMenu"));
  searchMenuButton->setPopupMode(QToolButton::InstantPopup);
  searchMenuButton->setMenu(new QMenu(searchMenuButton));
  receiverName = new QLabel(this);
  receiverName->setObjectName(QStringLiteral("receiverName"));
  receiverName->setWordWrap(true);
  sendMessageText = new QPlainTextEdit(this);
  sendMessageText->setObjectName(QStringLiteral("sendMessageText"));
  sendMessageText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab goes on to the buttons: a message has no use for a tab character.
  sendMessageText->setTabChangesFocus(true);
  textCount = new QLabel(this);
  textCount->setObjectName(QStringLiteral("textCount"));
  sendNumInfo = new QLabel(this);
  sendNumInfo->setObjectName(QStringLiteral("sendNumInfo"));
  SaveToDraftBtn = new QPushButton(this);
  SaveToDraftBtn->setObjectName(QStringLiteral("SaveToDraftBtn"));
  SendMessageBtn = new QPushButton(this);
  SendMessageBtn->setObjectName(QStringLiteral("SendMessageBtn"));
  SendMessageBtn->setDefault(false);
  SendMessageBtn->setAutoDefault(false);
  MessageWinCancelBtn = new QPushButton(this);
  MessageWinCancelBtn->setObjectName(QStringLiteral("MessageWinCancelBtn"));
  MessageWinCancelBtn->setAutoDefault(false);
  SaveToDraftBtn->setAutoDefault(false);

  auto *to = new QHBoxLayout;
  to->addWidget(toCaption);
  to->addWidget(sendMessageTo, 1);
  to->addWidget(searchMenuButton);
  auto *counters = new QHBoxLayout;
  counters->addWidget(sendNumInfo, 1);
  counters->addWidget(textCount);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(SaveToDraftBtn);
  buttons->addStretch(1);
  buttons->addWidget(MessageWinCancelBtn);
  buttons->addWidget(SendMessageBtn);
  auto *column = new QVBoxLayout(this);
  column->addLayout(to);
  column->addWidget(receiverName);
  column->addWidget(sendMessageText, 1);
  column->addLayout(counters);
  column->addLayout(buttons);
  // The keys go from the number to the text, as the eye does: the contact picker beside the
  // number comes last, so letters typed after Tab land in the message and not on its menu.
  setTabOrder(sendMessageTo, sendMessageText);
  setTabOrder(sendMessageText, SendMessageBtn);
  setTabOrder(SendMessageBtn, MessageWinCancelBtn);
  setTabOrder(MessageWinCancelBtn, SaveToDraftBtn);
  setTabOrder(SaveToDraftBtn, searchMenuButton);
}

void SmsEditorWindow::reject() {
  emit cancelRequested();
}

SmsSendingWindow::SmsSendingWindow(QWidget *parent, const QString &name) : Sheet(parent) {
  setObjectName(name);
  resize(360, 110);
  newSMSInfoText = new QLabel(this);
  newSMSInfoText->setObjectName(QStringLiteral("newSMSInfoText"));
  newSMSInfoText->setWordWrap(true);
  newSMSInfoText->setAlignment(Qt::AlignCenter);
  cancelSendBtn = new QPushButton(this);
  cancelSendBtn->setObjectName(QStringLiteral("cancelSendBtn"));
  auto *column = new QVBoxLayout(this);
  column->addWidget(newSMSInfoText, 1);
  auto *row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(cancelSendBtn);
  column->addLayout(row);
}

void SmsSendingWindow::reject() {
  if (cancelSendBtn->isVisible() && cancelSendBtn->isEnabled())
    cancelSendBtn->click();
}
