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
void place(QWidget *view, const QRectF &frame) {
  if (view)
    CocoaFrame::setFrame(view, frame);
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
  for (const ProfileForm *form : {&browseForm_, &editForm_}) {
    const ProfileForm::Captions &c = form->captions;
    for (QWidget *w : std::initializer_list<QWidget *>{form->obtainApn, form->apn, form->obtainPdp, form->pdpAddress,
                                                       form->obtainDns, form->preferredDns, form->alternateDns, c.apn,
                                                       c.address, c.preferredDns, c.alternateDns})
      show(w, !hide);
  }
  for (QWidget *line : std::initializer_list<QWidget *>{eTopDivideLine, eBottomDivideLine, bottomDivideLine})
    show(line, hide);
  // Without the WCDMA fields the authentication mode moves up to where they were, in both windows;
  // with them each window has its own place for it.
  const auto placeAuthMode = [](const ProfileForm &form, const QRectF &caption, const QRectF &group) {
    place(form.captions.authMode, caption);
    place(form.authMode, group);
  };
  if (hide) {
    for (const ProfileForm *form : {&browseForm_, &editForm_})
      placeAuthMode(*form, QRectF(20, 150, 230, 17), QRectF(20, 104, 63, 38));
  } else {
    placeAuthMode(browseForm_, QRectF(294, 50, 169, 17), QRectF(295, 5, 63, 38));
    placeAuthMode(editForm_, QRectF(301, 89, 169, 17), QRectF(302, 44, 63, 38));
  }
}
