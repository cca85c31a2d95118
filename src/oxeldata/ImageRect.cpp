// A sensor window: its "imageRect" element and its log lines.
#include "oxeldata/ImageRect.h"

#include "Log.h"

#include <QDomElement>

// Sets all four values at once; MachineData::initialize zeroes both of its windows with it, and
// populate then assigns the fields one by one.
void ImageRect::set(short firstRow_, short firstCol_, short height_, short width_)
{
    firstRow = firstRow_;
    firstCol = firstCol_;
    height = height_;
    width = width_;
}

// Adds one "imageRect" element whose name attribute is `name` and whose four children hold the
// values as decimal text, in the order firstRow, firstCol, height, width; appendChild puts it
// after the existing children of `node`.
void ImageRect::toXML(QDomDocument& document, QDomNode& node, const QString& name)
{
    QDomElement rect = document.createElement(QStringLiteral("imageRect"));
    rect.setAttribute(nameAttr, name);
    addElement(document, rect, QStringLiteral("firstRow"), QString::number(firstRow));
    addElement(document, rect, QStringLiteral("firstCol"), QString::number(firstCol));
    addElement(document, rect, QStringLiteral("height"), QString::number(height));
    addElement(document, rect, QStringLiteral("width"), QString::number(width));
    node.appendChild(rect);
}

void ImageRect::print() const
{
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("firstRow = %1").arg(firstRow));
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("firstCol = %1").arg(firstCol));
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("height   = %1").arg(height));
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("width    = %1").arg(width));
}
