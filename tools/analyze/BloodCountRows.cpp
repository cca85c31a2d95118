/*
 * Copies the result set's text dump to `out`, each line indented, with the first line's heading
 * note.
 */
#include "BloodCountRows.h"

#include "cbc/OxelResultSet.h"

#include <QTextStream>

namespace BloodCountRows {

void write(QTextStream& out, OxelResultSet& results, const QString& indent)
{
    const QStringList lines = results.formatCbc().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out << indent << lines[i];
        // Blank lines are dropped by the split, so index 0 is the first line that has text.
        if (i == 0)
            out << "result, value before calibration (-99: none)";
        out << '\n';
    }
}

}  // namespace BloodCountRows
