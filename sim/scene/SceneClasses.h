// The renderers the scene in the rotor can show: tube classes by name and the calibration label.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class RawImage;

// Where the calibration label stands in the camera's view: whether it is there, its tilt in
// degrees, its shift along the tube in millimetres, and how many columns each band edge (I1 to
// I7 of levels 1 to 3) stands off its place on the standard label.
struct LabelPose {
    bool present = true;
    double tiltDegrees = 0;
    double shiftMm = 0;
    std::array<std::array<int, 7>, 3> edgeShifts{};
};

// Fills `frame` (its window already set, pixels empty) with one rendering of a tube class; the
// seed chooses among its variations, so the same seed gives the same frame.
using TubeRender = std::function<void(quint32 seed, RawImage& frame)>;
// Fills `frame` (the label window, pixels empty) with the calibration label in the given pose.
using LabelRender = std::function<void(const LabelPose& pose, RawImage& frame)>;

// The classes of the scene renderer by the names the simulator's commands use, each with the
// class it becomes once spun (the same seed gives the same layer parameters, separated); and the
// calibration label's renderer, when one is plugged in.
class SceneClasses {
public:
    struct Tube {
        TubeRender render;
        QString spunClass;
    };

    // The renderer's classes: "spun_tube", "unspun_tube" and "float_not_descended" (both spun
    // into "spun_tube"), "reference_tube", "porcine_tube" (a spun porcine control tube),
    // "empty_rotor" and "cal_rod". The tube classes draw
    // their layout from the seed (SpunTubeParams::draw). The calibration label is drawn in its pose.
    static SceneClasses standard();

    void addTube(const QString& name, TubeRender render, const QString& spunClass = QString());
    const Tube* tube(const QString& name) const;
    QStringList tubeNames() const { return m_tubes.keys(); }

    void setLabel(LabelRender render) { m_label = std::move(render); }
    const LabelRender& label() const { return m_label; }

private:
    QMap<QString, Tube> m_tubes;
    LabelRender m_label;
};
