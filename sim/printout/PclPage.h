// The external PCL printer's pages: one job's bytes turned into its picture and transcript.
#pragma once

#include "printout/PrintedJob.h"

#include <QByteArray>

// How the simulated PCL printer reads the commands the program sends, on A4 pages drawn at
// 150 pixels per inch. Positions are kept in decipoints (1/720 inch), as PCL gives them.
// - Text is in HP Roman-8; SO selects the secondary font, SI the primary, with or without an
//   ESC before them (the driver sends ESC SO and ESC SI). A character is
//   drawn on the cursor's baseline and moves the cursor by the font's pitch; a font of 12 or
//   more pixels a character is drawn twice as large as one below.
// - CR returns to the left margin, LF moves down by the line spacing, FF ends the page.
// - ESC E resets the printer (and ends a page that holds anything). Parameterised commands
//   read: &l#D lines per inch, &l#E top margin in lines, &l#P page length, &l#A page size
//   (26, A4), &l#M media, &a#L left margin column, &a#V and &a#H cursor position in
//   decipoints (relative when signed), (#U and )#U symbol set (8U), (s and )s font
//   characteristics (#H pitch, #V height, #T typeface, #S style, #B weight, #P spacing),
//   *r#U (1) and &u#D.
// Anything else, a value the page does not support and a sequence cut off by the end of the
// job are named in the transcript in angle brackets. The transcript line of a character moved
// above its line's baseline shows a digit as a superscript; each form feed adds "<form feed>".
namespace PclPage {

constexpr int DPI = 150;
constexpr int DECIPOINTS_PER_INCH = 720;
// A4 at DPI.
constexpr int PAGE_WIDTH = 1240;
constexpr int PAGE_HEIGHT = 1754;
// Grey band between two pages of one job in the picture.
constexpr int PAGE_GAP = 10;

PrintedJob decode(const QByteArray& job);

}  // namespace PclPage
