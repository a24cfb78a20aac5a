#pragma once

#include "TestSupport.h"
#include "WordGlobe.h"

#include <QString>

namespace testsupport {

// Words the program with the English list the bundle ships while it lives, and puts back the
// list that was in use before (or none), so that a test reading shipped texts leaves no wording
// behind for the next.
class ShippedEnglishWording {
public:
  ShippedEnglishWording() : before_(WordGlobe::currentTokenListPath()) {
    Word_Globe_Init(buildBundlePath() + "/Resources/English.lproj/LanguageTokenList.txt");
  }
  ~ShippedEnglishWording() {
    if (before_.isEmpty())
      WordGlobe::reset();
    else
      Word_Globe_Init(before_);
  }
  ShippedEnglishWording(const ShippedEnglishWording &) = delete;
  ShippedEnglishWording &operator=(const ShippedEnglishWording &) = delete;

private:
  QString before_;
};

} // namespace testsupport
