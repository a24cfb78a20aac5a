#pragma once

// The walk in front of libplist's binary reader: the nesting and the cost of a binary list, its
// shared objects counted at each use, measured on its bytes before libplist builds anything.
#include <QByteArray>

namespace Plist::impl {

enum class BinaryScan { Fine, TooDeep, TooCostly, Broken };

// Walks the object references of a binary property list from its root, as the parser would
// expand them, with an explicit stack, adding up what each object costs where it is used (a
// shared object is copied at each reference, its bytes included): deeper than `limit` levels (a
// reference cycle included), dearer than `maxCost` bytes or references out of the file answer no.
BinaryScan scanBinary(const QByteArray &data, int limit, qint64 maxCost);

} // namespace Plist::impl
