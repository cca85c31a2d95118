// Construction of the largeprofont font; its glyph data is in LargeProFontGlyphs.cpp.
#include "machine/fonts/LargeProFont.h"

#include "Log.h"

LargeProFont::LargeProFont() : OxelFont("largeprofont")
{
    DPRINTF(LogLevel::ALL, ": end: %s\n", getName());
}
