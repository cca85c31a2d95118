// A sensor window of the machine record: first row, first column, height and width.
#pragma once

#include "oxeldata/XmlData.h"

// The part of the sensor the camera reads for one kind of image. Written only inside the machine
// record, as an "imageRect" element named after its role.
class ImageRect : public XmlData {
    Q_OBJECT
public:
    ImageRect() = default;

    void set(short firstRow, short firstCol, short height, short width);
    void initialize() override {}
    void toXML(QDomDocument& document, QDomNode& node, const QString& name) override;
    // The four values, to the console and the log file at level ALL.
    void print() const;

    qint16 firstRow = 0;
    qint16 firstCol = 0;
    qint16 height = 0;
    qint16 width = 0;
};
