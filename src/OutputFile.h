// Writing a file at a path a person named (a tool's output option, a simulator command), and
// replacing a file whole.
#pragma once

#include <QByteArrayView>
#include <QString>

class QImage;

namespace OutputFile {

// The descriptor that `path` names in a process's descriptor folder, or -1: /dev/stdout,
// /dev/stderr, /dev/stdin, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N, /proc/PID/fd/N,
// /proc/PID/task/TID/fd/N of any process, and a link or a folder that leads to one of those.
int namedDescriptor(const QString& path);

// Writes `bytes` to the file at `path`. A path that names a descriptor the program was started
// with for writing (StartingOutputs), or is the same file as one, is written through that
// descriptor at its offset, as the program's own output is: a file the shell opened for it with ">" or ">>" is
// neither reopened nor replaced, and keeps what it held and what the program printed there. Any
// other name in a descriptor folder is refused: it reaches a descriptor the program opened itself
// (a board's link, a copy of a stream), one not open, or another process's file. A new path or a
// regular file (a link to one included) is replaced as replace() does. Any other existing file, a
// device or a named pipe, is written in place as a shell's redirection writes it and never
// replaced: /dev/null stays the device. A named pipe that no process reads is refused rather than
// waited for, and a reader that leaves early fails the write rather than ending the program.
// False, with `error` (when given) giving the reason, when the file cannot be written whole.
bool write(const QString& path, QByteArrayView bytes, QString* error = nullptr);

// Writes `bytes` to a temporary file beside `path` that replaces the file there only once every
// byte is there, so a failed write, sync or rename leaves an older file whole. False, with
// `error` (when given) giving the system's reason, when the file was not replaced.
bool replace(const QString& path, QByteArrayView bytes, QString* error = nullptr);

// `image` as a PNG file, written as write() does.
bool writePng(const QString& path, const QImage& image, QString* error = nullptr);

}  // namespace OutputFile
