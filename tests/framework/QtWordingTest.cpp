// Qt's own texts in the program's windows follow the program's language.
#include "QtWording.h"
#include "TestSupport.h"
#include "WordGlobe.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace {

QString shippedList(const char *language) {
  return testsupport::buildBundlePath() + QStringLiteral("/Resources/%1.lproj/LanguageTokenList.txt").arg(language);
}

// The file panels (Save As, Look in:, the record save panel) speak German under the German list
// and English again after a switch back: they stayed English whatever the list.
TEST(QtWording, TheFilePanelSpeaksTheListsLanguage) {
  const auto reset = qScopeGuard([] { WordGlobe::reset(); });
  struct Case {
    const char *language;
    const char *lookIn, *fileName, *fileType, *save, *title, *cancel;
  };
  const Case cases[] = {
      {"German", "Suchen in:", "Dateiname:", "Dateien des Typs:", "Sichern", "Sichern unter", "Abbrechen"},
      {"English", "Look in:", "File name:", "Files of type:", "Save", "Save As", "Cancel"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_TRUE(Word_Globe_Init(shippedList(c.language)));
    QFileDialog panel;
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(panel.labelText(QFileDialog::LookIn), QString::fromUtf8(c.lookIn));
    EXPECT_EQ(panel.labelText(QFileDialog::FileName).remove(u'&'), QString::fromUtf8(c.fileName));
    EXPECT_EQ(panel.labelText(QFileDialog::FileType), QString::fromUtf8(c.fileType));
    EXPECT_EQ(panel.labelText(QFileDialog::Accept).remove(u'&'), QString::fromUtf8(c.save));
    EXPECT_EQ(panel.windowTitle(), QString::fromUtf8(c.title));
    auto *buttons = panel.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove(u'&'), QString::fromUtf8(c.cancel));
  }
}

// Only Qt's own texts of the panel's kind are worded, each under its "Qt:" key: a program text
// with the same English words ("Forward" a message) never stands in for the panel's.
TEST(QtWording, QtTextsAreWordedUnderTheirOwnKeysOnly) {
  const auto reset = qScopeGuard([] { WordGlobe::reset(); });
  ASSERT_TRUE(Word_Globe_Init(shippedList("German")));
  struct Case {
    const char *context, *source, *expected;
  };
  const Case cases[] = {{"QFileDialog", "Look in:", "Suchen in:"},
                        {"QFileDialog", "&Save", "Sichern"},
                        {"QFileDialog", "Forward", "Vor"},
                        {"QFileSystemModel", "Date Modified", "Änderungsdatum"},
                        {"QPlatformTheme", "Cancel", "Abbrechen"},
                        {"QFileDialog", "No such text", ""},
                        {"QLineEdit", "&Copy", ""},
                        {nullptr, "Save", ""}};
  for (const Case &c : cases)
    EXPECT_EQ(QtWording::wordOf(c.context, c.source), QString::fromUtf8(c.expected)) << c.source;
  EXPECT_NE(Map_Name_Item_of_IndexString(QStringLiteral("Forward")), QStringLiteral("Vor"));
}

} // namespace
