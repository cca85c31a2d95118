// One numbered sample error of a result set: its class, text, visibility and forced validity.
#pragma once

#include "cbc/OxelResult.h"

#include <QString>

// A sample error. Only the result set keeps its error flag in step with the active flags, so
// analysis steps set and clear errors through OxelResultSet.
class OxelError {
public:
    enum eType : int { ASSAY = 0, TUBE = 1, SAMPLE = 2, LOW_FILL = 3, HIGH_FILL = 4 };
    enum eVisibility : int { SHOWN = 0, HIDDEN = 1 };

    // `terminal` is kept only when the result sets' error control is "FULL" at this moment.
    OxelError(int id, eType type, bool terminal, const QString& text, eVisibility visibility,
              OxelResult::valid forcedValidity);

    void init() { m_active = false; }
    void setError() { m_active = true; }
    void clearError() { m_active = false; }
    void addAffectedParameter(OxelResult* result) { result->associateWithError(this); }

    int id() const { return m_id; }
    eType type() const { return m_type; }
    bool active() const { return m_active; }
    bool terminal() const { return m_terminal; }
    const QString& text() const { return m_text; }
    eVisibility visibility() const { return m_visibility; }
    OxelResult::valid forcedValidity() const { return m_forcedValidity; }

private:
    int m_id;
    eType m_type;
    bool m_active = false;
    bool m_terminal;
    QString m_text;
    eVisibility m_visibility;
    OxelResult::valid m_forcedValidity;
};
