// The program's own start: the order of what the application object logs while it starts.
#include "InstrumentRig.h"

namespace {

class ProgramStart : public InstrumentRig {};

}  // namespace

// The log's own start, the banner, then the application's "Begin", its main thread's name and priority (high, 4), the
// top machine's first runs between the "Begin" and "End" of initialize_application, and its own "End".
TEST_F(ProgramStart, TheLogShowsTheApplicationsStartInOrder)
{
    startSimulator();
    startProgram();
    ASSERT_TRUE(waitForLog(QStringLiteral("End :\\d+:OxelApp\\.cpp:OxelApp\\n"))) << "the application never finished starting";
    QFile file(root.path() + QStringLiteral("/mnt/storage/Oxelm.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    const QString inOrder[] = {
        QStringLiteral("LOG::LOG Begin: instance = \"[0-9a-f]+\"\\n"),
        QStringLiteral("STARTING APPLICATION\\n"),
        QStringLiteral("Begin :\\d+:OxelApp\\.cpp:OxelApp\\n"),
        QStringLiteral("Main thread name: MainThread :\\d+:OxelApp\\.cpp:OxelApp\\n"),
        QStringLiteral("Main thread priority: 4 :\\d+:OxelApp\\.cpp:OxelApp\\n"),
        QStringLiteral("Begin :\\d+:OxelApp\\.cpp:initialize_application\\n"),
        // The top machine's first state: the start-up, or the fault handling when a fault of the
        // start (no USB stick here) is pending.
        QStringLiteral("(STARTUP|FAULT): on entry :\\d+:fsm/OxelFsm\\.cpp:"),
        QStringLiteral("End :\\d+:OxelApp\\.cpp:initialize_application\\n"),
        QStringLiteral("End :\\d+:OxelApp\\.cpp:OxelApp\\n"),
    };
    qsizetype from = 0;
    for (const QString& pattern : inOrder) {
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(log, from);
        ASSERT_TRUE(match.hasMatch()) << "missing or out of order: " << pattern.toStdString() << "\n" << log.right(4000).toStdString();
        from = match.capturedEnd();
    }
}

// A time scale the program cannot run at ends it before anything else, with one line on the
// console and nothing before it.
TEST(ProgramRefusal, ATimeScaleItCannotRunAtIsTheOnlyLine)
{
    ScopedRoot root;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OXEL_ROOT"), root.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("OXEL_TIME_SCALE"), QStringLiteral("fast"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(OXEL_BUILD_DIR "/oxelm"), {});
    ASSERT_TRUE(program.waitForFinished(STEP_LIMIT_MS));
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_EQ(program.readAllStandardError().toStdString(),
              "oxelm: OXEL_TIME_SCALE: the time scale must be a number from 0.001 to 1000, not \"fast\"\n");
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), "");
}
