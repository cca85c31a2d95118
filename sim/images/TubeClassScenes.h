// The tube classes besides the spun tube, built from the same layout parameters.
#pragma once

#include "images/SpunTubeParams.h"
#include "images/SpunTubeScene.h"

// An unspun tube: air, then whole blood from the meniscus to the closure with the float hidden in
// it; the fill lines and rows of the spun tube with the same parameters. Tube check outcome 1.
SpunTubeScene unspunTubeScene(const SpunTubeParams& params);

// A spun tube whose float stayed at the meniscus: the float, then a long stretch of plasma, the
// cells compressed below it and packed at the closure. Tube check outcome 7.
SpunTubeScene floatNotDescendedScene(const SpunTubeParams& params);

// The fluorescent reference tube: one even, green-dominated stretch up to the closure of the
// given layout, with its rows. Tube check outcome 2.
SpunTubeScene referenceTubeScene(const SpunTubeParams& params);

// A spun porcine control tube: the spun tube with a dark control band of params.controlBand
// columns between the platelets and the lymphocytes/monocytes, which with the bands after it move
// that far toward the closure. Tube check outcome 0 (spun).
SpunTubeScene porcineTubeScene(const SpunTubeParams& params);
