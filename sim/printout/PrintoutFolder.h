// Writes the picture and the transcript of each finished print job into a folder.
#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>

// Each job of the internal printer becomes "internal-NNNN.png" and "internal-NNNN.txt", each of
// the external printer "external-NNNN.png" and ".txt", numbered from 1 per printer and going
// on after the highest number already in the folder. Files are written through a temporary
// file, so a viewer never sees half a file. The two printers may hand jobs over on different
// threads.
class PrintoutFolder {
public:
    enum class Printer { Internal, External };

    // Where the simulator puts them, under the path root.
    static const QString SIMULATOR_FOLDER;

    // Makes the folder when it is missing.
    explicit PrintoutFolder(const QString& folder);

    // Decodes the job with its printer's reader and writes both files; the base path written
    // (without extension) in `written`. False with the reason in `error`.
    bool write(Printer printer, const QByteArray& job, QString* written, QString* error);

private:
    int nextNumber(const QString& prefix);

    QString m_folder;
    std::mutex m_lock;
    int m_last[2] = {-1, -1};
};
