// Everything one analysis reports about one tube: the nine results and the sample errors.
#include "cbc/OxelResultSet.h"

#include "cbc/SampleErrorCatalogue.h"

#include <QDomDocument>
#include <QTextStream>

#include <utility>

namespace {
// All nine parameters in a fixed order, used for every per-result loop and for the XML order.
// linkErrorsToResults tests bit (1u << p), so each param value is also its bit in a catalogue
// entry's affects mask.
constexpr OxelResultSet::param allParams[] = {
    OxelResultSet::HCT,   OxelResultSet::HGB,    OxelResultSet::MCHC,   OxelResultSet::PLT,    OxelResultSet::WBC,
    OxelResultSet::GRANS, OxelResultSet::LYMPHS, OxelResultSet::PGRANS, OxelResultSet::PLYMPHS,
};
}  // namespace

// The name argument is not used. The errors are built one per catalogue entry in catalogue order,
// with terminal flags taken from the control value as it was before the reset below.
OxelResultSet::OxelResultSet(const QString&)
    : m_hct("HCT", "%4.1f", 15.0, 15.0, 65.0),
      m_hgb("HGB", "%4.1f", 5.0, 5.0, 20.0),
      m_mchc("MCHC", "%4.1f", 25.0, 25.0, 37.3),
      m_plt("PLT", "%4.0f", 20.0, 10.0, 999.0),
      m_grans("GRANS", "%4.1f", 0.8, 0.6, 70.0),
      m_lymphs("LYMPHS", "%4.1f", 0.8, 0.3, 99.9),
      m_wbc("WBC", "%4.1f", 1.6, 1.6, 99.9),
      m_pgrans("PGRANS", "%4.0f", 0.0, 0.0, 100.0),
      m_plymphs("PLYMPHS", "%4.0f", 0.0, 0.0, 100.0)
{
    m_errors.reserve(sampleErrorCatalogue.size());
    for (const SampleErrorEntry& entry : sampleErrorCatalogue)
        m_errors.emplace_back(entry.id, entry.type, entry.terminal, QLatin1String(entry.text), entry.visibility,
                              entry.forcedValidity);
    // The program never changes the control, so sets built on several threads at once only read
    // it; a test that built one set under another control gets "FULL" back.
    if (errorControl != QLatin1String("FULL"))
        errorControl = QStringLiteral("FULL");
    // errorList points into m_errors, so it is filled only once the vector has reached its final
    // size; growing the vector later would leave these pointers dangling.
    for (OxelError& error : m_errors)
        errorList.append(&error);
    // Links the errors to their results as well as resetting everything.
    init();
}

// A copy holds its own errors; its results are linked to those, in the pattern of the source,
// so it stays sound when the source is gone.
OxelResultSet::OxelResultSet(const OxelResultSet& other)
    : m_hct(other.m_hct), m_hgb(other.m_hgb), m_mchc(other.m_mchc), m_plt(other.m_plt), m_grans(other.m_grans),
      m_lymphs(other.m_lymphs), m_wbc(other.m_wbc), m_pgrans(other.m_pgrans), m_plymphs(other.m_plymphs),
      m_sampleType(other.m_sampleType), m_errorFlag(other.m_errorFlag), m_errors(other.m_errors)
{
    // The copied results still point at the source's errors here; adoptLinksFrom moves them onto
    // this set's own copies. init is not called, so the active flags of the source are kept.
    for (OxelError& error : m_errors)
        errorList.append(&error);
    adoptLinksFrom(other);
}

OxelResultSet& OxelResultSet::operator=(const OxelResultSet& other)
{
    if (this == &other)
        return *this;
    for (param p : allParams)
        *getResult(p) = *other.getResult(p);
    m_sampleType = other.m_sampleType;
    m_errorFlag = other.m_errorFlag;
    m_errors = other.m_errors;
    // Rebuilt after the assignment because the old pointers refer to this set's previous errors.
    errorList.clear();
    for (OxelError& error : m_errors)
        errorList.append(&error);
    adoptLinksFrom(other);
    return *this;
}

// The results were copied with links into `other`; point each link at this set's error of the
// same id, keeping the order.
void OxelResultSet::adoptLinksFrom(const OxelResultSet& other)
{
    // Each source link is removed first, then this set's error with the same id is added, so the
    // final list keeps the source's order.
    for (param p : allParams) {
        OxelResult* result = getResult(p);
        const QList<OxelError*> sourceLinks = other.getResult(p)->errors();
        for (OxelError* link : sourceLinks)
            result->disassociateFromError(link);
        for (OxelError* link : sourceLinks)
            result->associateWithError(findError(link->id()));
    }
}

// Resets every result and error; associateWithError skips links that already exist, so calling
// init again does not duplicate them.
void OxelResultSet::init()
{
    for (param p : allParams)
        getResult(p)->init();
    m_sampleType = 3;
    m_errorFlag = false;
    for (OxelError* error : std::as_const(errorList))
        error->init();
    if (errorControl == QLatin1String("FULL") || errorControl == QLatin1String("NO_TERMINALS"))
        linkErrorsToResults();
}

void OxelResultSet::linkErrorsToResults()
{
    // Index i names the same error in the catalogue and in m_errors, because the constructor built
    // m_errors in catalogue order.
    for (size_t i = 0; i < m_errors.size(); ++i) {
        for (param p : allParams) {
            if (sampleErrorCatalogue[i].affects & (1u << p))
                m_errors[i].addAffectedParameter(getResult(p));
        }
    }
}

OxelResult* OxelResultSet::getResult(param p)
{
    return const_cast<OxelResult*>(std::as_const(*this).getResult(p));
}

const OxelResult* OxelResultSet::getResult(param p) const
{
    switch (p) {
    case HCT: return &m_hct;
    case HGB: return &m_hgb;
    case MCHC: return &m_mchc;
    case PLT: return &m_plt;
    case WBC: return &m_wbc;
    case GRANS: return &m_grans;
    case LYMPHS: return &m_lymphs;
    case PGRANS: return &m_pgrans;
    case PLYMPHS: return &m_plymphs;
    }
    // Reached only by a param outside the nine; such a call answers the shared emptyResult.
    return &emptyResult;
}

// g/dL to mmol/L for the haemoglobin values; the others have no SI form of their own.
double OxelResultSet::toSIUnits(param p, double value)
{
    // For example 15 g/dL becomes 9.315.
    if (p == HGB || p == MCHC)
        return value * 0.621;
    return value;
}

OxelError* OxelResultSet::findError(int id)
{
    for (OxelError* error : std::as_const(errorList)) {
        if (error->id() == id)
            return error;
    }
    return nullptr;
}

// Answers the error's terminal flag, or false for an unknown id; computeCount stops when the
// answer is true.
bool OxelResultSet::setError(errors id)
{
    OxelError* error = findError(id);
    if (!error)
        return false;
    error->setError();
    m_errorFlag = true;
    return error->terminal();
}

// Locked results are skipped by determineValidity, so this raises them directly; for example a
// locked Valid (1) WBC linked to an error that forces NoReport (5) becomes NoReport.
bool OxelResultSet::setErrorAfterCount(errors id)
{
    const bool terminal = setError(id);
    OxelError* error = findError(id);
    if (!error)
        return terminal;
    for (param p : allParams) {
        OxelResult* result = getResult(p);
        if (result->validityLocked && result->errors().contains(error) &&
            error->forcedValidity() > result->validity())
            result->setValidity(error->forcedValidity());
    }
    return terminal;
}

void OxelResultSet::clearError(errors id)
{
    OxelError* error = findError(id);
    if (!error)
        return;
    error->clearError();
    // Recomputed over all the errors, because others may still be active.
    m_errorFlag = false;
    for (const OxelError* e : std::as_const(errorList)) {
        if (e->active()) {
            m_errorFlag = true;
            break;
        }
    }
}

const OxelError* OxelResultSet::getError(errors id) const
{
    return const_cast<OxelResultSet*>(this)->findError(id);
}

// Answers the active errors in catalogue order.
QList<const OxelError*> OxelResultSet::getErrors() const
{
    QList<const OxelError*> active;
    for (const OxelError* error : errorList) {
        if (error->active())
            active.append(error);
    }
    return active;
}

// The catalogue position, not the order of setting, decides which error comes first.
const OxelError* OxelResultSet::getPrimaryError() const
{
    for (const OxelError* error : getErrors()) {
        if (error->visibility() == OxelError::SHOWN)
            return error;
    }
    return nullptr;
}

void OxelResultSet::determineValidities()
{
    for (param p : allParams)
        getResult(p)->determineValidity();
}

void OxelResultSet::toXML(QDomDocument& doc, QDomNode& parent, const QString& name) const
{
    QDomElement element = doc.createElement(QStringLiteral("resultSet"));
    element.setAttribute(QStringLiteral("name"), name);
    for (param p : allParams) {
        const OxelResult* result = getResult(p);
        result->toXML(doc, element, QLatin1String(result->name()));
    }
    parent.appendChild(element);
}

// Streaming each result calls its getValidity, which recomputes any unlocked validity; that is why
// this method is not const.
QString OxelResultSet::formatCbc()
{
    QString text;
    QTextStream out(&text);
    out << "CBC Results: " << '\n';
    out << " HCT:                    " << m_hct << '\n';
    out << " Hb:                     " << m_hgb << '\n';
    out << " MCHC:                   " << m_mchc << '\n';
    out << " Total_WBC:              " << m_wbc << '\n';
    out << " Grans:                  " << m_grans << '\n';
    out << " %Grans:                 " << m_pgrans << '\n';
    out << " LMs:                    " << m_lymphs << '\n';
    out << " %LMs:                   " << m_plymphs << '\n';
    out << " PLTs:                   " << m_plt << '\n';
    out << '\n';
    out.flush();
    return text;
}

std::ostream& operator<<(std::ostream& stream, OxelResultSet& results)
{
    return stream << results.formatCbc().toLocal8Bit().constData();
}
