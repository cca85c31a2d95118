// The internal thermal printer's paper: one job's bytes turned into its picture and transcript.
#pragma once

#include "printout/PrintedJob.h"

#include <QByteArray>

// How the simulated thermal printer puts its commands on paper. The paper is 448 dots wide.
// Text is laid from a left margin of 14 dots in 12 x 24 dot cells (35 columns across), and in
// 5 x 12 dot cells in the small print mode; a text line takes 30 dots of paper.
// - Printable bytes go to the line buffer in code page 437 (0x20 to 0x7E and 0x80 to 0xFF).
// - LF prints the buffer and feeds the paper one line (a blank line when the buffer is empty).
// - ESC d n prints the buffer, then feeds n lines; ESC e n prints it, then feeds n lines back.
// - ESC ! n sets the print mode for the characters that follow: bit 7 the small print.
// - ESC { n prints the buffer, then turns upside-down printing on (bit 0 set) or off: turned
//   characters are rotated by 180 degrees about the middle of the paper.
// - ESC * b nL nH prints the buffer, then nL + 256 nH raster rows of 56 bytes follow, one dot
//   a bit, leftmost dot in the high bit; the paper moves one dot per row.
// - ESC @ and ESC C n are accepted; ESC t n must select table 1 and ESC s n one of the three
//   densities (0x60, 0x62, 0x63).
// Printing a buffer that holds anything moves the paper one line on. Any other command or
// control byte, a wrong argument and a sequence cut off by the end of the job are named in the
// transcript in angle brackets and print nothing.
namespace ThermalPaper {

constexpr int PAPER_DOTS = 448;
constexpr int RASTER_BYTES = PAPER_DOTS / 8;
constexpr int LEFT_MARGIN = 14;
constexpr int CELL_WIDTH = 12;
constexpr int CELL_HEIGHT = 24;
constexpr int SMALL_CELL_WIDTH = 5;
constexpr int SMALL_CELL_HEIGHT = 12;
constexpr int LINE_DOTS = 30;

PrintedJob decode(const QByteArray& job);

}  // namespace ThermalPaper
