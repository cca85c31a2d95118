// One numbered sample error of a result set: its class, text, visibility and forced validity.
#include "cbc/OxelError.h"

#include "cbc/OxelResultSet.h"

OxelError::OxelError(int id, eType type, bool terminal, const QString& text, eVisibility visibility,
                     OxelResult::valid forcedValidity)
    : m_id(id), m_type(type), m_terminal(terminal && OxelResultSet::errorControl == QLatin1String("FULL")),
      m_text(text), m_visibility(visibility), m_forcedValidity(forcedValidity)
{
}
