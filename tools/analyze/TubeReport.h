// What the analysis tool shows of one finished tube analysis: the text block, the marked picture,
// the records.
#pragma once

#include <QString>

class BoxOInterfaces;
class FullAnalysis;
class OxelResultSet;

namespace TubeReport {

// The text block of one file: tube class and result code, the rod's scale or the reference
// tube's patch where the analysis measured them, every interface in columns (rows for the ones
// across the tube) and millimetres at `ppm`, the active sample errors with their texts and the
// blood count.
QString text(const QString& path, int code, const FullAnalysis& analysis, OxelResultSet& results, double ppm);

// The analysis image under a title line (file, class, result code, scale): every found interface
// along the tube is a vertical line led to its label, every found row a horizontal line labelled
// at the left, and the buffy coat, from the platelets to the red cells, is shown again magnified.
// False, with the reason in `error`, when the file cannot be written.
bool writePng(const QString& out, const QString& path, int code, const FullAnalysis& analysis,
              const OxelResultSet& results, double ppm, QString* error);

// The result set and the interface record as the sample record writes them, under one root
// element "analysis". False, with the reason in `error`, when the file cannot be written.
bool writeXml(const BoxOInterfaces& interfaces, const OxelResultSet& results, const QString& path, QString* error);

}  // namespace TubeReport
