// Writing a file at a path a person named: a tool's output option, a simulator command.
#pragma once

#include <QByteArrayView>
#include <QString>

class QImage;

namespace OutputFile {

// Writes `bytes` to the file at `path`. A new path or a regular file (a link to one included) is
// written to a temporary file beside it that replaces it only once every byte is there, so a
// failed write leaves an older file whole. Any other existing file, a device or a named pipe, is
// written in place as a shell's redirection writes it and never replaced: /dev/null stays the
// device. A named pipe that no process reads is refused rather than waited for, and a reader that
// leaves early fails the write rather than ending the program. False, with `error` (when given)
// saying why, when the file cannot be written whole.
bool write(const QString& path, QByteArrayView bytes, QString* error = nullptr);

// `image` as a PNG file, written as above.
bool writePng(const QString& path, const QImage& image, QString* error = nullptr);

}  // namespace OutputFile
