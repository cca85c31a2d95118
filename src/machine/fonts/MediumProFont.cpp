// Construction of the mediumprofont font; its glyph data is in MediumProFontGlyphs.cpp.
#include "machine/fonts/MediumProFont.h"

#include "Log.h"

MediumProFont::MediumProFont() : OxelFont("mediumprofont")
{
    DPRINTF(LogLevel::ALL, ": end: %s\n", getName());
}
