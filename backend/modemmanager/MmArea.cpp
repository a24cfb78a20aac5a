/*
 * Binds an area to its modem, which also owns it as its Qt parent.
 */
#include "MmArea.h"

#include "ModemManagerModem.h"

MmArea::MmArea(ModemManagerModem &modem) : QObject(&modem), modem_(modem) {}
