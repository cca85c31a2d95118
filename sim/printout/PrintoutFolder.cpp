// Picture and transcript files of print jobs, numbered per printer.
#include "printout/PrintoutFolder.h"

#include "printout/PclPage.h"
#include "printout/ThermalPaper.h"

#include <QDir>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <functional>

const QString PrintoutFolder::SIMULATOR_FOLDER = QStringLiteral("/sim/printouts");

namespace {

// QSaveFile writes into a temporary file and renames it only on commit. On a failed open or fill,
// cancelWriting() keeps the temporary from replacing the file at that path.
bool save(const QString& path, const std::function<bool(QSaveFile&)>& fill, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !fill(file)) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

PrintoutFolder::PrintoutFolder(const QString& folder) : m_folder(folder)
{
    QDir().mkpath(folder);
}

// Index 0 holds the internal printer's counter, and index 1 the other printer's. A value of -1
// means the folder has not been scanned for that prefix yet, so the scan happens once and later
// numbers come from memory. For example, with internal-0007.png and internal-0012.png present, the
// next number is 13. Only .png names count, and the caller holds m_lock.
int PrintoutFolder::nextNumber(const QString& prefix)
{
    int& last = m_last[prefix == QLatin1String("internal") ? 0 : 1];
    if (last < 0) {
        last = 0;
        const QRegularExpression name(QStringLiteral("^%1-(\\d+)\\.png$").arg(prefix));
        for (const QString& file : QDir(m_folder).entryList({prefix + QStringLiteral("-*.png")}, QDir::Files)) {
            const QRegularExpressionMatch match = name.match(file);
            if (match.hasMatch())
                last = std::max(last, match.captured(1).toInt());
        }
    }
    return ++last;
}

bool PrintoutFolder::write(Printer printer, const QByteArray& job, QString* written, QString* error)
{
    const bool internal = printer == Printer::Internal;
    // Decoding happens before the lock is taken, so jobs from the two printers can be decoded at
    // the same time.
    const PrintedJob printed = internal ? ThermalPaper::decode(job) : PclPage::decode(job);
    const QString prefix = internal ? QStringLiteral("internal") : QStringLiteral("external");
    int number;
    {
        std::lock_guard locker(m_lock);
        number = nextNumber(prefix);
    }
    // The number is zero-padded to four digits; larger numbers simply get more digits.
    const QString base = QStringLiteral("%1/%2-%3").arg(m_folder, prefix).arg(number, 4, 10, QLatin1Char('0'));
    *written = base;
    const QByteArray text = printed.transcript.join(u'\n').toUtf8() + '\n';
    // The transcript is written first, and the picture only when that succeeds; `error` holds the
    // reason from whichever save failed.
    return save(base + QStringLiteral(".txt"), [&](QSaveFile& f) { return f.write(text) == text.size(); }, error)
           && save(base + QStringLiteral(".png"),
                   [&](QSaveFile& f) { return QImageWriter(&f, "png").write(printed.picture); }, error);
}
