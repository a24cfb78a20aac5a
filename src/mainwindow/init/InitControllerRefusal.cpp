// The system refused what was asked of the modem (the backend's 8/61 with that reason): a user
// without the rights to use the modem is told what to set up, not that the card or the network
// failed.
#include "ActionFailureLayout.h"
#include "InitController.h"
#include "QELAlertPanel.h"
#include "QELMsgCenter.h"
#include "WordGlobe.h"

namespace {
constexpr quint32 kPinMajor = 4, kPinMinor = 10, kPukMinor = 11;
} // namespace

void InitController::dealWithMsgOfSystemRefusedAction(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg))
    return;
  const ActionFailureLayout::Failure refused = ActionFailureLayout::decode(msg.payload());
  // Other reasons are told by the page whose action failed.
  if (refused.reason != ActionFailureLayout::kRefusedBySystem)
    return;
  // A code typed into the code sheet: its failure answer comes next and tells it in the place of
  // the wrong-code alert, so that the sheet comes back after it, tries untouched.
  if (refused.major == kPinMajor && (refused.minor == kPinMinor || refused.minor == kPukMinor) &&
      refused.module == quint32(kModuleInit)) {
    codeRefusedBySystem_ = true;
    return;
  }
  // The settings window tells a refused code of its own in its own alert.
  if (refused.major == kPinMajor && refused.module == quint32(kModuleSetting))
    return;
  // The request's own failure answer leaves its page usable; this says why it failed. Without
  // waiting, as every alert of a backend handler.
  NSBeginAlertPanelExt(Map_Name_Item_of_IndexString(QStringLiteral("Warning")),
                       Map_Name_Item_of_IndexString(QStringLiteral("Init_SystemRefusedAction")),
                       Map_Name_Item_of_IndexString(QStringLiteral("OK")));
}
