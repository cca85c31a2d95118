// oxelfontsheet: a PNG sheet of LCD planes showing every glyph of the five fonts, the symbol
// keys, sample texts in each font and the fixed pictures, enlarged for checking by eye.
// Usage: oxelfontsheet OUTPUT.png [TEXT]  (TEXT, UTF-8, is laid out in every font instead of the
// samples: a clock time, the run-button and unit symbols, and words whose E, F and L show the
// spacing of those capitals).
#include "machine/fonts/LargeProFont.h"
#include "machine/fonts/MediumProFont.h"
#include "machine/fonts/OxelBitmaps.h"
#include "machine/fonts/ResultProFont.h"
#include "machine/fonts/SmallMonoFont.h"
#include "machine/fonts/ThinMonoFont.h"
#include "OutputFile.h"
#include "StartingOutputs.h"
#include "QuietDebugOutput.h"
#include "SheetOptions.h"
#include "machine/lcd/LcdImage.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int SCALE = 4;
constexpr int MARGIN = 4;
constexpr irect FULL_SCREEN = {0, 0, 160, 160};

// One titled plane of the sheet.
struct Page {
    QString title;
    std::unique_ptr<LcdImage> plane;
};

// Draws a text glyph by glyph at (top, left) in copy mode, as the LCD's text drawing does.
void drawText(LcdImage& plane, const OxelFont& font, int top, int left, const QByteArray& text)
{
    QList<const glyph*> glyphs;
    QList<int> offsets;
    font.getGlyphList(text.constData(), glyphs, offsets);
    for (int i = 0; i < glyphs.size(); ++i) {
        const glyph* g = glyphs.at(i);
        if (left + offsets.at(i) < 160)
            plane.writeBitmap({left + offsets.at(i), top}, {g->bits, g->width, g->height, g->bytesPerRow()},
                              FULL_SCREEN, 1);
    }
}

// The font's whole repertoire, then its UNDEFINED block and the samples, in lines that fit the
// screen; as many planes as it takes.
template <typename Font>
void addFontPages(std::vector<Page>& pages, const QList<QByteArray>& samples)
{
    const Font font;
    const int step = font.getHeight() + 5;
    QList<QByteArray> lines(1);
    for (const glyph* g : Font::thechars) {
        if (font.getTextWidth(lines.last() + g->key) > 150)
            lines.append(QByteArray());
        lines.last() += g->key;
    }
    lines.append(QByteArray("\xe2\x82\xac = undefined"));  // the euro sign is in no font
    lines += samples;
    int row = 160;
    for (const QByteArray& line : lines) {
        if (row + step > 158) {
            pages.push_back({QString::fromLatin1(font.getName()) + QStringLiteral(" %1").arg(pages.size()),
                             std::make_unique<LcdImage>(nullptr)});
            row = 2;
        }
        drawText(*pages.back().plane, font, row, 2, line);
        row += step;
    }
}

void addPicturePages(std::vector<Page>& pages)
{
    auto logo = std::make_unique<LcdImage>(nullptr);
    logo->writeBitmap({0, 0}, OxelBitmaps::OxelLogo, FULL_SCREEN, 1);
    logo->writeBitmap({72, 50}, OxelBitmaps::OxelLogoTM, FULL_SCREEN, 1);
    logo->writeBitmap({48, 100}, OxelBitmaps::OxelButton, FULL_SCREEN, 1);
    pages.push_back({QStringLiteral("OxelLogo, OxelLogoTM, OxelButton"), std::move(logo)});
    auto warning = std::make_unique<LcdImage>(nullptr);
    warning->writeBitmap({28, 48}, OxelBitmaps::Exclamation, FULL_SCREEN, 1);
    const MediumProFont medium;
    drawText(*warning, medium, 10, 10, QByteArray("Press \xce\x98  \xc5\xbd Menu"));
    pages.push_back({QStringLiteral("Exclamation"), std::move(warning)});
}

QImage planeImage(const LcdImage& plane)
{
    QImage picture(160, 160, QImage::Format_RGB32);
    for (int row = 0; row < 160; ++row)
        for (int column = 0; column < 160; ++column)
            picture.setPixel(column, row, plane.getPixel(row, column) ? qRgb(0, 0, 0) : qRgb(236, 240, 226));
    return picture.scaled(160 * SCALE, 160 * SCALE);
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any descriptor of the tool's own: an output may be written only through these.
    StartingOutputs::record();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const char* const usage = "usage: oxelfontsheet OUTPUT.png [TEXT]\n";
    if (argc < 2 || argc > 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (const int answered = SheetOptions::answerOption("oxelfontsheet", argv[1], usage); answered >= 0)
        return answered;
    const QList<QByteArray> samples = argc > 2 ? QList<QByteArray>{QByteArray(argv[2])}
                                               : QList<QByteArray>{"10:05 Press \xce\x98 x10\xce\xbbL", "Lectura FEHLER"};
    std::vector<Page> pages;
    addFontPages<LargeProFont>(pages, samples);
    addFontPages<MediumProFont>(pages, samples);
    addFontPages<ResultProFont>(pages, samples);
    addFontPages<SmallMonoFont>(pages, samples);
    addFontPages<ThinMonoFont>(pages, samples);
    addPicturePages(pages);

    const int columns = 3;
    const int cellW = 160 * SCALE + 2 * MARGIN;
    const int cellH = 160 * SCALE + 2 * MARGIN + 20;
    const int rows = int(pages.size() + columns - 1) / columns;
    QImage sheet(columns * cellW, rows * cellH, QImage::Format_RGB32);
    sheet.fill(qRgb(120, 120, 120));
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    for (size_t i = 0; i < pages.size(); ++i) {
        const int x = int(i % columns) * cellW + MARGIN;
        const int y = int(i / columns) * cellH + MARGIN;
        painter.drawText(QPoint(x, y + 14), pages[i].title);
        painter.drawImage(QPoint(x, y + 20), planeImage(*pages[i].plane));
    }
    painter.end();
    QString error;
    if (!OutputFile::writePng(QString::fromLocal8Bit(argv[1]), sheet, &error)) {
        std::fprintf(stderr, "oxelfontsheet: cannot write %s: %s\n", argv[1], qPrintable(error));
        return 1;
    }
    return 0;
}
