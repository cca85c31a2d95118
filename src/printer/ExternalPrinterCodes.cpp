// The external printer's character table: HP Roman-8, the symbol set its setup selects.
#include "printer/ExternalPrinter.h"

const prCode ExternalPrinter::printerCodes[20] = {
    {"¡", 1, "\xB8"}, {"º", 1, "\xFA"}, {"É", 1, "\xDC"}, {"Ü", 1, "\xDB"}, {"ß", 1, "\xDE"},
    {"à", 1, "\xC8"}, {"á", 1, "\xC4"}, {"ä", 1, "\xCC"}, {"ç", 1, "\xB5"}, {"è", 1, "\xC9"},
    {"é", 1, "\xC5"}, {"ê", 1, "\xC1"}, {"í", 1, "\xD5"}, {"ñ", 1, "\xB7"}, {"ó", 1, "\xC6"},
    {"ô", 1, "\xC2"}, {"ö", 1, "\xCE"}, {"ù", 1, "\xCB"}, {"ú", 1, "\xC7"}, {"ü", 1, "\xCF"},
};
