// The nesting limit of the XML readers.
#include "machine/config/XmlDepthLimit.h"

#include <QXmlStreamReader>

bool XmlDepthLimit::enter(QXmlStreamReader& reader)
{
    if (depth >= MAX_DEPTH) {
        reader.raiseError(QStringLiteral("elements nested deeper than %1").arg(MAX_DEPTH));
        return false;
    }
    ++depth;
    return true;
}
