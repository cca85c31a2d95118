// Construction of the resultprofont font; its glyph data is in ResultProFontGlyphs.cpp.
#include "machine/fonts/ResultProFont.h"

#include "Log.h"

ResultProFont::ResultProFont() : OxelFont("resultprofont")
{
    DPRINTF(LogLevel::ALL, ": end: %s\n", getName());
}
