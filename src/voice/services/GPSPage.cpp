/*
 * Builds the GPS tab's widgets: a form of caption and value rows above a row holding Start and
 * Stop. Every widget and layout is parented to the page, so it is freed along with the page. No
 * texts are set here; captions, values and button labels are all filled in by the controller.
 */
#include "GPSPage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

GPSPage::GPSPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("GPS"));
  setProperty("itemIdentifier", QStringLiteral("GPS"));
  // Value labels get object names and mouse selection so their figures can be copied; captions get
  // neither.
  const auto value = [this](const char *name) {
    auto *label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(220);
    return label;
  };
  status = value("status");
  latitude = value("latitude");
  longitude = value("longitude");
  altitude = value("altitude");
  velocity = value("velocity");
  heading = value("heading");
  statusLable = new QLabel(this);
  latitudeLable = new QLabel(this);
  longitudeLable = new QLabel(this);
  altitudeLable = new QLabel(this);
  velocityLable = new QLabel(this);
  headingLable = new QLabel(this);
  startBtn = new QPushButton(this);
  startBtn->setObjectName(QStringLiteral("startBtn"));
  stopBtn = new QPushButton(this);
  stopBtn->setObjectName(QStringLiteral("stopBtn"));

  auto *form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight);
  form->addRow(statusLable, status);
  form->addRow(latitudeLable, latitude);
  form->addRow(longitudeLable, longitude);
  form->addRow(altitudeLable, altitude);
  form->addRow(velocityLable, velocity);
  form->addRow(headingLable, heading);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(startBtn);
  buttons->addWidget(stopBtn);
  buttons->addStretch(1);
  // Constructing the layout with this as parent installs it on the page, and the nested layouts
  // added to it are reparented with it.
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addSpacing(12);
  layout->addLayout(buttons);
  layout->addStretch(1);
}
