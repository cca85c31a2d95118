// The page's pixel strings ('1' black, one character per pixel, row by row) of the LCD picture that
// "lcd png" writes and of the program's own screen planes.
#pragma once

#include "boards/SimLcdPicture.h"
#include "machine/lcd/LcdImage.h"

#include <QImage>
#include <QString>

// One blink phase (1 or 2) of a screen written by "lcd png", as the page's pixel string: '1' black.
inline QString phaseBits(const QImage& picture, int phase)
{
    const int left = phase == 1 ? 0 : SimLcdScreen::WIDTH * SimLcdPicture::SCALE + SimLcdPicture::PHASE_GAP;
    QString bits;
    bits.reserve(SimLcdScreen::WIDTH * SimLcdScreen::HEIGHT);
    for (int row = 0; row < SimLcdScreen::HEIGHT; ++row) {
        for (int column = 0; column < SimLcdScreen::WIDTH; ++column)
            bits.append(picture.pixel(left + column * SimLcdPicture::SCALE, row * SimLcdPicture::SCALE) == SimLcdPicture::INK
                            ? QLatin1Char('1') : QLatin1Char('0'));
    }
    return bits;
}

// The first `rows` rows of one of the program's screen planes.
inline QString planeBits(const LcdImage& plane, int rows = SimLcdScreen::HEIGHT)
{
    QString bits;
    bits.reserve(rows * SimLcdScreen::WIDTH);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < SimLcdScreen::WIDTH; ++column)
            bits.append(plane.getPixel(row, column) ? QLatin1Char('1') : QLatin1Char('0'));
    }
    return bits;
}
