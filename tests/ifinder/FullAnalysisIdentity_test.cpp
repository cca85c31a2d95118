// The whole analysis of 200 drawn tubes of every renderer class against its stored output: the
// result set and interface record as the instrument writes them, every value to the last bit, the
// sample errors and the result code. Any change that moves one bit of a result shows here.
//
// The stored output is tests/ifinder/expected/drawn-tube-analyses.txt. To make it anew (only when
// the analysis is meant to compute something different; look at the diff before keeping it):
//   OXEL_WRITE_EXPECTED_ANALYSES=1 build/tests/test_ifinder --gtest_filter='FullAnalysisIdentity.*'
#include "RodAnalysis.h"

#include "PoolTask.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/PlanePool.h"
#include "ifinder/RawImage.h"
#include "oxeldata/DomText.h"
#include "scene/SceneClasses.h"
#include "support/DrawnSeeds.h"

#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

const QString EXPECTED_PATH = QStringLiteral(OXEL_TESTS_DIR "/ifinder/expected/drawn-tube-analyses.txt");

// How many tubes of each renderer class are drawn (200 in all), seeds 1 to the count.
const std::pair<const char*, quint32> CLASSES[] = {
    {"spun_tube", 70},     {"porcine_tube", 70}, {"unspun_tube", 12}, {"float_not_descended", 12},
    {"reference_tube", 12}, {"empty_rotor", 12},  {"cal_rod", 12},
};

QString exact(double value)
{
    return QString::asprintf("%.17g", value);
}

// Everything one analysis leaves for its callers, as text: the records as the instrument writes
// them (values rounded as there), then every interface and result value in full with its validity,
// the active sample errors and the result code.
QString outputOf(int code, const BoxOInterfaces& interfaces, const OxelResultSet& results)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("analysis"));
    doc.appendChild(root);
    results.toXML(doc, root, QStringLiteral("cbcResults"));
    interfaces.toXML(doc, root, QStringLiteral("interfaces"));
    QString text = DomText::toString(doc, 1);
    QTextStream out(&text);
    out << "code " << code << " tubeType " << interfaces.tubeType << " version " << interfaces.version << '\n';
    const TubeInterface* all[] = {
        &interfaces.tubeTop,     &interfaces.tubeBottom, &interfaces.closure,        &interfaces.meniscus,
        &interfaces.floatTop,    &interfaces.floatBottom, &interfaces.pltPlasma,     &interfaces.rbcGrans,
        &interfaces.bottomOfLms, &interfaces.lmPlt,       &interfaces.pltControl,    &interfaces.controlLm,
        &interfaces.centerRow,   &interfaces.buffyCenterRow, &interfaces.topOfGrans, &interfaces.fillLine1,
        &interfaces.fillLine2,   &interfaces.fillLine3,   &interfaces.fillLine4,
    };
    for (const TubeInterface* i : all)
        out << "interface " << i->name() << ": " << exact(i->get()) << (i->valid() ? " found" : " unfound")
            << (i->inRange() ? " in range" : " out of range") << '\n';
    for (int p = OxelResultSet::HCT; p <= OxelResultSet::PLYMPHS; ++p) {
        const OxelResult* r = results.getResult(OxelResultSet::param(p));
        out << "result " << r->name() << ": " << exact(r->get()) << " validity " << int(r->validity()) << '\n';
    }
    out << "errors";
    for (const OxelError* e : results.getErrors())
        out << ' ' << e->id();
    out << '\n';
    out.flush();
    return text;
}

// Draws the tube, analyses it as the program does (a fresh analysis on the caller's plane pool,
// on a pool thread) and answers its output.
QString analyse(const QString& className, quint32 seed, Img::PlanePool& pool)
{
    ImageEnvironment environment{44.75};
    RawImage frame(2592, 200, 850, 0, environment);
    SceneClasses::standard().tube(className)->render(seed, frame);
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("SampleData")};
    FullAnalysis analysis(&frame, interfaces, results, environment, &pool);
    FullAnalysis* running = &analysis;
    const int code = runOnPool([running] { return running->full(); }).result();
    return outputOf(code, interfaces, results);
}

QString keyOf(const QString& className, quint32 seed)
{
    return QStringLiteral("%1 seed %2").arg(className).arg(seed);
}

// The stored file: blocks headed "== CLASS seed N".
QMap<QString, QString> readExpected()
{
    QMap<QString, QString> blocks;
    QFile file(EXPECTED_PATH);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return blocks;
    QString key;
    QString block;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1String("== "))) {
            if (!key.isEmpty())
                blocks.insert(key, block);
            key = line.mid(3);
            block.clear();
        } else {
            block += line + QLatin1Char('\n');
        }
    }
    if (!key.isEmpty())
        blocks.insert(key, block);
    return blocks;
}

}  // namespace

TEST(FullAnalysisIdentity, DrawnTubesOfEveryClassGiveTheirStoredOutputBitForBit)
{
    const QuietDebug quiet;
    Img::PlanePool pool;
    if (qEnvironmentVariableIsSet("OXEL_WRITE_EXPECTED_ANALYSES")) {
        QFile file(EXPECTED_PATH);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        QTextStream out(&file);
        for (const auto& [name, count] : CLASSES)
            for (quint32 seed = 1; seed <= count; ++seed)
                out << "== " << keyOf(QLatin1String(name), seed) << '\n' << analyse(QLatin1String(name), seed, pool);
        GTEST_SKIP() << "wrote " << qPrintable(EXPECTED_PATH);
    }
    const QMap<QString, QString> expected = readExpected();
    ASSERT_FALSE(expected.isEmpty()) << "no stored output in " << qPrintable(EXPECTED_PATH);
    for (const auto& [name, count] : CLASSES)
        for (quint32 seed : drawnSeeds(1, count)) {
            const QString key = keyOf(QLatin1String(name), seed);
            ASSERT_TRUE(expected.contains(key)) << qPrintable(key) << " is not stored";
            EXPECT_EQ(analyse(QLatin1String(name), seed, pool).toStdString(), expected.value(key).toStdString())
                << qPrintable(key);
        }
}
