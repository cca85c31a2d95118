// What the analysis tool shows of one finished calibration-label analysis: the text block, the
// marked picture, the record.
#pragma once

#include "ifinder/FullCal.h"

#include <QString>

class Cal;

namespace LabelReport {

// The text block of one label file: the outcome, the scale, where the preset positions came from,
// the label's edges, level rows and the corrections, and for a label found each level's verdict,
// positions, sample errors and results.
QString text(const QString& path, FullCal::e_cal_vals outcome, FullCal& label, Cal& current, double ppm,
             const QString& preset);

// The label image under a title line (file, outcome, scale) with the label's edges, the level rows
// and each level's seven positions (I1 to I7) marked over its strip. False, with the reason in
// `error`, when the file cannot be written.
bool writePng(const QString& out, const QString& path, FullCal::e_cal_vals outcome, const FullCal& label,
              Cal& current, double ppm, QString* error);

// The calibration record as the records write it, and each level's result set, under one root
// element "analysis". False, with the reason in `error`, when the file cannot be written.
bool writeXml(const Cal& current, const QString& path, QString* error);

}  // namespace LabelReport
