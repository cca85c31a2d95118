// Rendering of font characters into glyph cells for the generator.
#include "TextRenderer.h"

#include <QFontDatabase>
#include <QPainter>

#include <cstdio>
#include <stdexcept>

TextRenderer::TextRenderer(const RenderStyle& style) : style(style)
{
    const int id = QFontDatabase::addApplicationFont(style.fontFile);
    if (id < 0)
        throw std::runtime_error("cannot load " + style.fontFile.toStdString() +
                                 " (Debian package fonts-dejavu-core)");
    family = QFontDatabase::applicationFontFamilies(id).value(0);
}

Ink TextRenderer::draw(const QString& text, int stretch) const
{
    QImage scratch(240, 120, QImage::Format_RGB32);
    scratch.fill(Qt::white);
    // Each file registers its own family name, so weight comes from the file chosen.
    QFont font(family);
    font.setPixelSize(style.pixelSize);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStretch(stretch);
    if (style.fontFile.contains(QLatin1String("Bold")))
        font.setBold(true);
    {
        QPainter painter(&scratch);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(60, SCRATCH_BASELINE), text);
    }
    QRect box;
    for (int y = 0; y < scratch.height(); ++y)
        for (int x = 0; x < scratch.width(); ++x)
            if (qGray(scratch.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return {scratch, box};
}

Ink TextRenderer::fitted(const QString& text, int maxWidth) const
{
    int stretch = 100;
    Ink ink = draw(text, stretch);
    if (style.widenDigits && text.size() == 1 && text.at(0).isDigit()) {
        // Clock digits fill their wide cells: widen while the ink still fits.
        for (int wider = stretch + 5; wider <= 130; wider += 5) {
            Ink next = draw(text, wider);
            if (next.box.width() > maxWidth - 1)
                break;
            ink = next;
        }
    }
    while (ink.box.width() > maxWidth && stretch > style.minStretch) {
        stretch = std::max(style.minStretch, std::min(stretch - 2, stretch * maxWidth / ink.box.width()));
        ink = draw(text, stretch);
    }
    return ink;
}

CellImage TextRenderer::render(const QString& text, int width, int height, const QByteArray& name) const
{
    const int available = width - style.rightGap;
    const Ink ink = fitted(text, available);
    if (ink.box.isEmpty())
        return CellImage(width, height);
    if (ink.box.width() > available)
        std::fprintf(stderr, "%s: %d columns cut\n", name.constData(), ink.box.width() - available);
    const int dx = (available - ink.box.width()) / 2 - ink.box.left();
    int dy = style.baseline - SCRATCH_BASELINE;
    // Ink below the cell moves up as far as the blank rows above allow (brackets and J in cells
    // without descender rows).
    if (ink.box.bottom() + dy >= height)
        dy -= std::max(0, std::min(ink.box.bottom() + dy - (height - 1), ink.box.top() + dy));

    // Drawn with spare rows above the cell, so that an accent reaching above it can be pulled down.
    const int spare = std::max(0, -(ink.box.top() + dy));
    CellImage tall(width, height + spare);
    for (int y = ink.box.top(); y <= ink.box.bottom(); ++y)
        for (int x = ink.box.left(); x <= ink.box.right(); ++x)
            if (qGray(ink.scratch.pixel(x, y)) < 128)
                tall.set(x + dx, y + dy + spare);
    int overflow = spare;
    auto blankRow = [&tall, width](int row) {
        for (int x = 0; x < width; ++x)
            if (tall.at(x, row))
                return false;
        return true;
    };
    // Accented capitals in short cells: first close the gap between accent and letter, then cut
    // what still sticks out at the top.
    for (int row = 1; overflow > 0 && row < tall.height() - 1; ++row) {
        if (!blankRow(row) || blankRow(row - 1))
            continue;
        for (int r = row; r > 0; --r)
            for (int x = 0; x < width; ++x)
                tall.set(x, r, tall.at(x, r - 1));
        for (int x = 0; x < width; ++x)
            tall.set(x, 0, false);
        --overflow;
    }
    CellImage cell(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            cell.set(x, y, tall.at(x, y + spare));
    if (overflow > 0 || ink.box.bottom() + dy >= height)
        std::fprintf(stderr, "%s: ink cut at the top or bottom\n", name.constData());
    return cell;
}

CellImage TextRenderer::tight(const QString& text, int maxWidth) const
{
    const Ink ink = fitted(text, maxWidth);
    CellImage cell(ink.box.width(), ink.box.height());
    for (int y = 0; y < ink.box.height(); ++y)
        for (int x = 0; x < ink.box.width(); ++x)
            cell.set(x, y, qGray(ink.scratch.pixel(ink.box.left() + x, ink.box.top() + y)) < 128);
    return cell;
}
