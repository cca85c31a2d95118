// The internal printer's character table: IBM code page 437.
#include "printer/OxelInternalPrinter.h"

// Each entry maps one UTF-8 character to a single code page byte; utf8ToPrinterCode searches all
// 20 through std::size.
const prCode OxelInternalPrinter::printerCodes[20] = {
    {"¡", 1, "\xAD"}, {"º", 1, "\xA7"}, {"É", 1, "\x90"}, {"Ü", 1, "\x9A"}, {"ß", 1, "\xE1"},
    {"à", 1, "\x85"}, {"á", 1, "\xA0"}, {"ä", 1, "\x84"}, {"ç", 1, "\x87"}, {"è", 1, "\x8A"},
    {"é", 1, "\x82"}, {"ê", 1, "\x88"}, {"í", 1, "\xA1"}, {"ñ", 1, "\xA4"}, {"ó", 1, "\xA2"},
    {"ô", 1, "\x93"}, {"ö", 1, "\x94"}, {"ù", 1, "\x97"}, {"ú", 1, "\xA3"}, {"ü", 1, "\x81"},
};
