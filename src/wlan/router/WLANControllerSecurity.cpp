// The "WLAN Security" tab: security mode, station limit, WEP keys and the WPA pass phrase.
#include "WLANController.h"

#include "WordGlobe.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace WLANChecks;

namespace {
using WordGlobe::word;

// The code of a shown text, or the held one when the text is in no table.
quint32 codeOr(const QString &text, const ValueTable &table, quint32 held) {
  // The table position is the code. For example, text at position 2 gives 2, while text in no
  // table keeps the held value.
  const int index = getIndexofString(text, table);
  return index >= 0 ? quint32(index) : held;
}

// A number combo ("1".."5"): its number when the text is in the table, else the held value.
quint32 numberOr(const QString &text, const ValueTable &table, quint32 held) {
  // The text itself is parsed as the number, not its position. For example, "3" found in the table
  // gives 3.
  return getIndexofString(text, table) >= 0 ? quint32(intValue(text)) : held;
}
} // namespace

// Shows the authentication and station limit from the record. The encryption combo's items are
// reloaded here, as they are again in showWEP and showWPA.
void WLANController::showSecurity(const WLANSecurityRecord &record) {
  security = record;
  if (authenticationType) {
    authenticationType->setEditText(getComboxDisplay(security.aumode, authenticationTable()));
    authenticationType->setEnabled(true);
    reloadComboItems(encryptionMode);
  }
  if (MAXNum) {
    MAXNum->setEditText(QString::number(security.maxnum));
    MAXNum->setEnabled(true);
  }
}

// Only shmode is copied first. With shmode 0 the previously held keys stay and the key controls
// are hidden. Otherwise the whole record replaces wep.
void WLANController::showWEP(const WEPKeyRecord &record) {
  wep.shmode = record.shmode;
  if (encryptionMode) {
    reloadComboItems(encryptionMode);
    encryptionMode->setEditText(getComboxDisplay(wep.shmode, encryptionTable()));
    encryptionMode->setEnabled(true);
  }
  if (wep.shmode == 0) {
    setWEPKeyControlsHidden(true);
    return;
  }
  wep = record;
  setWEPKeyControlsHidden(false);
}

// Only the mode and pass phrase are taken from the record. The WEP key controls are always hidden
// here.
void WLANController::showWPA(const WPAKeyRecord &record) {
  wpa.wpamode = record.wpamode;
  wpa.presharekey = record.presharekey;
  if (encryptionMode) {
    reloadComboItems(encryptionMode);
    encryptionMode->setEditText(getComboxDisplay(wpa.wpamode, wpaCipherTable()));
    encryptionMode->setEnabled(true);
  }
  if (WPAPreShredKey) {
    WPAPreShredKey->setEnabled(true);
    WPAPreShredKey->setText(wpa.presharekey);
  }
  setWEPKeyControlsHidden(true);
}

// Turning off clears the text but keeps wpa.presharekey, so turning back on restores it.
void WLANController::showWPAField(bool on) {
  if (!WPAPreShredKey)
    return;
  WPAPreShredKey->setEnabled(on);
  if (on)
    WPAPreShredKey->setText(wpa.presharekey);
  else
    WPAPreShredKey->clear();
}

// The encryption text is read before the reload, so the earlier choice is what position 0 tests.
// Position 0 keeps WEP or forces NONE, position 1 forces WEP, and position 2 or above forces
// AES/TKIP with the pass phrase. Unknown text only reloads the items.
void WLANController::authenticationChosen() {
  const int position = getIndexofString(authenticationType->currentText(), authenticationTable());
  const QString encryption = encryptionMode ? encryptionMode->currentText() : QString();
  reloadComboItems(encryptionMode);
  if (position == 0) {
    showWPAField(false);
    if (encryption == word(QStringLiteral("WEP"))) {
      setWEPKeyControlsHidden(false);
    } else {
      if (encryption != word(QStringLiteral("NONE")) && encryptionMode)
        encryptionMode->setEditText(word(QStringLiteral("NONE")));
      setWEPKeyControlsHidden(true);
    }
  } else if (position == 1) {
    showWPAField(false);
    if (encryptionMode)
      encryptionMode->setEditText(word(QStringLiteral("WEP")));
    setWEPKeyControlsHidden(false);
  } else if (position >= 2) {
    showWPAField(true);
    if (encryptionMode)
      encryptionMode->setEditText(word(QStringLiteral("AES/TKIP")));
    setWEPKeyControlsHidden(true);
  }
}

// Encryption position 0 under OPEN or SHARE resets authentication to OPEN and hides the keys.
// Position 1 under OPEN shows the keys. Any other pair changes nothing.
void WLANController::encryptionChosen() {
  const QString auth = authenticationType ? authenticationType->currentText() : QString();
  const bool open = auth == word(QStringLiteral("OPEN"));
  const bool share = auth == word(QStringLiteral("SHARE"));
  const int position = getIndexofString(encryptionMode->currentText(), encryptionTable());
  if ((open || share) && position == 0) {
    showWPAField(false);
    authenticationType->setEditText(word(QStringLiteral("OPEN")));
    setWEPKeyControlsHidden(true);
  } else if (open && position == 1) {
    showWPAField(false);
    setWEPKeyControlsHidden(false);
  }
}

void WLANController::applySecurity() {
  const QString auth = authenticationType ? authenticationType->currentText() : QString();
  security.aumode = codeOr(auth, authenticationTable(), security.aumode);
  if (security.aumode > 1) {
    // A pass phrase shorter than 8 characters is refused only while its field is enabled.
    if (WPAPreShredKey && WPAPreShredKey->isEnabled() && WPAPreShredKey->text().size() < 8) {
      alertOK(QStringLiteral("The WPAPreShred Key should be 8 - 63 ASCII characters or 64 HEX characters!"));
      return;
    }
    if (encryptionMode)
      wpa.wpamode = codeOr(encryptionMode->currentText(), wpaCipherTable(), wpa.wpamode);
    if (WPAPreShredKey)
      wpa.presharekey = WPAPreShredKey->text();
  } else {
    if (encryptionMode)
      wep.shmode = codeOr(encryptionMode->currentText(), encryptionTable(), wep.shmode);
    // All WEP checks run before any wep field is written. ASCII keys must have 0, 5 or 13
    // characters and HEX keys 0, 10 or 26. For example, a 12-character HEX key is refused. Index
    // "2" with an empty second key is also refused.
    if (wep.shmode != 0) {
      QString keys[4];
      bool ascii[4];
      for (int i = 0; i < 4; ++i) {
        keys[i] = WEPKey[i] ? WEPKey[i]->text() : QString();
        ascii[i] = WEPKeyModel[i] && WEPKeyModel[i]->currentText() == word(QStringLiteral("ASCII"));
      }
      for (int i = 0; i < 4; ++i) {
        const qsizetype n = keys[i].size();
        if (ascii[i] && n != 0 && n != 5 && n != 13) {
          alertOK(QStringLiteral("ASCII WEP Key should be 5 or 13 characters!"));
          return;
        }
      }
      for (int i = 0; i < 4; ++i) {
        const qsizetype n = keys[i].size();
        const bool hex = WEPKeyModel[i] && WEPKeyModel[i]->currentText() == word(QStringLiteral("HEX"));
        if (hex && n != 0 && n != 10 && n != 26) {
          alertOK(QStringLiteral("HEX WEP Key should be 10 or 26 characters!"));
          return;
        }
      }
      const qint64 index = WEPKeyIndex ? intValue(WEPKeyIndex->currentText()) : 0;
      if (index >= 1 && index <= 4 && keys[index - 1].isEmpty()) {
        alertOK(QStringLiteral("The selected WEP Key index should not be null!"));
        return;
      }
      for (int i = 0; i < 4; ++i) {
        wep.key[i] = keys[i];
        if (WEPKeyModel[i])
          wep.keyModel[i] = codeOr(WEPKeyModel[i]->currentText(), keyFormatTable(), wep.keyModel[i]);
      }
      if (WEPKeyIndex)
        wep.wepkeyindex = numberOr(WEPKeyIndex->currentText(), keyIndexTable(), wep.wepkeyindex);
    }
  }
  setSecurityButtons(false);
  if (MAXNum)
    security.maxnum = numberOr(MAXNum->currentText(), stationTable(), security.maxnum);
  const bool wpaKey = security.aumode > 1;
  // Registers two parts, the security mode and then either the WPA or the WEP keys. The sends
  // below follow in that same order.
  beginApply({{WLANMsg::kSetSecurity, "WLAN_PartSecurityMode"},
              {wpaKey ? WLANMsg::kSetWPA : WLANMsg::kSetWEP, wpaKey ? "WLAN_PartWPAKey" : "WLAN_PartWEPKeys"}});
  sendApplyWifiSecurity();
  if (wpaKey)
    sendApplyWifiSecurityWAP_PSK();
  else
    sendApplyWifiSecurityShare();
}

// Restores the shown values from the held records. WPA is used when aumode is above 1, otherwise
// WEP, with the key controls hidden when shmode is 0.
void WLANController::cancelSecurity() {
  if (authenticationType)
    authenticationType->setEditText(getComboxDisplay(security.aumode, authenticationTable()));
  if (MAXNum)
    MAXNum->setEditText(QString::number(security.maxnum));
  reloadComboItems(encryptionMode);
  if (security.aumode > 1) {
    if (encryptionMode)
      encryptionMode->setEditText(getComboxDisplay(wpa.wpamode, wpaCipherTable()));
    showWPAField(true);
  } else {
    if (encryptionMode)
      encryptionMode->setEditText(getComboxDisplay(wep.shmode, encryptionTable()));
    setWEPKeyControlsHidden(wep.shmode == 0);
    showWPAField(false);
  }
  setSecurityButtons(false);
}
