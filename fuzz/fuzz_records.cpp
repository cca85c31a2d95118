// libFuzzer target: the record reader and the self-test record's history edits on arbitrary bytes.
#include "oxeldata/DomText.h"
#include "oxeldata/PostData.h"

#include <QDomDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The document's text as a record file holds it.
QByteArray fileText(const QDomDocument& doc)
{
    return DomText::toString(doc, 2).toUtf8();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PostData record(QStringLiteral("/root/data/"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // A failed parse leaves the read document as it was.
    XmlData::read_domDocument = QDomDocument();
    QString error;
    if (!XmlData::parseRecord(bytes, XmlData::read_domDocument, error)) {
        check(XmlData::read_domDocument.isNull() && !error.isEmpty());
        return 0;
    }

    // What update() does between its read and its write, on whatever the file held.
    QString tag = QStringLiteral("postErrors");
    QString value;
    if (record.getValue(tag, value))
        for (const QString& part : value.split(QLatin1Char(',')))
            record.appendError(part.toInt());
    check(record.errors.size() <= PostData::NUM_ERR);
    value = record.errListToString();
    record.setValue(tag, value);
    const QByteArray beforeMove = fileText(XmlData::read_domDocument);
    if (!record.moveCurrToPrev())
        check(fileText(XmlData::read_domDocument) == beforeMove);
    record.replaceCurr();
    record.shiftCalLabelsInXml();
    record.storeLampIntensitiesUnsigned();

    // What the writer would write (it refuses a text past the reader's limits) reads back, and
    // writes as the same text again.
    const QByteArray written = fileText(XmlData::read_domDocument);
    if (XmlData::checkRecordText(written, error)) {
        QDomDocument reread;
        check(XmlData::parseRecord(written, reread, error));
        check(fileText(reread) == written);
    }
    record.errors.clear();
    return 0;
}
