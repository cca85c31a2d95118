// The catalogue of sample errors that every result set holds.
#pragma once

#include "cbc/OxelError.h"

#include <array>

// One row of the catalogue. `affects` holds one bit per OxelResultSet::param.
struct SampleErrorEntry {
    int id;
    OxelError::eType type;
    bool terminal;
    const char* text;
    OxelError::eVisibility visibility;
    OxelResult::valid forcedValidity;
    unsigned affects;
};

constexpr int SAMPLE_ERROR_COUNT = 46;

// The errors in catalogue order, the order of a set's error list.
extern const std::array<SampleErrorEntry, SAMPLE_ERROR_COUNT> sampleErrorCatalogue;
