// The burn-in record file: each cycle's values merged under its cycle node, the final positions at the top.
#include "fsm/BurnInRecord.h"

#include "Log.h"
#include "OutputFile.h"
#include "Tools.h"
#include "fsm/BurnInFsm.h"
#include "oxeldata/MyXML.h"
#include "platform/PathRoot.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace BurnInRecord {

QString recordPath(const QString& serialNumber)
{
    if (BurnInFsm::BURN_PATH.isEmpty() || serialNumber.isEmpty() || Tools::safeFileName(serialNumber) != serialNumber)
        return {};
    return BurnInFsm::BURN_PATH + serialNumber + QStringLiteral(".xml");
}

namespace {

// Sets each key of `record` under `parent`: a value node already there takes the new value, a
// missing one is added after the others.
void mergeValues(MyXML& xml, MyXML::tree* parent, const QMap<QString, QString>& record, const QString& where)
{
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        DPRINTF(LogLevel::DEBUG, "Testing addition of key %s\n", CSTR(it.key()));
        if (MyXML::tree* node = xml.getTree(parent, it.key())) {
            node->value = it.value();
        } else {
            DPRINTF(LogLevel::DEBUG, "ADDING %s/%s to ryx.xml%s\n", CSTR(it.key()), CSTR(it.value()), CSTR(where));
            xml.addTree(parent, xml.newValue(it.key(), it.value()));
        }
    }
}

// Whether the files `a` and `b` (host paths) hold the same bytes.
bool sameContent(const QString& a, const QString& b)
{
    if (QFileInfo(a).size() != QFileInfo(b).size())
        return false;
    QFile first(a);
    QFile second(b);
    return first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly) && first.readAll() == second.readAll();
}

// Keeps the damaged record file `file` (a host path) beside itself as `file`.damaged-n: the name
// of a copy already there with the same bytes (a merge whose write failed left it, and the file is
// still the same), else of a new copy under the first free name; empty text, with the reason in
// `error`, when it could not be copied.
QString keepDamaged(const QString& file, QString& error)
{
    for (int n = 1;; ++n) {
        const QString copy = file + QStringLiteral(".damaged-%1").arg(n);
        if (!QFileInfo::exists(copy)) {
            QFile original(file);
            if (!original.open(QIODevice::ReadOnly)) {
                error = original.errorString();
                return {};
            }
            return OutputFile::replace(copy, original.readAll(), &error) ? copy : QString();
        }
        if (sameContent(file, copy))
            return copy;
    }
}

// Whether the record file `file` (a host path) is there; a file that is missing (it or its
// folder) is no record and goes unlogged, but one that cannot even be looked up (a folder on the
// way that may not be searched or is no folder) is logged with the system's reason.
bool recordThere(const QString& path, const QString& file)
{
    struct stat info;
    if (::stat(QFile::encodeName(file).constData(), &info) == 0)
        return true;
    const int error = errno;
    if (error != ENOENT)
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Burn-in record %1 cannot be opened: %2: nothing recorded")
                                          .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    return false;
}

// Reads the record file at `path`, lets `change` work on its tree and writes it back; NotRead when
// there is no path or no record file (the file is never created here), when the file cannot be
// looked up or opened or when a file that must be kept could not be, NotWritten when the write
// failed (the old file then stays as it was); each case but a missing path or file gives one log
// line, with the reason. A file that did not end as it is written (cut short, a body left open, a stray line) is
// rewritten with everything that could be read from it, and one that gives no tree at all (empty,
// no body, nested too deep) is replaced by a fresh record whose root is named after the file;
// either way the old file is kept beside it first, and the log tells which once the write is done.
template <typename Change>
Merged changeRecord(const QString& path, Change change)
{
    if (path.isEmpty())
        return Merged::NotRead;
    const QString file = PathRoot::map(path);
    if (!recordThere(path, file))
        return Merged::NotRead;
    MyXML xml;
    bool whole = false;
    QString openError;
    MyXML::tree* root = xml.readAll(file, whole, &openError);
    if (!openError.isEmpty()) {
        LOG_CON_FILE(LogLevel::ERROR,
                     QStringLiteral("Burn-in record %1 cannot be opened: %2: nothing recorded").arg(path, openError));
        return Merged::NotRead;
    }
    // The file name of the damaged file's copy, and what became of the record.
    QString kept;
    QString damage;
    if (!whole) {
        QString error;
        const QString copy = keepDamaged(file, error);
        if (copy.isEmpty()) {
            LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Burn-in record %1 is damaged and could not be kept: %2: "
                                                         "nothing recorded")
                                              .arg(path, error));
            xml.deleteTree(&root);
            return Merged::NotRead;
        }
        kept = QFileInfo(copy).fileName();
        if (root) {
            damage = QStringLiteral("is damaged: what could be read is kept");
        } else {
            damage = QStringLiteral("cannot be read: a fresh record is started");
            root = xml.newTree(QFileInfo(file).completeBaseName());
        }
    }
    change(xml, root);
    QString reason;
    const bool written = xml.writeXML(root, file, &reason);
    xml.deleteTree(&root);
    if (!written) {
        const QString where = kept.isEmpty() ? QString() : QStringLiteral(" (damaged, the old file is %1)").arg(kept);
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Burn-in record %1%2 could not be written: %3: nothing recorded")
                                          .arg(path, where, reason));
        return Merged::NotWritten;
    }
    if (!kept.isEmpty())
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("Burn-in record %1 %2, the old file is %3").arg(path, damage, kept));
    return Merged::Written;
}

}  // namespace

bool mergeCycle(const QString& path, int cycleNumber, const QMap<QString, QString>& record)
{
    const Merged merged = changeRecord(path, [&](MyXML& xml, MyXML::tree* root) {
        const QString name = QStringLiteral("Cycle") + QString::number(cycleNumber);
        MyXML::tree* cycle = xml.getTree(root, name);
        if (!cycle) {
            DPRINTF(LogLevel::DEBUG, "ADDING BODY %s to ryx.xml\n", CSTR(name));
            cycle = xml.addTree(root, xml.newTree(name));
        }
        mergeValues(xml, cycle, record, QStringLiteral(" -> ") + name);
    });
    return merged == Merged::Written;
}

Merged mergeFinal(const QString& path, const QMap<QString, QString>& record)
{
    return changeRecord(path, [&](MyXML& xml, MyXML::tree* root) { mergeValues(xml, root, record, QString()); });
}

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

QString textDate(const QDateTime& time)
{
    return time.toString(Qt::TextDate);
}

QString tubeTypeText(int analysisResult)
{
    switch (analysisResult) {
    case 0:
        return QStringLiteral("Prespun Tube");
    case 2:
        return QStringLiteral("Lumogen Tube");
    case 3:
        return QStringLiteral("Alignment Rod");
    case 5:
        return QStringLiteral("Unspun Tube");
    case 8:
        return QStringLiteral("No Tube");
    default:
        return QStringLiteral("Unknown Tube");
    }
}

}  // namespace BurnInRecord
