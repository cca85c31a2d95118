// Whole-or-nothing appends to the 64-byte text buffer.
#include "machine/Buffer64.h"

#include <cstring>

void Buffer64::append(char c)
{
    if (length > SIZE - 2)
        return;
    text[length++] = c;
    text[length] = '\0';
}

void Buffer64::append(const char* s)
{
    // Never look further than what could fit, so an overlong text costs no more than 64 bytes.
    const size_t count = strnlen(s, SIZE);
    append(int(count), s);
}

void Buffer64::append(int n, const char* s)
{
    if (n < 0 || length + n >= SIZE)
        return;
    std::memcpy(text + length, s, size_t(n));
    length += n;
    text[length] = '\0';
}

void Buffer64::append(const Buffer64& other)
{
    append(other.length, other.text);
}
