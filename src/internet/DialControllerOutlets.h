#pragma once

#include <QPointer>
#include <array>

// The widget outlets of the connection controller, by the window or page that holds them. The
// builders (InternetPage, ProfileWindows) fill them in; every one may be null, so the controller's
// logic runs without windows.

class ButtonMatrix;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QWidget;
class statisticsView;
class WebLinkImageView;
class WebView;
class WeblinkButton;

// The Internet page: the profile's fields above the connection figures, and the windows the page
// opens (the statistics after a disconnect, the connect questions).
struct DialPageOutlets {
  QPointer<QComboBox> m_DialConfigList;
  QPointer<QLineEdit> m_TelephoneNumber, m_Username, m_Password;
  QPointer<QLabel> Net_DefaultConfiguration, Net_TelNumber, Net_UserName, Net_Password;
  QPointer<QLabel> apnProviderLabel_, postDialListCombox_, Net_CurrentApnName, apnProviderLabelForVavav_;
  QPointer<QCheckBox> btnEnableAutoAPNMatch_;
  QPointer<QLabel> APNNotsForZIZ_;
  QPointer<QWidget> horizontalLine1ForZIZ_, horizontalLine2ForZIZ_;
  QPointer<QLabel> Net_Status, Net_Send, Net_Receive, Net_ConnectTime, Net_IPAddress;
  QPointer<QLabel> m_ConnectState, m_FluxForSend, m_FluxForReceive, m_ConnectTime, m_IPAddress;
  QPointer<QPushButton> m_ConnectButton;
  // ---- outlets of the Internet tab's connection area ----
  QPointer<QPushButton> btnConnectSimple, postConnectBtn_;
  QPointer<QLabel> Net_SendSpeed, Net_ReceiveSpeed, Net_ProfileName, m_SpeedForSend, m_SpeedForReceive, m_TotalData;
  QPointer<QLabel> labelConnectTimeSimple, labelSpeedForSendSimple, labelSpeedForReceiveSimple, InterUiTotalTime_;
  QPointer<QLabel> tfdModemAndSimState_, tfdDisplayModemStartUpProcess_, labelForConnectStatus_,
      imageViewForConnectStatus_, labelInternetPrompt_, labelProfileInputPrompt_, tfdTotalData_;
  QPointer<QLabel> imageViewOfUpDataImage_, imageViewOfDownDataImage_;
  QPointer<QWidget> viewInternet_;
  QPointer<statisticsView> speedView;
  // The statistics window shown after a disconnect, and the connect-warning sheet.
  QPointer<QDialog> wndStatisticsWin_, wndConnectWarning_;
  // The operator's APN prompt (Internet/"ChangePosForProfile"): the chosen service's text.
  QPointer<QDialog> promptOfAPNWinForZIZ_;
  QPointer<QLabel> promptOfAPNForZIZ_;
  QPointer<QLabel> tfdDisplayDownData_, tfdDisplayUpData_, tfdDisplayTotalData_, tfdDisplayDuration_;
};

// The controls of one profile, the same set in the management sheet's browse view and in the edit
// sheet. The builder names the widgets after their window: "Config_" or "EditConfig_" before a
// caption, "m_b" or "m_e" before a control.
struct ProfileForm {
  // The captions before the fields.
  struct Captions {
    QPointer<QLabel> profile, telNumber, userName, password, apn, preferredDns, alternateDns, address, authMode;
  } captions;
  QPointer<QLineEdit> provider, telNumber, username, password, apn, pdpAddress, preferredDns, alternateDns;
  QPointer<QCheckBox> saveUserInfo, askUsername;
  QPointer<ButtonMatrix> obtainApn, obtainPdp, obtainDns, authMode, pdpType;
};

// The profile windows: the management sheet with its browse view, the edit sheet (IPv4 and IPv6)
// and the account sheet.
struct DialProfileSheetOutlets {
  // ---- outlets of the management sheet and its browse view ----
  QPointer<QDialog> m_dialConfigWindow;
  QPointer<QTableWidget> m_configListView;
  QPointer<QPushButton> m_browseProfileBtn, m_editProfileBtn, m_AddAPNInfoBtn, m_DelAPNInfoBtn, m_closeBtnForConfig;
  QPointer<QWidget> viewDialBrowse_;
  // The same set of controls as the edit sheet's; the browse view only shows.
  ProfileForm browseForm_;
  QPointer<QLineEdit> tfBrowseApnIPv6_;
  QPointer<QWidget> bottomDivideLine;

  // ---- outlets of the edit sheet ----
  QPointer<QDialog> m_profileEditWin;
  ProfileForm editForm_;
  QPointer<QPushButton> m_profileEditOKBtn, m_profileEditCancelBtn;
  QPointer<QWidget> eTopDivideLine, eBottomDivideLine;
  // IPv6 controls of the edit sheet.
  QPointer<QTabWidget> tabviewApnSettings_, tabviewIpv4ApnConfig_, tabviewIpv6ApnConfig_;
  QPointer<QCheckBox> checkSavePasswordForIPv6_, checkSinglePdp_;
  QPointer<QLineEdit> tfUsernameForIPv6_, tfPasswordForIPv6_, tfApnIPv6_, tfPdpAddrIPv6_, tfPreferDNSIPv6_,
      tfAltDNSIPv6_;
  QPointer<ButtonMatrix> radioObtainApnIPv6_, radioAuthModeIPv6_, radioObtainPdpIPv6_, radioObtainDNSIPv6_;
  QPointer<QLabel> labelPreDNSIPv6_, labelAltDNSIPv6_;

  // ---- outlets of the account sheet ----
  QPointer<QDialog> checkUernameWin_;
  QPointer<QLineEdit> winUernameText_, winPasswordText_;
  QPointer<QCheckBox> winAskUsernameCheck_;
  QPointer<QLabel> winUernameLabel_, winPasswordLabel_;
  QPointer<QPushButton> askWinOK_, askWinCancel_;
};

// The operator's web content of the Internet tab.
struct DialWebContentOutlets {
  // InternetPage builds them only for the switches that are on.
  QPointer<QTabWidget> internetSwitchTab_;
  std::array<QPointer<WeblinkButton>, 6> favoriteLinkBtns_, customLinkBtns_;
  QPointer<QLabel> preDefaultConfiguration_;
  QPointer<WebLinkImageView> bgupWeblinkView_, adContainerView_;
  QPointer<QWidget> bgContainerView_, viewContainer_, viewContainerEmbedInUI_;
  QPointer<WebView> homepageView_, promoWebkitView_, wbvAdvertisement_, webViewEmbedInUI_;
  QPointer<QWidget> favoriteIconHintWindow_, favoriteIconHintView_;
  QPointer<QLabel> favoriteHintTextfield_;
  QPointer<QCheckBox> stopNotifyHintCheckbox_;
  QPointer<QLabel> imageViewOfShowImageForBillboard_;
  QPointer<QPushButton> btnOfUpForBillboard_, btnOfDownForBillboard_;
};
