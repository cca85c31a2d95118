// Everything one analysis reports about one tube: the nine results and the sample errors.
#pragma once

#include "cbc/OxelError.h"
#include "cbc/OxelResult.h"

#include <QList>
#include <QString>

#include <ostream>
#include <vector>

class QDomDocument;
class QDomNode;

// The results of the blood count with the catalogue of sample errors; analysis steps set errors
// by id and stop when the answer says the error is terminal.
class OxelResultSet {
public:
    enum param : int { HCT = 0, HGB, MCHC, PLT, WBC, GRANS, LYMPHS, PGRANS, PLYMPHS };

    // Sample error ids.
    enum errors : int {
        EQC_FAILURE = 0,
        LOW_FILL_ERROR = 1,
        HIGH_FILL_ERROR = 2,
        BAD_FLOAT_LENGTH = 3,
        BAD_FLOAT_SIGNATURE = 4,
        UNREADABLE_BUFFY_COAT = 6,
        FLOAT_NOT_DESCENDED = 7,
        CAP_NOT_SEATED = 8,
        UNSEATED = 9,
        NO_CLOSURE = 10,
        NO_FLOAT_BOTTOM = 11,
        NO_RBC_GRANS = 12,
        NO_GRANS_LM = 13,
        NO_LM_PLATELETS = 14,
        NO_LM_CONTROL = 15,
        NO_CONTROL_PLATELETS = 16,
        NO_PLATELETS_PLASMA = 17,
        NO_FLOAT_TOP = 18,
        NO_MENISCUS = 19,
        BAD_FILL_LINES = 20,
        STREAMING_GRANS = 22,
        TUBE_THROWN = 30,
        HIGH_EXHAUST_TEMP = 31,
        I3_UNREADABLE = 40,
        I4_UNREADABLE = 41,
        I5_UNREADABLE = 42,
        I6_UNREADABLE = 43,
        BAD_LM_SIGNATURE = 44,
        DEAD_CELLS_ON_GRANS_LM = 45,
        L3_TOO_SMALL = 47,
        L4_TOO_SMALL = 48,
        L5_TOO_SMALL = 49,
        L1_TOO_SMALL = 50,
        L1_TOO_LARGE = 51,
        I7_TOO_LOW = 52,
        I7_TOO_HIGH = 53,
        CLOSURE_TOO_HIGH = 54,
        CLOSURE_TOO_LOW = 55,
        MENISCUS_OUT_OF_VIEW = 56,
        SKEW_ERROR = 60,
        PLATELETS_ON_FLOAT_TOP = 80,
        JUNK_ON_FLOAT = 81,
        MENISCUS_PATCH_FAILURE = 97,
        CAL_LABEL_LEVEL_FAILURE = 98,
        UNKNOWN_SAMPLE_ERROR = 99,
        CBC_RANGE_FORCE_TRUE = 100,
    };

    // Shared by every set: "FULL" from the program's start, so the first set of the process (the
    // sample record's) has terminal errors too, and set back to "FULL" after every construction.
    // Errors keep their terminal flag only when it is "FULL" as they are built; another value
    // (tests) builds them non-terminal.
    static inline QString errorControl = QStringLiteral("FULL");

    explicit OxelResultSet(const QString& name);
    OxelResultSet(const OxelResultSet& other);
    OxelResultSet& operator=(const OxelResultSet& other);
    ~OxelResultSet() = default;

    void init();

    OxelResult* getResult(param p);
    const OxelResult* getResult(param p) const;
    static double toSIUnits(param p, double value);

    // Activates the error; answers whether it is terminal (false for an id not in the catalogue).
    bool setError(errors id);
    // setError for an error found once the count is over (the label check's): the results that
    // the count locked take the error's forced validity too where it is larger, as the unlocked
    // ones do, so that no result stays valid beside it.
    bool setErrorAfterCount(errors id);
    void clearError(errors id);
    const OxelError* getError(errors id) const;
    // The active errors, hidden ones included, in catalogue order.
    QList<const OxelError*> getErrors() const;
    // The first active error that is shown, or null.
    const OxelError* getPrimaryError() const;

    int sampleType() const { return m_sampleType; }
    void setSampleType(int type) { m_sampleType = type; }
    bool errorFlag() const { return m_errorFlag; }

    // Recomputes the validity of every unlocked result from its value and the active errors, as
    // showing the results does; the record files write the validities as they then stand.
    void determineValidities();
    // Appends to `parent` one "resultSet" element with its nine "result" elements.
    void toXML(QDomDocument& doc, QDomNode& parent, const QString& name) const;
    // The nine results as text, one per line.
    QString formatCbc();

private:
    OxelError* findError(int id);
    void linkErrorsToResults();
    void adoptLinksFrom(const OxelResultSet& other);

    OxelResult m_hct;
    OxelResult m_hgb;
    OxelDerivedResult m_mchc;
    OxelResult m_plt;
    OxelResult m_grans;
    OxelResult m_lymphs;
    OxelDerivedResult m_wbc;
    OxelDerivedResult m_pgrans;
    OxelDerivedResult m_plymphs;
    int m_sampleType = 3;
    bool m_errorFlag = false;
    // Built once in catalogue order and never resized, so pointers into it stay valid.
    std::vector<OxelError> m_errors;
    QList<OxelError*> errorList;
};

// formatCbc() in the local 8-bit encoding. Not const: writing the text recomputes each unlocked
// result's validity, as formatCbc does.
std::ostream& operator<<(std::ostream& stream, OxelResultSet& results);
