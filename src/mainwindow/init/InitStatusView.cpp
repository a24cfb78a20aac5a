/*
 * Builds the init screen's status line: eleven labels, each a child of the view, placed left to
 * right in one borderless row with 8 pixels between them. Object names identify the view and five
 * of the labels.
 */
#include "InitStatusView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

InitStatusView::InitStatusView(QWidget *parent)
    : QWidget(parent), networkStatusImage(new QLabel(this)), simImage(new QLabel(this)), simLabel(new QLabel(this)),
      simTypeField(new QLabel(this)), signalImage(new QLabel(this)), networkTypeLabel(new QLabel(this)),
      roamStatusLabel(new QLabel(this)), belongToSPNLabel(new QLabel(this)), localSPNLabel(new QLabel(this)),
      domainLabel(new QLabel(this)), lockTipLabel(new QLabel(this)) {
  setObjectName(QStringLiteral("wndMainStatusView"));
  // Device, card (with its kind beside it) and signal first, then the network and the operator,
  // as a status line reads.
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  belongToSPNLabel->setObjectName(QStringLiteral("labelInitBeloneToSPN"));
  localSPNLabel->setObjectName(QStringLiteral("labelInitLocalSPN"));
  // The order of this list is the on-screen order, and it differs from the order in which the
  // members are declared and built.
  for (QLabel *l : {networkStatusImage, simImage, simTypeField, signalImage, networkTypeLabel, domainLabel,
                    roamStatusLabel, localSPNLabel, belongToSPNLabel, simLabel, lockTipLabel})
    row->addWidget(l);
  // The trailing stretch takes all spare width, so the labels keep their own sizes and pack to the
  // left.
  row->addStretch(1);
  networkTypeLabel->setObjectName(QStringLiteral("labelInitNetwork"));
  roamStatusLabel->setObjectName(QStringLiteral("labelInitRoamStatus"));
  domainLabel->setObjectName(QStringLiteral("labelInitDomain"));
  // The card label stays in the row but takes no space until something shows it.
  simLabel->hide();
}
