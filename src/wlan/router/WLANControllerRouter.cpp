// The "Router" tab: the router's own address, its subnet mask and the DHCP server.
#include "WLANController.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>

using namespace WLANChecks;

namespace {
void selectTag(QButtonGroup *group, qint64 tag) {
  if (group)
    if (QAbstractButton *b = group->button(int(tag)))
      b->setChecked(true);
}

QString text(const QLineEdit *field) {
  return field ? field->text() : QString();
}
} // namespace

// Stores the record as the baseline that cancelDHCP restores and applyDHCP overwrites, then fills
// the tab from it. The range and lease fields are enabled and filled only when dhcp_enable is
// exactly 1. Any other value leaves those fields in whatever state they already had.
void WLANController::showDHCP(const DHCPRecord &record) {
  dhcp = record;
  for (QWidget *w : std::initializer_list<QWidget *>{IPAddress, subnetMask})
    if (w)
      w->setEnabled(true);
  if (DHCPServerEnable)
    for (QAbstractButton *b : DHCPServerEnable->buttons())
      b->setEnabled(true);
  // The formatter goes onto all four address fields, the range fields included, even when the DHCP
  // server is off.
  for (QLineEdit *f : {IPAddress.data(), subnetMask.data(), DHCPStartIP.data(), DHCPEndIP.data()})
    setAddressFormatter(f, true);
  if (IPAddress)
    IPAddress->setText(dhcp.ip_address);
  if (subnetMask)
    subnetMask->setText(dhcp.subnet_mask);
  // A dhcp_enable value with no matching radio button leaves the group's current choice as it is.
  selectTag(DHCPServerEnable, dhcp.dhcp_enable);
  if (dhcp.dhcp_enable == 1) {
    for (QLineEdit *f : {DHCPStartIP.data(), DHCPEndIP.data(), DHCPLeaseTime.data()})
      if (f)
        f->setEnabled(true);
    showDHCPRange();
  }
}

// Shared by showDHCP and enableDHCPServer, so both show the same held range and lease. For
// example, a lease of 86400 appears as the text "86400".
void WLANController::showDHCPRange() {
  if (DHCPStartIP)
    DHCPStartIP->setText(dhcp.start_ip);
  if (DHCPEndIP)
    DHCPEndIP->setText(dhcp.end_ip);
  if (DHCPLeaseTime)
    DHCPLeaseTime->setText(QString::number(dhcp.dhcp_lease));
}

// Checked id 1 means on. No group, or no checked button (id -1), counts as off. Switching off
// clears the fields but not dhcp, so switching back on refills them from the last shown or applied
// record.
void WLANController::enableDHCPServer() {
  const bool on = DHCPServerEnable && DHCPServerEnable->checkedId() == 1;
  for (QLineEdit *f : {DHCPStartIP.data(), DHCPEndIP.data()})
    setAddressFormatter(f, on);
  for (QLineEdit *f : {DHCPStartIP.data(), DHCPEndIP.data(), DHCPLeaseTime.data()})
    if (f)
      f->setEnabled(on);
  if (on) {
    showDHCPRange();
  } else {
    for (QLineEdit *f : {DHCPStartIP.data(), DHCPEndIP.data(), DHCPLeaseTime.data()})
      if (f)
        f->clear();
  }
  // Runs after the fields are settled. cancelDHCP relies on calling setRouterButtons(false) after
  // this true.
  setRouterButtons(true);
}

void WLANController::applyDHCP() {
  const QString address = text(IPAddress), mask = text(subnetMask);
  const QString start = text(DHCPStartIP), end = text(DHCPEndIP);
  // checkedId is -1 when nothing is checked. It is raised to 0 here, so the stored dhcp_enable is
  // never a wrapped negative.
  const int tag = DHCPServerEnable ? std::max(0, DHCPServerEnable->checkedId()) : 0;
  if (!isIPAddressValid(address)) {
    alertOK(QStringLiteral("The IP address is invalid!"));
    return;
  }
  // The mask check is given the range texts even when DHCP is off. In that case the texts may be
  // empty after enableDHCPServer cleared them.
  if (!isSubMaskValid(mask, start, end)) {
    alertOK(QStringLiteral("The Subnet Mask is invalid!"));
    return;
  }
  if (tag == 1) {
    if (!isIPAddressValid(start)) {
      alertOK(QStringLiteral("The DHCP Start IP address is invalid!"));
      return;
    }
    if (!isIPAddressValid(end)) {
      alertOK(QStringLiteral("The DHCP End IP address is invalid!"));
      return;
    }
    if (!isCorrectRange(start, end)) {
      alertOK(QStringLiteral("Please ensure Start IP and End IP correct!"));
      return;
    }
    if (isSameIPRange(address, start, end)) {
      alertOK(QStringLiteral("IP Address, Start IP and End IP should not be in the same IP range!"));
      return;
    }
    // The router hands out addresses of its own network only: a pool elsewhere leaves every
    // client without a way to the router.
    if (!isInSubnet(address, mask, start) || !isInSubnet(address, mask, end)) {
      alertOK(QStringLiteral("WLAN_PoolOutsideSubnet"));
      return;
    }
  }
  // Reached only when every check has passed, so a refused apply leaves dhcp untouched. The range
  // texts are stored even with DHCP off.
  dhcp.ip_address = address;
  dhcp.subnet_mask = mask;
  dhcp.start_ip = start;
  dhcp.end_ip = end;
  dhcp.dhcp_enable = quint32(tag);
  // The lease is clamped to 0..65535. For example, "70000" is stored as 65535 and -5 as 0.
  dhcp.dhcp_lease = quint32(std::clamp<qint64>(intValue(text(DHCPLeaseTime)), 0, 65535));
  sendApplyDHCP();
  setRouterButtons(false);
}

// Restores the address, mask and radio choice from dhcp. enableDHCPServer then re-derives the
// range fields from the restored choice. The final setRouterButtons(false) must come after it,
// because enableDHCPServer passes true.
void WLANController::cancelDHCP() {
  if (IPAddress)
    IPAddress->setText(dhcp.ip_address);
  if (subnetMask)
    subnetMask->setText(dhcp.subnet_mask);
  selectTag(DHCPServerEnable, dhcp.dhcp_enable);
  enableDHCPServer();
  setRouterButtons(false);
}
