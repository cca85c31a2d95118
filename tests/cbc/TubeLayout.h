// A spun tube's interface positions for the band-length tests, as columns at 50 pixels per mm.
#pragma once

#include "ifinder/BoxOInterfaces.h"

// Columns of the boundaries; -1 leaves an interface unset. The defaults are a complete human
// tube that passes every check: L1 8 mm, L2 8, L3 0.4, L4 0.36, L5 1, L6 9.24, L7 23, float
// 19 mm, fill 50 mm, closure to float top 27 mm.
struct TubeLayout {
    static constexpr double PPM = 50.0;

    double closure = 2550;
    double floatBottom = 2150;
    double rbcGrans = 1750;
    double topOfGrans = 1730;
    double bottomOfLms = 1730;
    double lmPlt = 1712;
    double controlLm = -1;
    double pltControl = -1;
    double pltPlasma = 1662;
    double floatTop = 1200;
    double meniscus = 50;
    int tubeType = BoxOInterfaces::HUMAN_BLOOD;

    // A porcine control tube: the control band of 12 pixels in place of the lymph-mono/platelet
    // boundary.
    static TubeLayout porcine()
    {
        TubeLayout layout;
        layout.lmPlt = -1;
        layout.controlLm = 1712;
        layout.pltControl = 1700;
        layout.tubeType = BoxOInterfaces::PORCINE;
        return layout;
    }

    BoxOInterfaces build() const
    {
        BoxOInterfaces in;
        const std::pair<TubeInterface*, double> positions[] = {
            {&in.closure, closure},         {&in.floatBottom, floatBottom}, {&in.rbcGrans, rbcGrans},
            {&in.topOfGrans, topOfGrans},   {&in.bottomOfLms, bottomOfLms}, {&in.lmPlt, lmPlt},
            {&in.controlLm, controlLm},     {&in.pltControl, pltControl},   {&in.pltPlasma, pltPlasma},
            {&in.floatTop, floatTop},       {&in.meniscus, meniscus},
        };
        for (const auto& [entry, column] : positions)
            if (column != -1)
                entry->set(column);
        in.tubeType = tubeType;
        return in;
    }
};
