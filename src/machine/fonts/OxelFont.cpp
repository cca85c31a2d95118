// UTF-8 scanning, glyph lookup and layout shared by the five LCD fonts.
#include "machine/fonts/OxelFont.h"

#include "Log.h"

#include <QByteArray>

#include <utility>

namespace {
constexpr int MAX_CHAR_BYTES = 6;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}
}  // namespace

OxelFont::OxelFont(const char* name) : name(name)
{
    DPRINTF(LogLevel::ALL, ": begin: %s\n", name);
}

int OxelFont::identifyChar(const char* p)
{
    const auto first = static_cast<unsigned char>(p[0]);
    int length;
    if ((first & 0x80) == 0x00)
        return 1;
    if ((first & 0xE0) == 0xC0)
        length = 2;
    else if ((first & 0xF0) == 0xE0)
        length = 3;
    else if ((first & 0xF8) == 0xF0)
        length = 4;
    else if ((first & 0xFC) == 0xF8)
        length = 5;
    else if ((first & 0xFE) == 0xFC)
        length = 6;
    else
        return -1;
    // A NUL is no continuation byte, so a character cut short by the end of the text is invalid
    // and nothing past the terminator is read.
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(static_cast<unsigned char>(p[i])))
            return -1;
    }
    return length;
}

char* OxelFont::extractChar(char* dst, const char* src, int len)
{
    int i = 0;
    for (; i < len; ++i)
        dst[i] = src[i];
    dst[i] = '\0';
    return dst;
}

const glyph* OxelFont::findGlyph(const glyph* const* table, int count, const glyph& undefined,
                                 const char* utf8, int length)
{
    // The key buffer holds at most six bytes and the NUL; longer requests match no key.
    if (length < 1 || length > MAX_CHAR_BYTES)
        return &undefined;
    char character[8];
    extractChar(character, utf8, length);
    for (int i = 0; i < count; ++i) {
        if (table[i]->match(character))
            return table[i];
    }
    return &undefined;
}

template <typename OnGlyph>
void OxelFont::scanText(const char* text, OnGlyph onGlyph) const
{
    for (const char* p = text; *p != '\0';) {
        const int n = identifyChar(p);
        if (n < 0) {
            DPRINTF(LogLevel::ALL, ": INVALID utf8 string: %s\n", text);
            return;
        }
        onGlyph(getGlyph(p, n));
        p += n;
    }
}

int OxelFont::getGlyphList(const char* text, QList<const glyph*>& glyphs, QList<int>& offsets) const
{
    scanText(text, [&glyphs](const glyph* g) { glyphs.append(g); });
    int x = 0;
    if (!glyphs.isEmpty()) {
        const int gap = separation();
        x = -gap;
        for (const glyph* g : std::as_const(glyphs)) {
            x += gap;
            offsets.append(x);
            x += g->width;
        }
    }
    offsets.append(x);
    return x;
}

int OxelFont::getTextWidth(const char* text) const
{
    // The same sum as getGlyphList, without building lists.
    int count = 0;
    int sum = 0;
    scanText(text, [&count, &sum](const glyph* g) {
        ++count;
        sum += g->width;
    });
    return count == 0 ? 0 : sum + (count - 1) * separation();
}

void OxelFont::textInHex(const char* label, const char* text)
{
    if (!Log::Instance()->enabled(LogLevel::ALL))
        return;
    QByteArray dump;
    int remaining = 0;  // continuation bytes still to come in the current character
    for (const char* p = text; *p != '\0'; ++p) {
        dump += QByteArray::number(static_cast<unsigned char>(*p), 16).rightJustified(2, '0').prepend(' ');
        if (remaining > 0) {
            --remaining;
        } else {
            const int n = identifyChar(p);
            if (n < 0) {
                dump += '<';
                continue;
            }
            remaining = n - 1;
        }
        dump += remaining > 0 ? '-' : ' ';
    }
    DPRINTF(LogLevel::ALL, " %s: text: %s / %s\n", label, text, dump.constData());
}
