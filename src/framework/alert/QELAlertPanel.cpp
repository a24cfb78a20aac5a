#include "QELAlertPanel.h"

#include "AlertKinds.h"
#include "FrameworkLinks.h"
#include "ModalQuestions.h"
#include "NSButtonExt.h"
#include "NSViewExt.h"
#include "OwnedDialog.h"
#include "ViewPlacement.h"
#include "WindowManners.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

namespace {

QELAlertPanel *g_QELAlertPanel = nullptr;

// An alert answers 1 or 0 and nothing else; without an alternate button only 1 can be chosen,
// unless the device went away while the alert was up.
int alertAnswer(int answer, const QString &alternateButton, bool closedByRemoval) {
  if (closedByRemoval)
    return ModalQuestions::kAlternateAnswer;
  if (alternateButton.isNull())
    return ModalQuestions::kDefaultAnswer;
  return answer == ModalQuestions::kDefaultAnswer ? ModalQuestions::kDefaultAnswer : ModalQuestions::kAlternateAnswer;
}

QString defaultTitle(const QString &title) {
  return title.isEmpty() ? QStringLiteral("OK") : title;
}

ModalQuestion alertQuestion(const QString &kind, const QString &title, const QString &message,
                            const QString &defaultButton, const QString &alternateButton, AlertEscape escape) {
  // Without an alternate button there is only the default one to answer.
  const bool escapeDefault = escape == AlertEscape::Default || alternateButton.isNull();
  // Every alert is titled by its kind, as its icon is: a caller's "Warning!" or blank title never
  // stands beside another's "Warning" on the same kind of notice.
  return {kind,
          AlertKinds::titleFor(title, message, !alternateButton.isNull()),
          message,
          defaultTitle(defaultButton),
          alternateButton,
          escapeDefault ? ModalQuestions::kDefaultAnswer : ModalQuestions::kAlternateAnswer};
}

// The panel's window: Esc and the close button answer what the question says they answer.
const char *const kEscapeAnswer = "alertEscapeAnswer";
class AlertWindow : public QDialog {
public:
  AlertWindow() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {}
  void reject() override { done(property(kEscapeAnswer).toInt()); }
};

// The answer of the button clicked; a box closed by its window's close button has none clicked
// yet when it finishes: that is the question's Esc answer.
int clickedAnswer(const QAbstractButton *clicked, const QAbstractButton *ok, const ModalQuestion &question) {
  if (!clicked)
    return question.escapeAnswer;
  return clicked == ok ? ModalQuestions::kDefaultAnswer : ModalQuestions::kAlternateAnswer;
}

// The message box's Esc (and close button) clicks its escape button.
void setEscapeButton(QMessageBox *box, QPushButton *ok, QPushButton *alternate, const ModalQuestion &question) {
  box->setEscapeButton(question.escapeAnswer == ModalQuestions::kDefaultAnswer || !alternate
                           ? static_cast<QAbstractButton *>(ok)
                           : alternate);
}

// Each part's place as the skin gave it.
const char *const kSkinPlace = "alertSkinPlace";
// Where the skin's picture shows its information sign (and other kinds cover it with theirs).
constexpr QRect kSignPlace(20, 26, 48, 48);
QRect skinPlace(const QWidget *part) {
  return part->property(kSkinPlace).toRect();
}

// The window an alert speaks for: the active one unless it is an alert itself, else the main
// window.
QWidget *anchorWindow(const QWidget *panel) {
  QWidget *active = QApplication::activeWindow();
  // A drawer speaks for the window it belongs to.
  if (active && active->windowType() == Qt::Drawer && active->parentWidget())
    active = active->parentWidget()->window();
  if (active && active != panel && active->objectName() != QLatin1String("wndQELAlertPanel") && active->isVisible())
    return active;
  if (QWidget *main = WindowManners::mainWindow(); main && main->isVisible())
    return main;
  for (QWidget *top : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow *>(top) && top->isVisible())
      return top;
  return nullptr;
}

QRect screenArea(const QWidget *anchor, const QWidget *panel) {
  QScreen *screen = anchor ? anchor->screen() : panel->screen();
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

// A word too long for any line (a file's path) may break after its separators.
QString breakableWords(const QString &text, const QFontMetrics &metrics, int width) {
  static const QRegularExpression word(QStringLiteral("\\S+"));
  QString out = text;
  qsizetype shift = 0;
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (metrics.horizontalAdvance(m.captured()) <= width)
      continue;
    QString broken;
    for (const QChar c : m.captured()) {
      broken += c;
      if (c == u'/' || c == u'\\' || c == u'.' || c == u'_' || c == u'-')
        broken += QChar(0x200B);
    }
    out.replace(m.capturedStart() + shift, m.capturedLength(), broken);
    shift += broken.size() - m.capturedLength();
  }
  return out;
}

} // namespace

namespace {
// The system's message box, for a program without the skinned panel (or a skin without it).
int runMessageBoxAlert(const QString &title, const QString &message, const QString &defaultButton,
                       const QString &alternateButton, AlertEscape escape) {
  const ModalQuestion question =
      alertQuestion(QStringLiteral("systemAlert"), title, message, defaultButton, alternateButton, escape);
  // The active window may be a closing one, deleted while the alert waits: it takes the box along.
  OwnedDialog<QMessageBox> box(AlertKinds::iconFor(question.title, message, !alternateButton.isNull()), question.title,
                               message, QMessageBox::NoButton, WindowManners::activeWindowShown());
  box->setTextFormat(Qt::PlainText);
  QPushButton *ok = box->addButton(question.defaultButton, QMessageBox::AcceptRole);
  if (!alternateButton.isNull())
    setEscapeButton(box.get(), ok, box->addButton(alternateButton, QMessageBox::RejectRole), question);
  box->setDefaultButton(ok);
  const bool scripted = ModalQuestions::hasResponder();
  bool removed = false;
  int answer = ModalQuestions::runDialog(box.get(), question, &removed);
  // A message box answers with the button that was clicked, not with a result code. One that went
  // with its window was answered by nobody: the question's Esc answer.
  if (!scripted && !removed)
    answer = box ? clickedAnswer(box->clickedButton(), ok, question) : question.escapeAnswer;
  return alertAnswer(answer, alternateButton, removed);
}

void beginMessageBoxAlert(const QString &title, const QString &message, const QString &defaultButton,
                          const QString &alternateButton, AlertAnswerHandler done, AlertEscape escape) {
  const ModalQuestion question =
      alertQuestion(QStringLiteral("systemAlert"), title, message, defaultButton, alternateButton, escape);
  auto *box = new QMessageBox(AlertKinds::iconFor(question.title, message, !alternateButton.isNull()), question.title,
                              message, QMessageBox::NoButton, WindowManners::activeWindowShown());
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton *ok = box->addButton(question.defaultButton, QMessageBox::AcceptRole);
  if (!alternateButton.isNull())
    setEscapeButton(box, ok, box->addButton(alternateButton, QMessageBox::RejectRole), question);
  box->setDefaultButton(ok);
  const bool scripted = ModalQuestions::hasResponder();
  const QPointer<QMessageBox> guard(box);
  const bool shown =
      ModalQuestions::open(box, question, [guard, ok, scripted, question, done](int answer, bool removed) {
        // A message box answers with the button that was clicked, not with a result code.
        if (!scripted && !removed && guard)
          answer = clickedAnswer(guard->clickedButton(), ok, question);
        if (done)
          done(alertAnswer(answer, question.alternateButton, removed), removed);
      });
  if (!shown || scripted)
    delete box;
}

// Whether the skinned panel can show an alert now.
QELAlertPanel *skinnedPanel() {
  QELAlertPanel *panel = QELAlertPanel::shareAlertPanel();
  return panel && panel->window() && FrameworkLinks::hasKey(panel->qelSkinManager, QStringLiteral("wndQELAlertPanel"))
             ? panel
             : nullptr;
}
} // namespace

// Every notice looks alike: the system's alert is the skinned panel whenever the skin has one,
// and the message box only where it has none.
int runSystemAlertPanel(const QString &title, const QString &message, const QString &defaultButton,
                        const QString &alternateButton, AlertEscape escape) {
  if (QELAlertPanel *panel = skinnedPanel())
    return panel->runAlertPanelTitle(title, message, defaultButton, alternateButton, escape);
  return runMessageBoxAlert(title, message, defaultButton, alternateButton, escape);
}

void beginSystemAlertPanel(const QString &title, const QString &message, const QString &defaultButton,
                           const QString &alternateButton, AlertAnswerHandler done, AlertEscape escape) {
  if (QELAlertPanel *panel = skinnedPanel())
    panel->beginAlertPanelTitle(title, message, defaultButton, alternateButton, std::move(done), escape);
  else
    beginMessageBoxAlert(title, message, defaultButton, alternateButton, std::move(done), escape);
}

QString questionTitle() {
  return Map_Name_Item_of_IndexString(QStringLiteral("Confirm"));
}

int NSRunAlertPanelExt(const QString &title, const QString &message, const QString &defaultButton,
                       const QString &alternateButton, AlertEscape escape) {
  if (QELAlertPanel *panel = QELAlertPanel::shareAlertPanel())
    return panel->runAlertPanelTitle(title, message, defaultButton, alternateButton, escape);
  return runMessageBoxAlert(title, message, defaultButton, alternateButton, escape);
}

void NSBeginAlertPanelExt(const QString &title, const QString &message, const QString &defaultButton,
                          const QString &alternateButton, AlertAnswerHandler done, AlertEscape escape) {
  if (QELAlertPanel *panel = QELAlertPanel::shareAlertPanel())
    panel->beginAlertPanelTitle(title, message, defaultButton, alternateButton, std::move(done), escape);
  else
    beginMessageBoxAlert(title, message, defaultButton, alternateButton, std::move(done), escape);
}

QELAlertPanel *QELAlertPanel::create(QObject *parent) {
  if (g_QELAlertPanel)
    return g_QELAlertPanel;
  g_QELAlertPanel = new QELAlertPanel(parent);
  return g_QELAlertPanel;
}

QELAlertPanel *QELAlertPanel::shareAlertPanel() {
  return g_QELAlertPanel;
}

QELAlertPanel::Parts QELAlertPanel::makeParts() {
  // A borderless panel drawn by its skin image; the parts sit where the skin puts them (the
  // places below are those of the default skin, for a skin that leaves them out).
  Parts p;
  p.window = new AlertWindow;
  p.window->setObjectName(QStringLiteral("wndQELAlertPanel"));
  p.window->setAttribute(Qt::WA_TranslucentBackground);
  p.window->setModal(true);
  p.window->resize(400, 176);
  p.content = new NSViewExt(p.window);
  p.content->setObjectName(QStringLiteral("contentView"));
  p.content->setGeometry(0, 0, 400, 176);
  p.title = new QLabel(p.content);
  p.title->setObjectName(QStringLiteral("labelQELAlertPanelTitle"));
  p.title->setGeometry(84, 26, 292, 24);
  p.message = new QLabel(p.content);
  p.message->setObjectName(QStringLiteral("labelQELAlertPanelMsg"));
  // Alerts carry what the modem, the SIM and the network said: their text is never markup.
  p.title->setTextFormat(Qt::PlainText);
  p.message->setTextFormat(Qt::PlainText);
  p.message->setWordWrap(true);
  p.message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  p.message->setGeometry(84, 52, 292, 54);
  p.ok = new NSButtonExt(p.content);
  p.ok->setObjectName(QStringLiteral("btnAlertOK"));
  p.ok->setDefault(true);
  p.ok->setGeometry(280, 130, 104, 30);
  p.cancel = new NSButtonExt(p.content);
  p.cancel->setObjectName(QStringLiteral("btnAlertCancel"));
  p.cancel->setGeometry(164, 130, 104, 30);
  return p;
}

QELAlertPanel::QELAlertPanel(QObject *parent) : QELUIController(parent), own_(makeParts()) {}

QELAlertPanel::~QELAlertPanel() {
  if (g_QELAlertPanel == this)
    g_QELAlertPanel = nullptr;
  delete own_.window.data();
}

void QELAlertPanel::wireParts(const Parts &p) {
  p.ok->setTarget(this);
  p.ok->setAction("btnOKAction");
  p.cancel->setTarget(this);
  p.cancel->setAction("btnCancelAction");
  FrameworkLinks::registerController(qelSkinManager, p.window, QStringLiteral("wndQELAlertPanel"), true);
  FrameworkLinks::registerController(qelSkinManager, p.message, QStringLiteral("labelQELAlertPanelMsg"), true);
  FrameworkLinks::registerController(qelSkinManager, p.title, QStringLiteral("labelQELAlertPanelTitle"), true);
  FrameworkLinks::registerController(qelSkinManager, p.ok, QStringLiteral("btnAlertOK"), true);
  FrameworkLinks::registerController(qelSkinManager, p.cancel, QStringLiteral("btnAlertCancel"), true);
  // The panel takes the size of its skin image.
  p.window->resize(p.content->size());
  rememberSkinPlaces(p);
}

void QELAlertPanel::rememberSkinPlaces(const Parts &p) {
  for (QWidget *part : std::initializer_list<QWidget *>{p.content, p.title, p.message, p.ok, p.cancel})
    part->setProperty(kSkinPlace, part->geometry());
  // A panel grown for a long message keeps the picture's rounded corners, its sign whole beside
  // the title and its buttons' band as drawn: only the plain part right of the sign and between
  // the sign and the band stretches (a stretched sign ran into the title).
  const QRect title = p.title->geometry(), message = p.message->geometry();
  const int left = std::max(12, title.left()), top = std::max(12, kSignPlace.bottom() + 7);
  const int bottom = std::max(12, p.content->height() - message.bottom() - 1);
  if (left + 12 < p.content->width() && top + bottom < p.content->height())
    p.content->setStretchCorners(QMargins(left, top, 12, bottom));
  else
    p.content->setStretchCorners(QMargins(12, 12, 12, 12));
}

namespace {
// The skin keeps its parts' distance to the panel's bottom when the panel's height changes; that
// is settled at once here, so that the places set next are the ones that stay.
void resizeContent(NSViewExt *content, QWidget *part, const QSize &size) {
  content->resize(size);
  CocoaFrame::frame(part);
}
} // namespace

void QELAlertPanel::fitMessage(const Parts &p) {
  if (!p.content->property(kSkinPlace).isValid())
    rememberSkinPlaces(p);
  const QRect content = skinPlace(p.content), message = skinPlace(p.message);
  resizeContent(p.content, p.message, content.size());
  p.window->resize(content.size());
  for (QWidget *part : std::initializer_list<QWidget *>{p.title, p.message, p.ok, p.cancel})
    part->setGeometry(skinPlace(part));
  const QRect screen = screenArea(anchorWindow(p.window), p.window);
  const QSize room = screen.isValid() ? screen.size() - QSize(40, 40) : QSize(1200, 900);
  const int maxWidth = std::max(message.width(), room.width() - (content.width() - message.width()));
  const int maxHeight = std::max(message.height(), room.height() - (content.height() - message.height()));
  const QFontMetrics metrics(p.message->font());
  const QString text = breakableWords(p.message->text(), metrics, maxWidth - 8);
  if (text != p.message->text())
    p.message->setText(text);
  // As wide as its longest word asks (within the screen).
  int width = message.width();
  static const QRegularExpression spaces(QStringLiteral("[\\s\\x{200B}]+"));
  for (const QString &word : text.split(spaces, Qt::SkipEmptyParts))
    width = std::max(width, std::min(maxWidth, metrics.horizontalAdvance(word) + 8));
  // A long notice reads better wider than in a tall narrow column.
  int height = p.message->heightForWidth(width);
  while (height > maxHeight / 2 && width < maxWidth) {
    width = std::min(maxWidth, width + 80);
    height = p.message->heightForWidth(width);
  }
  const QSize grown(width - message.width(), std::clamp(height, message.height(), maxHeight) - message.height());
  if (grown.isNull())
    return;
  resizeContent(p.content, p.message, content.size() + grown);
  p.window->resize(p.content->size());
  // The title and the message keep their top, the buttons their bottom right corner.
  p.message->setGeometry(QRect(message.topLeft(), message.size() + grown));
  p.title->setGeometry(skinPlace(p.title).adjusted(0, 0, grown.width(), 0));
  for (QWidget *button : std::initializer_list<QWidget *>{p.ok, p.cancel})
    button->setGeometry(skinPlace(button).translated(grown.width(), grown.height()));
}

void QELAlertPanel::placeOverWindow(QWidget *panel) {
  const QWidget *anchor = anchorWindow(panel);
  if (!anchor)
    return;
  QRect frame(QPoint(0, 0), panel->size());
  frame.moveCenter(anchor->frameGeometry().center());
  panel->move(WindowManners::keptInside(frame, screenArea(anchor, panel)).topLeft());
}

void QELAlertPanel::awakeFromNib() {
  wireParts(own_);
}

QELAlertPanel::Parts QELAlertPanel::freeParts(bool *spare) {
  *spare = own_.window->isVisible();
  if (!*spare)
    return own_;
  const Parts p = makeParts();
  wireParts(p);
  return p;
}

void QELAlertPanel::fill(const Parts &p, const ModalQuestion &question) {
  const QString &title = question.title, &message = question.message, &alternateButton = question.alternateButton;
  p.window->setProperty(kEscapeAnswer, question.escapeAnswer);
  p.title->setText(title);
  p.message->setText(message);
  fitMessage(p);
  placeOverWindow(p.window);
  // The skin's picture shows the information icon; other kinds cover it with their own.
  auto *icon = p.content->findChild<QLabel *>(QStringLiteral("alertKindIcon"), Qt::FindDirectChildrenOnly);
  if (!icon) {
    icon = new QLabel(p.content);
    icon->setObjectName(QStringLiteral("alertKindIcon"));
    icon->setGeometry(kSignPlace);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: white;"));
  }
  const QMessageBox::Icon kind = AlertKinds::iconFor(title, message, !alternateButton.isNull());
  const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxInformation,
                                            QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                            QStyle::SP_MessageBoxQuestion};
  icon->setPixmap(QApplication::style()->standardIcon(pixmaps[int(kind)]).pixmap(40, 40));
  icon->setProperty("alertKind", int(kind));
  icon->setVisible(kind != QMessageBox::Information);
  p.ok->setTitle(question.defaultButton);
  if (alternateButton.isNull()) {
    p.cancel->hide();
  } else {
    p.cancel->setTitle(alternateButton);
    p.cancel->show();
  }
}

int QELAlertPanel::runAlertPanelTitle(const QString &title, const QString &message, const QString &defaultButton,
                                      const QString &alternateButton, AlertEscape escape) {
  if (!own_.window || !FrameworkLinks::hasKey(qelSkinManager, QStringLiteral("wndQELAlertPanel")))
    return runMessageBoxAlert(title, message, defaultButton, alternateButton, escape);
  const ModalQuestion question =
      alertQuestion(QStringLiteral("alert"), title, message, defaultButton, alternateButton, escape);
  bool spare = false;
  const Parts p = freeParts(&spare);
  fill(p, question);
  bool removed = false;
  const int answer = ModalQuestions::runDialog(p.window, question, &removed);
  if (spare)
    p.window->deleteLater();
  return alertAnswer(answer, alternateButton, removed);
}

void QELAlertPanel::beginAlertPanelTitle(const QString &title, const QString &message, const QString &defaultButton,
                                         const QString &alternateButton, AlertAnswerHandler done, AlertEscape escape) {
  if (!own_.window || !FrameworkLinks::hasKey(qelSkinManager, QStringLiteral("wndQELAlertPanel"))) {
    beginMessageBoxAlert(title, message, defaultButton, alternateButton, std::move(done), escape);
    return;
  }
  const ModalQuestion question =
      alertQuestion(QStringLiteral("alert"), title, message, defaultButton, alternateButton, escape);
  bool spare = false;
  const Parts p = freeParts(&spare);
  fill(p, question);
  QPointer<QDialog> window = p.window;
  const bool shown =
      ModalQuestions::open(p.window, question, [window, spare, alternateButton, done](int answer, bool removed) {
        if (spare && window)
          window->deleteLater();
        if (done)
          done(alertAnswer(answer, alternateButton, removed), removed);
      });
  if (spare && !shown)
    delete p.window.data();
}

// The buttons end the window they sit in: the panel's own or a spare one.
static QDialog *alertWindowOf(QObject *sender, QDialog *fallback) {
  auto *widget = qobject_cast<QWidget *>(sender);
  auto *dialog = widget ? qobject_cast<QDialog *>(widget->window()) : nullptr;
  return dialog ? dialog : fallback;
}

void QELAlertPanel::btnOKAction(QObject *sender) {
  if (QDialog *window = alertWindowOf(sender, own_.window))
    window->done(ModalQuestions::kDefaultAnswer);
}

void QELAlertPanel::btnCancelAction(QObject *sender) {
  if (QDialog *window = alertWindowOf(sender, own_.window))
    window->done(ModalQuestions::kAlternateAnswer);
}
