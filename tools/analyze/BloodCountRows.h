// The blood count as the analysis tool prints it.
#pragma once

#include <QString>

class OxelResultSet;
class QTextStream;

namespace BloodCountRows {

// The result set's text dump, each line after `indent`. Its heading line says what a row's two
// numbers are: the result, then the value the count measured before calibration (-99 where it
// measured none, as for the results computed from others).
void write(QTextStream& out, OxelResultSet& results, const QString& indent);

}  // namespace BloodCountRows
