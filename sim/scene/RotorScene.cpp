// What the camera sees in the rotor, published as the scene file the simulated frame store reads.
#include "scene/RotorScene.h"

#include "ifinder/RawImage.h"
#include "platform/PathRoot.h"
#include "platform/sim/SimFrameStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

RotorScene::RotorScene(SceneClasses classes) : m_classes(std::move(classes)) {}

RotorScene::~RotorScene() = default;

QString RotorScene::publishedPath()
{
    return PathRoot::map(SimFrameStore::sceneFile());
}

std::shared_ptr<RawImage> RotorScene::newFrame(const Window& window)
{
    // RawImage takes width and height before the origin, the reverse of Window's field order;
    // every frame shares the scene's image environment.
    return std::make_shared<RawImage>(window.width, window.height, window.firstRow, window.firstCol, m_environment);
}

std::shared_ptr<RawImage> RotorScene::renderClass(const QString& name, quint32 seed, QString& error)
{
    const SceneClasses::Tube* tube = m_classes.tube(name);
    if (!tube) {
        error = QStringLiteral("no tube class %1 (known: %2)").arg(name, m_classes.tubeNames().join(QStringLiteral(", ")));
        return nullptr;
    }
    std::shared_ptr<RawImage> frame = newFrame(TUBE_WINDOW);
    tube->render(seed, *frame);
    return frame;
}

bool RotorScene::setTubeFile(const QString& path, QString& error)
{
    ImageEnvironment environment;
    // The file's own window origin is not used: its pixels are copied into a frame placed at the
    // tube window's origin, with the file's height and width and its Bayer pattern.
    const RawImage file(path, environment);
    if (!file.readProblem().isEmpty()) {
        error = QStringLiteral("%1 %2").arg(path, file.readProblem());
        return false;
    }
    const QList<unsigned short>& pixels = *file.getPixels();
    // Kept so commit can restore it if publishing fails; resetting clears className, so tubeText
    // reports "raw file" and spin finds no class.
    const TubeSource previous = m_tube;
    m_tube = TubeSource{};
    m_tube.frame = newFrame(Window{TUBE_WINDOW.firstRow, TUBE_WINDOW.firstCol, file.getHeight(), file.getWidth()});
    *m_tube.frame->getPixels() = pixels;
    m_tube.frame->setBayer(RawImage::bayer(quint16(file.getBayer())));
    return commit(previous, error);
}

QString RotorScene::tubeText() const
{
    if (!m_tube.frame)
        return QStringLiteral("none");
    if (m_tube.className.isEmpty())
        return QStringLiteral("raw file");
    return QStringLiteral("%1 seed %2").arg(m_tube.className).arg(m_tube.seed);
}

bool RotorScene::setTubeClass(const QString& name, quint32 seed, QString& error)
{
    std::shared_ptr<RawImage> frame = renderClass(name, seed, error);
    if (!frame)
        return false;
    const TubeSource previous = m_tube;
    m_tube = TubeSource{name, seed, frame};
    return commit(previous, error);
}

bool RotorScene::removeTube(QString& error)
{
    const TubeSource previous = m_tube;
    m_tube = TubeSource{};
    return commit(previous, error);
}

bool RotorScene::spin(QString& error)
{
    // The check covers both a rotor with no class to look up and a class that has no spun
    // counterpart.
    const SceneClasses::Tube* tube = m_classes.tube(m_tube.className);
    if (!tube || tube->spunClass.isEmpty()) {
        error = QStringLiteral("the rotor holds no tube that changes when spun");
        return false;
    }
    // The seed is kept, so the spun class draws the same layer parameters as the tube it replaces.
    return setTubeClass(tube->spunClass, m_tube.seed, error);
}

bool RotorScene::setLabelPresent(bool present, QString& error)
{
    m_label.present = present;
    return publish(error);
}

bool RotorScene::setLabelTilt(double degrees, QString& error)
{
    m_label.tiltDegrees = degrees;
    return publish(error);
}

bool RotorScene::setLabelShift(double mm, QString& error)
{
    m_label.shiftMm = mm;
    return publish(error);
}

bool RotorScene::setLabelEdgeJitter(int columns, quint32 seed, QString& error)
{
    m_edgeJitter = columns;
    // Reseeding makes the following draws repeat for the same seed; clearing the shifts puts every
    // edge back in place until the rotor next rests at the label.
    m_edgeDraw.seed(seed);
    m_label.edgeShifts = {};
    return publish(error);
}

bool RotorScene::setView(View view, QString& error)
{
    m_view = view;
    m_rotorTilt = 0;
    return publish(error);
}

bool RotorScene::setRotorPosition(int counts, QString& error)
{
    // halfWay = (905 - 855) / 2 = 25 counts.
    constexpr int halfWay = (LABEL_POSITION - TUBE_POSITION) / 2;
    const int fromLabel = std::abs(counts - LABEL_POSITION);
    const int fromTube = std::abs(counts - TUBE_POSITION);
    const bool nearerLabel = fromLabel < fromTube;
    // Traces: 930 gives fromLabel 25 and fromTube 75, so Label; 880 gives 25 and 25, not nearer
    // the label, so Tube; 800 gives at least 55 from both, so Neither.
    if (std::min(fromLabel, fromTube) > halfWay)
        m_view = View::Neither;
    else
        m_view = nearerLabel ? View::Label : View::Tube;
    // An integer count offset divided by a double gives fractional degrees: 930 tilts the label by
    // 25 / 5.68, about 4.4 degrees; other views reset the tilt to 0.
    m_rotorTilt = m_view == View::Label ? (counts - LABEL_POSITION) / COUNTS_PER_DEGREE : 0;
    // At rest within half the way to the tube position, the rotor stands at the label position.
    const bool atLabel = fromLabel < halfWay;
    if (atLabel && m_edgeJitter > 0) {
        // The modulo keeps the draws the same with every standard library.
        const quint32 choices = quint32(2 * m_edgeJitter + 1);
        for (std::array<int, 7>& level : m_label.edgeShifts)
            for (int& shift : level)
                shift = int(m_edgeDraw() % choices) - m_edgeJitter;
    }
    return publish(error);
}

LabelPose RotorScene::labelPose() const
{
    // The rotor's tilt adds to the label's set tilt without changing m_label.
    LabelPose pose = m_label;
    pose.tiltDegrees += m_rotorTilt;
    return pose;
}

std::shared_ptr<RawImage> RotorScene::labelFrame()
{
    // With no label renderer plugged in, the label view publishes like Neither: the scene file is
    // removed.
    if (!m_classes.label())
        return nullptr;
    std::shared_ptr<RawImage> frame = newFrame(LABEL_WINDOW);
    m_classes.label()(labelPose(), *frame);
    return frame;
}

bool RotorScene::commit(TubeSource previous, QString& error)
{
    if (publish(error))
        return true;
    // Restores the tube state that matches the last successful publication.
    m_tube = std::move(previous);
    return false;
}

bool RotorScene::publish(QString& error)
{
    std::shared_ptr<RawImage> frame;
    // View::Neither leaves frame null, so the file is removed below.
    if (m_view == View::Tube)
        frame = m_tube.frame;
    else if (m_view == View::Label)
        frame = labelFrame();
    const QString path = publishedPath();
    if (!frame) {
        // A file that is already absent counts as success; the sensor then reads background.
        if (QFile::exists(path) && !QFile::remove(path)) {
            error = QStringLiteral("cannot remove %1").arg(path);
            return false;
        }
        return true;
    }
    // mkpath makes the folder on the first publication.
    if (!QDir().mkpath(QFileInfo(path).path()) || !frame->writeFile(path)) {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}
