// A 1-bit picture in memory: the form in which glyphs and fixed pictures are drawn on the LCD.
#pragma once

// Rows top to bottom, leftmost pixel in the most significant bit, a set bit is black. The record
// does not own its data.
struct bitmap {
    const unsigned char* data;
    int width;
    int height;
    int bytesPerRow;
};
