#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

class QPropertyAnimation;

// A drawer: a frameless window of its own that slides out beside an edge of its parent window
// and stays attached to it. It never covers the parent's content: it follows the parent's moves
// and resizes, goes away while the parent is hidden or minimised and comes back with it when it
// was open, and opens on the opposite edge when the screen has no room on the preferred one (the
// parent steps aside when neither edge has room).
// Sizes follow the drawer of the desktop this program came from: a content size bounded by a
// minimum and a maximum, and leading/trailing offsets that keep it clear of the parent's title
// and bottom bars.
class DrawerPanel : public QWidget {
  Q_OBJECT
public:
  enum Edge { LeftEdge = 0, BottomEdge = 1, RightEdge = 2, TopEdge = 3 };

  explicit DrawerPanel(const QSize &contentSize, Edge preferredEdge, QWidget *parentWindow = nullptr);

  void setContentView(QWidget *view);
  QWidget *contentView() const { return contentView_; }
  void setParentWindow(QWidget *window);
  QWidget *parentWindow() const { return parentWidget(); }

  QSize contentSize() const { return contentSize_; }
  void setContentSize(const QSize &size);
  void setMinContentSize(const QSize &size);
  void setMaxContentSize(const QSize &size);
  QSize minContentSize() const { return minContentSize_; }
  QSize maxContentSize() const { return maxContentSize_; }
  void setLeadingOffset(int offset);
  void setTrailingOffset(int offset);
  int leadingOffset() const { return leadingOffset_; }
  int trailingOffset() const { return trailingOffset_; }
  // The preferred edge; openEdge() is the one the drawer takes where the parent stands now.
  Edge edge() const { return edge_; }
  Edge openEdge() const;

  // The drawer's four states; a slide in progress is opening or closing until it ends.
  enum State { ClosedState = 0, OpeningState = 1, OpenState = 2, ClosingState = 3 };
  State state() const;
  bool isOpen() const { return open_; }
  // The place on the screen the drawer takes when open, beside the parent window's frame.
  QRect openGeometry() const;

public slots:
  void open();
  void close();
  void toggle();

signals:
  // Opened or closed, by the program or by the user (Escape in the drawer).
  void openChanged(bool open);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  QRect closedGeometry() const;
  QRect openGeometryOn(Edge edge) const;
  QSize boundedSize() const;
  QRect screenArea() const;
  int roomBeyond(Edge edge) const;
  int depthOn(Edge edge) const;
  void makeRoom();
  bool parentShowing() const;
  void relayout();
  void placeSheet();
  void slideTo(const QRect &target, bool hideAtEnd);

  QWidget *sheet_;
  QPointer<QWidget> contentView_;
  QSize contentSize_;
  QSize minContentSize_{0, 0};
  QSize maxContentSize_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  int leadingOffset_ = 0;
  int trailingOffset_ = 0;
  Edge edge_;
  bool open_ = false;
  QPropertyAnimation *animation_;
};
