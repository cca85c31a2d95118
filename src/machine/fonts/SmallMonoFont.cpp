// Construction of the smallmonofont font; its glyph data is in SmallMonoFontGlyphs.cpp.
#include "machine/fonts/SmallMonoFont.h"

#include "Log.h"

SmallMonoFont::SmallMonoFont() : OxelFont("smallmonofont")
{
    DPRINTF(LogLevel::ALL, ": end: %s\n", getName());
}
