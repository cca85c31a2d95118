// What the analysis tool shows of one finished analysis: the text block, the marked picture, the records.
#pragma once

#include <QString>

class BoxOInterfaces;
class OxelResultSet;
namespace Img {
class Image;
}

namespace AnalysisReport {

// The text block of one file: tube class and result code, every interface in columns (rows for
// the ones across the tube) and millimetres at `ppm`, the active sample errors with their texts
// and the blood count.
QString text(const QString& path, int code, const BoxOInterfaces& interfaces, OxelResultSet& results, double ppm);

// The analysis image as an 8-bit PNG with a strip of labels above it: every found interface along
// the tube is a vertical line led to its label, every found row a horizontal line labelled at the
// left. False when the file cannot be written.
bool writeMarkedPng(const Img::Image& image, const BoxOInterfaces& interfaces, const QString& path);

// The result set and the interface record as the sample record writes them, under one root
// element "analysis". False when the file cannot be written.
bool writeXml(const BoxOInterfaces& interfaces, const OxelResultSet& results, const QString& path);

}  // namespace AnalysisReport
