#pragma once

class QPushButton;

// Qt hands the default button to whichever button of a dialog last had the focus; a sheet that is
// hidden and shown again would open with that button (Cancel, say) answering Return. Each time
// the dialog of `button` is shown, `button` is its default again (and no button keeps the focus
// from the last showing).
void keepDefaultButton(QPushButton *button);
