// An analysis of a blank frame, for finder tests that hand the finders their own scans.
#pragma once

#include "cbc/OxelError.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"

// A blank frame and its analysis: the finders under test read only what each test hands them,
// and the result set collects the errors they raise.
struct BlankAnalysis {
    ImageEnvironment environment{44.75};
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    RawImage frame{2592, 200, 850, 0, environment};
    FullAnalysis analysis{&frame, interfaces, results, environment};

    bool hasError(int id) const
    {
        const OxelError* error = results.getError(OxelResultSet::errors(id));
        return error && error->active();
    }
};
