// Loads a stored raw image file for the analysis tool and tells a usable frame from bad input.
#pragma once

#include <QString>

class RawImage;

namespace RawInput {

// Why the frame read from `path` cannot be analysed ("cannot be read", "is truncated or not a raw
// image file"), or empty when it holds every pixel its header or the headerless size promises.
QString problem(const QString& path, const RawImage& frame);

}  // namespace RawInput
