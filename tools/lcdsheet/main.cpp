// oxellcdsheet: PNG contact sheets of every LCD screen, one sheet per language, drawn by the
// program's LCD driver and sent over a board link to the simulated I/O board, whose planes are
// pictured. Texts that run past their window are named in red under their screen and listed on
// standard output. Usage: oxellcdsheet OUTPUT.png, which writes OUTPUT-english.png,
// OUTPUT-german.png, OUTPUT-spanish.png, OUTPUT-french.png and OUTPUT-italian.png.
#include "boards/LcdScreenCatalogue.h"
#include "boards/SimIoBoard.h"
#include "boards/SimLcdPicture.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/link/AcmPort.h"
#include "machine/link/PacketLink.h"
#include "OfflineOxel.h"
#include "Log.h"
#include "OutputFile.h"
#include "OutputPrefix.h"
#include "StartingOutputs.h"
#include "QuietDebugOutput.h"
#include "SheetOptions.h"
#include "platform/PathRoot.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

const char* const LANGUAGES[] = {"English", "German", "Spanish", "French", "Italian"};
constexpr int CELL_WIDTH = 2 * SimLcdScreen::WIDTH * SimLcdPicture::SCALE + SimLcdPicture::PHASE_GAP + 12;
constexpr int CAPTION = 34;
constexpr int CELL_HEIGHT = SimLcdScreen::HEIGHT * SimLcdPicture::SCALE + CAPTION + 10;
// Screens side by side on a sheet: a sheet stays a few thousand pixels each way.
constexpr int SHEET_COLUMNS = 6;

// OUTPUT.png with "-language" before its suffix.
QString sheetName(const QString& output, const char* language)
{
    const QFileInfo info(output);
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix();
    return info.dir().filePath(QStringLiteral("%1-%2.%3")
                                   .arg(info.completeBaseName(), QString::fromLatin1(language).toLower(), suffix));
}

bool boardShows(const SimLcdScreen& screen, const OxelLcd& lcd)
{
    return std::memcmp(screen.plane1.data(), lcd.plane1->getImage(), SimLcdScreen::PLANE_BYTES) == 0 &&
           std::memcmp(screen.plane2.data(), lcd.plane2->getImage(), SimLcdScreen::PLANE_BYTES) == 0 &&
           screen.displayMode == lcd.displayMode;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any descriptor of the tool's own: an output may be written only through these.
    StartingOutputs::record();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The menus drawn narrate their steps; the terminal gets the sheets' report alone.
    Log::Instance()->setLogLevel(QStringLiteral("OFF"));
    const char* const usage = "usage: oxellcdsheet OUTPUT.png (writes OUTPUT-LANGUAGE.png for each language)\n";
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (const int answered = SheetOptions::answerOption("oxellcdsheet", argv[1], usage); answered >= 0)
        return answered;
    const QString output = QString::fromLocal8Bit(argv[1]);
    // Each sheet's name is made from the one given, which must be a file's name.
    const QString problem = OutputPrefix::problem(output);
    if (!problem.isEmpty()) {
        if (output.isEmpty())
            std::fprintf(stderr, "oxellcdsheet: OUTPUT.png: %s\n", qPrintable(problem));
        else
            std::fprintf(stderr, "oxellcdsheet: %s: %s; each language's sheet needs a file of its own\n",
                         qPrintable(output), qPrintable(problem));
        return 2;
    }
    QTemporaryDir root;
    PathRoot::setRoot(root.path());
    // The screens are drawn without an instrument: a menu that asks for the singleton meets an
    // empty one instead of starting the boards.
    OfflineOxel offline;

    int failures = 0;
    const QList<LcdCatalogueScreen> screens = LcdScreenCatalogue::screens();
    const int sheetRows = (int(screens.size()) + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
    SimIoBoard board;
    AcmPort port(QStringLiteral("sio"));
    port.setDevice(PathRoot::map(QStringLiteral("/dev/ttyACM0")));
    if (!port.connect()) {
        std::fprintf(stderr, "oxellcdsheet: the simulated I/O board did not answer\n");
        return 1;
    }
    auto link = std::make_unique<PacketLink>(4, QStringLiteral("sio"));
    link->setPort(&port);
    OxelPreferences prefs(QStringLiteral("prefs"));
    LanguageHandler lang;
    lang.init(&prefs);
    OxelLcd lcd(QStringLiteral("lcd"));
    lcd.link = link.get();
    lcd.init(&prefs, &lang);
    QStringList overflowing;
    lcd.overflowingTexts = &overflowing;

    for (int language = 0; language < 5; ++language) {
        prefs.currentLanguage = language;
        QImage sheet(CELL_WIDTH * SHEET_COLUMNS, CELL_HEIGHT * sheetRows, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        QFont font = painter.font();
        font.setPixelSize(12);
        painter.setFont(font);
        for (int i = 0; i < screens.size(); ++i) {
            lcd.reinitialize();
            overflowing.clear();
            std::shared_ptr<void> keep = screens[i].draw(lcd);
            lcd.update();
            SimLcdScreen shown = board.lcd().screen();
            for (int wait = 0; wait < 300 && !boardShows(shown, lcd); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                shown = board.lcd().screen();
            }
            if (!boardShows(shown, lcd)) {
                std::fprintf(stderr, "oxellcdsheet: %s (%s) did not reach the board\n", screens[i].name,
                             LANGUAGES[language]);
                ++failures;
            }
            const QPoint at(i % SHEET_COLUMNS * CELL_WIDTH + 6, i / SHEET_COLUMNS * CELL_HEIGHT + 4);
            painter.setPen(Qt::black);
            painter.drawText(at + QPoint(0, 12), QStringLiteral("%1 (%2)").arg(QLatin1String(screens[i].name),
                                                                               QLatin1String(LANGUAGES[language])));
            if (!overflowing.isEmpty()) {
                const QString clipped = overflowing.join(QStringLiteral("; "));
                painter.setPen(Qt::red);
                painter.drawText(at + QPoint(0, 27), QStringLiteral("clipped: ") + clipped);
                std::printf("%s (%s): clipped: %s\n", screens[i].name, LANGUAGES[language],
                            clipped.toUtf8().constData());
            }
            painter.drawImage(at + QPoint(0, CAPTION), SimLcdPicture::image(shown));
            keep.reset();
        }
        painter.end();
        const QString name = sheetName(output, LANGUAGES[language]);
        QString error;
        if (OutputFile::writePng(name, sheet, &error)) {
            std::printf("%s: %d screens in %s\n", qPrintable(name), int(screens.size()), LANGUAGES[language]);
        } else {
            std::fprintf(stderr, "oxellcdsheet: cannot write %s: %s\n", qPrintable(name), qPrintable(error));
            ++failures;
        }
    }
    lcd.overflowingTexts = nullptr;
    port.reader.stop();
    link.reset();
    return failures ? 1 : 0;
}
