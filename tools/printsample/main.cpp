// Prints a sample results printout on both printers and writes each as a picture and transcript.
#include "Log.h"
#include "QuietDebugOutput.h"
#include "cbc/OxelResultSet.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "oxeldata/SampleData.h"
#include "platform/PathRoot.h"
#include "printer/ExternalPrinter.h"
#include "printer/OxelPrinter.h"
#include "printout/CapturingInternalPrinter.h"
#include "printout/PrintoutFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Sets the value, validity mark and ub of one result, then sets validityLocked; ub falls back to
// -99 for every call here except GRANS.
void setResult(OxelResultSet& set, OxelResultSet::param p, double value, OxelResult::valid validity, double ub = -99)
{
    OxelResult* r = set.getResult(p);
    r->set(value);
    r->setValidity(validity);
    r->setUb(ub);
    r->validityLocked = true;
}

// A patient sample with normal values, each validity mark, an over-range count and errors.
void sampleResults(SampleData& s)
{
    s.sampleID = QStringLiteral("SAMPLE-0042");
    s.operatorID = QStringLiteral("OPERATOR 7");
    OxelResultSet& set = s.cbcResults;
    // init runs before any result or error is set on the set.
    set.init();
    set.setSampleType(0);
    setResult(set, OxelResultSet::HCT, 44.8, OxelResult::Valid);
    setResult(set, OxelResultSet::HGB, 15.0, OxelResult::Valid);
    setResult(set, OxelResultSet::MCHC, 33.5, OxelResult::ForceTrue);
    setResult(set, OxelResultSet::WBC, 7.4, OxelResult::Valid);
    // GRANS is given 42.0 against a ub of 40.0 together with the Over mark, which makes it the
    // sample's over-range count.
    setResult(set, OxelResultSet::GRANS, 42.0, OxelResult::Over, 40.0);
    setResult(set, OxelResultSet::PGRANS, 62.0, OxelResult::NoReport);
    setResult(set, OxelResultSet::LYMPHS, 0.9, OxelResult::L1Under);
    setResult(set, OxelResultSet::PLYMPHS, 38.0, OxelResult::Valid);
    setResult(set, OxelResultSet::PLT, 12.0, OxelResult::Under);
    set.setError(OxelResultSet::SKEW_ERROR);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The printers and the results narrate their steps; the terminal gets the files written alone.
    Log::Instance()->setLogLevel(QStringLiteral("OFF"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: oxelprintsample FOLDER\n");
        return 2;
    }
    // The folder is made absolute against the working directory before PathRoot changes the root.
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // The external printer's node is a plain file in a root of the tool's own, never the host's.
    QTemporaryDir root;
    PathRoot::setRoot(root.path());
    // The printer's /dev/lp0 is mapped into the temporary root; opening it write-only creates it
    // as an empty plain file for the external printer to write into.
    QDir().mkpath(PathRoot::map(QStringLiteral("/dev")));
    QFile node(PathRoot::map(QStringLiteral("/dev/lp0")));
    if (!root.isValid() || !node.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "oxelprintsample: cannot make the printer's node in a temporary folder\n");
        return 1;
    }
    // Closed here and reopened read-only once both jobs have printed, so that the external
    // printer's bytes can be read back.
    node.close();

    OxelPreferences prefs(QStringLiteral("prefs"));
    // Set before lang.init and composer.init receive prefs.
    prefs.extPrinterEnable = true;
    LanguageHandler lang;
    lang.init(&prefs);
    CapturingInternalPrinter internal;
    ExternalPrinter external;
    external.initialize();
    OxelPrinter composer;
    // A static field, assigned before composer.init, so that every printout carries this serial
    // number.
    OxelPrinter::serialNumber = QStringLiteral("1234567890123");
    composer.init(&prefs, &lang, &internal, &external);

    SampleData sample(QStringLiteral("/root/data/"));
    sampleResults(sample);
    composer.syncPrintTime(true);
    composer.setPrinter(OxelPrinter::INTERNAL);
    composer.printResults(sample);
    composer.setPrinter(OxelPrinter::EXTERNAL);
    composer.printResults(sample);
    composer.syncPrintTime(false);

    // After both printResults calls the node holds the whole external job.
    node.open(QIODevice::ReadOnly);
    const QByteArray page = node.readAll();
    PrintoutFolder printouts(folder);
    // The internal job comes from the capturing printer's bytes and the external job from the node
    // file; written is the output's base path, printed with .png and .txt, and the first failed
    // write ends the run with 1.
    for (const auto& [printer, job] : {std::pair{PrintoutFolder::Printer::Internal, internal.bytes},
                                       std::pair{PrintoutFolder::Printer::External, page}}) {
        QString written, error;
        if (!printouts.write(printer, job, &written, &error)) {
            std::fprintf(stderr, "oxelprintsample: cannot write %s: %s\n", qPrintable(written), qPrintable(error));
            return 1;
        }
        std::printf("%s.png\n%s.txt\n", qPrintable(written), qPrintable(written));
    }
    return 0;
}
