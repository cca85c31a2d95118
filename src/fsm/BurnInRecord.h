// The burn-in record file: each cycle's values merged under its cycle node, the final positions at the top.
#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

// The record file lies in the burn-in folder and is never created here: without it nothing is
// recorded and the run goes on. Its values are the cycle record's texts, formatted by the helpers
// below. A damaged file (cut short, a body left open, a stray line) loses nothing: the merge keeps
// everything that can be read from it and leaves the old file beside it as serial + ".xml.damaged-"
// + n, once: a copy with the same bytes already there serves again. A file that cannot be read at
// all (empty, no body, nested too deep) is left beside it the same way and a fresh record, its
// root named after the serial number, takes its place. A file that cannot be looked up or opened
// is left alone.
namespace BurnInRecord {

// BurnInFsm::BURN_PATH + serial + ".xml" (an instrument path); empty when the burn-in folder was
// not formed or the serial number is not a safe file name, so nothing is read or written.
QString recordPath(const QString& serialNumber);

// Merges `record` into the body "Cycle<number>" of the file at `path` (an instrument path),
// adding the body after the root's other bodies when it is missing: an existing key's value is
// replaced in place, a new key goes first among the cycle node's values. False when nothing was
// written: there is no file, it cannot be looked up or opened, it had to be kept and could not be,
// or the write failed; all but the first are logged in one line with the record's path and the
// system's reason. The record is replaced through a temporary file, so a failed write leaves the
// old file whole.
bool mergeCycle(const QString& path, int cycleNumber, const QMap<QString, QString>& record);

// What a merge of the final positions came to. The end of a run goes on after a record it read
// and could not write back, as after one it wrote, and stops short only where there was nothing
// to read.
enum class Merged { Written, NotRead, NotWritten };

// Merges `record` at the top of the file: an existing node of the same name anywhere in the file
// gets the value, a new key goes first among the root's values. NotWritten when only the write
// failed, NotRead for every other case in which mergeCycle gives false.
Merged mergeFinal(const QString& path, const QMap<QString, QString>& record);

// Value texts: a floating-point number in the general format with six significant digits; a
// date and time in Qt's text date format; the tube type of a tube-check analysis result.
QString number(double value);
QString textDate(const QDateTime& time);
QString tubeTypeText(int analysisResult);

}  // namespace BurnInRecord
