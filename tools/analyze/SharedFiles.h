// Output files of the analysis tool that are files it reads, or that two of its outputs write.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace SharedFiles {

// One file an output option writes: the option ("--png"), the name given, and the file's path,
// which with several inputs is made from the input's name.
struct Output {
    QString option;
    QString given;
    QString path;
};

// Why one of `outputs` is the same file as one the tool reads (one of `inputs`, or `truth` when
// given) or as another option's output, or empty when none is. The line names both.
QString problem(const QList<Output>& outputs, const QStringList& inputs, const QString& truth);

}  // namespace SharedFiles
