// Small helpers shared by the board, camera and printer code and the file names the program makes.
#pragma once

#include <QString>

// Busy-waits at least `milliseconds` on the calling thread; 0 or less returns at once.
void millisleep(int milliseconds);

// The bytes as text, each as a blank and two lowercase hexadecimal digits (" 01 ab ff").
QString binToHexStr(const void* data, short length);

namespace Tools {

// The longest text safeFileName gives. A file name holds at most 255 bytes; the program puts at
// most two such parts into one name, beside a prefix, a time stamp and an extension of a few
// dozen characters ("diagnostic_" SERIAL "_yyMMddhhmmss.tar.gz").
inline constexpr int MAX_FILE_NAME_PART = 100;

// `text` made safe as part of a file name (a serial number, a sample ID): ASCII letters, digits,
// '_' and '-' stay, every other character becomes one '_', and only the first MAX_FILE_NAME_PART
// characters are kept, so an overlong text cannot make the name too long to create. Only the
// file name takes this form; stored and printed values keep theirs.
QString safeFileName(const QString& text);

}  // namespace Tools
