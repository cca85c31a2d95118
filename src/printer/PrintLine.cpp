// The working line a printer driver composes one printed line in.
#include "printer/PrintLine.h"

#include "machine/Buffer64.h"

#include <cstring>

void PrintLine::append(char c)
{
    append(1, &c);
}

void PrintLine::append(const char* s)
{
    // At most SIZE bytes are measured, so a text without a NUL is not scanned past that point.
    append(int(strnlen(s, SIZE)), s);
}

void PrintLine::append(int n, const char* s)
{
    // A negative count, or one that would leave no room for the NUL, appends nothing. At length
    // 120, an append of 8 bytes is dropped whole.
    if (n < 0 || length + n >= SIZE)
        return;
    std::memcpy(text + length, s, size_t(n));
    length += n;
    text[length] = '\0';
}

void PrintLine::append(const Buffer64& line)
{
    append(line.length, line.text);
}

void PrintLine::clear()
{
    length = 0;
    text[0] = '\0';
}
