// The fixed pictures of the LCD screens and the internal printer's logo line.
#pragma once

#include "machine/fonts/Bitmap.h"

// Constant pictures; their data is in OxelBitmapsData.cpp.
namespace OxelBitmaps {
// The run button with the product mark, 64 x 37.
extern const bitmap OxelButton;
// A warning sign, 72 x 52.
extern const bitmap Exclamation;
// The product logo across the full LCD width, 160 x 39.
extern const bitmap OxelLogo;
// The trade-mark sign printed beside the logo, 16 x 39.
extern const bitmap OxelLogoTM;
}  // namespace OxelBitmaps
