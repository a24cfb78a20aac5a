#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// A view that paints a skin image as its background (transparent elsewhere, so a borderless
// window takes the image's shape). Without an image it is a plain container.
class NSViewExt : public QWidget {
  Q_OBJECT
public:
  explicit NSViewExt(QWidget *parent = nullptr);
  void setImage(const QImage &image);
  const QImage &image() const { return backGroundImage_; }
  // A view larger than its image stretches the image's middle, keeping `corners` (logical
  // pixels) of each edge as they are; null margins (the default) draw the image as it is.
  void setStretchCorners(const QMargins &corners);
  QMargins stretchCorners() const { return stretchCorners_; }
  // Where the image, as drawn at the view's size now, is at least half opaque, with the view's
  // own controls; empty without an image.
  QRegion opaqueRegion() const;

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  // A borderless translucent window whose content this view is takes the image's shape as its
  // mask as well: without a compositor its transparent parts would be drawn black.
  void shapeWindow();
  void drawImage(QPainter *painter) const;
  QImage backGroundImage_;
  QMargins stretchCorners_;
};

// The image view of the skins: draws its image unscaled, centred; nothing without one.
class ImageView : public QWidget {
  Q_OBJECT
public:
  explicit ImageView(QWidget *parent = nullptr);
  void setImage(const QImage &image);
  const QImage &image() const { return image_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QImage image_;
};

// The page of one tab. The identifier is kept as the "itemIdentifier" property, which is what
// the tab look-ups (NSTabViewExt) read; hiding the item hides its tab.
class TabViewItem : public QWidget {
  Q_OBJECT
public:
  explicit TabViewItem(const QString &identifier = {}, QWidget *parent = nullptr);
  QString identifier() const;
  void setIdentifier(const QString &identifier);
  // Shows or hides the tab when the page sits in a QTabWidget; else the page itself.
  void setItemHidden(bool hidden);
  bool isItemHidden() const { return itemHidden_; }

private:
  bool itemHidden_ = false;
};
