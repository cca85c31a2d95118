// oxellcdsheet: a PNG contact sheet of every LCD screen in each of the five languages, drawn by the
// program's LCD driver and sent over a board link to the simulated I/O board, whose planes are
// pictured. Texts that run past their window are named in red under their screen and listed on
// standard output. Usage: oxellcdsheet OUTPUT.png
#include "boards/LcdScreenCatalogue.h"
#include "boards/SimIoBoard.h"
#include "boards/SimLcdPicture.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/link/AcmPort.h"
#include "machine/link/PacketLink.h"
#include "platform/PathRoot.h"

#include <QApplication>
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

bool boardShows(const SimLcdScreen& screen, const OxelLcd& lcd)
{
    return std::memcmp(screen.plane1.data(), lcd.plane1->getImage(), SimLcdScreen::PLANE_BYTES) == 0 &&
           std::memcmp(screen.plane2.data(), lcd.plane2->getImage(), SimLcdScreen::PLANE_BYTES) == 0 &&
           screen.displayMode == lcd.displayMode;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: oxellcdsheet OUTPUT.png\n");
        return 2;
    }
    QTemporaryDir root;
    PathRoot::setRoot(root.path());

    int failures = 0;
    const QList<LcdCatalogueScreen> screens = LcdScreenCatalogue::screens();
    QImage sheet(CELL_WIDTH * 5, CELL_HEIGHT * int(screens.size()), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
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

        QPainter painter(&sheet);
        QFont font = painter.font();
        font.setPixelSize(12);
        painter.setFont(font);
        for (int language = 0; language < 5; ++language) {
            prefs.currentLanguage = language;
            for (int i = 0; i < screens.size(); ++i) {
                lcd.reinitialize();
                lcd.overflowingTexts.clear();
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
                const QPoint at(language * CELL_WIDTH + 6, i * CELL_HEIGHT + 4);
                painter.setPen(Qt::black);
                painter.drawText(at + QPoint(0, 12),
                                 QStringLiteral("%1 (%2)").arg(QLatin1String(screens[i].name),
                                                               QLatin1String(LANGUAGES[language])));
                if (!lcd.overflowingTexts.isEmpty()) {
                    const QString clipped = lcd.overflowingTexts.join(QStringLiteral("; "));
                    painter.setPen(Qt::red);
                    painter.drawText(at + QPoint(0, 27), QStringLiteral("clipped: ") + clipped);
                    std::printf("%s (%s): clipped: %s\n", screens[i].name, LANGUAGES[language],
                                clipped.toUtf8().constData());
                }
                painter.drawImage(at + QPoint(0, CAPTION), SimLcdPicture::image(shown));
                keep.reset();
            }
        }
        port.reader.stop();
        link.reset();
    }
    if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "oxellcdsheet: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %d screens in 5 languages\n", argv[1], int(screens.size()));
    return failures ? 1 : 0;
}
