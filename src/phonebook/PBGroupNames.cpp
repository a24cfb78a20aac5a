#include "PBGroupNames.h"

#include "TokenListReader.h"
#include "WordGlobe.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

const QString kGroupKey = QStringLiteral("Group");
const QString kDefaultNumber = QStringLiteral(" 0");

// The word for "Group" in every language shipped beside the current one. Read once per language
// folder: the lists do not change while the program runs.
const QSet<QString> &groupWords() {
  static QString readFrom;
  static QSet<QString> words;
  const QString current = WordGlobe::currentTokenListPath();
  // Language folders ("English.lproj") sit side by side; the current list is in one of them.
  const QString languages = current.isEmpty() ? QString() : QFileInfo(current).dir().absolutePath() + "/..";
  if (languages == readFrom && !words.isEmpty())
    return words;
  readFrom = languages;
  words = {kGroupKey};
  if (!languages.isEmpty()) {
    const QString fileName = QFileInfo(current).fileName();
    for (const QFileInfo &folder : QDir(languages).entryInfoList({QStringLiteral("*.lproj")}, QDir::Dirs)) {
      TokenListReader::Result list;
      if (TokenListReader::readFile(folder.absoluteFilePath() + QLatin1Char('/') + fileName, &list))
        if (const QString word = list.table.value(kGroupKey); !word.isEmpty())
          words.insert(word);
    }
  }
  return words;
}

} // namespace

bool PBGroupNames::isDefaultName(const QString &stored) {
  if (!stored.endsWith(kDefaultNumber))
    return false;
  const QString word = stored.chopped(kDefaultNumber.size());
  return word == Map_Name_Item_of_IndexString(kGroupKey) || groupWords().contains(word);
}

QString PBGroupNames::shown(const QString &stored) {
  return isDefaultName(stored) ? Map_Name_Item_of_IndexString(kGroupKey) + kDefaultNumber : stored;
}
