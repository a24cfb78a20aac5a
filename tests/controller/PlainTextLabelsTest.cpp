#include "PlainTextLabels.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every label of the program shows what it is given as written unless its code asks for rich
// text: markup from the modem, the SIM or the network is neither drawn big nor made to show a
// file of this computer. A message box's text is a label too.
TEST(PlainTextLabels, TextIsShownAsWrittenUnlessRichTextIsAskedFor) {
  PlainTextLabels::install(qApp);
  QTemporaryDir dir;
  const QString picture = dir.filePath("local.png");
  QImage big(300, 300, QImage::Format_RGB32);
  big.fill(Qt::red);
  ASSERT_TRUE(big.save(picture));
  struct Case {
    const char *name;
    QString text;
    Qt::TextFormat asked, shown;
  };
  const QList<Case> cases = {
      {"heading", QStringLiteral("<h1>BIG</h1>"), Qt::AutoText, Qt::PlainText},
      {"local picture", QStringLiteral("<img src=\"%1\">").arg(picture), Qt::AutoText, Qt::PlainText},
      {"rich text on purpose", QStringLiteral("<b>bold</b>"), Qt::RichText, Qt::RichText},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QLabel label;
    label.setTextFormat(c.asked);
    label.setText(c.text);
    label.show();
    EXPECT_EQ(label.textFormat(), c.shown);
    if (c.shown == Qt::PlainText) {
      EXPECT_LT(label.sizeHint().height(), 2 * label.fontMetrics().height());
    }
  }
  QMessageBox box(QMessageBox::Information, QStringLiteral("Note"), QStringLiteral("<h1>BIG</h1>"));
  box.show();
  auto *text = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->textFormat(), Qt::PlainText);
}

} // namespace
