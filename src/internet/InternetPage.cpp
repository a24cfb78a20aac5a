#include "InternetPage.h"

#include "ConfigService.h"
#include "DialController.h"
#include "SettingValue.h"
#include "Sheet.h"
#include "StatisticsView.h"
#include "WebLinkControls.h"
#include "WordGlobe.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
template <class W> W *named(W *widget, const char *name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

QLabel *label(QWidget *parent, const char *name) {
  return named(new QLabel(parent), name);
}

void buildStatisticsWindow(DialController *d, QWidget *window) {
  // A note that comes by itself after a disconnect, beside the main window and blocking nothing:
  // titled with its matter, offering close only, grown to its worded lines.
  auto *win =
      named(new QDialog(window, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
            "wndStatisticsWin_");
  auto *grid = new QGridLayout(win);
  const char *captions[] = {"Duration:", "Download Data:", "Upload Data:", "Total Data:"};
  d->tfdDisplayDuration_ = label(win, "tfdDisplayDuration_");
  d->tfdDisplayDownData_ = label(win, "tfdDisplayDownData_");
  d->tfdDisplayUpData_ = label(win, "tfdDisplayUpData_");
  d->tfdDisplayTotalData_ = label(win, "tfdDisplayTotalData_");
  QLabel *values[] = {d->tfdDisplayDuration_, d->tfdDisplayDownData_, d->tfdDisplayUpData_, d->tfdDisplayTotalData_};
  for (int i = 0; i < 4; ++i) {
    auto *caption = new QLabel(win);
    caption->setProperty("wordingKey", QLatin1String(captions[i]));
    grid->addWidget(caption, i, 0);
    grid->addWidget(values[i], i, 1);
  }
  auto *close = named(new QPushButton(win), "btnCloseStatisticsWin");
  close->setProperty("wordingKey", QStringLiteral("OK"));
  grid->addWidget(close, 4, 1, Qt::AlignRight);
  QObject::connect(close, &QPushButton::clicked, d, [d, close] { d->closeStatisticsWin(close); });
  Sheet::growsToText(win);
  d->wndStatisticsWin_ = win;
  InternetPage::wordStatisticsWindow(win);
}
// Which of the operator's web contents this configuration has; with every key absent the tab is
// the plain connection page.
struct WebContent {
  bool split = false, billboard = false, advertisement = false, embedded = false, special = false;
  static WebContent fromSettings() {
    const auto on = [](const QString &module, const char *key) {
      return SettingValue::toBool(ConfigService::readValue(module, QLatin1String(key)));
    };
    const auto text = [](const char *key) {
      return !ConfigService::readValue(QString(), QLatin1String(key)).toString().isEmpty();
    };
    WebContent c;
    c.split = on(QString(), "EnableSplitConnectionProcess");
    c.billboard = on(QStringLiteral("Internet"), "Internet_isDisplayBillboard_WhenConnectSuccess");
    c.advertisement = on(QString(), "AddZodiAdView");
    c.embedded = text("EmbedWebViewURL");
    c.special = text("WebViewURL");
    return c;
  }
};

QWidget *container(QWidget *parent, const char *name, QSize minimum) {
  auto *box = named(new QFrame(parent), name);
  box->setMinimumSize(minimum);
  box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  return box;
}

// The billboard: the picture between its previous and next buttons (hidden until it rolls).
QLayout *buildBillboard(DialController *d, QWidget *page) {
  auto *row = new QHBoxLayout;
  d->btnOfDownForBillboard_ = named(new QPushButton(QStringLiteral("\u25C0"), page), "btnOfDownForBillboard");
  d->btnOfUpForBillboard_ = named(new QPushButton(QStringLiteral("\u25B6"), page), "btnOfUpForBillboard");
  d->imageViewOfShowImageForBillboard_ = label(page, "imageViewOfShowImageForBillboard");
  d->imageViewOfShowImageForBillboard_->setMinimumSize(240, 100);
  d->imageViewOfShowImageForBillboard_->setAlignment(Qt::AlignCenter);
  for (QPushButton *b : {d->btnOfDownForBillboard_.data(), d->btnOfUpForBillboard_.data()}) {
    b->setFixedWidth(32);
    b->hide();
  }
  QObject::connect(d->btnOfUpForBillboard_, &QPushButton::clicked, d, [d] { d->browserNextPictureForBillboard(); });
  QObject::connect(d->btnOfDownForBillboard_, &QPushButton::clicked, d, [d] { d->browserAPictureForBillboard(); });
  row->addWidget(d->btnOfDownForBillboard_);
  row->addWidget(d->imageViewOfShowImageForBillboard_, 1);
  row->addWidget(d->btnOfUpForBillboard_);
  return row;
}

// The operator's extras that sit on the page shown while connected (the only page without the
// split layout).
void addConnectedExtras(DialController *d, QWidget *page, QVBoxLayout *column, const WebContent &c) {
  if (c.billboard)
    column->addLayout(buildBillboard(d, page));
  if (c.advertisement) {
    auto *ad = named(new WebLinkImageView(page), "adContainerView");
    ad->setMinimumHeight(60);
    ad->setAlignment(Qt::AlignCenter);
    d->adContainerView_ = ad;
    column->addWidget(ad);
  }
  if (c.special) {
    d->viewContainer_ = container(page, "viewContainer", QSize(240, 150));
    d->viewContainer_->hide(); // until a page comes
    column->addWidget(d->viewContainer_, 1);
  }
}

// The "after connect" page: the banner, the favourite icons beside the promotion, the operator's
// links and the disconnect button.
QWidget *buildPostInternet(DialController *d, QWidget *parent, const WebContent &c) {
  auto *post = named(new QWidget(parent), "PostInternet");
  post->setProperty("itemIdentifier", QStringLiteral("PostInternet"));
  auto *column = new QVBoxLayout(post);
  auto *banner = named(new WebLinkImageView(post), "bgupWeblinkView");
  banner->setMinimumHeight(80);
  banner->setAlignment(Qt::AlignCenter);
  banner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  d->bgupWeblinkView_ = banner;
  column->addWidget(banner);

  auto *middle = new QHBoxLayout;
  auto *favourites = new QGridLayout;
  for (int i = 0; i < 6; ++i) {
    auto *button = new WeblinkButton(post);
    button->setObjectName(QStringLiteral("favoriteLinkBtn%1").arg(i + 1));
    button->setFixedSize(72, 72);
    button->setIconSize(QSize(56, 56));
    button->setFlat(true);
    button->hide(); // shown once its icon is known
    d->favoriteLinkBtns_[size_t(i)] = button;
    favourites->addWidget(button, i / 3, i % 3);
  }
  middle->addLayout(favourites);
  d->bgContainerView_ = container(post, "bgContainerView", QSize(240, 150));
  middle->addWidget(d->bgContainerView_, 1);
  column->addLayout(middle, 1);

  auto *links = new QHBoxLayout;
  for (int i = 0; i < 6; ++i) {
    auto *button = new WeblinkButton(post);
    button->setObjectName(QStringLiteral("customLinkBtn%1").arg(i + 1));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    d->customLinkBtns_[size_t(i)] = button;
    links->addWidget(button);
  }
  links->addStretch();
  column->addLayout(links);
  addConnectedExtras(d, post, column, c);

  auto *bottom = new QHBoxLayout;
  d->labelConnectTimeSimple = label(post, "labelConnectTimeSimple");
  bottom->addWidget(d->labelConnectTimeSimple, 1);
  d->postConnectBtn_ = named(new QPushButton(QStringLiteral("Disconnect"), post), "postConnectBtn");
  d->postConnectBtn_->setMinimumWidth(120);
  d->postConnectBtn_->setEnabled(false);
  QPushButton *button = d->postConnectBtn_;
  QObject::connect(button, &QPushButton::clicked, d, [d, button] { d->DialOption(button); });
  bottom->addWidget(d->postConnectBtn_);
  column->addLayout(bottom);
  return post;
}

// The hint that tells where the favourite icons are configured: a small window the user can drag,
// whose content view may instead be put into the main window.
} // namespace

void InternetPage::buildFavoriteIconHint(DialController *d, QWidget *window) {
  auto *hint = named(new FavoriteIconHintWindow(window), "favoriteIconHintWindow");
  auto *hintLayout = new QVBoxLayout(hint);
  hintLayout->setContentsMargins(0, 0, 0, 0);
  auto *view = named(new QFrame(hint), "favoriteIconHintView");
  view->setFrameShape(QFrame::StyledPanel);
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, QColor(255, 250, 205));
  palette.setColor(QPalette::WindowText, Qt::black);
  view->setPalette(palette);
  auto *column = new QVBoxLayout(view);
  d->favoriteHintTextfield_ = label(view, "favoriteHintTextfield");
  d->favoriteHintTextfield_->setWordWrap(true);
  column->addWidget(d->favoriteHintTextfield_);
  auto *row = new QHBoxLayout;
  d->stopNotifyHintCheckbox_ = named(new QCheckBox(view), "stopNotifyHintCheckbox");
  row->addWidget(d->stopNotifyHintCheckbox_, 1);
  auto *close = named(new QPushButton(QStringLiteral("\u2715"), view), "btnCloseFavoriteIconHint");
  close->setFlat(true);
  close->setFixedWidth(28);
  row->addWidget(close);
  column->addLayout(row);
  hintLayout->addWidget(view);
  hint->resize(300, 90);
  view->resize(300, 90);
  // The size it was drawn for is its least: a longer language's sentence takes more lines.
  Sheet::growsToText(hint);
  QCheckBox *box = d->stopNotifyHintCheckbox_;
  QObject::connect(box, &QCheckBox::clicked, d, [d, box] { d->stopNotifyHintClicked(box); });
  QObject::connect(close, &QPushButton::clicked, d, [d, close] { d->closefavoriteIconHintWindow(close); });
  d->favoriteIconHintWindow_ = hint;
}

namespace InternetPage {

QWidget *build(DialController *d, QWidget *profileBox, QWidget *window, QWidget *parent) {
  const WebContent web = WebContent::fromSettings();
  auto *tab = named(new QWidget(parent), "viewInternetTab");
  d->viewInternet_ = tab;
  // With the split layout the connection page is the "before connect" page of a tab view whose
  // second page is shown while connected.
  QWidget *page = tab;
  if (web.split) {
    auto *tabLayout = new QVBoxLayout(tab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    auto *pages = named(new QTabWidget(tab), "internetSwitchTab");
    pages->tabBar()->hide();
    pages->setDocumentMode(true);
    page = named(new QWidget(pages), "PreInternet");
    page->setProperty("itemIdentifier", QStringLiteral("PreInternet"));
    pages->addTab(page, QStringLiteral("PreInternet"));
    pages->addTab(buildPostInternet(d, pages, web), QStringLiteral("PostInternet"));
    tabLayout->addWidget(pages);
    d->internetSwitchTab_ = pages;
    InternetPage::buildFavoriteIconHint(d, window);
  }
  auto *column = new QVBoxLayout(page);
  column->setSpacing(4);
  if (web.split)
    column->setContentsMargins(4, 4, 4, 4); // the tab view's pane has margins of its own
  d->labelInternetPrompt_ = label(page, "labelInternetPrompt");
  d->labelInternetPrompt_->setWordWrap(true);
  d->labelProfileInputPrompt_ = label(page, "labelProfileInputPrompt");
  d->labelProfileInputPrompt_->setWordWrap(true);
  d->tfdModemAndSimState_ = label(page, "tfdModemAndSimState_");
  d->tfdModemAndSimState_->hide(); // until there is a state to show
  column->addWidget(d->labelInternetPrompt_);
  column->addWidget(d->labelProfileInputPrompt_);
  column->addWidget(d->tfdModemAndSimState_);
  // The profile above the figures on the left, the graph beside them: the page's height holds
  // every row at the skin's size.
  auto *figures = new QVBoxLayout;
  if (profileBox) {
    profileBox->setParent(page);
    if (web.split) {
      // The "before connect" page names the profile above its box.
      d->preDefaultConfiguration_ = label(page, "preDefaultConfiguration");
      QFont bold = d->preDefaultConfiguration_->font();
      bold.setBold(true);
      d->preDefaultConfiguration_->setFont(bold);
      column->addWidget(d->preDefaultConfiguration_);
      column->addWidget(profileBox, 0, Qt::AlignLeft);
    } else {
      figures->addWidget(profileBox, 0, Qt::AlignLeft);
    }
  }

  auto *area = new QGridLayout;
  struct Row {
    QPointer<QLabel> *caption, *value;
    const char *captionName, *valueName;
  };
  const Row rows[] = {
      {&d->Net_Status, &d->m_ConnectState, "labelDialStatus", "labelDialStatusText"},
      {&d->Net_Send, &d->m_FluxForSend, "labelDialSend", "labelDialSendText"},
      {&d->Net_Receive, &d->m_FluxForReceive, "labelDialReceive", "labelDialReceiveText"},
      {&d->Net_ConnectTime, &d->m_ConnectTime, "labelDialConnectTime", "labelDialConnectTimeText"},
      {&d->Net_IPAddress, &d->m_IPAddress, "labelDialIPAddress", "labelDialIPAddressText"},
      {&d->Net_SendSpeed, &d->m_SpeedForSend, "labelDialSendSpeed", "labelDialSendSpeedText"},
      {&d->Net_ReceiveSpeed, &d->m_SpeedForReceive, "labelDialReceiveSpeed", "labelDialReceiveSpeedText"},
      {&d->tfdTotalData_, &d->m_TotalData, "labelTotalData", "labelTotalDataText"},
  };
  int r = 0;
  for (const Row &row : rows) {
    *row.caption = label(page, row.captionName);
    *row.value = label(page, row.valueName);
    area->addWidget(*row.caption, r, 0);
    area->addWidget(*row.value, r, 1);
    ++r;
  }
  // A failure says why in full on as many lines as it needs; the graph keeps its width.
  d->m_ConnectState->setWordWrap(true);
  d->m_ConnectState->setMinimumWidth(1);
  d->m_ConnectState->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  if (SettingValue::toBool(
          ConfigService::readValue(QStringLiteral("Internet"), QStringLiteral("DisplayMonthlyData")))) {
    d->monthlyDataLabel_ = label(page, "monthlyDataLabel");
    d->monthlyData_ = label(page, "monthlyData");
    area->addWidget(d->monthlyDataLabel_, r, 0);
    area->addWidget(d->monthlyData_, r, 1);
    ++r;
  }
  d->labelDiagMSISDN_ = label(page, "labelDiagMSISDN");
  d->tfdDiagMSISDN_ = named(new QLineEdit(page), "tfdDiagMSISDN");
  d->tfdDiagMSISDN_->setReadOnly(true);
  d->tfdDiagMSISDN_->setFrame(false);
  d->labelDiagMSISDN_->hide(); // until the number is known
  d->tfdDiagMSISDN_->hide();
  area->addWidget(d->labelDiagMSISDN_, r, 0);
  area->addWidget(d->tfdDiagMSISDN_, r, 1);
  ++r;
  area->setColumnStretch(1, 1);
  area->setVerticalSpacing(2);
  figures->addLayout(area);
  figures->addStretch();
  auto *middle = new QHBoxLayout;
  // The figures' side a little wider than the graph's: a failure's reason wraps on two lines.
  middle->addLayout(figures, 4);
  d->speedView = named(new statisticsView(page), "speedView");
  d->speedView->setMinimumSize(240, 120);
  d->speedView->followSharedSamples();
  auto *graphSide = new QVBoxLayout;
  graphSide->addWidget(d->speedView, 1);
  middle->addLayout(graphSide, 3);
  // Without an operator's web view below, the figures and the graph take the height a larger
  // window gives, and the Connection button stays at the page's bottom.
  const bool middleGrows = !web.embedded && (web.split || !web.special);
  column->addLayout(middle, middleGrows ? 1 : 0);
  // Why a limit ended the connection, under the figures and the graph on the page's whole width:
  // read whole on a line or two, and the figures' rows keep their places.
  d->text_reachLimitsInfo = label(page, "text_reachLimitsInfo");
  d->text_reachLimitsInfo->setWordWrap(true);
  d->text_reachLimitsInfo->setMinimumWidth(1);
  d->text_reachLimitsInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
  d->text_reachLimitsInfo->hide(); // until a limit ends a connection
  column->addWidget(d->text_reachLimitsInfo);
  // With nothing of the operator's below the figures, the button's row stands under the graph,
  // so that the figures reach the page's bottom: a connect failure says why on the lines it
  // needs beside Status even at the window's smallest size.
  const bool footUnderGraph = middleGrows && (web.split || (!web.billboard && !web.advertisement));
  if (web.embedded) {
    d->viewContainerEmbedInUI_ = container(page, "viewContainerEmbedInUI", QSize(240, 140));
    column->addWidget(d->viewContainerEmbedInUI_, 1);
  }
  if (!web.split)
    addConnectedExtras(d, page, column, web);

  auto *bottom = new QHBoxLayout;
  d->tfdDisplayModemStartUpProcess_ = label(page, "tfdDisplayModemStartUpProcess_");
  bottom->addWidget(d->tfdDisplayModemStartUpProcess_, 1);
  d->m_ConnectButton = named(new QPushButton(page), "btnDialConnect");
  d->m_ConnectButton->setMinimumWidth(120);
  d->m_ConnectButton->setEnabled(false);
  QPushButton *button = d->m_ConnectButton;
  QObject::connect(button, &QPushButton::clicked, d, [d, button] { d->DialOption(button); });
  bottom->addWidget(d->m_ConnectButton);
  if (footUnderGraph) {
    d->tfdDisplayModemStartUpProcess_->setWordWrap(true);
    graphSide->addLayout(bottom);
  } else {
    column->addLayout(bottom);
  }

  buildStatisticsWindow(d, window);
  // Where the window is lower than the page (a 2x scale on a 1920x1080 screen leaves it 500
  // points high), the page scrolls: its rows keep their height, none is squeezed and cut. Where
  // there is room it fills the tab as before.
  auto *scroll = named(new QScrollArea(parent), "viewInternetScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The page's own controls take the keys, in their order; Tab to one scrolls it into sight.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidget(tab);
  // The card's picture shows through, as under the other pages.
  for (QWidget *w : {static_cast<QWidget *>(scroll), scroll->viewport(), tab})
    w->setAutoFillBackground(false);
  return scroll;
}

} // namespace InternetPage

void InternetPage::wordStatisticsWindow(QWidget *window) {
  if (!window)
    return;
  window->setWindowTitle(WordGlobe::word(QStringLiteral("Statistics")));
  for (QWidget *w : window->findChildren<QWidget *>()) {
    const QString key = w->property("wordingKey").toString();
    if (key.isEmpty())
      continue;
    if (auto *label = qobject_cast<QLabel *>(w))
      label->setText(WordGlobe::word(key));
    else if (auto *button = qobject_cast<QPushButton *>(w))
      button->setText(WordGlobe::word(key));
  }
}
