// Small analysis images built in code for the scan tests.
#pragma once

#include "ifinder/Image.h"
#include "ifinder/RawImage.h"

#include <functional>
#include <memory>
#include <vector>

namespace ScanTestImages {

// An image demosaiced from a gr mosaic whose site at (row, column) holds value(row, column).
inline std::unique_ptr<Img::Image> fromMosaic(int rows, int cols, const std::function<short(int, int)>& value)
{
    std::vector<std::vector<short>> buffer(static_cast<size_t>(cols), std::vector<short>(static_cast<size_t>(rows)));
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r)
            buffer[size_t(c)][size_t(r)] = value(r, c);
    auto image = std::make_unique<Img::Image>();
    image->put_image(buffer, short(RawImage::gr));
    return image;
}

// Every pixel red 1000, green 500, blue 250 after demosaicing (gr mosaic: green where row and
// column parity agree, red on even rows, blue on odd rows). Below 1560, so no stretch.
inline std::unique_ptr<Img::Image> uniform(int rows, int cols)
{
    return fromMosaic(rows, cols, [](int r, int c) -> short {
        if ((r % 2) == (c % 2))
            return 500;
        return (r % 2) == 0 ? 1000 : 250;
    });
}

// Values that differ from pixel to pixel, so a wrong row or column changes every result.
inline std::unique_ptr<Img::Image> varied(int rows, int cols)
{
    return fromMosaic(rows, cols, [](int r, int c) -> short { return short(300 + (r * 37 + c * 101) % 997); });
}

}  // namespace ScanTestImages
