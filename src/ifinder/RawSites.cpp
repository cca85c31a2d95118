// The row loops over a raw frame's twelve-bit sites that the analysis image starts from.
#include "ifinder/RawSites.h"

#include "ifinder/WideVectorClones.h"

#include <bit>
#include <cstdint>
#include <cstring>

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
    // Each pair of sites is read as one 32-bit word and split: the loop then vectorizes into far
    // fewer steps than one that shuffles single sites apart.
    constexpr int EVEN_SHIFT = std::endian::native == std::endian::little ? 0 : 16;
    const int pairs = cols / 2;
    for (int i = 0; i < pairs; ++i) {
        std::uint32_t both;
        std::memcpy(&both, row + 2 * i, sizeof both);
        even[i] = int((both >> EVEN_SHIFT) & RAW_SITE_BITS) * scale;
        odd[i] = int((both >> (16 - EVEN_SHIFT)) & RAW_SITE_BITS) * scale;
    }
    if (cols & 1)
        even[pairs] = int(row[cols - 1] & RAW_SITE_BITS) * scale;
}

}  // namespace Img
