// What the camera sees in the rotor, published as the scene file the simulated frame store reads.
#pragma once

#include "ifinder/ImageEnvironment.h"
#include "scene/SceneClasses.h"

#include <QString>

#include <memory>
#include <random>

class RawImage;

// The tube in the rotor (none, a raw image file, or a renderer class with its seed), the
// calibration label's state, and which of the two the camera faces. Every change publishes the
// scene of the current view as a raw image file under the path root, written whole and renamed
// into place, so an acquisition always reads one complete scene; with nothing to show the file
// is removed and the sensor reads background.
class RotorScene {
public:
    // Encoder counts of the two imaging positions, and of the label's tilt per degree.
    static constexpr int TUBE_POSITION = 855;
    static constexpr int LABEL_POSITION = 905;
    static constexpr double COUNTS_PER_DEGREE = 5.68;

    // The camera windows that the program uses by default: the tube window (first row, first
    // column, height, width) and the calibration-label window.
    struct Window {
        short firstRow;
        short firstCol;
        short height;
        short width;
    };
    static constexpr Window TUBE_WINDOW{850, 0, 200, 2592};
    static constexpr Window LABEL_WINDOW{740, 1200, 400, 836};

    // What the camera faces: one of the two windows, or neither while the rotor rests farther
    // than half the way between them from both (the sensor then reads background).
    enum class View { Tube, Label, Neither };

    explicit RotorScene(SceneClasses classes = SceneClasses::standard());
    ~RotorScene();

    const SceneClasses& classes() const { return m_classes; }
    SceneClasses& classes() { return m_classes; }

    // Each of these changes the scene and publishes it; false, with `error` set, when the change
    // or the publication failed (the scene then stays as it was).
    // A raw image file in the rotor, its first pixel at the tube window's origin.
    bool setTubeFile(const QString& path, QString& error);
    bool setTubeClass(const QString& name, quint32 seed, QString& error);
    bool removeTube(QString& error);
    // The tube after a run at spin speed: the spun counterpart of its class.
    bool spin(QString& error);
    bool setLabelPresent(bool present, QString& error);
    bool setLabelTilt(double degrees, QString& error);
    bool setLabelShift(double mm, QString& error);
    // From now on, each time the rotor comes to rest at the label position, every band edge of
    // the label stands off its place by a whole number of columns from -`columns` to `columns`,
    // drawn anew by a generator seeded with `seed`. 0 puts the edges back in place for good.
    bool setLabelEdgeJitter(int columns, quint32 seed, QString& error);
    bool setView(View view, QString& error);
    // The rotor stands at `counts`: the camera faces the nearer imaging position if it lies
    // within half the way between the two (25 counts), else neither, and the label tilts by the
    // rotor's offset from the label position. Within 25 counts of that position, jittering band
    // edges are drawn anew.
    bool setRotorPosition(int counts, QString& error);

    View view() const { return m_view; }
    // What is in the rotor, for a person: "none", "raw file" or the class and its seed.
    QString tubeText() const;
    // The label's pose as the camera sees it now.
    LabelPose labelPose() const;

    // Writes the scene file for the current view (or removes it).
    bool publish(QString& error);
    // The scene file's path under the path root.
    static QString publishedPath();

private:
    struct TubeSource {
        QString className;
        quint32 seed = 1;
        std::shared_ptr<RawImage> frame;
    };
    std::shared_ptr<RawImage> newFrame(const Window& window);
    std::shared_ptr<RawImage> renderClass(const QString& name, quint32 seed, QString& error);
    std::shared_ptr<RawImage> labelFrame();
    // Publishes; on failure puts `previous` back.
    bool commit(TubeSource previous, QString& error);

    SceneClasses m_classes;
    ImageEnvironment m_environment;
    TubeSource m_tube;
    LabelPose m_label;
    double m_rotorTilt = 0;
    int m_edgeJitter = 0;
    std::mt19937 m_edgeDraw;
    View m_view = View::Tube;
};
