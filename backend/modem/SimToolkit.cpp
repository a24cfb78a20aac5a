/*
 * Plays the scenario's "STK" menu tree. path_ holds the sub-menu entries opened so far, so the
 * current menu is the toolkit root or path_.last(). Selections index into that menu, and act()
 * turns the chosen entry into a sub-menu, alert, input or information push. Nothing happens until
 * the SIM-ready hook sets simReady_.
 */
#include "SimToolkit.h"

#include "SimulatedModem.h"
#include "StkRecords.h"

#include <QtEndian>

using namespace StkRecords;

SimToolkit::SimToolkit(SimulatedModem &modem) : ModemPartOf(modem) {
  // Runs at each SIM-ready, so the path, pending input and pushed title left by a previous card do
  // not carry over; without "STK" no menu goes out.
  modem_.onSimReady([this] {
    simReady_ = true;
    path_.clear();
    pendingInput_.clear();
    title_.clear();
    if (!toolkit().isEmpty())
      sendMainMenu();
  });
  // One handler serves every minor from kSelectMain to kInputCancel, and onRequest() sorts them.
  for (int minor = kSelectMain; minor <= kInputCancel; ++minor)
    modem_.on(kMajor, minor, [this](const UIMsg &msg) { onRequest(msg); });
}

QVariantMap SimToolkit::toolkit() const {
  return modem_.scenario().value(QStringLiteral("STK")).toMap();
}

QVariantList SimToolkit::currentItems() const {
  return (path_.isEmpty() ? toolkit() : path_.last()).value(QStringLiteral("Items")).toList();
}

namespace {
Menu menuOf(const QString &title, const QVariantList &items) {
  Menu m{title, {}};
  for (const QVariant &item : items)
    m.items << item.toMap().value(QStringLiteral("Text")).toString();
  return m;
}
} // namespace

void SimToolkit::sendMainMenu() {
  path_.clear();
  // A non-empty pushed title wins over the scenario's "Title".
  const QString title = title_.isEmpty() ? toolkit().value(QStringLiteral("Title")).toString() : title_;
  modem_.send(kMajor, kMainMenu, 0, 0, encodeMenu(menuOf(title, toolkit().value(QStringLiteral("Items")).toList())),
              kModule);
}

void SimToolkit::sendCurrentMenu() {
  if (path_.isEmpty()) {
    sendMainMenu();
    return;
  }
  const QVariantMap menu = path_.last();
  // A sub-menu entry without its own "Title" is titled by the "Text" it was chosen by.
  modem_.send(kMajor, kSubMenu, 0, 0,
              encodeMenu(menuOf(menu.value(QStringLiteral("Title"), menu.value(QStringLiteral("Text"))).toString(),
                                menu.value(QStringLiteral("Items")).toList())),
              kModule);
}

// The keys are tried in this order, so an entry with both "Items" and "Alert" opens as a sub-menu;
// an entry with none of the four sends nothing.
void SimToolkit::act(const QVariantMap &entry) {
  if (entry.contains(QStringLiteral("Items"))) {
    path_.append(entry);
    sendCurrentMenu();
  } else if (entry.contains(QStringLiteral("Alert"))) {
    const bool noButton = entry.value(QStringLiteral("NoButton")).toBool();
    modem_.send(kMajor, noButton ? kAlertNoButton : kAlert, 0, 0,
                encodeText(entry.value(QStringLiteral("Alert")).toString()), kModule);
  } else if (entry.contains(QStringLiteral("Input"))) {
    pendingInput_ = entry.value(QStringLiteral("Input")).toMap();
    modem_.send(kMajor, kInput, 0, 0,
                encodeInput({pendingInput_.value(QStringLiteral("Prompt")).toString(),
                             pendingInput_.value(QStringLiteral("Min")).toInt(),
                             pendingInput_.value(QStringLiteral("Max")).toInt()}),
                kModule);
  } else if (entry.contains(QStringLiteral("Information"))) {
    modem_.send(kMajor, kInformation, 0, 0, encodeText(entry.value(QStringLiteral("Information")).toString()), kModule);
  }
}

void SimToolkit::onRequest(const UIMsg &msg) {
  if (!simReady_)
    return;
  const QByteArray data = msg.payload();
  switch (msg.minorId) {
  case kSelectMain:
    path_.clear();
    [[fallthrough]];
  case kSelectSub: {
    if (data.size() < 4)
      return;
    // The selection is a little-endian 32-bit index into the current items; a short payload or an
    // index past the end gets no reply. With three items, index 2 acts on the third and index 3
    // does nothing.
    const quint32 index = qFromLittleEndian<quint32>(data.constData());
    const QVariantList items = currentItems();
    if (index < quint32(items.size()))
      act(items.at(int(index)).toMap());
    return;
  }
  // On the main menu the path is already empty, so Back just resends the main menu.
  case kBack:
    if (!path_.isEmpty())
      path_.removeLast();
    sendCurrentMenu();
    return;
  case kExit:
    sendMainMenu();
    return;
  case kAlertOK:
  case kAlertCancel:
  case kInputCancel:
    pendingInput_.clear();
    sendCurrentMenu();
    return;
  case kInputAnswer: {
    // With Reply "Code %@ accepted" and answer "42", the information "Code 42 accepted" is sent;
    // with no Reply, or no pending input, the current menu comes back.
    lastInput_ = decodeText(data);
    const QString reply = pendingInput_.value(QStringLiteral("Reply")).toString();
    pendingInput_.clear();
    if (reply.isEmpty())
      sendCurrentMenu();
    else
      modem_.send(kMajor, kInformation, 0, 0, encodeText(QString(reply).replace(QStringLiteral("%@"), lastInput_)),
                  kModule);
    return;
  }
  default:
    return;
  }
}

bool SimToolkit::push(const QString &kind, const QString &text, int minimum, int maximum) {
  if (!simReady_)
    return false;
  if (kind == QStringLiteral("menu")) {
    title_ = text;
    sendMainMenu();
  } else if (kind == QStringLiteral("alert") || kind == QStringLiteral("alertNoButton")) {
    // Pushes go through act() with entries built here, and the built input has no "Reply".
    act({{QStringLiteral("Alert"), text}, {QStringLiteral("NoButton"), kind == QStringLiteral("alertNoButton")}});
  } else if (kind == QStringLiteral("input")) {
    act({{QStringLiteral("Input"), QVariantMap{{QStringLiteral("Prompt"), text},
                                               {QStringLiteral("Min"), minimum},
                                               {QStringLiteral("Max"), maximum}}}});
  } else if (kind == QStringLiteral("information")) {
    act({{QStringLiteral("Information"), text}});
  } else {
    return false;
  }
  return true;
}
