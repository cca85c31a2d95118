// The printer driver base: the operations every printer supplies and the shared text path.
#pragma once

#include "machine/Buffer64.h"
#include "printer/PrintLine.h"

#include <QObject>

#include <cstdint>

// One row of a driver's character table: a UTF-8 character and the bytes that print it.
struct prCode {
    const char* utf8;
    uint8_t count;  // printed columns
    const char* code;

    // True when `utf8Char` is this row's character, byte for byte.
    bool match(const char* utf8Char) const;
};

// The abstract printer. The printout composer writes every printout through it and the status
// machines read the printer's state through it; the drivers supply the device side. The text
// path (UTF-8 to the printer's code page, centring, margin, unit rewrite, line end) is shared.
class Printer : public QObject {
    Q_OBJECT
public:
    // Values of `state`.
    static constexpr int IDLE = 1;
    static constexpr int PRINTING = 2;
    static constexpr int OFFLINE = 3;
    // The status code a printer without a status query reports.
    static constexpr int NORMAL_STATUS = 4;
    // The row of every character a table lacks: one column, the byte 0xDB on both printers.
    static const prCode undefined;

    // Whether a printout is under way, shared by both drivers; IDLE at launch.
    static int state;

    explicit Printer(QObject* parent = nullptr);
    ~Printer() override = default;

    // Brings the printer to its power-on settings.
    virtual void initialize() = 0;
    virtual void hardReset() = 0;
    // Prepares a printout: state PRINTING when the printer can print, else false.
    virtual bool setup() = 0;
    // Sends `n` raw bytes to the printer.
    virtual void print(unsigned int n, const unsigned char* bytes) = 0;
    // The product logo, or the product name as a centred line where graphics cannot print.
    virtual void print_ZUBOXEL() = 0;
    // Columns of a printed line.
    virtual int getPrintOutWidth() = 0;
    virtual const char* linefeed_char() = 0;
    // Advances the paper at the end of a printout.
    virtual void formFeed() = 0;
    // Ends the printout: form feed, state back to IDLE.
    virtual void print_end() = 0;

    // Prints a composed line in one write: the leading space as asked, the driver's unit rewrite
    // of the line as printed, then the line end as asked. The caller's line is not changed.
    virtual void print(Buffer64& line, bool lineEnd, bool leadingSpace);
    // Converts a UTF-8 text and prints it as one line, centred on the printout width when asked,
    // always with a leading space and a line end.
    virtual void print_text(bool centre, const char* utf8Text);
    // Rebuilds `line` in place as [space] line [line end]; what no longer fits is not added.
    virtual void formatBuffer(Buffer64& line, bool lineEnd, bool leadingSpace);
    // Sends `count` line ends in one write.
    virtual void lineFeed(int count);
    // Appends the printer codes of a UTF-8 text to `out` and returns the printed columns. Control
    // characters are dropped; invalid UTF-8 raises fault 800 and ends the conversion there.
    virtual int toPrinterCodes(const char* utf8Text, Buffer64& out);
    // The printer's status code: NORMAL_STATUS unless the driver asks the printer.
    virtual int getPrinterState();
    virtual bool isPrinterBusy();
    virtual int getCommError();
    // The table row of one character of `length` bytes, else `undefined`.
    virtual const prCode* utf8ToPrinterCode(const char* utf8Char, int length) = 0;
    // Rewrites the count units "x10 /L" (or the wide "Wx10 /L") of `line`, whose text is `text`
    // and which starts at the printed line's first column, into the printer's superscript-9 form;
    // may clear `lineEnd`.
    virtual void format_xTen9L(const char* text, PrintLine& line, bool& lineEnd) = 0;

    // The byte length of the UTF-8 character at `text`, or -1 when it is not well formed.
    static int identifyUtf8Char(const char* text);
    // Copies `n` bytes and a NUL into `dst` (12 bytes are enough) and returns `dst`.
    static char* extractChar(char* dst, const char* src, int n);
    // Whether `text` begins with "x10 /", or with the wide form "Wx10 /".
    static bool is_xTen9L(const char* text);
    static bool is_WxTen9L(const char* text);

    // The result of the last status query (internal printer).
    int printerStatus = 0;
    bool printerBusy = false;
    // Reply waits that ran out during the last status query, 0 to 3.
    int commError = 0;

protected:
    // The linear search of a driver's table; first match wins.
    static const prCode* findCode(const prCode* table, int rows, const char* utf8Char);
    // The first unit text of `text`, "x10 /" or "Wx10 /", or null when it holds none.
    static const char* findUnits(const char* text);
    // The unit rewrite both drivers share: `line` becomes the text before the first unit text,
    // then `units`, then the text's last letter when it is "L" or "l", then `glyph`. False, with
    // `line` unchanged, when the text holds no unit text.
    static bool rewriteUnits(const char* text, PrintLine& line, const char* units, const char* glyph);
    // formatBuffer for the working line.
    void formatLine(PrintLine& line, bool lineEnd, bool leadingSpace);
};
