// The row loops over a raw frame's twelve-bit sites that the analysis image starts from.
#include "ifinder/RawSites.h"

#include "ifinder/WideVectorClones.h"

namespace Img {

WIDE_VECTOR_CLONES int brightestSite(const unsigned short* sites, size_t count)
{
    unsigned short most = 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned short value = sites[i] & RAW_SITE_BITS;
        most = value > most ? value : most;
    }
    return most;
}

WIDE_VECTOR_CLONES void spreadSites(const unsigned short* row, int cols, double scale, double* even, double* odd)
{
    const int pairs = cols / 2;
    for (int i = 0; i < pairs; ++i) {
        even[i] = int(row[2 * i] & RAW_SITE_BITS) * scale;
        odd[i] = int(row[2 * i + 1] & RAW_SITE_BITS) * scale;
    }
    if (cols & 1)
        even[pairs] = int(row[cols - 1] & RAW_SITE_BITS) * scale;
}

}  // namespace Img
