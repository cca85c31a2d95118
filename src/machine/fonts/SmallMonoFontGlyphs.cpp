// Glyph pictures and lookup table of SmallMonoFont.
// Written by tools/fontgen (oxelfontgen) from the DejaVu fonts (licence: DEJAVU-LICENSE beside this file);
// do not edit: glyphs drawn by hand are in tools/fontgen/HandDrawn.cpp.
#include "machine/fonts/SmallMonoFont.h"
#include "machine/fonts/SharedGlyphBits.h"

namespace {

// Stored glyph bitmaps: width, height, then the rows.
constexpr unsigned char bitsSPACE[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
};
constexpr unsigned char bitsEXCLAMATION_MARK[] = {
    8, 10,
    0x00,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x00,
    0x10,
    0x00,
    0x00,
};
constexpr unsigned char bitsQUOTATION_MARK[] = {
    8, 10,
    0x00,
    0x28,
    0x28,
    0x28,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
};
constexpr unsigned char bitsNUMBER_SIGN[] = {
    8, 10,
    0x00,
    0x28,
    0x28,
    0x7c,
    0x50,
    0xf8,
    0x50,
    0x50,
    0x00,
    0x00,
};
constexpr unsigned char bitsDOLLAR_SIGN[] = {
    8, 10,
    0x00,
    0x10,
    0x3c,
    0x50,
    0x70,
    0x1c,
    0x14,
    0x78,
    0x10,
    0x00,
};
constexpr unsigned char bitsPERCENT_SIGN[] = {
    8, 10,
    0x00,
    0xe0,
    0xa0,
    0xe8,
    0x30,
    0x5c,
    0x14,
    0x1c,
    0x00,
    0x00,
};
constexpr unsigned char bitsAMPERSAND[] = {
    8, 10,
    0x00,
    0x38,
    0x20,
    0x30,
    0x54,
    0x4c,
    0x48,
    0x34,
    0x00,
    0x00,
};
constexpr unsigned char bitsAPOSTROPHE[] = {
    8, 10,
    0x00,
    0x10,
    0x10,
    0x10,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
};
constexpr unsigned char bitsLEFT_PARENTHESIS[] = {
    8, 10,
    0x10,
    0x20,
    0x20,
    0x20,
    0x20,
    0x20,
    0x20,
    0x20,
    0x10,
    0x00,
};
constexpr unsigned char bitsRIGHT_PARENTHESIS[] = {
    8, 10,
    0x20,
    0x20,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x20,
    0x20,
    0x00,
};
constexpr unsigned char bitsASTERISK[] = {
    8, 10,
    0x00,
    0x54,
    0x38,
    0x38,
    0x54,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
};
constexpr unsigned char bitsPLUS_SIGN[] = {
    8, 10,
    0x00,
    0x00,
    0x10,
    0x10,
    0x7c,
    0x10,
    0x10,
    0x00,
    0x00,
    0x00,
};
constexpr unsigned char bitsCOMMA[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x10,
    0x10,
    0x10,
};
constexpr unsigned char bitsHYPHEN_MINUS[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x38,
    0x00,
    0x00,
    0x00,
    0x00,
};
constexpr unsigned char bitsFULL_STOP[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x10,
    0x00,
    0x00,
};
constexpr unsigned char bitsSOLIDUS[] = {
    8, 10,
    0x00,
    0x04,
    0x08,
    0x08,
    0x10,
    0x10,
    0x20,
    0x20,
    0x40,
    0x00,
};
constexpr unsigned char bitsDIGIT_ZERO[] = {
    8, 10,
    0x00,
    0x38,
    0x44,
    0x44,
    0x54,
    0x44,
    0x44,
    0x38,
    0x00,
    0x00,
};
constexpr unsigned char bitsDIGIT_ONE[] = {
    8, 10,
    0x00,
    0x70,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x7c,
    0x00,
    0x00,
};
constexpr unsigned char bitsDIGIT_TWO[] = {
    8, 10,
    0x00,
    0x38,
    0x44,
    0x04,
    0x0c,
    0x18,
    0x20,
    0x7c,
    0x00,
    0x00,
};
constexpr unsigned char bitsDIGIT_THREE[] = {
    8, 10,
    0x00,
    0x38,
    0x44,
    0x04,
    0x38,
    0x04,
    0x44,
    0x38,
    0x00,
    0x00,
};
constexpr unsigned char bitsDIGIT_FOUR[] = {
    8, 10,
    0x00,
    0x08,
    0x18,
    0x28,
    0x68,
    0x7c,
    0x08,
    0x08,
    0x00,
    0x00,
};
constexpr unsigned char bitsDIGIT_FIVE[] = {
    8, 10,
    0x00,
    0x78,
    0x40,
    0x78,
    0x04,
    0x04,
    0x04,
    0x78,
    0x00,
    0x00,
};
constexpr unsigned char bitsDIGIT_SIX[] = {
    8, 10,
    0x00,
    0x3c,
    0x60,
    0x40,
    0x78,
    0x44,
    0x44,
    0x38,
    0x00,
    0x00,
};
constexpr unsigned char bitsDIGIT_SEVEN[] = {
    8, 10,
    0x00,
    0x7c,
    0x0c,
    0x08,
    0x08,
    0x10,
    0x10,
    0x20,
    0x00,
    0x00,
};
constexpr unsigned char bitsDIGIT_EIGHT[] = {
    8, 10,
    0x00,
    0x38,
    0x44,
    0x44,
    0x38,
    0x44,
    0x44,
    0x38,
    0x00,
    0x00,
};
constexpr unsigned char bitsDIGIT_NINE[] = {
    8, 10,
    0x00,
    0x38,
    0x44,
    0x44,
    0x3c,
    0x04,
    0x0c,
    0x78,
    0x00,
    0x00,
};
constexpr unsigned char bitsCOLON[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x10,
    0x00,
    0x00,
    0x00,
    0x10,
    0x00,
    0x00,
};
constexpr unsigned char bitsSEMICOLON[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x10,
    0x00,
    0x00,
    0x00,
    0x10,
    0x10,
    0x10,
};
constexpr unsigned char bitsLESS_THAN_SIGN[] = {
    8, 10,
    0x00,
    0x00,
    0x04,
    0x38,
    0x40,
    0x38,
    0x04,
    0x00,
    0x00,
    0x00,
};
constexpr unsigned char bitsEQUALS_SIGN[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x7c,
    0x00,
    0x7c,
    0x00,
    0x00,
    0x00,
    0x00,
};
constexpr unsigned char bitsGREATER_THAN_SIGN[] = {
    8, 10,
    0x00,
    0x00,
    0x40,
    0x38,
    0x04,
    0x38,
    0x40,
    0x00,
    0x00,
    0x00,
};
constexpr unsigned char bitsQUESTION_MARK[] = {
    8, 10,
    0x00,
    0x78,
    0x08,
    0x10,
    0x20,
    0x20,
    0x00,
    0x20,
    0x00,
    0x00,
};
constexpr unsigned char bitsCOMMERCIAL_AT[] = {
    8, 10,
    0x00,
    0x38,
    0x24,
    0x5c,
    0x54,
    0x54,
    0x54,
    0x5c,
    0x20,
    0x18,
};
constexpr unsigned char bitsCAPITAL_A[] = {
    8, 10,
    0x00,
    0x10,
    0x10,
    0x28,
    0x28,
    0x38,
    0x44,
    0x44,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_B[] = {
    8, 10,
    0x00,
    0x78,
    0x44,
    0x44,
    0x78,
    0x44,
    0x44,
    0x78,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_C[] = {
    8, 10,
    0x00,
    0x3c,
    0x64,
    0x40,
    0x40,
    0x40,
    0x64,
    0x3c,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_D[] = {
    8, 10,
    0x00,
    0x78,
    0x4c,
    0x44,
    0x44,
    0x44,
    0x4c,
    0x78,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_E[] = {
    8, 10,
    0x00,
    0x7c,
    0x40,
    0x40,
    0x7c,
    0x40,
    0x40,
    0x7c,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_F[] = {
    8, 10,
    0x00,
    0x7c,
    0x40,
    0x40,
    0x7c,
    0x40,
    0x40,
    0x40,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_G[] = {
    8, 10,
    0x00,
    0x38,
    0x64,
    0x40,
    0x4c,
    0x44,
    0x64,
    0x3c,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_H[] = {
    8, 10,
    0x00,
    0x44,
    0x44,
    0x44,
    0x7c,
    0x44,
    0x44,
    0x44,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_I[] = {
    8, 10,
    0x00,
    0x7c,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x7c,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_J[] = {
    8, 10,
    0x00,
    0x38,
    0x08,
    0x08,
    0x08,
    0x08,
    0x48,
    0x30,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_K[] = {
    8, 10,
    0x00,
    0x44,
    0x48,
    0x50,
    0x60,
    0x50,
    0x48,
    0x44,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_L[] = {
    8, 10,
    0x00,
    0x40,
    0x40,
    0x40,
    0x40,
    0x40,
    0x40,
    0x7c,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_M[] = {
    8, 10,
    0x00,
    0x44,
    0x6c,
    0x6c,
    0x54,
    0x44,
    0x44,
    0x44,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_N[] = {
    8, 10,
    0x00,
    0x44,
    0x64,
    0x64,
    0x54,
    0x4c,
    0x4c,
    0x44,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_O[] = {
    8, 10,
    0x00,
    0x38,
    0x44,
    0x44,
    0x44,
    0x44,
    0x44,
    0x38,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_P[] = {
    8, 10,
    0x00,
    0x78,
    0x44,
    0x44,
    0x78,
    0x40,
    0x40,
    0x40,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_Q[] = {
    8, 10,
    0x00,
    0x38,
    0x44,
    0x44,
    0x44,
    0x44,
    0x44,
    0x38,
    0x0c,
    0x00,
};
constexpr unsigned char bitsCAPITAL_R[] = {
    8, 10,
    0x00,
    0xf0,
    0x88,
    0x88,
    0xf0,
    0x98,
    0x88,
    0x84,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_S[] = {
    8, 10,
    0x00,
    0x38,
    0x44,
    0x40,
    0x38,
    0x04,
    0x44,
    0x38,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_T[] = {
    8, 10,
    0x00,
    0x7c,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_U[] = {
    8, 10,
    0x00,
    0x44,
    0x44,
    0x44,
    0x44,
    0x44,
    0x44,
    0x38,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_V[] = {
    8, 10,
    0x00,
    0x44,
    0x44,
    0x28,
    0x28,
    0x28,
    0x10,
    0x10,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_W[] = {
    8, 10,
    0x00,
    0x44,
    0x44,
    0x44,
    0x54,
    0x54,
    0x6c,
    0x44,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_X[] = {
    8, 10,
    0x00,
    0x44,
    0x28,
    0x28,
    0x10,
    0x28,
    0x28,
    0x44,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_Y[] = {
    8, 10,
    0x00,
    0x44,
    0x28,
    0x28,
    0x10,
    0x10,
    0x10,
    0x10,
    0x00,
    0x00,
};
constexpr unsigned char bitsCAPITAL_Z[] = {
    8, 10,
    0x00,
    0x7c,
    0x08,
    0x08,
    0x10,
    0x20,
    0x20,
    0x7c,
    0x00,
    0x00,
};
constexpr unsigned char bitsLEFT_SQUARE_BRACKET[] = {
    8, 10,
    0x30,
    0x20,
    0x20,
    0x20,
    0x20,
    0x20,
    0x20,
    0x20,
    0x30,
    0x00,
};
constexpr unsigned char bitsREVERSE_SOLIDUS[] = {
    8, 10,
    0x00,
    0x40,
    0x20,
    0x20,
    0x10,
    0x10,
    0x08,
    0x08,
    0x04,
    0x00,
};
constexpr unsigned char bitsRIGHT_SQUARE_BRACKET[] = {
    8, 10,
    0x30,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x30,
    0x00,
};
constexpr unsigned char bitsCIRCUMFLEX_ACCENT[] = {
    8, 10,
    0x00,
    0x10,
    0x28,
    0x44,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
};
constexpr unsigned char bitsLOW_LINE[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0xfc,
};
constexpr unsigned char bitsGRAVE_ACCENT[] = {
    8, 10,
    0x20,
    0x10,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_A[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x78,
    0x04,
    0x3c,
    0x44,
    0x7c,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_B[] = {
    8, 10,
    0x40,
    0x40,
    0x40,
    0x78,
    0x44,
    0x44,
    0x44,
    0x78,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_C[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x38,
    0x40,
    0x40,
    0x40,
    0x38,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_D[] = {
    8, 10,
    0x04,
    0x04,
    0x04,
    0x3c,
    0x44,
    0x44,
    0x44,
    0x3c,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_E[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x38,
    0x44,
    0x7c,
    0x40,
    0x3c,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_F[] = {
    8, 10,
    0x18,
    0x20,
    0x20,
    0x78,
    0x20,
    0x20,
    0x20,
    0x20,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_G[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x3c,
    0x44,
    0x44,
    0x44,
    0x3c,
    0x04,
    0x38,
};
constexpr unsigned char bitsSMALL_H[] = {
    8, 10,
    0x40,
    0x40,
    0x40,
    0x58,
    0x64,
    0x44,
    0x44,
    0x44,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_I[] = {
    8, 10,
    0x10,
    0x00,
    0x00,
    0x30,
    0x10,
    0x10,
    0x10,
    0x7c,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_J[] = {
    8, 10,
    0x08,
    0x00,
    0x00,
    0x38,
    0x08,
    0x08,
    0x08,
    0x08,
    0x08,
    0x30,
};
constexpr unsigned char bitsSMALL_K[] = {
    8, 10,
    0x40,
    0x40,
    0x40,
    0x48,
    0x50,
    0x70,
    0x48,
    0x44,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_L[] = {
    8, 10,
    0x70,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x0c,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_M[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x7c,
    0x54,
    0x54,
    0x54,
    0x54,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_N[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x58,
    0x64,
    0x44,
    0x44,
    0x44,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_O[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x38,
    0x44,
    0x44,
    0x44,
    0x38,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_P[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x78,
    0x44,
    0x44,
    0x44,
    0x78,
    0x40,
    0x40,
};
constexpr unsigned char bitsSMALL_Q[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x3c,
    0x44,
    0x44,
    0x44,
    0x3c,
    0x04,
    0x04,
};
constexpr unsigned char bitsSMALL_R[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x78,
    0x48,
    0x40,
    0x40,
    0x40,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_S[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x3c,
    0x40,
    0x3c,
    0x04,
    0x78,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_T[] = {
    8, 10,
    0x00,
    0x20,
    0x20,
    0x78,
    0x20,
    0x20,
    0x20,
    0x38,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_U[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x44,
    0x44,
    0x44,
    0x44,
    0x3c,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_V[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x44,
    0x28,
    0x28,
    0x28,
    0x10,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_W[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x44,
    0x54,
    0x28,
    0x28,
    0x28,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_X[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x6c,
    0x28,
    0x10,
    0x28,
    0x6c,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_Y[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x44,
    0x28,
    0x28,
    0x10,
    0x10,
    0x10,
    0x60,
};
constexpr unsigned char bitsSMALL_Z[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x7c,
    0x08,
    0x10,
    0x20,
    0x7c,
    0x00,
    0x00,
};
constexpr unsigned char bitsLEFT_CURLY_BRACKET[] = {
    8, 10,
    0x18,
    0x10,
    0x10,
    0x10,
    0x60,
    0x10,
    0x10,
    0x10,
    0x18,
    0x00,
};
constexpr unsigned char bitsVERTICAL_LINE[] = {
    8, 10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
    0x10,
};
constexpr unsigned char bitsRIGHT_CURLY_BRACKET[] = {
    8, 10,
    0x60,
    0x20,
    0x20,
    0x20,
    0x18,
    0x20,
    0x20,
    0x20,
    0x60,
    0x00,
};
constexpr unsigned char bitsTILDE[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x00,
    0x70,
    0x0c,
    0x00,
    0x00,
    0x00,
    0x00,
};
constexpr unsigned char bitsMASCULINE_ORDINAL_INDICATOR[] = {
    8, 10,
    0x00,
    0x30,
    0x48,
    0x48,
    0x30,
    0x00,
    0x78,
    0x00,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_A_WITH_GRAVE[] = {
    8, 10,
    0x40,
    0x20,
    0x00,
    0x78,
    0x04,
    0x3c,
    0x44,
    0x7c,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_A_WITH_DIAERESIS[] = {
    8, 10,
    0x28,
    0x00,
    0x00,
    0x78,
    0x04,
    0x3c,
    0x44,
    0x7c,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_C_WITH_CEDILLA[] = {
    8, 10,
    0x00,
    0x00,
    0x00,
    0x38,
    0x40,
    0x40,
    0x40,
    0x38,
    0x10,
    0x10,
};
constexpr unsigned char bitsSMALL_E_WITH_CIRCUMFLEX[] = {
    8, 10,
    0x20,
    0x50,
    0x00,
    0x38,
    0x44,
    0x7c,
    0x40,
    0x3c,
    0x00,
    0x00,
};
constexpr unsigned char bitsSMALL_N_WITH_TILDE[] = {
    8, 10,
    0x28,
    0x50,
    0x00,
    0x58,
    0x64,
    0x44,
    0x44,
    0x44,
    0x00,
    0x00,
};
constexpr unsigned char bitsUndefined[] = {
    8, 10,
    0x00,
    0x7f,
    0x7f,
    0x7f,
    0x7f,
    0x7f,
    0x7f,
    0x7f,
    0x7f,
    0x00,
};

constexpr glyph SPACE(" ", bitsSPACE, bitsSPACE[0], bitsSPACE[1]);
constexpr glyph EXCLAMATION_MARK("!", bitsEXCLAMATION_MARK, bitsEXCLAMATION_MARK[0], bitsEXCLAMATION_MARK[1]);
constexpr glyph QUOTATION_MARK("\"", bitsQUOTATION_MARK, bitsQUOTATION_MARK[0], bitsQUOTATION_MARK[1]);
constexpr glyph NUMBER_SIGN("#", bitsNUMBER_SIGN, bitsNUMBER_SIGN[0], bitsNUMBER_SIGN[1]);
constexpr glyph DOLLAR_SIGN("$", bitsDOLLAR_SIGN, bitsDOLLAR_SIGN[0], bitsDOLLAR_SIGN[1]);
constexpr glyph PERCENT_SIGN("%", bitsPERCENT_SIGN, bitsPERCENT_SIGN[0], bitsPERCENT_SIGN[1]);
constexpr glyph AMPERSAND("&", bitsAMPERSAND, bitsAMPERSAND[0], bitsAMPERSAND[1]);
constexpr glyph APOSTROPHE("'", bitsAPOSTROPHE, bitsAPOSTROPHE[0], bitsAPOSTROPHE[1]);
constexpr glyph LEFT_PARENTHESIS("(", bitsLEFT_PARENTHESIS, bitsLEFT_PARENTHESIS[0], bitsLEFT_PARENTHESIS[1]);
constexpr glyph RIGHT_PARENTHESIS(")", bitsRIGHT_PARENTHESIS, bitsRIGHT_PARENTHESIS[0], bitsRIGHT_PARENTHESIS[1]);
constexpr glyph ASTERISK("*", bitsASTERISK, bitsASTERISK[0], bitsASTERISK[1]);
constexpr glyph PLUS_SIGN("+", bitsPLUS_SIGN, bitsPLUS_SIGN[0], bitsPLUS_SIGN[1]);
constexpr glyph COMMA(",", bitsCOMMA, bitsCOMMA[0], bitsCOMMA[1]);
constexpr glyph HYPHEN_MINUS("-", bitsHYPHEN_MINUS, bitsHYPHEN_MINUS[0], bitsHYPHEN_MINUS[1]);
constexpr glyph FULL_STOP(".", bitsFULL_STOP, bitsFULL_STOP[0], bitsFULL_STOP[1]);
constexpr glyph SOLIDUS("/", bitsSOLIDUS, bitsSOLIDUS[0], bitsSOLIDUS[1]);
constexpr glyph DIGIT_ZERO("0", bitsDIGIT_ZERO, bitsDIGIT_ZERO[0], bitsDIGIT_ZERO[1]);
constexpr glyph DIGIT_ONE("1", bitsDIGIT_ONE, bitsDIGIT_ONE[0], bitsDIGIT_ONE[1]);
constexpr glyph DIGIT_TWO("2", bitsDIGIT_TWO, bitsDIGIT_TWO[0], bitsDIGIT_TWO[1]);
constexpr glyph DIGIT_THREE("3", bitsDIGIT_THREE, bitsDIGIT_THREE[0], bitsDIGIT_THREE[1]);
constexpr glyph DIGIT_FOUR("4", bitsDIGIT_FOUR, bitsDIGIT_FOUR[0], bitsDIGIT_FOUR[1]);
constexpr glyph DIGIT_FIVE("5", bitsDIGIT_FIVE, bitsDIGIT_FIVE[0], bitsDIGIT_FIVE[1]);
constexpr glyph DIGIT_SIX("6", bitsDIGIT_SIX, bitsDIGIT_SIX[0], bitsDIGIT_SIX[1]);
constexpr glyph DIGIT_SEVEN("7", bitsDIGIT_SEVEN, bitsDIGIT_SEVEN[0], bitsDIGIT_SEVEN[1]);
constexpr glyph DIGIT_EIGHT("8", bitsDIGIT_EIGHT, bitsDIGIT_EIGHT[0], bitsDIGIT_EIGHT[1]);
constexpr glyph DIGIT_NINE("9", bitsDIGIT_NINE, bitsDIGIT_NINE[0], bitsDIGIT_NINE[1]);
constexpr glyph COLON(":", bitsCOLON, bitsCOLON[0], bitsCOLON[1]);
constexpr glyph SEMICOLON(";", bitsSEMICOLON, bitsSEMICOLON[0], bitsSEMICOLON[1]);
constexpr glyph LESS_THAN_SIGN("<", bitsLESS_THAN_SIGN, bitsLESS_THAN_SIGN[0], bitsLESS_THAN_SIGN[1]);
constexpr glyph EQUALS_SIGN("=", bitsEQUALS_SIGN, bitsEQUALS_SIGN[0], bitsEQUALS_SIGN[1]);
constexpr glyph GREATER_THAN_SIGN(">", bitsGREATER_THAN_SIGN, bitsGREATER_THAN_SIGN[0], bitsGREATER_THAN_SIGN[1]);
constexpr glyph QUESTION_MARK("?", bitsQUESTION_MARK, bitsQUESTION_MARK[0], bitsQUESTION_MARK[1]);
constexpr glyph COMMERCIAL_AT("@", bitsCOMMERCIAL_AT, bitsCOMMERCIAL_AT[0], bitsCOMMERCIAL_AT[1]);
constexpr glyph CAPITAL_A("A", bitsCAPITAL_A, bitsCAPITAL_A[0], bitsCAPITAL_A[1]);
constexpr glyph CAPITAL_B("B", bitsCAPITAL_B, bitsCAPITAL_B[0], bitsCAPITAL_B[1]);
constexpr glyph CAPITAL_C("C", bitsCAPITAL_C, bitsCAPITAL_C[0], bitsCAPITAL_C[1]);
constexpr glyph CAPITAL_D("D", bitsCAPITAL_D, bitsCAPITAL_D[0], bitsCAPITAL_D[1]);
constexpr glyph CAPITAL_E("E", bitsCAPITAL_E, bitsCAPITAL_E[0], bitsCAPITAL_E[1]);
constexpr glyph CAPITAL_F("F", bitsCAPITAL_F, bitsCAPITAL_F[0], bitsCAPITAL_F[1]);
constexpr glyph CAPITAL_G("G", bitsCAPITAL_G, bitsCAPITAL_G[0], bitsCAPITAL_G[1]);
constexpr glyph CAPITAL_H("H", bitsCAPITAL_H, bitsCAPITAL_H[0], bitsCAPITAL_H[1]);
constexpr glyph CAPITAL_I("I", bitsCAPITAL_I, bitsCAPITAL_I[0], bitsCAPITAL_I[1]);
constexpr glyph CAPITAL_J("J", bitsCAPITAL_J, bitsCAPITAL_J[0], bitsCAPITAL_J[1]);
constexpr glyph CAPITAL_K("K", bitsCAPITAL_K, bitsCAPITAL_K[0], bitsCAPITAL_K[1]);
constexpr glyph CAPITAL_L("L", bitsCAPITAL_L, bitsCAPITAL_L[0], bitsCAPITAL_L[1]);
constexpr glyph CAPITAL_M("M", bitsCAPITAL_M, bitsCAPITAL_M[0], bitsCAPITAL_M[1]);
constexpr glyph CAPITAL_N("N", bitsCAPITAL_N, bitsCAPITAL_N[0], bitsCAPITAL_N[1]);
constexpr glyph CAPITAL_O("O", bitsCAPITAL_O, bitsCAPITAL_O[0], bitsCAPITAL_O[1]);
constexpr glyph CAPITAL_P("P", bitsCAPITAL_P, bitsCAPITAL_P[0], bitsCAPITAL_P[1]);
constexpr glyph CAPITAL_Q("Q", bitsCAPITAL_Q, bitsCAPITAL_Q[0], bitsCAPITAL_Q[1]);
constexpr glyph CAPITAL_R("R", bitsCAPITAL_R, bitsCAPITAL_R[0], bitsCAPITAL_R[1]);
constexpr glyph CAPITAL_S("S", bitsCAPITAL_S, bitsCAPITAL_S[0], bitsCAPITAL_S[1]);
constexpr glyph CAPITAL_T("T", bitsCAPITAL_T, bitsCAPITAL_T[0], bitsCAPITAL_T[1]);
constexpr glyph CAPITAL_U("U", bitsCAPITAL_U, bitsCAPITAL_U[0], bitsCAPITAL_U[1]);
constexpr glyph CAPITAL_V("V", bitsCAPITAL_V, bitsCAPITAL_V[0], bitsCAPITAL_V[1]);
constexpr glyph CAPITAL_W("W", bitsCAPITAL_W, bitsCAPITAL_W[0], bitsCAPITAL_W[1]);
constexpr glyph CAPITAL_X("X", bitsCAPITAL_X, bitsCAPITAL_X[0], bitsCAPITAL_X[1]);
constexpr glyph CAPITAL_Y("Y", bitsCAPITAL_Y, bitsCAPITAL_Y[0], bitsCAPITAL_Y[1]);
constexpr glyph CAPITAL_Z("Z", bitsCAPITAL_Z, bitsCAPITAL_Z[0], bitsCAPITAL_Z[1]);
constexpr glyph LEFT_SQUARE_BRACKET("[", bitsLEFT_SQUARE_BRACKET, bitsLEFT_SQUARE_BRACKET[0], bitsLEFT_SQUARE_BRACKET[1]);
constexpr glyph REVERSE_SOLIDUS("\\", bitsREVERSE_SOLIDUS, bitsREVERSE_SOLIDUS[0], bitsREVERSE_SOLIDUS[1]);
constexpr glyph RIGHT_SQUARE_BRACKET("]", bitsRIGHT_SQUARE_BRACKET, bitsRIGHT_SQUARE_BRACKET[0], bitsRIGHT_SQUARE_BRACKET[1]);
constexpr glyph CIRCUMFLEX_ACCENT("^", bitsCIRCUMFLEX_ACCENT, bitsCIRCUMFLEX_ACCENT[0], bitsCIRCUMFLEX_ACCENT[1]);
constexpr glyph LOW_LINE("_", bitsLOW_LINE, bitsLOW_LINE[0], bitsLOW_LINE[1]);
constexpr glyph GRAVE_ACCENT("`", bitsGRAVE_ACCENT, bitsGRAVE_ACCENT[0], bitsGRAVE_ACCENT[1]);
constexpr glyph SMALL_A("a", bitsSMALL_A, bitsSMALL_A[0], bitsSMALL_A[1]);
constexpr glyph SMALL_B("b", bitsSMALL_B, bitsSMALL_B[0], bitsSMALL_B[1]);
constexpr glyph SMALL_C("c", bitsSMALL_C, bitsSMALL_C[0], bitsSMALL_C[1]);
constexpr glyph SMALL_D("d", bitsSMALL_D, bitsSMALL_D[0], bitsSMALL_D[1]);
constexpr glyph SMALL_E("e", bitsSMALL_E, bitsSMALL_E[0], bitsSMALL_E[1]);
constexpr glyph SMALL_F("f", bitsSMALL_F, bitsSMALL_F[0], bitsSMALL_F[1]);
constexpr glyph SMALL_G("g", bitsSMALL_G, bitsSMALL_G[0], bitsSMALL_G[1]);
constexpr glyph SMALL_H("h", bitsSMALL_H, bitsSMALL_H[0], bitsSMALL_H[1]);
constexpr glyph SMALL_I("i", bitsSMALL_I, bitsSMALL_I[0], bitsSMALL_I[1]);
constexpr glyph SMALL_J("j", bitsSMALL_J, bitsSMALL_J[0], bitsSMALL_J[1]);
constexpr glyph SMALL_K("k", bitsSMALL_K, bitsSMALL_K[0], bitsSMALL_K[1]);
constexpr glyph SMALL_L("l", bitsSMALL_L, bitsSMALL_L[0], bitsSMALL_L[1]);
constexpr glyph SMALL_M("m", bitsSMALL_M, bitsSMALL_M[0], bitsSMALL_M[1]);
constexpr glyph SMALL_N("n", bitsSMALL_N, bitsSMALL_N[0], bitsSMALL_N[1]);
constexpr glyph SMALL_O("o", bitsSMALL_O, bitsSMALL_O[0], bitsSMALL_O[1]);
constexpr glyph SMALL_P("p", bitsSMALL_P, bitsSMALL_P[0], bitsSMALL_P[1]);
constexpr glyph SMALL_Q("q", bitsSMALL_Q, bitsSMALL_Q[0], bitsSMALL_Q[1]);
constexpr glyph SMALL_R("r", bitsSMALL_R, bitsSMALL_R[0], bitsSMALL_R[1]);
constexpr glyph SMALL_S("s", bitsSMALL_S, bitsSMALL_S[0], bitsSMALL_S[1]);
constexpr glyph SMALL_T("t", bitsSMALL_T, bitsSMALL_T[0], bitsSMALL_T[1]);
constexpr glyph SMALL_U("u", bitsSMALL_U, bitsSMALL_U[0], bitsSMALL_U[1]);
constexpr glyph SMALL_V("v", bitsSMALL_V, bitsSMALL_V[0], bitsSMALL_V[1]);
constexpr glyph SMALL_W("w", bitsSMALL_W, bitsSMALL_W[0], bitsSMALL_W[1]);
constexpr glyph SMALL_X("x", bitsSMALL_X, bitsSMALL_X[0], bitsSMALL_X[1]);
constexpr glyph SMALL_Y("y", bitsSMALL_Y, bitsSMALL_Y[0], bitsSMALL_Y[1]);
constexpr glyph SMALL_Z("z", bitsSMALL_Z, bitsSMALL_Z[0], bitsSMALL_Z[1]);
constexpr glyph LEFT_CURLY_BRACKET("{", bitsLEFT_CURLY_BRACKET, bitsLEFT_CURLY_BRACKET[0], bitsLEFT_CURLY_BRACKET[1]);
constexpr glyph VERTICAL_LINE("|", bitsVERTICAL_LINE, bitsVERTICAL_LINE[0], bitsVERTICAL_LINE[1]);
constexpr glyph RIGHT_CURLY_BRACKET("}", bitsRIGHT_CURLY_BRACKET, bitsRIGHT_CURLY_BRACKET[0], bitsRIGHT_CURLY_BRACKET[1]);
constexpr glyph TILDE("~", bitsTILDE, bitsTILDE[0], bitsTILDE[1]);
constexpr glyph MASCULINE_ORDINAL_INDICATOR("\xc2\xba", bitsMASCULINE_ORDINAL_INDICATOR, bitsMASCULINE_ORDINAL_INDICATOR[0], bitsMASCULINE_ORDINAL_INDICATOR[1]);
constexpr glyph SMALL_A_WITH_GRAVE("\xc3\xa0", bitsSMALL_A_WITH_GRAVE, bitsSMALL_A_WITH_GRAVE[0], bitsSMALL_A_WITH_GRAVE[1]);
constexpr glyph SMALL_A_WITH_DIAERESIS("\xc3\xa4", bitsSMALL_A_WITH_DIAERESIS, bitsSMALL_A_WITH_DIAERESIS[0], bitsSMALL_A_WITH_DIAERESIS[1]);
constexpr glyph SMALL_C_WITH_CEDILLA("\xc3\xa7", bitsSMALL_C_WITH_CEDILLA, bitsSMALL_C_WITH_CEDILLA[0], bitsSMALL_C_WITH_CEDILLA[1]);
constexpr glyph SMALL_E_WITH_CIRCUMFLEX("\xc3\xaa", bitsSMALL_E_WITH_CIRCUMFLEX, bitsSMALL_E_WITH_CIRCUMFLEX[0], bitsSMALL_E_WITH_CIRCUMFLEX[1]);
constexpr glyph SMALL_N_WITH_TILDE("\xc3\xb1", bitsSMALL_N_WITH_TILDE, bitsSMALL_N_WITH_TILDE[0], bitsSMALL_N_WITH_TILDE[1]);

}  // namespace

const glyph SmallMonoFont::UNDEFINED("-", bitsUndefined, bitsUndefined[0], bitsUndefined[1]);

const glyph* const SmallMonoFont::thechars[SmallMonoFont::NUM_CHARS] = {
    &SPACE,
    &EXCLAMATION_MARK,
    &QUOTATION_MARK,
    &NUMBER_SIGN,
    &DOLLAR_SIGN,
    &PERCENT_SIGN,
    &AMPERSAND,
    &APOSTROPHE,
    &LEFT_PARENTHESIS,
    &RIGHT_PARENTHESIS,
    &ASTERISK,
    &PLUS_SIGN,
    &COMMA,
    &HYPHEN_MINUS,
    &FULL_STOP,
    &SOLIDUS,
    &DIGIT_ZERO,
    &DIGIT_ONE,
    &DIGIT_TWO,
    &DIGIT_THREE,
    &DIGIT_FOUR,
    &DIGIT_FIVE,
    &DIGIT_SIX,
    &DIGIT_SEVEN,
    &DIGIT_EIGHT,
    &DIGIT_NINE,
    &COLON,
    &SEMICOLON,
    &LESS_THAN_SIGN,
    &EQUALS_SIGN,
    &GREATER_THAN_SIGN,
    &QUESTION_MARK,
    &COMMERCIAL_AT,
    &CAPITAL_A,
    &CAPITAL_B,
    &CAPITAL_C,
    &CAPITAL_D,
    &CAPITAL_E,
    &CAPITAL_F,
    &CAPITAL_G,
    &CAPITAL_H,
    &CAPITAL_I,
    &CAPITAL_J,
    &CAPITAL_K,
    &CAPITAL_L,
    &CAPITAL_M,
    &CAPITAL_N,
    &CAPITAL_O,
    &CAPITAL_P,
    &CAPITAL_Q,
    &CAPITAL_R,
    &CAPITAL_S,
    &CAPITAL_T,
    &CAPITAL_U,
    &CAPITAL_V,
    &CAPITAL_W,
    &CAPITAL_X,
    &CAPITAL_Y,
    &CAPITAL_Z,
    &LEFT_SQUARE_BRACKET,
    &REVERSE_SOLIDUS,
    &RIGHT_SQUARE_BRACKET,
    &CIRCUMFLEX_ACCENT,
    &LOW_LINE,
    &GRAVE_ACCENT,
    &SMALL_A,
    &SMALL_B,
    &SMALL_C,
    &SMALL_D,
    &SMALL_E,
    &SMALL_F,
    &SMALL_G,
    &SMALL_H,
    &SMALL_I,
    &SMALL_J,
    &SMALL_K,
    &SMALL_L,
    &SMALL_M,
    &SMALL_N,
    &SMALL_O,
    &SMALL_P,
    &SMALL_Q,
    &SMALL_R,
    &SMALL_S,
    &SMALL_T,
    &SMALL_U,
    &SMALL_V,
    &SMALL_W,
    &SMALL_X,
    &SMALL_Y,
    &SMALL_Z,
    &LEFT_CURLY_BRACKET,
    &VERTICAL_LINE,
    &RIGHT_CURLY_BRACKET,
    &TILDE,
    &MASCULINE_ORDINAL_INDICATOR,
    &SMALL_A_WITH_GRAVE,
    &SMALL_A_WITH_DIAERESIS,
    &SMALL_C_WITH_CEDILLA,
    &SMALL_E_WITH_CIRCUMFLEX,
    &SMALL_N_WITH_TILDE,
};
