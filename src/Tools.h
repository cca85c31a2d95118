// Small helpers shared by the board, camera and printer code.
#pragma once

#include <QString>

// Busy-waits at least `milliseconds` on the calling thread; 0 or less returns at once.
void millisleep(int milliseconds);

// The bytes as text, each as a blank and two lowercase hexadecimal digits (" 01 ab ff").
QString binToHexStr(const void* data, short length);
