// Walks every page the shipped configuration reaches, in the shipped skin and wording, and fails
// on what a user would stumble over: cut or elided texts, raw wording keys, toolbar and menu
// items that do nothing. Each page is also written as a picture into the build folder
// ("pagewalk/<language>-<page>.png") to be looked at.
#include "Bundle.h"
#include "ButtonMatrix.h"
#include "CallRecordController.h"
#include "CocoaExt.h"
#include "CodeSheet.h"
#include "DialController.h"
#include "DispatchTargets.h"
#include "DrawnChecks.h"
#include "InitController.h"
#include "NSButtonExt.h"
#include "PBContactDialog.h"
#include "PBController.h"
#include "PinSheets.h"
#include "SettingController.h"
#include "SkinnedWindowFixture.h"
#include "StartKnobs.h"
#include "TestSupport.h"
#include "TokenListReader.h"
#include "WebViewUtilities.h"
#include "WordGlobe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <functional>

namespace {

// Every page a user reaches from the toolbar, the menus or the settings list: a tab, or a tab
// and a page of the settings window. A new page is one line here.
struct PageCase {
  const char *tab;
  const char *settingsPage = nullptr;
};
const PageCase kPages[] = {
    {"HomePage"},
    {"Internet"},
    {"SMS"},
    {"Phonebook"},
    {"Statistics"},
    {"DialRecord"},
    {"Call"},
    {"Record"},
    {"WLAN"},
    {"USSD1"},
    {"STK"},
    {"GPS"},
    {"Setting", "System"},
    {"Setting", "SMS"},
    {"Setting", "Network"},
    {"Setting", "Security"},
    {"Setting", "Alert"},
    {"Setting", "Browser"},
    {"Setting", "Call"},
    {"Setting", "FavoriteLinks"},
};

// The sheets a user opens from those pages: the SIM code sheets of the device status and of the
// settings' security page. A new sheet is one line here.
struct SheetCase {
  const char *name;
  // The sheet and its prompt.
  std::pair<QWidget *, QLabel *> (*open)();
};
template <typename Sheet> std::pair<QWidget *, QLabel *> sheetOf(Sheet *sheet) {
  return {sheet, sheet ? sheet->prompt : nullptr};
}
// The window the phonebook's New and Edit open, for a contact of the computer's store.
struct ContactSheet : PBContactDialog {
  using PBContactDialog::PBContactDialog;
  QLabel *prompt = nullptr;
};
ContactSheet *contactDialog() {
  if (!g_PBController)
    return nullptr;
  auto *dialog = new ContactSheet(g_PBController, g_PBController->dialogRecord(), g_PBController->wndMain);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  return dialog;
}
// A sheet built with its page, found by its name; it has no prompt.
std::pair<QWidget *, QLabel *> namedSheet(const char *name) {
  for (QWidget *widget : QApplication::allWidgets())
    if (widget->isWindow() && widget->objectName() == QLatin1String(name))
      return {widget, nullptr};
  return {nullptr, nullptr};
}
const SheetCase kSheets[] = {
    {"Enter PIN", [] { return sheetOf(g_InitController->pinSheet()); }},
    {"Enter PUK", [] { return sheetOf(g_InitController->pukSheet()); }},
    {"Enable PIN", [] { return sheetOf(g_SettingController->enablePinSheet()); }},
    {"Change PIN", [] { return sheetOf(g_SettingController->revisePinSheet()); }},
    {"Unlock PIN", [] { return sheetOf(g_SettingController->pukSheet()); }},
    {"Device lock", [] { return sheetOf(g_SettingController->unlockDeviceSheet()); }},
    {"Change lock code", [] { return sheetOf(g_SettingController->modifyUnlockDeviceSheet()); }},
    {"Firewall IP filter", [] { return namedSheet("IPFilterWindow"); }},
    {"Firewall virtual server", [] { return namedSheet("VirtualServicesWindow"); }},
    {"Contact", [] { return sheetOf(contactDialog()); }},
};

// The languages the walk reads the pages in: the shipped lists (English, German), and the
// English list with every text made a third longer, as the longer of the languages the program is
// worded in are.
struct Language {
  const char *name;
  bool lengthened;
  // Also walked at a large screen's window size, where the pages spread their controls apart.
  bool alsoLarge;
  // Started in this language and switched through the settings, as a user does: every text
  // shown then is worded anew.
  const char *switchedFrom = nullptr;
  // The native name the settings' language list offers.
  const char *native = nullptr;
  // The pictures' name.
  const char *label = nullptr;
};
const Language kLanguages[] = {{"English", false, true},
                               {"German", false, true, "English", "Deutsch", "German"},
                               {"English", false, false, "German", "English", "English-from-German"},
                               {"Long", true, false}};
const char *labelOf(const Language &language) {
  return language.label ? language.label : language.name;
}
const QSize kSkinSize(800, 547);
const QSize kLargeSize(1366, 768);

QString tokensOf(const char *language) {
  return SkinnedWindowFixture::tokensOf(language);
}
QString englishTokens() {
  return tokensOf("English");
}

// Whether `text`, its placeholders taken out, still holds an English word that German writes
// otherwise (names such as "Version" or "SIM" read the same).
bool englishWordBesideFigures(const QString &text) {
  static const QRegularExpression placeholder(QStringLiteral("%(\\d+\\$)?[@dsf]|%\\d"));
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
  static const QSet<QString> same{QStringLiteral("Version"), QStringLiteral("SIM")};
  QString rest = text;
  rest.remove(placeholder);
  for (auto it = word.globalMatch(rest); it.hasNext();)
    if (!same.contains(it.next().captured()))
      return true;
  return false;
}

// Every shipped list words what the English one words, and has nothing it does not: a key
// missing there would show the English text, or the key itself.
TEST(ShippedWording, TheGermanListWordsEveryEnglishKey) {
  TokenListReader::Result english, german;
  ASSERT_TRUE(TokenListReader::readFile(englishTokens(), &english));
  ASSERT_TRUE(TokenListReader::readFile(tokensOf("German"), &german));
  EXPECT_EQ(german.badEntries, 0) << "first at line " << german.firstBadLine;
  QStringList missing, extra, untranslated;
  for (auto it = english.table.cbegin(); it != english.table.cend(); ++it) {
    if (!german.table.contains(it.key()))
      missing << it.key();
    // A sentence of words left in English (names, addresses and figures read the same).
    else if (german.table.value(it.key()) == it.value() && it.value().count(QLatin1Char(' ')) >= 2 &&
             !it.value().contains(QLatin1String("://")) &&
             !it.value().contains(QRegularExpression(QStringLiteral("[0-9%]"))))
      untranslated << it.key();
    // A short text around a figure ("New%d", the name a new profile gets) left in English: a word
    // beside its placeholders that German writes otherwise.
    else if (german.table.value(it.key()) == it.value() && it.value().contains(QLatin1Char('%')) &&
             englishWordBesideFigures(it.value()))
      untranslated << it.key();
  }
  for (auto it = german.table.cbegin(); it != german.table.cend(); ++it)
    if (!english.table.contains(it.key()))
      extra << it.key();
  EXPECT_TRUE(missing.isEmpty()) << qPrintable(missing.join(QLatin1Char('\n')));
  EXPECT_TRUE(extra.isEmpty()) << qPrintable(extra.join(QLatin1Char('\n')));
  EXPECT_TRUE(untranslated.isEmpty()) << qPrintable(untranslated.join(QLatin1Char('\n')));
  // The program offers it.
  QVariantMap settings;
  ASSERT_TRUE(Plist::readDictionary(
      testsupport::buildBundlePath() + QStringLiteral("/Resources/ModemList/settings.plist"), &settings));
  EXPECT_TRUE(settings.value(QStringLiteral("SupportLanguages")).toStringList().contains(QStringLiteral("German")));
}

// Access to a QObject's connection count, which QObject keeps protected.
struct SignalPeek : QObject {
  using QObject::receivers;
};
bool triggers(const QAction *action) {
  // A member pointer named through the class that may reach it, rather than a cast of the action
  // to a class it is not (which the sanitizer rightly refuses).
  int (QObject::*const receivers)(const char *) const = &SignalPeek::receivers;
  return (action->*receivers)(SIGNAL(triggered(bool))) > 0;
}

class PageWalk : public SkinnedWindowFixture {
protected:
  QStringList faults;
  QString outDir = QDir((testsupport::buildBundlePath() + QStringLiteral("/../pagewalk"))).absolutePath();

  void SetUp() override {
    SkinnedWindowFixture::SetUp();
    QDir().mkpath(outDir);
  }

  bool loadLanguage(const Language &language) {
    if (!language.lengthened)
      return Word_Globe_Init(tokensOf(language.name));
    TokenListReader::Result english;
    if (!TokenListReader::readFile(englishTokens(), &english))
      return false;
    QString text;
    for (auto it = english.table.cbegin(); it != english.table.cend(); ++it) {
      QString value = it.value();
      // A third longer, the words kept whole (a line break stays where it was).
      const int extra = int(value.size() / 3);
      // Technical names (bands, versions: with digits) read the same in every language.
      const bool technical = value.contains(QRegularExpression(QStringLiteral("[0-9]")));
      if (extra > 0 && !technical && !value.contains(QLatin1String("%")))
        value += QStringLiteral(" ") + QString(extra, QChar(0x00E9));
      auto escaped = [](QString t) {
        t.replace(QLatin1String("\\"), QLatin1String("\\\\"));
        t.replace(QLatin1String("\""), QLatin1String("\\\""));
        t.replace(QLatin1String("\n"), QLatin1String("\\n"));
        return t;
      };
      const QString key = escaped(it.key());
      value = escaped(value);
      text += QStringLiteral("\"%1\" = \"%2\";\n").arg(key, value);
    }
    const QString path = dir.filePath(QStringLiteral("Long.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
      return false;
    file.write(text.toUtf8());
    file.close();
    return Word_Globe_Init(path);
  }

  void fault(const QString &where, const QString &what) { faults << where + QStringLiteral(": ") + what; }

  // What the walk knows of the wording, to tell a text left in English in another language.
  struct Wording {
    bool active = false;
    // English texts whose key the current list words otherwise, and the current list's texts.
    QSet<QString> englishOnly, current;
    // Month and day names that English and the current language write differently.
    QSet<QString> englishDateWords;
    // The language writes a decimal comma and dates in its own order (German): a decimal point
    // or an ISO date is a text left in the program's own notation.
    bool localNumbers = false;
  } wording;

  // `other` is the language whose texts must not show: English, or the one switched from.
  void learnWording(const Language &language) {
    wording = {};
    const char *other = language.switchedFrom ? language.switchedFrom : "English";
    if (language.lengthened || QLatin1String(language.name) == QLatin1String(other))
      return;
    TokenListReader::Result english, current;
    if (!TokenListReader::readFile(tokensOf(other), &english) ||
        !TokenListReader::readFile(tokensOf(language.name), &current))
      return;
    wording.active = true;
    wording.localNumbers = QLatin1String(language.name) == QLatin1String("German");
    for (const QString &value : current.table)
      wording.current.insert(plain(value));
    for (auto it = english.table.cbegin(); it != english.table.cend(); ++it)
      if (current.table.value(it.key()) != it.value())
        wording.englishOnly.insert(plain(it.value()));
    const auto localeOf = [](const char *name) {
      return QLatin1String(name) == QLatin1String("German") ? QLocale(QLocale::German) : QLocale(QLocale::English);
    };
    const QLocale en = localeOf(other), here = localeOf(language.name);
    QSet<QString> local;
    for (int i = 1; i <= 12; ++i)
      for (auto format : {QLocale::LongFormat, QLocale::ShortFormat, QLocale::NarrowFormat})
        local << here.monthName(i, format) << here.standaloneMonthName(i, format)
              << here.dayName((i - 1) % 7 + 1, format);
    for (int i = 1; i <= 12; ++i)
      for (auto format : {QLocale::LongFormat, QLocale::ShortFormat})
        for (const QString &name : {en.monthName(i, format), en.dayName((i - 1) % 7 + 1, format)})
          if (!local.contains(name) && name.size() > 2)
            wording.englishDateWords.insert(name);
  }

  // A text the user reads in another language than the one chosen: an English text of the
  // wording that the chosen list words differently, or an English month or day name in a date.
  void checkWording(const QString &where, const QString &text) {
    if (!wording.active)
      return;
    const QString shown = plain(text);
    if (wording.localNumbers)
      checkNumbers(where, shown);
    if (shown.isEmpty() || wording.current.contains(shown))
      return;
    if (wording.englishOnly.contains(shown))
      fault(where, QStringLiteral("untranslated \"%1\"").arg(shown));
    // Asked of the wording, which lacks it: the same text in every language.
    else if (WordGlobe::missingKeys().contains(text) &&
             shown.contains(QRegularExpression(QStringLiteral("\\p{Ll}{2}"))))
      fault(where, QStringLiteral("not in the wording list: \"%1\"").arg(shown));
    static const QRegularExpression words(QStringLiteral("[^\\p{L}]+"));
    for (const QString &part : shown.split(words, Qt::SkipEmptyParts))
      if (wording.englishDateWords.contains(part)) {
        fault(where, QStringLiteral("English date \"%1\"").arg(shown));
        break;
      }
  }

  // A figure with a decimal point ("0.00 KB/s", "12.0") or an ISO date ("2026-12-15") in a
  // language that writes "0,00" and "15.12.26". Addresses and versions (more than one point) and
  // times are not figures of this kind.
  void checkNumbers(const QString &where, const QString &shown) {
    static const QRegularExpression iso(QStringLiteral("(?<!\\d)\\d{4}-\\d{2}-\\d{2}(?!\\d)"));
    static const QRegularExpression point(QStringLiteral("(?<![\\d.])\\d+\\.\\d+(?![\\d.])"));
    // A standard's name ("802.11B/G") is no figure.
    static const QRegularExpression standard(QStringLiteral("\\b802\\.\\d+"));
    if (shown.contains(iso))
      fault(where, QStringLiteral("ISO date in \"%1\"").arg(shown));
    else if (QString(shown).remove(standard).contains(point))
      fault(where, QStringLiteral("decimal point in \"%1\"").arg(shown));
  }

  // The title the desktop shows over a window: the program's display name, where one is set,
  // is added to every title that does not end with it.
  static QString shownTitle(const QWidget *w) {
    const QString title = w->windowTitle();
    const QString display = QGuiApplication::applicationDisplayName();
    if (display == QCoreApplication::applicationName() || title.endsWith(display))
      return title.isEmpty() ? QCoreApplication::applicationName() : title;
    return title.isEmpty() ? display : title + QStringLiteral(" \u2014 ") + display;
  }
  void checkTitle(const QString &where, const QWidget *w) {
    const QString shown = shownTitle(w);
    if (shown != w->windowTitle())
      fault(where, QStringLiteral("the desktop titles it \"%1\", not \"%2\"").arg(shown, w->windowTitle()));
    checkWording(where + QStringLiteral(" title"), w->windowTitle());
  }

  static QString plain(const QString &text) { return text.simplified().remove(QLatin1Char('&')); }

  // The widget's visible texts checked against its room.
  void checkWidget(const QString &page, QWidget *w, const QSet<QString> &rawKeys) {
    const QString name =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    const QString where = page + QStringLiteral(" ") + name;
    QString text;
    int room = -1;
    const QFontMetrics fm(w->font());
    if (auto *label = qobject_cast<QLabel *>(w)) {
      if (label->wordWrap() || !label->pixmap().isNull() || label->textFormat() == Qt::RichText ||
          Qt::mightBeRichText(label->text()))
        text = label->text().contains(QLatin1Char('<')) ? QString() : label->text();
      else {
        text = label->text();
        for (const QString &line : text.split(QLatin1Char('\n')))
          if (fm.horizontalAdvance(line) > label->contentsRect().width() + 1)
            fault(where, QStringLiteral("\"%1\" needs %2 px, has %3")
                             .arg(line)
                             .arg(fm.horizontalAdvance(line))
                             .arg(label->contentsRect().width()));
      }
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
      text = button->text();
      if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
        room = button->width() - 22;
      else if (!qobject_cast<QToolButton *>(w))
        room = button->width() - (button->icon().isNull() ? 4 : button->iconSize().width() + 4);
      // A menu button's title keeps a gap to its arrow.
      else if (auto *tool = static_cast<QToolButton *>(w); tool->menu() && button->icon().isNull())
        room = button->width() - tool->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tool) - 12;
      if (room >= 0 && !plain(text).isEmpty() && fm.horizontalAdvance(plain(text)) > room)
        fault(where, QStringLiteral("\"%1\" needs %2 px, has %3")
                         .arg(plain(text))
                         .arg(fm.horizontalAdvance(plain(text)))
                         .arg(room));
    } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
      text = group->title();
      if (fm.horizontalAdvance(plain(text)) > group->width() - 16)
        fault(where, QStringLiteral("title \"%1\" is cut").arg(text));
    } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
      if (!header->isVisible() || !header->model())
        return;
      const QFontMetrics hfm(header->font());
      for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i) || header->sectionSize(i) <= 0)
          continue;
        const QString title = header->model()->headerData(i, header->orientation()).toString();
        if (header->orientation() == Qt::Horizontal && hfm.horizontalAdvance(title) + 8 > header->sectionSize(i))
          fault(where, QStringLiteral("column \"%1\" needs %2 px, has %3")
                           .arg(title)
                           .arg(hfm.horizontalAdvance(title) + 8)
                           .arg(header->sectionSize(i)));
        if (rawKeys.contains(title))
          fault(where, QStringLiteral("raw key \"%1\"").arg(title));
        checkWording(where, title);
      }
      return;
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
      for (int i = 0; i < combo->count(); ++i)
        checkWording(where, combo->itemText(i));
      // The title a pop-up button shows ("Nummer speichern") is read in the box's field beside
      // its arrow.
      if (combo->isVisible() && !combo->currentText().isEmpty()) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.currentText = combo->currentText();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        if (fm.horizontalAdvance(combo->currentText()) > field.width())
          fault(where, QStringLiteral("\"%1\" needs %2 px, has %3")
                           .arg(combo->currentText())
                           .arg(fm.horizontalAdvance(combo->currentText()))
                           .arg(field.width()));
      }
    } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
      // A date or a figure to edit is read as any other.
      checkWording(where, spin->text());
    }
    // A single line needs its height too (rows squeezed together cut their texts at the bottom).
    if ((qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)) && !plain(text).isEmpty() &&
        !text.contains(QLatin1Char('\n')) && !(qobject_cast<QLabel *>(w) && static_cast<QLabel *>(w)->wordWrap()) &&
        w->contentsRect().height() + 2 < fm.height())
      fault(where, QStringLiteral("\"%1\" needs %2 px high, has %3")
                       .arg(plain(text))
                       .arg(fm.height())
                       .arg(w->contentsRect().height()));
    // Shown in part only: its container cuts it (a page too full for its room).
    if ((qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)) && !plain(text).isEmpty() && w->isVisible() &&
        (w->visibleRegion().boundingRect().height() + 2 < std::min(w->height(), fm.height()) ||
         w->visibleRegion().boundingRect().width() + 2 < std::min(w->width(), fm.horizontalAdvance(plain(text)))))
      fault(where, QStringLiteral("\"%1\" is cut by its container").arg(plain(text)));
    if (text.contains(QChar(0x2026)))
      fault(where, QStringLiteral("elided \"%1\"").arg(text));
    if (!text.isEmpty() && rawKeys.contains(text))
      fault(where, QStringLiteral("raw key \"%1\"").arg(text));
    checkWording(where, text);
    if (!w->toolTip().isEmpty() && !Qt::mightBeRichText(w->toolTip()))
      checkWording(where + QStringLiteral(" tip"), w->toolTip());
  }

  // The cells a table or outline shows: each text within its cell.
  void checkCells(const QString &page, QAbstractItemView *view, const QSet<QString> &rawKeys) {
    QAbstractItemModel *model = view->model();
    if (!model || !view->isVisible())
      return;
    const QString where = page + QStringLiteral(" ") + view->objectName();
    const QFontMetrics fm(view->font());
    const QRect shown = view->viewport()->rect();
    int visited = 0;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
      for (int row = 0; row < model->rowCount(parent) && visited < 400; ++row) {
        for (int column = 0; column < model->columnCount(parent); ++column, ++visited) {
          const QModelIndex index = model->index(row, column, parent);
          const QRect cell = view->visualRect(index);
          if (!cell.isValid() || !shown.intersects(cell))
            continue;
          const QString text = index.data(Qt::DisplayRole).toString();
          if (text.isEmpty())
            continue;
          const int icon = index.data(Qt::DecorationRole).isNull() ? 0 : view->iconSize().width() + 4;
          int widest = 0;
          for (const QString &line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, fm.horizontalAdvance(line));
          const int needs = widest + icon + 6;
          // A list's row is as wide as its text; what the list shows of it is what the user reads.
          const int room =
              qobject_cast<QListView *>(view) ? std::min(cell.right(), shown.right()) - cell.left() + 1 : cell.width();
          if (room < needs)
            fault(where, QStringLiteral("cell \"%1\" needs %2 px, has %3").arg(text).arg(needs).arg(room));
          if (rawKeys.contains(text))
            fault(where, QStringLiteral("raw key \"%1\"").arg(text));
          checkWording(where, text);
          // A row of several words ("Missed  5550100"): each word the program adds is worded.
          for (const QString &part : text.split(QRegularExpression(QStringLiteral("\\s{2,}|\n")), Qt::SkipEmptyParts))
            if (part != text)
              checkWording(where, part);
        }
        const QModelIndex first = model->index(row, 0, parent);
        if (auto *tree = qobject_cast<QTreeView *>(view); tree && tree->isExpanded(first))
          walk(first);
      }
    };
    walk(QModelIndex());
  }

  void checkPage(const QString &page, const QSet<QString> &rawKeys, QWidget *window = nullptr) {
    if (!window)
      window = parts.window;
    const QRect visible = window->rect();
    for (QWidget *w : window->findChildren<QWidget *>()) {
      if (!w->isVisibleTo(window) || w->isWindow() || w->window() != window)
        continue;
      const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
      if (!visible.intersects(r) || r.width() <= 1)
        continue;
      checkWidget(page, w, rawKeys);
      if (auto *view = qobject_cast<QAbstractItemView *>(w);
          view && (qobject_cast<QTreeView *>(w) || qobject_cast<QTableView *>(w) || qobject_cast<QListView *>(w))) {
        checkCells(page, view, rawKeys);
        // The rows as drawn: each on screen in its own place, showing what it holds.
        faults << drawn::rowFaults(view, page + QLatin1Char(' ') + view->objectName());
      }
      // A text pane the user only reads.
      if (auto *pane = qobject_cast<QTextEdit *>(w); pane && pane->isReadOnly() && !qobject_cast<QTextBrowser *>(w))
        for (const QString &line : pane->toPlainText().split(QLatin1Char('\n')))
          checkWording(page + QStringLiteral(" ") + w->objectName(), line.section(QLatin1Char(':'), 0, 0));
    }
  }

  // What some pages show beyond their controls' own texts, in the language in use: the home page
  // is the language's own page, the settings' language list names the language, and the
  // phonebook's details pane says that no contact is chosen.
  void checkShownLanguage(const QString &where, const QString &page, const Language &language) {
    if (page == QLatin1String("HomePage")) {
      auto *view = parts.window->findChild<WebView *>(QStringLiteral("webViewForShowLocalWebUI"));
      if (!view || !view->textView()) {
        fault(where, QStringLiteral("shows no page"));
        return;
      }
      // German has a page of its own; English and the lengthened English read the bundle's.
      const QString file = testsupport::buildBundlePath() + (QLatin1String(language.name) == QLatin1String("German")
                                                                 ? QStringLiteral("/Resources/German.lproj/index.html")
                                                                 : QStringLiteral("/Resources/index.html"));
      QFile html(file);
      QTextDocument expected;
      if (html.open(QIODevice::ReadOnly))
        expected.setHtml(QString::fromUtf8(html.readAll()));
      const QString want = expected.toPlainText().simplified();
      testsupport::waitUntil([&] { return view->textView()->toPlainText().simplified() == want; });
      if (view->textView()->toPlainText().simplified() != want)
        fault(where, QStringLiteral("shows \"%1\", not the page of its language")
                         .arg(view->textView()->toPlainText().simplified().left(60)));
    } else if (page == QLatin1String("Setting/System") && !language.lengthened) {
      const QString want = SettingController::EnglishToNative(QLatin1String(language.name));
      if (g_SettingController && g_SettingController->popupLanguage &&
          g_SettingController->popupLanguage->currentText() != want)
        fault(where, QStringLiteral("the language list names \"%1\", not \"%2\"")
                         .arg(g_SettingController->popupLanguage->currentText(), want));
    } else if (page == QLatin1String("Phonebook")) {
      auto *details = parts.window->findChild<QTextEdit *>(QStringLiteral("details"));
      auto *contacts = parts.window->findChild<QTableView *>(QStringLiteral("contactTable"));
      const QString want = Map_Name_Item_of_IndexString(QStringLiteral("There is not contact selected"));
      if (details && contacts && !contacts->selectionModel()->hasSelection() && details->toPlainText() != want)
        fault(where, QStringLiteral("the details read \"%1\" with no contact chosen, not \"%2\"")
                         .arg(details->toPlainText(), want));
    }
  }

  // Every configured toolbar item is on the toolbar or in its "more" menu, and acts.
  void checkToolbar() {
    MainController *main = parts.mainController;
    const QVariantList entries = main->uiConfigDict().value(QStringLiteral("ToolbarItems")).toList();
    QStringList identifiers;
    for (const QVariant &v : entries) {
      const QVariantMap entry = v.toMap();
      const QString identifier = entry.value(QStringLiteral("itemIdentifier")).toString();
      if (identifiers.contains(identifier))
        fault(QStringLiteral("toolbar"), QStringLiteral("\"%1\" is configured twice").arg(identifier));
      identifiers << identifier;
      const QByteArray action = entry.value(QStringLiteral("itemAction")).toString().toLatin1();
      if (!DispatchTargets::answersItemAction(main, action))
        fault(QStringLiteral("toolbar"), QStringLiteral("\"%1\" has no action").arg(identifier));
    }
    QWidget *bar = main->toolbarView();
    ASSERT_NE(bar, nullptr);
    const QList<QAbstractButton *> inMore = main->toolbarButtonsInMore();
    for (const QString &identifier : identifiers) {
      bool reachable = false;
      for (auto *button : bar->findChildren<NSButtonExt *>()) {
        if (button->itemIdentifier() != identifier)
          continue;
        const QRect r = button->geometry();
        reachable = (button->isVisibleTo(bar) && r.right() < bar->width()) || inMore.contains(button);
      }
      if (!reachable)
        fault(QStringLiteral("toolbar"), QStringLiteral("\"%1\" cannot be reached").arg(identifier));
    }
  }

  // The toolbar's labels stand apart: each within the bar, none running into its neighbour's.
  void checkToolbarLabels(const QString &where) {
    QWidget *bar = parts.mainController->toolbarView();
    ASSERT_NE(bar, nullptr);
    QList<QPair<QRect, QString>> labels;
    for (auto *button : bar->findChildren<NSButtonExt *>()) {
      if (!button->isVisibleTo(bar) || plain(button->text()).isEmpty())
        continue;
      const QString text = plain(button->text());
      const int needs = QFontMetrics(button->font()).horizontalAdvance(text);
      const QRect r = button->geometry();
      // Titles are centred on their button.
      labels.append({QRect(r.center().x() - needs / 2, r.y(), needs, r.height()), text});
      if (needs > r.width())
        fault(where, QStringLiteral("\"%1\" needs %2 px, has %3").arg(text).arg(needs).arg(r.width()));
      if (!bar->rect().contains(labels.last().first))
        fault(where, QStringLiteral("\"%1\" leaves the toolbar").arg(text));
    }
    for (int i = 0; i < labels.size(); ++i)
      for (int j = i + 1; j < labels.size(); ++j)
        if (labels[i].first.adjusted(-2, 0, 2, 0).intersects(labels[j].first))
          fault(where, QStringLiteral("\"%1\" runs into \"%2\"").arg(labels[i].second, labels[j].second));
  }

  // The toolbar's logo names the program beside its mark in the language in use (a name drawn
  // into the picture stayed English after a switch).
  void checkLogoName() {
    auto *logo = parts.window->findChild<QWidget *>(QStringLiteral("viewextProviderLogo"));
    if (!logo || !logo->isVisibleTo(parts.window))
      return;
    auto *name = logo->findChild<QLabel *>(QStringLiteral("labelProgramName"));
    const QString want = plain(Map_Name_Item_of_IndexString(QStringLiteral("ToolbarLogoName")));
    if (!name || !name->isVisibleTo(parts.window))
      fault(QStringLiteral("toolbar logo"), QStringLiteral("names the program in no words of its own"));
    else if (plain(name->text()) != want)
      fault(QStringLiteral("toolbar logo"), QStringLiteral("reads \"%1\", not \"%2\"").arg(plain(name->text()), want));
  }

  // A page's row of action buttons takes at most `rows` rows: more pushes the page's lists
  // together (the German message buttons took three at the smallest window).
  void checkActionRows(const QString &where, QWidget *page, const QStringList &names, int rows) {
    QSet<int> tops;
    for (const QString &name : names)
      if (auto *w = page->findChild<QWidget *>(name); w && w->isVisibleTo(parts.window))
        tops.insert(w->mapTo(parts.window, QPoint(0, 0)).y());
    if (tops.size() > rows)
      fault(where, QStringLiteral("the action buttons take %1 rows, not at most %2").arg(tops.size()).arg(rows));
  }

  // Every menu item that can be chosen does something.
  void checkMenus(QMenu *menu, const QString &path) {
    QSet<QString> titles;
    for (QAction *action : menu->actions()) {
      if (action->isSeparator())
        continue;
      const QString title = path + QStringLiteral(" > ") + plain(action->text());
      // Two items of one menu read alike: the user cannot tell which does what.
      if (action->isVisible() && !plain(action->text()).isEmpty() && titles.contains(plain(action->text())))
        fault(QStringLiteral("menu"), title + QStringLiteral(" twice"));
      titles << plain(action->text());
      if (action->menu()) {
        checkMenus(action->menu(), title);
        continue;
      }
      if (action->isEnabled() && !triggers(action))
        fault(QStringLiteral("menu"), title + QStringLiteral(" has no action"));
      if (WordGlobe::missingKeys().contains(plain(action->text())) && !WordGlobe::hasKey(action->objectName()))
        fault(QStringLiteral("menu"), title + QStringLiteral(" is not worded"));
      checkWording(QStringLiteral("menu ") + title, action->text());
    }
  }
};

TEST_F(PageWalk, EveryPageIsWholeWordedAndReachable) {
  for (const Language &language : kLanguages) {
    SCOPED_TRACE(labelOf(language));
    ASSERT_TRUE(language.switchedFrom ? Word_Globe_Init(tokensOf(language.switchedFrom)) : loadLanguage(language));
    learnWording(language);
    WordGlobe::recordMissingKeys(true);
    if (!launchSkinned())
      GTEST_SKIP() << "no session bus";
    // The device is up and the SIM read: the pages show what a user with a modem sees.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return parts.initController->simPinState() == InitController::kSimReady; }));
    ASSERT_TRUE(quiet());
    // A few calls in the log, one of each kind, so that its lists show rows.
    ASSERT_NE(g_CallRecordController, nullptr);
    for (const char *kind : {"missedCall", "recivedCall", "dialedCall"})
      g_CallRecordController->addCallRecord({{"mobilephone", "5550100"},
                                             {"date", QDateTime(QDate(2026, 12, 13), QTime(9, 30), Qt::UTC)},
                                             {"callType", QLatin1String(kind)},
                                             {"calltime", "00:01:05"}});
    // A caller the phonebook does not know, from abroad: the name column shows the number, whole.
    g_CallRecordController->addCallRecord({{"mobilephone", "+3312345678901"},
                                           {"date", QDateTime(QDate(2026, 12, 13), QTime(9, 45), Qt::UTC)},
                                           {"callType", QStringLiteral("missedCall")},
                                           {"calltime", "00:00:00"}});
    QStringList afterSwitch;
    if (language.switchedFrom) {
      // Switched in a wide window, where every toolbar item fits on the bar.
      parts.window->resize(kLargeSize);
      ASSERT_TRUE(layoutSettled(parts.window));
      // The pages the user saw before the switch: they change language in place.
      for (const char *seen : {"HomePage", "Setting/System", "Record"}) {
        EXPECT_TRUE(
            StartKnobs::apply(QLatin1String(seen), QString(), parts.mainController, parts.controllers).isEmpty());
        ASSERT_TRUE(layoutSettled(parts.window));
      }
      ASSERT_TRUE(switchLanguage(language.native, language.name));
      WordGlobe::recordMissingKeys(true);
      ASSERT_TRUE(layoutSettled(parts.window));
      afterSwitch = drawn::toolbarFaults(parts.mainController, QStringLiteral("toolbar right after the switch"));
    }
    faults = afterSwitch;
    checkToolbar();
    checkLogoName();
    for (QAction *top : parts.window->menuBar()->actions())
      if (top->menu())
        checkMenus(top->menu(), plain(top->text()));
    checkTitle(QStringLiteral("main window"), parts.window);
    QList<QSize> sizes{kSkinSize};
    if (language.alsoLarge)
      sizes << kLargeSize;
    for (const QSize &size : sizes) {
      parts.window->resize(size);
      ASSERT_TRUE(layoutSettled(parts.window));
      const QString sizeName =
          size == kSkinSize ? QString() : QStringLiteral("%1x%2-").arg(size.width()).arg(size.height());
      checkToolbarLabels(sizeName + QStringLiteral("toolbar"));
      faults << drawn::toolbarFaults(parts.mainController, sizeName + QStringLiteral("toolbar"));
      for (const PageCase &p : kPages) {
        const QString page = p.settingsPage
                                 ? QStringLiteral("%1/%2").arg(QLatin1String(p.tab), QLatin1String(p.settingsPage))
                                 : QLatin1String(p.tab);
        const QStringList errors = StartKnobs::apply(page, QString(), parts.mainController, parts.controllers);
        EXPECT_TRUE(errors.isEmpty()) << qPrintable(page) << ": " << qPrintable(errors.join("; "));
        ASSERT_TRUE(layoutSettled(parts.window));
        // Raw keys: texts asked of the wording and not found there, shown as they are.
        QSet<QString> raw;
        static const QRegularExpression keyLike(
            QStringLiteral("^[A-Za-z0-9_]*[a-z][A-Z_][A-Za-z0-9_]*$|^[a-z].* [a-z]"));
        for (const QString &key : WordGlobe::missingKeys())
          if (keyLike.match(key).hasMatch())
            raw.insert(key);
        checkPage(sizeName + page, raw);
        checkShownLanguage(sizeName + page, page, language);
        if (page == QLatin1String("SMS") && !language.lengthened)
          checkActionRows(
              sizeName + page, parts.tabs->currentWidget(),
              {QStringLiteral("btnSMSNewMessage"), QStringLiteral("btnSMSReply"), QStringLiteral("btnSMSFowardMessage"),
               QStringLiteral("btnSMSCall"), QStringLiteral("btnSMSDelete"), QStringLiteral("btnSMSSaveTo"),
               QStringLiteral("btnSMSMoveTo"), QStringLiteral("popBtnSaveMessage"), QStringLiteral("btnSMSRecover"),
               QStringLiteral("btnSMSMoveToImportantBox"), QStringLiteral("comboSavePhonePopUp")},
              2);
        QString file = sizeName + page;
        file.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('_'));
        parts.window->grab().save(QStringLiteral("%1/%2-%3.png").arg(outDir, QLatin1String(labelOf(language)), file));
        // The settings window is a window of its own.
        if (p.settingsPage)
          for (QWidget *top : QApplication::topLevelWidgets())
            if (top != parts.window && top->isVisible() && qobject_cast<QDialog *>(top))
              checkTitle(page + QStringLiteral(" window"), top);
      }
    }
    parts.window->resize(kSkinSize);
    ASSERT_TRUE(layoutSettled(parts.window));
    // The simple window, the other window model.
    if (QWidget *simple = parts.mainController->wndSimpleMain_) {
      simple->show();
      ASSERT_TRUE(layoutSettled(simple));
      checkPage(QStringLiteral("simple window"), WordGlobe::missingKeys(), simple);
      // Drawn as the toolbar it stands in for: each cell with its page's picture and tip, on the
      // skin's colours rather than the plain window's.
      for (ButtonMatrix *matrix : simple->findChildren<ButtonMatrix *>()) {
        QAbstractButton *cell = matrix->cellAtRow(0, 0);
        ASSERT_NE(cell, nullptr);
        if (cell->icon().isNull())
          fault(QStringLiteral("simple window"), cell->text() + QStringLiteral(" has no picture"));
        if (cell->toolTip().isEmpty())
          fault(QStringLiteral("simple window"), cell->text() + QStringLiteral(" has no tip"));
      }
      const QImage look = simple->grab().toImage();
      if (look.pixelColor(2, look.height() / 2).lightness() > 100)
        fault(QStringLiteral("simple window"), QStringLiteral("is drawn on the plain window's colours"));
      simple->grab().save(QStringLiteral("%1/%2-simple.png").arg(outDir, QLatin1String(labelOf(language))));
      simple->hide();
    }
    QMap<QString, QString> prompts;
    for (const SheetCase &sheetCase : kSheets) {
      const auto [sheet, prompt] = sheetCase.open();
      ASSERT_NE(sheet, nullptr) << sheetCase.name;
      sheet->show();
      ASSERT_TRUE(layoutSettled(sheet));
      const QString where = QStringLiteral("sheet ") + QLatin1String(sheetCase.name);
      if (sheet->windowTitle().isEmpty())
        fault(where, QStringLiteral("has no title"));
      checkTitle(where, sheet);
      QSet<QString> raw;
      for (const QString &key : WordGlobe::missingKeys())
        raw.insert(key);
      checkPage(where, raw, sheet);
      if (prompt)
        prompts.insert(QLatin1String(sheetCase.name), prompt->text());
      QString file = QLatin1String(sheetCase.name);
      sheet->grab().save(
          QStringLiteral("%1/%2-sheet-%3.png").arg(outDir, QLatin1String(labelOf(language)), file.replace(' ', '_')));
      sheet->hide();
    }
    // The sheets that change a code ask for the current one, not for the PUK.
    for (const char *changing : {"Change PIN", "Change lock code"})
      EXPECT_NE(prompts.value(QLatin1String(changing)), prompts.value(QStringLiteral("Unlock PIN"))) << changing;
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << qPrintable(faults.join(QLatin1Char('\n')));
    // The next language gets a window of its own.
    windowAnew();
  }
}

} // namespace

namespace {

// The page's controls inside the white card, mapped into the window.
QRect inWindow(QWidget *w, QWidget *window) {
  return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// What a user works with on a page: buttons, fields, lists, texts, the graph. Frames and layout
// boxes that only hold them are left out, as are parts scrolled away inside a list.
QList<QWidget *> controlsOf(QWidget *page, QWidget *window) {
  QList<QWidget *> controls;
  for (QWidget *w : page->findChildren<QWidget *>()) {
    if (!w->isVisibleTo(window) || w->isWindow() || w->width() <= 1 || w->height() <= 1)
      continue;
    // Inside a list or scroll area, the list is the control.
    bool inner = false;
    for (QWidget *p = w->parentWidget(); p && p != page; p = p->parentWidget())
      if (qobject_cast<QAbstractScrollArea *>(p) || qobject_cast<QAbstractButton *>(p) || qobject_cast<QComboBox *>(p))
        inner = true;
    if (inner)
      continue;
    const bool text = qobject_cast<QLabel *>(w) && !static_cast<QLabel *>(w)->text().isEmpty();
    if (text || qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractScrollArea *>(w) ||
        qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || w->objectName() == QLatin1String("speedView"))
      controls << w;
  }
  return controls;
}

// At the skin's size and larger (and maximised), every page's controls stay on its white card,
// and the pages whose content can use the room follow the card to its right and bottom edges:
// the Internet page's graph grows and its Connection button sits at the card's bottom.
TEST_F(PageWalk, EveryPageStaysOnItsCardAndUsesItAtEveryWindowSize) {
  ASSERT_TRUE(loadLanguage(kLanguages[0]));
  if (!launchSkinned())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return parts.initController->simPinState() == InitController::kSimReady; }));
  ASSERT_TRUE(quiet());
  auto *card = parts.window->findChild<QWidget *>(QStringLiteral("wndMainTabviewBack"));
  ASSERT_NE(card, nullptr);
  // The pages whose controls reach out to the card's far edges; the others may keep their
  // content at the top left, but on the card.
  const QSet<QString> filling{QStringLiteral("Internet"), QStringLiteral("SMS"), QStringLiteral("Phonebook"),
                              QStringLiteral("Statistics"), QStringLiteral("DialRecord")};
  const QSize sizes[] = {QSize(800, 547), QSize(1200, 800), QSize(1366, 768)};
  int graphAtSkinSize = 0;
  for (const QSize &size : sizes) {
    parts.window->resize(size);
    ASSERT_TRUE(layoutSettled(parts.window));
    const QSize now = parts.window->size();
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(now.width()).arg(now.height()).toStdString());
    const QRect area = inWindow(card, parts.window);
    for (const PageCase &p : kPages) {
      if (p.settingsPage)
        continue;
      const QString page = QLatin1String(p.tab);
      const QStringList errors = StartKnobs::apply(page, QString(), parts.mainController, parts.controllers);
      ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join("; "));
      ASSERT_TRUE(layoutSettled(parts.window));
      QWidget *shown = parts.tabs->currentWidget();
      ASSERT_NE(shown, nullptr);
      QRect used;
      for (QWidget *w : controlsOf(shown, parts.window)) {
        const QRect r = inWindow(w, parts.window);
        EXPECT_TRUE(area.adjusted(-1, -1, 1, 1).contains(r))
            << qPrintable(page) << " " << qPrintable(w->objectName()) << " at " << r.x() << "," << r.y() << " "
            << r.width() << "x" << r.height() << " leaves the card " << area.x() << "," << area.y() << " "
            << area.width() << "x" << area.height();
        used |= r;
      }
      if (filling.contains(page)) {
        EXPECT_GE(used.right(), area.right() - 48) << qPrintable(page) << " leaves the card's right empty";
        EXPECT_GE(used.bottom(), area.bottom() - 48) << qPrintable(page) << " leaves the card's bottom empty";
      }
      if (page == QLatin1String("Internet")) {
        QWidget *graph = shown->findChild<QWidget *>(QStringLiteral("speedView"));
        QWidget *connect = shown->findChild<QWidget *>(QStringLiteral("btnDialConnect"));
        ASSERT_TRUE(graph && connect);
        EXPECT_GE(inWindow(connect, parts.window).bottom(), area.bottom() - 48) << "the Connection button";
        EXPECT_GE(inWindow(graph, parts.window).right(), area.right() - 48) << "the graph";
        if (graphAtSkinSize == 0)
          graphAtSkinSize = graph->height();
        else // the graph takes most of the height the window adds
          EXPECT_GE(graph->height() - graphAtSkinSize, (now.height() - 547) * 3 / 4);
      }
      QString file = QStringLiteral("%1/size-%2x%3-%4.png").arg(outDir).arg(now.width()).arg(now.height()).arg(page);
      parts.window->grab().save(file);
    }
  }
}

} // namespace

// Why a connect failed is read whole beside Status on the skinned window at its smallest size.
TEST_F(PageWalk, AConnectFailureIsReadWholeBesideStatusAtTheSmallestSize) {
  ASSERT_TRUE(loadLanguage(kLanguages[0]));
  if (!launchSkinned())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return parts.initController->simPinState() == InitController::kSimReady; }));
  parts.window->resize(800, 547);
  const QStringList errors =
      StartKnobs::apply(QStringLiteral("Internet"), QString(), parts.mainController, parts.controllers);
  ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join("; "));
  ASSERT_TRUE(g_DialController && g_DialController->m_ConnectState);
  QLabel *state = g_DialController->m_ConnectState;
  state->setText(Map_Name_Item_of_IndexString(QStringLiteral("Dial_ConnectNoAddress")));
  ASSERT_TRUE(state->text().startsWith(QLatin1String("Connection failed")));
  ASSERT_TRUE(layoutSettled(parts.window));
  EXPECT_TRUE(state->isVisible());
  EXPECT_LE(state->heightForWidth(state->width()), state->height())
      << "the label is " << state->width() << "x" << state->height();
}

namespace {

// The Edit menu acts on the focused text field of every page, the USSD page's code field among
// them (a field the page's plug-in draws).
TEST_F(PageWalk, TheEditMenuActsOnTheUssdPagesField) {
  ASSERT_TRUE(loadLanguage(kLanguages[0]));
  if (!launchSkinned())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return parts.initController->simPinState() == InitController::kSimReady; }));
  const QStringList errors =
      StartKnobs::apply(QStringLiteral("USSD1"), QString(), parts.mainController, parts.controllers);
  ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join("; "));
  ASSERT_TRUE(layoutSettled(parts.window));
  auto *code = parts.tabs->currentWidget()->findChild<QComboBox *>(QStringLiteral("USSDBundleCode"));
  ASSERT_NE(code, nullptr);
  ASSERT_TRUE(code->isEnabled());
  QApplication::setActiveWindow(parts.window);
  QTest::mouseClick(code->lineEdit(), Qt::LeftButton);
  code->lineEdit()->clear();
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("*100#"));
  ASSERT_EQ(QApplication::focusWidget(), code);
  QAction *selectAll = parts.mainController->menuItem(QStringLiteral("Select All"));
  ASSERT_NE(selectAll, nullptr);
  QMenu *edit = selectAll->associatedObjects().isEmpty()
                    ? nullptr
                    : qobject_cast<QMenu *>(selectAll->associatedObjects().first());
  ASSERT_NE(edit, nullptr);
  emit edit->aboutToShow();
  EXPECT_TRUE(selectAll->isEnabled());
  selectAll->trigger();
  EXPECT_EQ(code->lineEdit()->selectedText(), QStringLiteral("*100#"));
  emit edit->aboutToShow();
  EXPECT_TRUE(parts.mainController->menuItem(QStringLiteral("Copy"))->isEnabled());
  EXPECT_TRUE(parts.mainController->menuItem(QStringLiteral("Cut"))->isEnabled());
}

} // namespace
