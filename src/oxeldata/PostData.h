// The self-test record "postdata.xml": POST times, fault codes and the calibration-label history.
#pragma once

#include "ifinder/Cal.h"
#include "oxeldata/XmlData.h"

#include <QDateTime>
#include <QList>

// The record of the power-on self test. The self test fills it in memory; update() reads the
// file, stores the times, the fault codes and the current label, advances the label history
// and writes the file back.
class PostData : public XmlData {
    Q_OBJECT
public:
    static constexpr quint8 NUM_ERR = 20;
    static constexpr quint8 HIST_FREQ = 5;
    static constexpr quint8 CURR = 0;
    static constexpr quint8 PREV = 1;
    static constexpr quint8 HIST = 2;
    static constexpr quint8 MAX_HIST = 15;
    static constexpr quint8 NUM_CAL = 17;

    explicit PostData(QString dir);

    // Resets the record and creates the file with default content when it is missing.
    void initialize() override;
    // The content of a new file.
    void toXML(QDomDocument& doc, QDomNode& parent, const QString& name) override;

    void prependError(int code);
    void appendError(int code);
    QString errListToString() const;

    // The calibration record as the "current" label element, detached.
    QDomNode currCalLabel();
    // Read-modify-write of the file; false when it cannot be read (fault 507, nothing written)
    // or written (fault 508). A corrupt file is kept aside under a dated name and the update
    // goes into a new file: fault 507 once, and the next update reads the new file.
    bool update();
    bool moveCurrToPrev();
    bool replaceCurr();
    bool shiftCalLabelsInXml();
    // Rewrites the lamp intensities of the stored labels that an older version wrote as a
    // signed byte ("-1" for 255, "-56" for 200) as the same byte unsigned.
    void storeLampIntensitiesUnsigned();

    Cal cal;
    QDateTime lastPostTime;
    QDateTime lastSuccessfulPostTime;
    QDateTime lastFailurePostTime;
    QString latestCalImage;
    QList<int> errors;
    quint8 lampIntensity = 0;
    QString calVersion;
    bool passed = false;

private:
    // The label names in file order: "current", "previous", "history_1" ... "history_15".
    static QString labelName(int index);
    // Makes a new file's content the read document.
    void startNewDocument();

    // Whether the codes stored in the file have been merged into `errors` since initialize().
    bool storedErrorsMerged = false;
};
