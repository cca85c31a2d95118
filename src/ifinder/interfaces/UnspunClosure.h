// The closure finder of an unspun tube: the tube check's test for a tube in the rotor.
#pragma once

#include "ifinder/Interface.h"

// Takes the brightest column of a wide band across the middle of the image, near its high-column
// end, as the closure when it is bright enough and stands out.
class UnspunClosure : public Interface {
public:
    UnspunClosure(Img::Image& image, BoxOInterfaces& interfaces);

    // True when a closure was found and stored as "Closure".
    bool findInterface(FullAnalysis* super) override;
};
