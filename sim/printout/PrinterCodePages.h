// The code pages of the two printers, as a picture of a print job reads their bytes back.
#pragma once

#include <QChar>

// The character a byte prints: printable ASCII (0x20 to 0x7E) and the code page's upper half.
// A null QChar for a control byte or a byte the code page leaves undefined.
namespace PrinterCodePages {

// IBM code page 437, the internal thermal printer's.
QChar codePage437(unsigned char byte);
// HP Roman-8, the symbol set the external PCL printer is set to.
QChar roman8(unsigned char byte);

}  // namespace PrinterCodePages
