// Transcript rows placed by paper position, with blank lines for fed paper.
#include "printout/TranscriptRows.h"

#include <algorithm>

// Rows are made on first use at their top; a row's height grows to the largest height any print
// there asked for, so lines() counts the full paper it took before looking for blank gaps.
TranscriptRows::Row& TranscriptRows::row(int top, int height)
{
    Row& r = rows[top];
    r.height = std::max(r.height, height);
    return r;
}

void TranscriptRows::put(int top, int height, int column, QChar c)
{
    Row& r = row(top, height);
    // A space prints no ink: it neither lengthens a row nor covers a character.
    if (c == u' ' && column >= r.text.size())
        return;
    // A column left of the row's start, such as -2, prepends two spaces, which moves every
    // character already in the row two places right, then writes at column 0.
    if (column < 0) {
        r.text.prepend(QString(-column, u' '));
        column = 0;
    }
    if (r.text.size() <= column)
        r.text.append(QString(column + 1 - r.text.size(), u' '));
    if (c != u' ' || r.text[column] == u' ')
        r.text[column] = c;
}

void TranscriptRows::append(int top, int height, const QString& text)
{
    row(top, height).notes.append(text);
}

QStringList TranscriptRows::lines(int start, int end, int lineHeight) const
{
    QStringList out;
    auto blanks = [&](int gap) {
        // Gaps round to the nearest line: with lineHeight 30, a gap of 44 gives (44 + 15) / 30 = 1
        // empty line, and a gap of 45 gives 2.
        for (int n = (gap + lineHeight / 2) / lineHeight; n > 0; --n)
            out.append(QString());
    };
    int paperEnd = start;
    // The map yields tops in ascending order; paperEnd keeps the lowest bottom reached so far, so
    // a row overlapping earlier paper adds no blank lines.
    for (const auto& [top, r] : rows) {
        if (top > paperEnd)
            blanks(top - paperEnd);
        out.append(r.text + r.notes);
        paperEnd = std::max(paperEnd, top + r.height);
    }
    if (end > paperEnd)
        blanks(end - paperEnd);
    return out;
}

QChar TranscriptRows::superscript(QChar c)
{
    static const char16_t digits[] = u"\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077\u2078\u2079";
    // The table holds the superscripts of 0 to 9 in order, indexed by the digit's offset from '0'.
    if (c >= u'0' && c <= u'9')
        return QChar(digits[c.unicode() - u'0']);
    return c;
}
