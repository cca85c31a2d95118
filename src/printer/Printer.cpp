// The printer driver base: character conversion and the shared text path.
#include "printer/Printer.h"

#include "Log.h"
#include "machine/FaultHandler.h"

#include <cstring>

int Printer::state = Printer::IDLE;

const prCode Printer::undefined = {"", 1, "\xDB"};

bool prCode::match(const char* utf8Char) const
{
    return std::strcmp(utf8Char, utf8) == 0;
}

Printer::Printer(QObject* parent) : QObject(parent) {}

int Printer::identifyUtf8Char(const char* text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    int length;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        length = 2;
    else if ((lead & 0xF0) == 0xE0)
        length = 3;
    else if ((lead & 0xF8) == 0xF0)
        length = 4;
    else if ((lead & 0xFC) == 0xF8)
        length = 5;
    else if ((lead & 0xFE) == 0xFC)
        length = 6;
    else
        return -1;
    // A NUL fails this test too, so the scan never runs past the end of the text.
    for (int i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return -1;
    return length;
}

char* Printer::extractChar(char* dst, const char* src, int n)
{
    std::memcpy(dst, src, size_t(n));
    dst[n] = '\0';
    return dst;
}

bool Printer::is_xTen9L(const char* text)
{
    return std::strncmp(text, "x10 /", 5) == 0;
}

bool Printer::is_WxTen9L(const char* text)
{
    return std::strncmp(text, "Wx10 /", 6) == 0;
}

const prCode* Printer::findCode(const prCode* table, int rows, const char* utf8Char)
{
    for (int i = 0; i < rows; ++i)
        if (table[i].match(utf8Char))
            return &table[i];
    return &undefined;
}

int Printer::toPrinterCodes(const char* utf8Text, Buffer64& out)
{
    int columns = 0;
    for (const char* at = utf8Text; *at != '\0';) {
        const int length = identifyUtf8Char(at);
        if (length < 0) {
            reportFault(e_fault(800), LOC_SHORT);
            return columns;
        }
        if (length == 1) {
            if (*at >= 0x20 && *at <= 0x7E) {
                out.append(*at);
                ++columns;
            }
        } else {
            char character[12];
            const prCode* code = utf8ToPrinterCode(extractChar(character, at, length), length);
            out.append(code->code);
            columns += code->count;
        }
        at += length;
    }
    return columns;
}

void Printer::print_text(bool centre, const char* utf8Text)
{
    Buffer64 codes;
    const int columns = toPrinterCodes(utf8Text, codes);
    Buffer64 line;
    if (centre)
        for (int i = (getPrintOutWidth() - columns) / 2; i > 0; --i)
            line.append(' ');
    line.append(codes);
    print(line, true, true);
}

void Printer::print(Buffer64& line, bool lineEnd, bool leadingSpace)
{
    // The working copy has room for the unit rewrite's printer commands, the margin and the line
    // end on top of a full caller's line, so no composed line is lost to its buffer.
    PrintLine copy;
    if (leadingSpace)
        copy.append(' ');
    copy.append(line);
    format_xTen9L(copy.text, copy, lineEnd);
    formatLine(copy, lineEnd, false);
    print(unsigned(copy.length), reinterpret_cast<const unsigned char*>(copy.text));
}

namespace {

// [space] text [line end] into a fresh buffer of the same kind, then back into `line`.
template <typename Line>
void addMarginAndLineEnd(Line& line, const char* lineEnd, bool leadingSpace)
{
    Line built;
    if (leadingSpace)
        built.append(' ');
    built.append(line.length, line.text);
    if (lineEnd)
        built.append(lineEnd);
    line = built;
}

}  // namespace

void Printer::formatBuffer(Buffer64& line, bool lineEnd, bool leadingSpace)
{
    addMarginAndLineEnd(line, lineEnd ? linefeed_char() : nullptr, leadingSpace);
}

void Printer::formatLine(PrintLine& line, bool lineEnd, bool leadingSpace)
{
    addMarginAndLineEnd(line, lineEnd ? linefeed_char() : nullptr, leadingSpace);
}

void Printer::lineFeed(int count)
{
    Buffer64 ends;
    for (int i = 0; i < count; ++i)
        ends.append(linefeed_char());
    print(unsigned(ends.length), reinterpret_cast<const unsigned char*>(ends.text));
}

int Printer::getPrinterState()
{
    return NORMAL_STATUS;
}

bool Printer::isPrinterBusy()
{
    return printerBusy;
}

int Printer::getCommError()
{
    return commError;
}

const char* Printer::findUnits(const char* text)
{
    const char* at = text;
    while (*at != '\0' && !is_xTen9L(at) && !is_WxTen9L(at))
        ++at;
    return *at == '\0' ? nullptr : at;
}

bool Printer::rewriteUnits(const char* text, PrintLine& line, const char* units, const char* glyph)
{
    const char* at = findUnits(text);
    if (!at)
        return false;
    // The text holds a unit text, so it is not empty.
    const char last = text[std::strlen(text) - 1];
    PrintLine rebuilt;
    rebuilt.append(int(at - text), text);
    rebuilt.append(units);
    if (last == 'L' || last == 'l')
        rebuilt.append(last);
    rebuilt.append(glyph);
    line = rebuilt;
    return true;
}
