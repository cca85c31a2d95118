// Construction of the thinmonofont font; its glyph data is in ThinMonoFontGlyphs.cpp.
#include "machine/fonts/ThinMonoFont.h"

#include "Log.h"

ThinMonoFont::ThinMonoFont() : OxelFont("thinmonofont")
{
    DPRINTF(LogLevel::ALL, ": end: %s\n", getName());
}
