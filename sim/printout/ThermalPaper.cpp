// The simulated thermal printer's reading of a job, line buffer by line buffer.
#include "printout/ThermalPaper.h"

#include "printout/PaperGlyphs.h"
#include "printout/PrinterCodePages.h"
#include "printout/TranscriptRows.h"

#include <map>
#include <vector>

namespace {

using namespace ThermalPaper;

constexpr char ESC = 0x1B;
constexpr char LF = 0x0A;

// The small and turned attributes are captured when the byte is read, not when the line is
// printed.
struct BufferedChar {
    QChar c;
    bool small;
    bool turned;
};

// y is the dot row where the raster starts. rows holds RASTER_BYTES bytes for each dot row.
struct Raster {
    int y;
    QByteArray rows;
};

struct PlacedChar {
    QChar c;
    int x, y;
    bool small;
    bool turned;
};

class Reader {
public:
    explicit Reader(const QByteArray& job) : job(job) {}

    PrintedJob read()
    {
        while (at < job.size())
            step();
        // Prints any line that was still in the buffer when the job ended without a line feed.
        flush();
        return render();
    }

private:
    void step()
    {
        const char byte = job[at++];
        if (byte == LF) {
            // A line feed prints the buffer, which itself feeds one line. Only an empty buffer
            // needs a separate feed, for a blank line.
            if (!flush())
                feed(LINE_DOTS);
        } else if (byte == ESC) {
            command();
        } else if (const QChar c = PrinterCodePages::codePage437(uchar(byte)); !c.isNull()) {
            buffer.push_back({c, small, turned});
        } else {
            mark(QStringLiteral("<0x%1>").arg(uchar(byte), 2, 16, QLatin1Char('0')));
        }
    }

    // Argument bytes of a command; false, with the cut named, when the job ends first.
    bool arguments(int count, const char* name)
    {
        // When the job is too short, `at` jumps to its end, so reading stops after the marker.
        if (at + count <= job.size())
            return true;
        mark(*name ? QStringLiteral("<ESC %1 cut off>").arg(QLatin1String(name)) : QStringLiteral("<ESC cut off>"));
        at = int(job.size());
        return false;
    }

    void command()
    {
        if (!arguments(1, ""))
            return;
        const char code = job[at++];
        switch (code) {
        // ESC @ changes no state here.
        case '@':
            return;
        case 'C':
            // ESC C has one argument byte, which is skipped unread.
            if (arguments(1, "C"))
                ++at;
            return;
        case 't':
            // Only code table 1 is accepted without a marker.
            if (arguments(1, "t") && job[at++] != 1)
                mark(QStringLiteral("<ESC t %1>").arg(int(uchar(job[at - 1]))));
            return;
        case 's':
            if (arguments(1, "s")) {
                const char density = job[at++];
                if (density != 0x60 && density != 0x62 && density != 0x63)
                    mark(QStringLiteral("<ESC s 0x%1>").arg(uchar(density), 2, 16, QLatin1Char('0')));
            }
            return;
        case '!':
            if (arguments(1, "!"))
                small = (uchar(job[at++]) & 0x80) != 0;
            return;
        case '{':
            if (arguments(1, "{")) {
                // The buffered line is printed first, so the characters after the change start a
                // new line.
                flush();
                turned = (job[at++] & 0x01) != 0;
            }
            return;
        case 'd':
            if (arguments(1, "d")) {
                flush();
                feed(uchar(job[at++]) * LINE_DOTS);
            }
            return;
        case 'e':
            if (arguments(1, "e")) {
                flush();
                // Feeding back lowers y but leaves `farthest` unchanged.
                feed(-uchar(job[at++]) * LINE_DOTS);
            }
            return;
        case '*':
            raster();
            return;
        default:
            mark(QStringLiteral("<ESC 0x%1>").arg(uchar(code), 2, 16, QLatin1Char('0')));
        }
    }

    void raster()
    {
        if (!arguments(3, "*"))
            return;
        // Any byte other than 'b' after the '*' is marked and consumed alone, and its count bytes
        // are then read as ordinary data.
        if (job[at] != 'b') {
            mark(QStringLiteral("<ESC * 0x%1>").arg(uchar(job[at]), 2, 16, QLatin1Char('0')));
            ++at;
            return;
        }
        // The row count comes low byte first: 0x40 0x01 gives 64 + 256 = 320 rows.
        const int rows = uchar(job[at + 1]) + 256 * uchar(job[at + 2]);
        at += 3;
        // Pending text is printed before the raster, so it lands above the raster.
        flush();
        const int bytes = rows * RASTER_BYTES;
        if (at + bytes > job.size()) {
            mark(QStringLiteral("<raster of %1 rows cut off>").arg(rows));
            at = int(job.size());
            return;
        }
        rasters.push_back({y, job.mid(at, bytes)});
        // One transcript entry spans all of the raster's rows.
        transcript.append(y, rows, QStringLiteral("<raster %1 x %2>").arg(PAPER_DOTS).arg(rows));
        at += bytes;
        // Each raster row takes one dot of paper.
        feed(rows);
    }

    void feed(int dots)
    {
        y += dots;
        farthest = std::max(farthest, y);
    }

    void mark(const QString& text) { markers.append(text); }

    // Prints the line buffer at the paper's position; true when it held anything.
    bool flush()
    {
        // Markers collected since the last flush are placed at the paper's current position, ahead
        // of the line about to print.
        for (const QString& marker : markers)
            transcript.append(y, 0, marker);
        markers.clear();
        if (buffer.empty())
            return false;
        int x = LEFT_MARGIN;
        for (const BufferedChar& b : buffer) {
            const int width = b.small ? SMALL_CELL_WIDTH : CELL_WIDTH;
            // Turned characters are placed from the right edge of the paper, mirroring their
            // upright position.
            const int placedX = b.turned ? PAPER_DOTS - x - width : x;
            chars.push_back({b.c, placedX, y, b.small, b.turned});
            // The column is taken from the centre of the cell on the normal cell grid, so small
            // characters share the columns of normal ones.
            const int column = (placedX + width / 2 - LEFT_MARGIN) / CELL_WIDTH;
            transcript.put(y, LINE_DOTS, column, readAs(b));
            x += width;
        }
        buffer.clear();
        feed(LINE_DOTS);
        return true;
    }

    // How a person reads a character: a turned 6 is a 9, and small digits are superscripts.
    static QChar readAs(const BufferedChar& b)
    {
        QChar c = b.c;
        if (b.turned && (c == u'6' || c == u'9'))
            c = c == u'6' ? u'9' : u'6';
        return b.small ? TranscriptRows::superscript(c) : c;
    }

    PrintedJob render() const
    {
        // Starting from min(0, y) lets paper fed back above the start extend the picture upward;
        // the bottom reaches at least as far as the paper went out.
        int top = std::min(0, y), bottom = std::max(y, farthest);
        for (const PlacedChar& c : chars) {
            top = std::min(top, c.y);
            bottom = std::max(bottom, c.y + CELL_HEIGHT);
        }
        for (const Raster& r : rasters) {
            top = std::min(top, r.y);
            bottom = std::max(bottom, r.y + int(r.rows.size()) / RASTER_BYTES);
        }
        PrintedJob printed;
        // The picture is at least one pixel high, even for a job that put nothing on paper.
        printed.picture = PaperGlyphs::blankPaper(PAPER_DOTS, std::max(bottom - top, 1));
        for (const PlacedChar& c : chars) {
            // Normal glyphs are drawn twice their size, centred in their cell; a turned small
            // glyph stands at the top of its line, as a superscript.
            if (c.small)
                PaperGlyphs::draw(printed.picture, c.c, c.x, c.y - top, 1, c.turned);
            else
                PaperGlyphs::draw(printed.picture, c.c, c.x + 1, c.y - top + 1, 2, c.turned);
        }
        for (const Raster& r : rasters)
            drawRaster(printed.picture, r, r.y - top);
        // The transcript covers the paper from its top to the farthest point it reached, one line
        // every LINE_DOTS dots.
        printed.transcript = transcript.lines(top, std::max(y, farthest), LINE_DOTS);
        return printed;
    }

    // Raster bits are read with the most significant bit first. Only ink dots are written, so text
    // already drawn under a raster stays visible.
    static void drawRaster(QImage& paper, const Raster& raster, int top)
    {
        const int rows = int(raster.rows.size()) / RASTER_BYTES;
        for (int row = 0; row < rows; ++row) {
            uchar* line = paper.scanLine(top + row);
            const char* bits = raster.rows.constData() + row * RASTER_BYTES;
            for (int dot = 0; dot < PAPER_DOTS; ++dot) {
                if (bits[dot / 8] & (0x80 >> (dot % 8)))
                    line[dot] = PaperGlyphs::INK;
            }
        }
    }

    const QByteArray& job;
    int at = 0;
    int y = 0;
    // The paper fed out so far: feeding it back does not take it in again.
    int farthest = 0;
    bool small = false;
    bool turned = false;
    std::vector<BufferedChar> buffer;
    QStringList markers;
    std::vector<PlacedChar> chars;
    std::vector<Raster> rasters;
    TranscriptRows transcript;
};

}  // namespace

namespace ThermalPaper {

PrintedJob decode(const QByteArray& job)
{
    return Reader(job).read();
}

}  // namespace ThermalPaper
