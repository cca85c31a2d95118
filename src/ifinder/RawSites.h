// The row loops over a raw frame's twelve-bit sites that the analysis image starts from.
#pragma once

#include <cstddef>

namespace Img {

// Each site's value is its low twelve bits; the sensor's link may set the others.
constexpr unsigned short RAW_SITE_BITS = 0x0FFF;

// The largest value among `count` sites.
int brightestSite(const unsigned short* sites, size_t count);

// One row of `cols` sites times `scale`, its even columns into `even` and its odd ones into `odd`.
void spreadSites(const unsigned short* row, int cols, double scale, double* even, double* odd);

}  // namespace Img
