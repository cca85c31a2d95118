// The LCD driver: two drawing planes with shadows, band updates to the I/O board, contrast and
// bias, the window stack and the drawing calls.
#pragma once

#include "machine/fonts/Bitmap.h"
#include "machine/fonts/LargeProFont.h"
#include "machine/fonts/MediumProFont.h"
#include "machine/fonts/ResultProFont.h"
#include "machine/fonts/SmallMonoFont.h"
#include "machine/fonts/ThinMonoFont.h"
#include "machine/lcd/LcdImage.h"
#include "machine/link/PacketRecipient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

struct Buffer64;
class LanguageHandler;
class OxelPreferences;
class OxelResult;
class OxelResultSet;
class PacketLink;
class QFile;

// The driver of the 160 x 160 LCD behind the I/O board. Drawing changes only the planes in
// memory; update() sends the display mode and the 8-row bands that differ from what the board was
// last sent. Every operation except the reply receiver runs on the main thread. The driver
// operations are in OxelLcd.cpp, the window stack in OxelLcdWindows.cpp and the drawing calls in
// OxelLcdDrawing.cpp; the screens in OxelLcdScreens.cpp (fixed layouts), OxelLcdResults.cpp (the
// results screen), OxelLcdSystemError.cpp (error screens, countdown, run-button line) and
// OxelLcdTestPages.cpp (test and font pages).
class OxelLcd {
public:
    // Raster mode of a drawing call; any other value acts as OR.
    enum mode { OR = 0, SOURCE = 1, SOURCE_INVERT = 2 };
    enum justification { LEFT = 0, CENTER = 1, RIGHT = 2 };

    // LCD packet types on the I/O-board link.
    static constexpr uint16_t INIT_COMMAND_1 = 0x0391;
    static constexpr uint16_t INIT_COMMAND_2 = 0x03AA;
    static constexpr uint16_t DISPLAY_MODE = 0x03AC;
    static constexpr uint16_t PLANE1_BAND = 0x0392;
    static constexpr uint16_t PLANE2_BAND = 0x03AB;
    static constexpr uint16_t SET_CONTRAST = 0x0398;
    static constexpr uint16_t QUERY_CONTRAST = 0x0399;
    static constexpr uint16_t SET_BIAS = 0x039A;
    static constexpr uint16_t QUERY_BIAS = 0x039B;

    static constexpr uint16_t NORMAL_DISPLAY_MODE = 1;
    // Planes 1 and 2 shown in turn: set by the results screen over its alternate value texts.
    static constexpr uint16_t BLINK_DISPLAY_MODE = 0x109;
    static constexpr int BAND_ROWS = 8;
    static constexpr int BANDS = LcdImage::HEIGHT / BAND_ROWS;
    static constexpr int MAX_WINDOW_DEPTH = 5;

    // What a contrast or bias query returns when no reply came.
    static constexpr unsigned NO_REPLY = 0xFFFF;
    static constexpr int RESPONSE_TIMEOUT_MS = 500;
    static constexpr int RESPONSE_POLL_MS = 10;
    static constexpr int CONTRAST_STEP = 5;
    static constexpr int MIN_CONTRAST = 140;
    static constexpr int MAX_CONTRAST = 220;
    // The contrast held when the board does not answer the query at start: the middle of the
    // stepping range, so the first step from it stays on the panel's usable scale.
    static constexpr uint16_t DEFAULT_CONTRAST = 180;

    // Set (to anything but "0") in the environment: every update that sends a band also writes
    // plane 1 as "/mnt/storage/lcd/lcdNNNN.png" under the path root, numbered from 0.
    static constexpr const char* CAPTURE_EACH_UPDATE_ENV = "OXEL_LCD_CAPTURE";
    static constexpr const char* CAPTURE_EACH_UPDATE_FOLDER = "/mnt/storage/lcd/";
    // Set (to anything but "0"): kbwait() waits for Enter on standard input. Otherwise it only
    // prints its prompt, so no test page ever blocks a run that has no one at the console.
    static constexpr const char* DEBUG_PAUSE_ENV = "OXEL_DEBUG_PAUSE";

    // The fonts of every drawing call, built at program start in this order and never destroyed.
    static LargeProFont largefont;
    static MediumProFont mediumfont;
    static ResultProFont resultfont;
    static ThinMonoFont thinfont;
    static SmallMonoFont smallfont;

    // Receives the contrast and bias replies on the link's thread.
    class lcdRecipient final : public PacketRecipient {
    public:
        explicit lcdRecipient(OxelLcd* lcd) : lcd(lcd) {}
        void receive(int linkId, const Packet* packet) override;

    private:
        OxelLcd* lcd;
    };

    explicit OxelLcd(const QString& name);
    // Frees the images. The link must no longer dispatch to the driver by then (the program never
    // destroys it; a test takes its link down first).
    virtual ~OxelLcd();
    OxelLcd(const OxelLcd&) = delete;
    OxelLcd& operator=(const OxelLcd&) = delete;

    // Registers the reply receiver on `link` (set before), sets up images, stack and board, and
    // reads the board's contrast once (DEFAULT_CONTRAST when it does not answer).
    virtual bool init(OxelPreferences* prefs, LanguageHandler* lang);
    void initialize();
    // Back to blank planes, no window open, display mode 1, board initialised again.
    void reinitialize();

    void update() { update_lcd_screen(); }
    // Sends the display mode, then the changed bands of plane 1 and of plane 2.
    void update_lcd_screen();
    // Sends the plane's changed bands in ascending order and copies each band that went out into
    // the shadow; returns how many went out. A band the link refused stays different from its
    // shadow, so the next update sends it again.
    int update_lcd_screen(LcdImage* plane, bool isPlane1);

    // The board's contrast or bias, or NO_REPLY after RESPONSE_TIMEOUT_MS without a reply.
    unsigned get_lcd_contrast();
    unsigned get_lcd_bias();
    // Send the low 16 bits; no reply is awaited.
    void set_lcd_contrast(unsigned value);
    void set_lcd_bias(unsigned value);
    // One step of CONTRAST_STEP from the value last read back, kept within
    // MIN_CONTRAST..MAX_CONTRAST even when that value lies outside it, then read back.
    void incContrast();
    void decContrast();
    bool waitForResponse();
    // Waits go through this function (milliseconds); tests give one that runs in test time.
    void setSleepFunction(std::function<void(int)> sleep) { this->sleep = std::move(sleep); }

    void slice_10Hz() {}

    // Plane 1 as "/mnt/usbstick/images/imgNNN.png" (NNN = captureCount, then counted up).
    void screenCapture();
    void dumpToFile(QFile* file) { plane1->dumpToFile(file); }
    void dumpToConsole(const char* title) { plane1->dumpToConsole(title); }
    void kbwait();
    void kbwait(const char* message);
    static QByteArray cstr(const QString& text) { return text.toUtf8(); }

    // Windows (all rectangles absolute, bottom and right exclusive).
    void open_lcdwin(int top, int left, int bottom, int right);
    void open_lcdwin() { open_lcdwin(0, 0, LcdImage::HEIGHT, LcdImage::WIDTH); }
    // A window in cells of 8 x 8 pixels, clipped at the screen's last cell.
    void old_open_lcdwin(int col, int row, int ncols, int nrows);
    // Pops the current window; the screen beneath it comes back at the next update.
    void close_lcdwin();
    void drawbox_lcdwin();
    void clear_lcdwin();
    void clear();

    // Drawing, on currentPlane in window-relative coordinates. A text column of 200 centres the
    // text, a negative column -c ends it at column c.
    void write_text_lcdwin(int top, int left, const char* text, const OxelFont& font, justification just,
                           mode rasterMode, int underlineFrom, int underlineTo);
    void write_text_lcdwin(int top, int left, const char* text, const OxelFont& font, mode rasterMode);
    void write_intl_lcdwin(int top, int left, int id, const OxelFont& font);
    void write_inverted_text_lcdwin(int top, int left, const char* text, const OxelFont& font, int height,
                                    int margin);
    void write_inverted_text_lcdwin(int top, const char* text, const OxelFont& font, int height, int margin);
    // Text on the small-font grid: rows of 10 pixels, columns of 8.
    void write_small_font(int row, int col, const char* text);
    void clear_text_line_lcdwin(int top, const OxelFont& font, bool underline);
    void clear_small_font_row(int row);
    void write_bitmap_lcdwin(int top, int left, const bitmap& bm, mode rasterMode);
    void write_bitmap_lcdwin(int top, int left, const bitmap& bm);
    void fill_lcdwin(int top, int left, int bottom, int right, unsigned char pattern);
    void draw_reference_grid();
    static void textInHex(const char* label, const char* text) { OxelFont::textInHex(label, text); }

    // The screens. Each draws into the planes only; the caller sends it with update(). A screen
    // ending in _win leaves its window open for the caller to close.
    void display_ZUBOXEL();
    void display_SYSTEM_CHECK();
    void display_SOFTWARE_VERSION();
    void display_INSTR_SER_NO();
    void display_SYSTEM_READY();
    void display_MIXING_CYCLE();
    void display_CENTRIFUGE_CYCLE();
    void display_MOTOR_BURN_IN();
    void display_READING_CYCLE();
    void display_PERFORMING_EQC();
    void display_ANALYZING_DATA();
    void display_CAP_NOT_SEATED();
    void display_NO_TUBE_OR_CAP();
    void display_RESCAN_SAMPLE();
    void display_ABORTING(int lines);
    void display_ABORTING_DISCARD();
    void display_CHECKING_SAMPLE_win();
    void display_PLEASE_WAIT_win();
    void display_REMOVE_AND_PRESS_win();
    void display_REPOSITION_win(int count);
    void display_CLOSE_DOOR_win(bool withLogo);
    void display_MANUAL_DOOR_OPEN_win();
    void display_NOW_PRINTING_win();
    void display_UNIT_TOO_HOT_win();
    void display_UNIT_TOO_COLD_win();
    void display_SUPPORT_FILE_FAIL_win();
    void display_WRITING_SUPPORT_FILE_win();
    void display_REMOVE_USBDRIVE_win();
    void display_INSERT_USBDRIVE_win();
    void display_SHIPPING_PREP_win();
    void display_ADJUST_CONTRAST_win();
    void display_BAD_BURN_win();
    void display_GOOD_BURN_win();
    void display_EXTERNAL_PRINTER_OFFLINE_win();
    void display_INTERNAL_PRINTER_OFFLINE_win();
    void display_INTERNAL_PRINTER_NOPAPER_win();
    void display_TEXT_INPUT_win();
    // Redraws the input line of the open text-input window with the character at `cursor`
    // underlined (none for -1 or past the end).
    void update_TEXT_INPUT(const char* text, int cursor);
    void display_IPAddress(const char* text);
    void display_RESULTS(OxelResultSet& set);
    // The first error shown is remembered for the life of the driver and never replaced.
    void display_SYSTEM_ERROR(int code, const char* message);
    void redisplay_SYSTEM_ERROR();
    void display_SYSTEM_RECOV_ERROR(int code, const char* message);
    // The countdown line of the mix and spin screens; minutes 0..99 and seconds 0..59, else
    // nothing is drawn.
    void display_time_remaining(int minutes, int seconds);
    // A translated text followed by the run-button picture, the text centred on it vertically.
    void display_OXEL_line(int row, int column, int id, const OxelFont& font);
    // The results screen's error line "label (id)" in `size` bytes: cut to fit, on a whole UTF-8
    // character, when the translated label is too long.
    static void formatErrorLine(char* line, int size, const char* label, int id);

    // Test and font pages for checking the panel by eye.
    void testFillOps();
    void testWriteBitmapOps();
    void displaySmallFont();
    void displayThinFont();
    void displayResultFont();
    void displayMediumFont();
    void displayLargeFontPage1();
    void displayLargeFontPage2();

    // The software version shown on the start screen.
    static constexpr const char* SOFTWARE_VERSION = "20170510  7.02";

    // One level of the window stack.
    struct WindowRecord {
        irect r;
        WindowRecord* prev;
        LcdImage* savedPlane1;
        LcdImage* savedPlane2;
        uint16_t savedMode;
    };

    OxelPreferences* prefs = nullptr;
    LanguageHandler* lang = nullptr;
    const QString name;
    // The I/O-board link; set by the creator before init.
    PacketLink* link = nullptr;
    std::unique_ptr<lcdRecipient> recipient;
    bool initialized = false;
    // Written on the link's thread: the value first, then the flag with release ordering.
    std::atomic<bool> responseReceived{false};
    std::atomic<uint16_t> contrast{DEFAULT_CONTRAST};
    std::atomic<uint16_t> bias{0};

    LcdImage* plane1 = nullptr;
    LcdImage* shadow1 = nullptr;
    LcdImage* plane2 = nullptr;
    LcdImage* shadow2 = nullptr;
    // plane1, except while a screen writes an alternate text into plane2.
    LcdImage* currentPlane = nullptr;
    uint16_t displayMode = NORMAL_DISPLAY_MODE;

    int windepth = 0;
    WindowRecord windows[MAX_WINDOW_DEPTH + 1] = {};
    WindowRecord* winptr = nullptr;

    int captureCount = 0;

    // The instrument serial number; empty until the machine start stores it.
    QString serialNumber;
    // The system error shown first: code -1 while none has been shown.
    int latchedErrorCode = -1;
    QByteArray latchedErrorText;

    // Set by the tools and tests that check the screens' layouts (null otherwise): every text
    // drawn that runs past its window's right or bottom edge (and is clipped there) is appended,
    // with its window-relative place.
    QStringList* overflowingTexts = nullptr;

private:
    void display_result(int line, OxelResult& result);
    void display_result_units(int row, const char* units);
    // The value of the row in the chosen units (toSIUnits when SI) in the row's format, with the
    // language's decimal separator: what every shown value of the row goes through.
    void format_result_value(int line, double value, Buffer64& text);
    void display_valid_result(int line, double value);
    void display_L1_under_result(int line, double value);
    void display_invalid_result(int line);
    void display_result_message(OxelResultSet& set);
    // Draws `text` right-aligned to the value column of the row into `plane`.
    void write_result_value(int row, const char* text, LcdImage* plane);
    // The logo screen: both planes of the current window emptied, the logo drawn.
    void logoScreen();
    // The message's "|"-separated parts, trimmed, at most three.
    static QList<QByteArray> messageLines(const char* message);

    // Deletes the planes, shadows and the planes saved by open windows.
    void releaseImages();
    bool sendCommand(uint16_t type);
    bool sendWord(uint16_t type, uint16_t value);
    // The common query: clear the flag, send, wait; the stored value or NO_REPLY.
    unsigned query(uint16_t type, const std::atomic<uint16_t>& value);
    // Plane 1 as the next file of the capture-each-update folder.
    void captureUpdate();
    // Reads standard input up to a newline or its end, when the debug pause is enabled.
    static void waitForEnter();

    std::function<void(int)> sleep;
    bool captureEachUpdate = false;
    int updateCaptureCount = 0;
    // Layout buffers of write_text_lcdwin, kept so drawing a text allocates nothing.
    QList<const glyph*> layoutGlyphs;
    QList<int> layoutOffsets;
};
