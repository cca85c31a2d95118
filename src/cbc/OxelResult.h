// One value of the blood count with its limits, its validity and the sample errors that affect it.
#pragma once

#include <QList>
#include <QString>

class OxelError;
class QDomDocument;
class QDomNode;
class QTextStream;

// A result of the blood count: value, reportable limits and the validity derived from both and
// from the active sample errors linked to it.
class OxelResult {
public:
    // Larger values win when limits and errors are combined (see determineValidity).
    enum valid : int { Unfound = 0, Valid = 1, Over = 2, L1Under = 3, Under = 4, NoReport = 5, ForceTrue = 6 };

    static constexpr int LOG_LEVEL = 64;

    OxelResult(const char* name, const char* format, double l1UnderLimit, double underLimit, double overLimit);
    virtual ~OxelResult() = default;
    OxelResult(const OxelResult&) = default;
    OxelResult& operator=(const OxelResult&) = default;

    void init();
    void set(double x);
    double get() const { return m_value; }
    double getUb() const { return m_ub; }
    void setUb(double ub) { m_ub = ub; }

    // Recomputes the validity (unless locked) and answers it.
    virtual valid getValidity();
    void determineValidity();
    void setValidity(valid v);
    // The validity as last computed or set, without recomputing it (what the record files write).
    valid validity() const { return m_validity; }

    void associateWithError(OxelError* e);
    void disassociateFromError(OxelError* e);
    const QList<OxelError*>& errors() const { return m_errors; }

    const char* name() const { return m_name; }
    const char* format() const { return m_format; }
    double l1UnderLimit() const { return m_l1UnderLimit; }
    double underLimit() const { return m_underLimit; }
    double overLimit() const { return m_overLimit; }

    // The value formatted with the result's format into dst, or size - 1 asterisks when it does
    // not fit.
    char* tostring(char* dst, int size) const;

    // Appends one "result" element to `parent`; `name` is the caller's, and chooses the number
    // of decimals.
    void toXML(QDomDocument& doc, QDomNode& parent, const QString& name) const;

    // While set, determineValidity leaves the validity as it was set.
    bool validityLocked = false;

private:
    const char* m_name;
    valid m_validity = Unfound;
    const char* m_format;
    double m_l1UnderLimit;
    double m_underLimit;
    double m_overLimit;
    double m_value = -1.0;
    double m_ub = -99.0;
    QList<OxelError*> m_errors;
};

// A result computed from other results (MCHC, WBC and the percentages): Over and Under are not
// reportable for it.
class OxelDerivedResult : public OxelResult {
public:
    using OxelResult::OxelResult;
    valid getValidity() override;
};

// The result answered for a parameter that names no result.
extern OxelResult emptyResult;

// The text form of a result by its validity, then ", " and its uncalibrated value.
QTextStream& operator<<(QTextStream& out, OxelResult& result);
