// The working line a printer driver composes one printed line in.
#pragma once

struct Buffer64;

// A composed line on its way to the printer: the caller's line (at most 63 bytes) with a leading
// space, the driver's unit rewrite (up to 92 bytes of printer commands, fewer the further right
// the units stand) and a line end added. Appends follow the Buffer64 rules (whole or nothing, always NUL-terminated), with room
// for the longest such line.
struct PrintLine {
    static constexpr int SIZE = 128;

    int length = 0;
    char text[SIZE] = {};

    void append(char c);
    void append(const char* s);
    // The first `n` bytes of `s`.
    void append(int n, const char* s);
    void append(const Buffer64& line);
    void clear();
};
