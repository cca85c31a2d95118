// One found interface of a tube image: its position, found and in-range flags and valid range.
#pragma once

#include <QString>

// One boundary or landmark of the tube, in image pixels; -1.0 while not found.
class TubeInterface {
public:
    TubeInterface(const QString& name, double min, double max);
    virtual ~TubeInterface() = default;
    TubeInterface(const TubeInterface&) = default;
    TubeInterface& operator=(const TubeInterface&) = default;

    void init();
    // Stores the position and marks it found; a position outside the range is stored anyway,
    // marked out of range and logged.
    void set(double x);
    double get() const { return m_value; }
    void setValidity(bool valid) { m_valid = valid; }

    // Found since the last init().
    bool valid() const { return m_valid; }
    bool inRange() const { return m_inRange; }
    const QString& name() const { return m_name; }
    double min() const { return m_min; }
    double max() const { return m_max; }

    // The finder's per-chunk positions as text.
    const QString& list() const { return m_list; }
    void setList(const QString& list) { m_list = list; }

private:
    QString m_list;
    QString m_name;
    double m_value = -1.0;
    bool m_valid = false;
    bool m_inRange = false;
    double m_min;
    double m_max;
};
