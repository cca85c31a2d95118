// One found interface of a tube image: its position, found and in-range flags and valid range.
#include "ifinder/TubeInterface.h"

#include <QDebug>

TubeInterface::TubeInterface(const QString& name, double min, double max) : m_name(name), m_min(min), m_max(max)
{
    init();
}

void TubeInterface::init()
{
    m_list.clear();
    m_value = -1.0;
    m_valid = false;
    m_inRange = false;
}

void TubeInterface::set(double x)
{
    qDebug() << "Setting " << m_name << " to " << x;
    m_valid = true;
    m_inRange = true;
    m_value = x;
    if (x < m_min || x > m_max) {
        m_inRange = false;
        qDebug() << "ERROR: " << qPrintable(m_name) << " is out of range: " << x << " (" << m_min << "/" << m_max
                 << ")";
    }
}
