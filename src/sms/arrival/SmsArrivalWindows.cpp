#include "SmsArrivalWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr Qt::WindowFlags kNoteFlags = Qt::Tool | Qt::WindowStaysOnTopHint;

QLabel *namedLabel(QWidget *parent, const QString &name) {
  auto *l = new QLabel(parent);
  l->setObjectName(name);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}
} // namespace

SmsNoteWindow::SmsNoteWindow(QWidget *parent, const QString &name, int parts) : QWidget(parent, kNoteFlags) {
  setObjectName(name);
  // A note comes while the user types elsewhere: it never takes the keyboard by itself.
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(320, (parts & Content) ? 220 : 150);
  auto *column = new QVBoxLayout(this);
  if (parts & Title) {
    title = namedLabel(this, QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
  }
  auto *form = new QFormLayout;
  QLabel **labels[] = {&label1, &label2, &label3};
  QLabel **fields[] = {&field1, &field2, &field3};
  for (int i = 0; i < 3; ++i) {
    if (!(parts & (Field1 << i)))
      continue;
    *labels[i] = namedLabel(this, QStringLiteral("label%1").arg(i + 1));
    *fields[i] = namedLabel(this, QStringLiteral("field%1").arg(i + 1));
    (*fields[i])->setWordWrap(true);
    form->addRow(*labels[i], *fields[i]);
  }
  column->addLayout(form);
  if (parts & Content) {
    content = new QTextBrowser(this);
    content->setObjectName(QStringLiteral("content"));
    content->setOpenLinks(false);
    column->addWidget(content, 1);
  }
  if (parts & Check) {
    check = new QCheckBox(this);
    check->setObjectName(QStringLiteral("check"));
    check->hide();
    column->addWidget(check);
  }
  auto *row = new QHBoxLayout;
  row->addStretch(1);
  if (parts & Other) {
    otherBtn = new QPushButton(this);
    otherBtn->setObjectName(QStringLiteral("otherBtn"));
    row->addWidget(otherBtn);
  }
  okBtn = new QPushButton(QStringLiteral("OK"), this);
  okBtn->setObjectName(QStringLiteral("okBtn"));
  okBtn->setDefault(true);
  row->addWidget(okBtn);
  column->addLayout(row);
  // Once the user brings the note forward (a click), its keys are OK's: Return answers it.
  okBtn->setFocus();
}

void SmsNoteWindow::orderFront() {
  if (waitsOutModal_) {
    if (QWidget *modal = blockingModalWindow()) {
      waitOut(modal);
      return;
    }
  }
  waitingOutModal_ = false;
  if (!isVisible())
    show();
  // In front, but the keys stay where the user types: a click makes the note the window the keys
  // go to.
  raise();
}

void SmsNoteWindow::orderOut() {
  waitingOutModal_ = false;
  hide();
}

void SmsNoteWindow::setWaitsOutModalWindows(bool on) {
  waitsOutModal_ = on;
  // The main window hears when a modal window starts and stops blocking it, and with it this note.
  if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr) {
    if (on)
      owner->installEventFilter(this);
    else
      owner->removeEventFilter(this);
  }
}

QWidget *SmsNoteWindow::blockingModalWindow() const {
  QWidget *modal = QApplication::activeModalWidget();
  if (!modal || modal == this || !modal->isVisible())
    return nullptr;
  if (modal->windowModality() == Qt::ApplicationModal)
    return modal;
  // A window-modal window blocks the windows it belongs to, and the notes standing on them.
  const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
  for (const QWidget *p = modal->parentWidget(); p && owner; p = p->parentWidget())
    if (p->window() == owner)
      return modal;
  return nullptr;
}

void SmsNoteWindow::waitOut(QWidget *modal) {
  waitingOutModal_ = true;
  hide();
  // The modal window's going is heard from the window itself too: the main window tells of its
  // unblocking only once it is on screen.
  if (blocker_ != modal) {
    if (blocker_)
      blocker_->removeEventFilter(this);
    blocker_ = modal;
    modal->installEventFilter(this);
  }
}

bool SmsNoteWindow::eventFilter(QObject *watched, QEvent *event) {
  if (waitsOutModal_) {
    const bool fromOwner = parentWidget() && watched == parentWidget()->window();
    if (fromOwner && event->type() == QEvent::WindowBlocked && isVisible()) {
      // What blocks the main window blocks the note standing on it.
      if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != this)
        waitOut(modal);
    } else if (waitingOutModal_ && ((fromOwner && event->type() == QEvent::WindowUnblocked) ||
                                    (watched == blocker_ && event->type() == QEvent::Hide))) {
      // A modal window often closes only to open the next one (progress, then result): the note
      // looks again once that has settled.
      QTimer::singleShot(0, this, [this] {
        if (waitingOutModal_)
          orderFront();
      });
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SmsNoteWindow::keyPressEvent(QKeyEvent *event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && okBtn->isVisible() && okBtn->isEnabled()) {
    okBtn->click();
    return;
  }
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    emit closedByUser();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SmsNoteWindow::closeEvent(QCloseEvent *event) {
  // The title bar's close is the window's own button, so the sound and the queue end the same.
  event->ignore();
  emit closedByUser();
}

SmsPurchaseWindow::SmsPurchaseWindow(QWidget *parent) : QWidget(parent, kNoteFlags) {
  setObjectName(QStringLiteral("wndRecharge_"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(360, 200);
  auto *column = new QVBoxLayout(this);
  labelOfPurchaseInfo_ = namedLabel(this, QStringLiteral("labelOfPurchaseInfo_"));
  labelOfPurchaseInfo_->setWordWrap(true);
  column->addWidget(labelOfPurchaseInfo_, 1);
  combOfPurchaseList_ = new QComboBox(this);
  combOfPurchaseList_->setObjectName(QStringLiteral("combOfPurchaseList_"));
  column->addWidget(combOfPurchaseList_);
  auto *row = new QHBoxLayout;
  row->addStretch(1);
  auto button = [&](QPushButton *&b, const char *name) {
    b = new QPushButton(this);
    b->setObjectName(QLatin1String(name));
    row->addWidget(b);
  };
  button(btnOfPurchaseInVolStatusWnd_, "btnOfPurchaseInVolStatusWnd_");
  button(btnOfPurchaseInPartnerWnd_, "btnOfPurchaseInPartnerWnd_");
  button(btnOfConfirmInPurchaseWnd_, "btnOfConfirmInPurchaseWnd_");
  button(btnOfCancelInRechargeWnd_, "btnOfCancelInRechargeWnd_");
  button(btnOfOKInRechargeWnd_, "btnOfOKInRechargeWnd_");
  column->addLayout(row);
}
