#pragma once

#include "TestSupport.h"
#include "WordGlobe.h"

#include <QString>

namespace testsupport {

// Puts back, when it goes, the word list that was in use when it came (or none), so that a test
// that loads other words leaves no wording behind for the next.
class WordsPutBack {
public:
  WordsPutBack() : before_(WordGlobe::currentTokenListPath()) {}
  ~WordsPutBack() {
    if (before_.isEmpty())
      WordGlobe::reset();
    else
      Word_Globe_Init(before_);
  }
  WordsPutBack(const WordsPutBack &) = delete;
  WordsPutBack &operator=(const WordsPutBack &) = delete;

private:
  QString before_;
};

// Words the program with the English list the bundle ships while it lives, then puts back the
// list that was in use before.
class ShippedEnglishWording : public WordsPutBack {
public:
  ShippedEnglishWording() { Word_Globe_Init(buildBundlePath() + "/Resources/English.lproj/LanguageTokenList.txt"); }
};

} // namespace testsupport
