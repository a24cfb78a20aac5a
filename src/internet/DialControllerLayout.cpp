// Operator layouts of the profile controls: the Internet page with or without the profile note
// (its layouts place the controls), and the WCDMA-only fields of the profile windows hidden or
// shown (frames in the skins' bottom-left points, through the placement layer).
#include "DialController.h"
#include "DialControllerSupport.h"
#include "ViewPlacement.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ButtonMatrix.h"

using namespace dialsupport;

namespace {
void place(QWidget *view, qreal x, qreal y, qreal w, qreal h) {
  if (view)
    CocoaFrame::setFrame(view, QRectF(x, y, w, h));
}
void show(QWidget *view, bool visible) {
  if (view)
    view->setVisible(visible);
}
} // namespace

void DialController::changeControlsPosForProfile() {
  if (!switchOn(settingDict(), kInternet, QStringLiteral("ChangePosForProfile")))
    return;
  static const char *const notes[] = {"Detail Service Mobile GPRS-Internet", "Detail Service HyperActive",
                                      "Detail Service Hyper.NET"};
  const int item = m_IndexOfComboBoxSelectionNow;
  const bool withNote = item >= 1 && item <= 3;
  // The page's layouts make room for the note under the profile's fields, or close the gap
  // without it: the fields, their captions and the figures below keep their places relative to
  // it at every size of the window.
  if (APNNotsForZIZ_) {
    APNNotsForZIZ_->setText(withNote ? word(QLatin1String(notes[item - 1])) : QString());
    APNNotsForZIZ_->setVisible(withNote);
  }
  show(horizontalLine1ForZIZ_, withNote);
}

void DialController::setWCDMAConfigHidden(bool hide) {
  for (QWidget *w : std::initializer_list<QWidget *>{m_eIsAutoObtainAPN,
                                                     m_eAPN,
                                                     m_eIsAutoObtainPDP,
                                                     m_ePDPAddress,
                                                     m_eIsAutoObtainDNS,
                                                     m_ePreferredDNS,
                                                     m_eAlternateDNS,
                                                     m_bIsAutoObtainAPN,
                                                     m_bAPN,
                                                     m_bIsAutoObtainPDP,
                                                     m_bPDPAddress,
                                                     m_bIsAutoObtainDNS,
                                                     m_bPreferredDNS,
                                                     m_bAlternateDNS,
                                                     Config_APN,
                                                     Config_Address,
                                                     Config_PreferredDNS,
                                                     Config_AlternateDNS,
                                                     EditConfig_APN,
                                                     EditConfig_Address,
                                                     EditConfig_PreferredDNS,
                                                     EditConfig_AlternateDNS})
    show(w, !hide);
  for (QWidget *line : std::initializer_list<QWidget *>{eTopDivideLine, eBottomDivideLine, bottomDivideLine})
    show(line, hide);
  if (hide) {
    place(Config_AuthMode, 20, 150, 230, 17);
    place(EditConfig_AuthMode, 20, 150, 230, 17);
    place(m_bAuthMode, 20, 104, 63, 38);
    place(m_eAuthMode, 20, 104, 63, 38);
  } else {
    place(Config_AuthMode, 294, 50, 169, 17);
    place(EditConfig_AuthMode, 301, 89, 169, 17);
    place(m_bAuthMode, 295, 5, 63, 38);
    place(m_eAuthMode, 302, 44, 63, 38);
  }
}
