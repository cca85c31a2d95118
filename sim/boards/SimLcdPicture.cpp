// Renderings of the simulated LCD as terminal text and as a PNG picture.
#include "boards/SimLcdPicture.h"

#include "OutputFile.h"

int SimLcdScreen::pixel(int plane, int row, int column) const
{
    // Any plane number other than 2 reads plane 1.
    const auto& bytes = plane == 2 ? plane2 : plane1;
    // Row and column must lie in 0..159, since nothing here checks them. For example, row 3 and
    // column 13 read byte 3*20+13/8 = 61, bit 7-5 = 2, so column 0 is the most significant bit.
    return (bytes[size_t(row * BYTES_PER_ROW + column / 8)] >> (7 - column % 8)) & 1;
}

namespace SimLcdPicture {

QString text(const SimLcdScreen& screen)
{
    // The mode is printed in hex after a literal "0x", so the blink mode 0x109 reads "0x109".
    QString result = QStringLiteral("LCD mode 0x%1  contrast %2  bias %3")
                         .arg(screen.displayMode, 0, 16)
                         .arg(screen.contrast)
                         .arg(screen.bias);
    if (screen.blinking())
        result += QStringLiteral("  blinking: '1' black in phase 1 only, '2' black in phase 2 only");
    result += QLatin1Char('\n');
    // Room for 160 rows of 160 marks plus a newline each.
    result.reserve(result.size() + SimLcdScreen::HEIGHT * (SimLcdScreen::WIDTH + 1));
    for (int row = 0; row < SimLcdScreen::HEIGHT; ++row) {
        for (int column = 0; column < SimLcdScreen::WIDTH; ++column) {
            const int first = screen.pixel(1, row, column);
            // When not blinking, `second` equals `first`, so only '#' and '.' can appear.
            const int second = screen.blinking() ? screen.pixel(2, row, column) : first;
            char mark = '.';
            if (first && second)
                mark = '#';
            else if (first)
                mark = '1';
            else if (second)
                mark = '2';
            result += QLatin1Char(mark);
        }
        result += QLatin1Char('\n');
    }
    return result;
}

QImage image(const SimLcdScreen& screen)
{
    const int phaseWidth = SimLcdScreen::WIDTH * SCALE;
    const int phases = screen.blinking() ? 2 : 1;
    // A blinking screen is 2*320+8 = 648 pixels wide, otherwise 320. It is always 320 high.
    QImage picture(phases * phaseWidth + (phases - 1) * PHASE_GAP, SimLcdScreen::HEIGHT * SCALE,
                   QImage::Format_RGB32);
    // Every pixel inside a phase is overwritten below, so only the PHASE_GAP columns keep this
    // colour.
    picture.fill(GAP);
    for (int phase = 0; phase < phases; ++phase) {
        const int x0 = phase * (phaseWidth + PHASE_GAP);
        for (int y = 0; y < picture.height(); ++y) {
            // Each phase writes into its own run of the scan line, starting x0 pixels in.
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y)) + x0;
            for (int x = 0; x < phaseWidth; ++x)
                line[x] = screen.pixel(phase + 1, y / SCALE, x / SCALE) ? INK : BACKGROUND;
        }
    }
    return picture;
}

bool writePng(const SimLcdScreen& screen, const QString& path, QString* error)
{
    return OutputFile::writePng(path, image(screen), error);
}

}  // namespace SimLcdPicture
