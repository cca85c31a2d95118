// What the simulated LCD shows: a snapshot of its planes and its renderings as text and picture.
#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

// The board's LCD state at one moment: both image planes as the band packets left them (20 bytes
// per row, leftmost pixel in the most significant bit, a set bit black), the display mode, and
// the contrast and bias last set.
struct SimLcdScreen {
    static constexpr int WIDTH = 160;
    static constexpr int HEIGHT = 160;
    static constexpr int BYTES_PER_ROW = 20;
    static constexpr int PLANE_BYTES = HEIGHT * BYTES_PER_ROW;
    static constexpr uint16_t NORMAL_MODE = 1;
    // Planes 1 and 2 shown in turn. Any mode other than this one shows plane 1.
    static constexpr uint16_t BLINK_MODE = 0x109;

    std::array<unsigned char, PLANE_BYTES> plane1{};
    std::array<unsigned char, PLANE_BYTES> plane2{};
    uint16_t displayMode = NORMAL_MODE;
    uint16_t contrast = 0;
    uint16_t bias = 0;

    bool blinking() const { return displayMode == BLINK_MODE; }
    // 1 for a black pixel of plane 1 or 2.
    int pixel(int plane, int row, int column) const;
};

// Renderings of a screen for a person.
namespace SimLcdPicture {

// Each LCD pixel is this many picture pixels square.
constexpr int SCALE = 2;
// Picture pixels between the two phases of a blinking screen.
constexpr int PHASE_GAP = 8;
constexpr QRgb INK = 0xFF1E2A1E;
constexpr QRgb BACKGROUND = 0xFFC4D2B0;
constexpr QRgb GAP = 0xFF505050;

// A header line, then one line of 160 characters per row: '#' black, '.' white. A blinking
// screen marks the pixels where its phases differ: '1' black in phase 1 only, '2' in phase 2 only.
QString text(const SimLcdScreen& screen);
// The screen as the operator sees it, in LCD colours, SCALE times enlarged; a blinking screen
// shows phase 1 (plane 1) and phase 2 (plane 2) side by side, PHASE_GAP apart.
QImage image(const SimLcdScreen& screen);
// Writes image() as a PNG file as OutputFile::writePng does: a regular file through a temporary
// file, so a viewer never sees half a file; a device or a named pipe in place. False, with the
// reason in `error`, when it cannot be written.
bool writePng(const SimLcdScreen& screen, const QString& path, QString* error);

}  // namespace SimLcdPicture
