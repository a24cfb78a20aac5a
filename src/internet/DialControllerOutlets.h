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

// The profile windows: the management sheet with its browse view, the edit sheet (IPv4 and IPv6)
// and the account sheet.
struct DialProfileSheetOutlets {
  // ---- outlets of the management sheet and its browse view ----
  QPointer<QDialog> m_dialConfigWindow;
  QPointer<QTableWidget> m_configListView;
  QPointer<QPushButton> m_browseProfileBtn, m_editProfileBtn, m_AddAPNInfoBtn, m_DelAPNInfoBtn, m_closeBtnForConfig;
  QPointer<QWidget> viewDialBrowse_;
  QPointer<QLineEdit> m_bProviderForConfig, m_bTelephoneNumber, m_bUsername, m_bPassword, m_bAPN, m_bPDPAddress,
      m_bPreferredDNS, m_bAlternateDNS, tfBrowseApnIPv6_;
  QPointer<QCheckBox> m_bIsSaveUserInfo, bAskUernameCheck_;
  QPointer<ButtonMatrix> m_bIsAutoObtainAPN, m_bIsAutoObtainPDP, m_bIsAutoObtainDNS, m_bAuthMode, bPDPTypeGroup_;
  QPointer<QLabel> Config_Profile, Config_TelNumber, Config_UserName, Config_Password, Config_APN, Config_PreferredDNS,
      Config_AlternateDNS, Config_Address, Config_AuthMode;
  QPointer<QWidget> bottomDivideLine;

  // ---- outlets of the edit sheet ----
  QPointer<QDialog> m_profileEditWin;
  QPointer<QLineEdit> m_eProviderForConfig, m_eTelephoneNumber, m_eUsername, m_ePassword, m_eAPN, m_ePDPAddress,
      m_ePreferredDNS, m_eAlternateDNS;
  QPointer<QCheckBox> m_eIsSaveUserInfo, eAskUernameCheck_;
  QPointer<ButtonMatrix> m_eIsAutoObtainAPN, m_eIsAutoObtainPDP, m_eIsAutoObtainDNS, m_eAuthMode, ePDPTypeGroup_;
  QPointer<QLabel> EditConfig_Profile, EditConfig_TelNumber, EditConfig_UserName, EditConfig_Password, EditConfig_APN,
      EditConfig_PreferredDNS, EditConfig_AlternateDNS, EditConfig_Address, EditConfig_AuthMode;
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
