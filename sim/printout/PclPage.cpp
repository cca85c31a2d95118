// The simulated PCL printer's reading of a job: cursor, margins, fonts and pages.
#include "printout/PclPage.h"

#include "printout/PaperGlyphs.h"
#include "printout/PrinterCodePages.h"
#include "printout/TranscriptRows.h"

#include <QPainter>

#include <cctype>
#include <cmath>
#include <vector>

namespace {

using namespace PclPage;

constexpr char ESC = 0x1B;
// 720 / 6 = 120 decipoints.
constexpr double DEFAULT_LINE = 120.0;     // 6 lines per inch
constexpr double DEFAULT_TOP = 360.0;      // half an inch
constexpr double DEFAULT_PITCH = 10.0;

struct PlacedChar {
    QChar c;
    int x, y, scale;  // picture pixels: left edge and baseline
};

// lastLine is the last transcript line the page's transcript runs to. formFeed tells whether a
// form feed ended the page or the job's end or ESC E did.
struct Page {
    std::vector<PlacedChar> chars;
    TranscriptRows transcript;
    int lastLine = 0;
    bool formFeed = false;
};

// Rounds to the nearest pixel. For example, 72 decipoints is 72 * 150 / 720 = 15 pixels.
int pixels(double decipoints)
{
    return int(std::lround(decipoints * DPI / DECIPOINTS_PER_INCH));
}

class Reader {
public:
    explicit Reader(const QByteArray& job) : job(job) { reset(); }

    PrintedJob read()
    {
        while (at < job.size())
            step();
        // The last page is never ended by a form feed here; only a form-feed byte marks a page
        // that way.
        closePage(false);
        // A job that ends with its form feed leaves a fresh page behind, which prints nothing.
        if (pages.size() > 1 && pageEmpty() && page().transcript.empty())
            pages.pop_back();
        return render();
    }

private:
    // Printer defaults; the cursor at the first line of a fresh page.
    void reset()
    {
        lineSpacing = DEFAULT_LINE;
        topMargin = DEFAULT_TOP;
        leftMargin = 0.0;
        pitch[0] = pitch[1] = DEFAULT_PITCH;
        secondary = false;
        home();
    }

    void home()
    {
        // The first baseline is three quarters of a line below the top margin. With the defaults
        // that is 360 + 90 = 450 decipoints, about 94 pixels.
        firstBaseline = topMargin + 0.75 * lineSpacing;
        x = leftMargin;
        y = firstBaseline;
    }

    // Rounding keeps small vertical moves on the same transcript line.
    int line() const { return int(std::lround((y - firstBaseline) / lineSpacing)); }
    Page& page() { return pages.back(); }
    bool pageEmpty() { return page().chars.empty(); }

    void note(const QString& text) { page().transcript.append(line(), 1, text); }

    void closePage(bool formFeed)
    {
        page().lastLine = line();
        page().formFeed = formFeed;
    }

    void newPage(bool formFeed)
    {
        closePage(formFeed);
        pages.emplace_back();
        // Resetting this lets the new page report its own text that falls off the page.
        offPageLine = -1;
        home();
    }

    void step()
    {
        const uchar byte = uchar(job[at++]);
        switch (byte) {
        case 0x1B:
            command();
            return;
        case 0x0D:
            x = leftMargin;
            return;
        case 0x0A:
            y += lineSpacing;
            return;
        case 0x0C:
            newPage(true);
            return;
        case 0x0E:
            secondary = true;
            return;
        case 0x0F:
            secondary = false;
            return;
        default:
            break;
        }
        // A byte that Roman-8 leaves undefined is written into the transcript in hex, with nothing
        // drawn.
        const QChar c = PrinterCodePages::roman8(byte);
        if (c.isNull())
            note(QStringLiteral("<0x%1>").arg(byte, 2, 16, QLatin1Char('0')));
        else
            print(c);
    }

    void print(QChar c)
    {
        // At pitch 10 the advance is 72 decipoints, or 15 pixels, so the scale is 2. At pitch
        // 16.67 it is about 43 decipoints, or 9 pixels, so the scale is 1.
        const double advance = DECIPOINTS_PER_INCH / pitch[secondary ? 1 : 0];
        const int scale = pixels(advance) >= 12 ? 2 : 1;
        const int left = pixels(x) + 1, baseline = pixels(y);
        // The glyph's whole box must fit on the page. Otherwise the character is only noted, and
        // noted once per line.
        if (left + PaperGlyphs::GLYPH_WIDTH * scale > PAGE_WIDTH || baseline > PAGE_HEIGHT
            || baseline - PaperGlyphs::GLYPH_HEIGHT * scale < 0) {
            if (offPageLine != line())
                note(QStringLiteral("<off the page>"));
            offPageLine = line();
        } else {
            page().chars.push_back({c, left, baseline, scale});
            const double rowBaseline = firstBaseline + line() * lineSpacing;
            // A character counts as a superscript when the cursor sits more than one decipoint
            // above its line's baseline.
            const QChar read = y < rowBaseline - 1.0 ? TranscriptRows::superscript(c) : c;
            // The column is always measured in the primary pitch, so both fonts map onto one
            // column grid. For example, 144 decipoints past the margin at pitch 10 is column 2.
            const int column = int(std::lround((x - leftMargin) / (DECIPOINTS_PER_INCH / pitch[0])));
            page().transcript.put(line(), 1, column, read);
        }
        // The cursor advances even for a character that was not placed.
        x += advance;
    }

    void command()
    {
        // The start points at the ESC, so that shown() can reproduce the whole sequence in notes.
        const int start = at - 1;
        if (at >= job.size()) {
            note(QStringLiteral("<ESC cut off>"));
            return;
        }
        const uchar first = uchar(job[at++]);
        // Bytes outside 0x21 to 0x2F make two-byte sequences with no parameters.
        if (first < 0x21 || first > 0x2F) {
            if (first == 0x0E || first == 0x0F) {
                secondary = first == 0x0E;
            } else if (first == 'E') {
                // ESC E starts a new page only when the current one holds characters; otherwise it
                // only resets.
                if (!pageEmpty())
                    newPage(false);
                reset();
            } else {
                note(QStringLiteral("<ESC 0x%1>").arg(first, 2, 16, QLatin1Char('0')));
            }
            return;
        }
        char group = 0;
        // The optional group character lies in 0x60 to 0x7E, for example the "l" of "&l".
        if (at < job.size() && uchar(job[at]) >= 0x60 && uchar(job[at]) <= 0x7E)
            group = job[at++];
        for (;;) {
            const int valueStart = at;
            while (at < job.size() && (std::isdigit(uchar(job[at])) || job[at] == '+' || job[at] == '-'
                                       || job[at] == '.'))
                ++at;
            if (at >= job.size()) {
                note(QStringLiteral("<%1 cut off>").arg(shown(start, at)));
                return;
            }
            const QByteArray value = job.mid(valueStart, at - valueStart);
            const uchar parameter = uchar(job[at++]);
            // An upper-case parameter (0x40 to 0x5E) ends the sequence; a lower-case one (0x60 to
            // 0x7E) chains another.
            const bool last = parameter >= 0x40 && parameter <= 0x5E;
            if (!last && !(parameter >= 0x60 && parameter <= 0x7E)) {
                note(QStringLiteral("<%1>").arg(shown(start, at)));
                return;
            }
            // A lower-case parameter is turned into upper case by subtracting 0x20. For example,
            // "ESC &l6d2E" applies &lD with 6, then &lE with 2. Each rejected parameter is noted,
            // and parsing goes on.
            if (!apply(char(first), group, char(last ? parameter : parameter - 0x20), value))
                note(QStringLiteral("<%1>").arg(shown(start, at)));
            if (last)
                return;
        }
    }

    // The bytes of a command as text, with ESC written out.
    QString shown(int from, int to) const
    {
        // Skips the ESC byte itself and writes it out as "ESC".
        return QStringLiteral("ESC") + QString::fromLatin1(job.mid(from + 1, to - from - 1));
    }

    // Carries out one parameter; false when the page does not know or support it.
    bool apply(char first, char group, char parameter, const QByteArray& valueText)
    {
        bool numeric = false;
        const double value = valueText.toDouble(&numeric);
        const bool relative = valueText.startsWith('+') || valueText.startsWith('-');
        if (!numeric && !valueText.isEmpty())
            return false;
        // The key is the parameterised character, the group when there is one, and the upper-case
        // parameter, for example "&lD".
        const QByteArray key = QByteArray(1, first) + (group ? QByteArray(1, group) : QByteArray())
                               + QByteArray(1, parameter);
        if (key == "*rU")
            return value == 1;
        // &uD and &lP need a positive value; &lM accepts any value.
        if (key == "&uD" || key == "&lM" || key == "&lP")
            return value > 0 || key == "&lM";
        if (key == "&lA")
            return value == 26;
        if (key == "&lD" || key == "&lE") {
            if (key == "&lD" && value <= 0)
                return false;
            // Lines per inch become a spacing in decipoints: 8 lines per inch gives 90.
            if (key == "&lD")
                lineSpacing = DECIPOINTS_PER_INCH / value;
            else
                topMargin = value * lineSpacing;
            // Only an empty page is re-homed, so text already placed is never moved.
            if (pageEmpty())
                home();
            return true;
        }
        if (key == "&aL") {
            // The margin column is counted in the primary pitch: column 5 at pitch 10 is 360
            // decipoints.
            leftMargin = value * DECIPOINTS_PER_INCH / pitch[0];
            if (pageEmpty() || x < leftMargin)
                x = leftMargin;
            return true;
        }
        if (key == "&aV") {
            // An absolute vertical position is counted from the top margin, not from the top of
            // the page.
            y = relative ? y + value : topMargin + value;
            return true;
        }
        if (key == "&aH") {
            // An absolute horizontal position is counted from the page's left edge, not from the
            // left margin.
            x = relative ? x + value : value;
            return true;
        }
        // Only symbol set 8U is accepted; the text comparison means "8.0" is not.
        if (key == "(U" || key == ")U")
            return valueText == "8";
        if (first == '(' || first == ')') {
            const int font = first == '(' ? 0 : 1;
            if (group != 's')
                return false;
            switch (parameter) {
            case 'H':
                if (value <= 0)
                    return false;
                pitch[font] = value;
                return true;
            case 'P':
                return value == 0;
            case 'T':
            case 'S':
            case 'B':
            case 'V':
                return true;
            default:
                return false;
            }
        }
        return false;
    }

    PrintedJob render()
    {
        PrintedJob printed;
        const int count = int(pages.size());
        // The pages are stacked with a gap between each two. Two pages give 2 * 1754 + 10 = 3518
        // pixels of height.
        printed.picture = PaperGlyphs::blankPaper(PAGE_WIDTH, count * PAGE_HEIGHT + (count - 1) * PAGE_GAP);
        for (int i = 0; i < count; ++i) {
            const int top = i * (PAGE_HEIGHT + PAGE_GAP);
            if (i > 0)
                QPainter(&printed.picture).fillRect(0, top - PAGE_GAP, PAGE_WIDTH, PAGE_GAP, Qt::gray);
            for (const PlacedChar& c : pages[i].chars) {
                // The character's position is its baseline, so the glyph's top is its scaled
                // height above it.
                const int glyphTop = top + c.y - PaperGlyphs::GLYPH_HEIGHT * c.scale;
                PaperGlyphs::draw(printed.picture, c.c, c.x, glyphTop, c.scale, false);
            }
            printed.transcript += pages[i].transcript.lines(0, pages[i].lastLine, 1);
            if (pages[i].formFeed)
                printed.transcript.append(QStringLiteral("<form feed>"));
        }
        return printed;
    }

    const QByteArray& job;
    int at = 0;
    std::vector<Page> pages{1};
    double x = 0, y = 0;
    double lineSpacing = DEFAULT_LINE, topMargin = DEFAULT_TOP, leftMargin = 0, firstBaseline = 0;
    // Index 0 is the primary font's pitch, index 1 the secondary's; `secondary` chooses between
    // them.
    double pitch[2] = {DEFAULT_PITCH, DEFAULT_PITCH};
    bool secondary = false;
    // The line that last had text off the page, which its transcript names once.
    int offPageLine = -1;
};

}  // namespace

namespace PclPage {

PrintedJob decode(const QByteArray& job)
{
    return Reader(job).read();
}

}  // namespace PclPage
