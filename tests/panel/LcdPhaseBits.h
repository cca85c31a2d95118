// The LCD picture that "lcd png" writes, read back as the page's pixel string.
#pragma once

#include "boards/SimLcdPicture.h"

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
