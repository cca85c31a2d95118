// Pixel widths of texts in the LCD fonts, to check that translated texts fit their screen lines.
#pragma once

#include <QHash>
#include <QString>

#include <initializer_list>
#include <utility>

// The glyph widths of one LCD font; a character the font lacks has no width.
class LcdFontWidths {
public:
    LcdFontWidths(std::initializer_list<std::pair<int, const char*>> groups)
    {
        for (const auto& [width, characters] : groups)
            for (const char32_t c : QString::fromUtf8(characters).toUcs4())
                widths.insert(c, width);
    }
    // The width of `utf8`, or -1 when a character of it is not in the font.
    int width(const char* utf8) const
    {
        int total = 0;
        for (const char32_t c : QString::fromUtf8(utf8).toUcs4()) {
            const int w = widths.value(c, -1);
            if (w < 0)
                return -1;
            total += w;
        }
        return total;
    }

private:
    QHash<char32_t, int> widths;
};

// Θ run button, ē Enter, ū Up, đ Down, π decimal point, κ decimal comma, λ superscript 9 slash.
inline const LcdFontWidths& largeFont()
{
    static const LcdFontWidths font{
        {4, "!,.:;|ilí¡"}, {5, "`"}, {6, " ']j"}, {7, "\"*[frt"}, {8, "(){}-I"}, {9, "^v"},
        {10, "/achknsuºßàáäñùúüç"}, {11, "$>?~bdeoxzèéêóôögpy"}, {12, "+<KPRTq"}, {13, "\\NSUÜ"},
        {14, "#&=ABCDEFGHJLMOQVWYZwÉđēū"}, {16, "%_0123456789Xm"}, {18, "@"}, {32, "Θ"},
    };
    return font;
}

inline const LcdFontWidths& mediumFont()
{
    static const LcdFontWidths font{
        {3, "!',.:;`|il¡í"}, {4, " \"()[]Ijt"}, {5, "={}efrºèéê"},
        {6, "*+<>?^~EFHJLTachknsuvÈÉßàáäçñùúü"}, {7, "$/\\_ABCDGKPRSUZbdgopqxyzÁÙÜóôö"},
        {8, "#&-0123456789OQVYmwđūπ"}, {9, "NX"}, {11, "M"}, {12, "%@Wē"}, {32, "Θ"},
    };
    return font;
}

inline const LcdFontWidths& resultFont()
{
    static const LcdFontWidths font{
        {2, "'il|"}, {3, ",./:;`¡í!"}, {4, " \"+\\^fjrtκπ()[]{}I"}, {5, "<>hknouyzºJ"},
        {6, "*=?_~ALNPRTUVXYabcdegpqsvxÜàáäçèéêñóôöùúüλ"}, {7, "$BCDEFHKSZÉß"},
        {8, "#&-@0123456789GMOQmwđū"}, {10, "%W"}, {12, "ē"}, {32, "Θ"},
    };
    return font;
}

inline const LcdFontWidths& thinFont()
{
    static const LcdFontWidths font{
        {5, " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
            "¡ºÉÜßàáäçèéêíñóôöùúüλ"},
        {8, "ūđ"}, {12, "ē"}, {32, "Θ"},
    };
    return font;
}
