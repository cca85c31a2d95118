// The repertoire and glyph sizes of the five LCD fonts, and the rendering chosen for each.
#include "Repertoire.h"

#include "HandDrawn.h"

#include <QHash>
#include <QStringList>

#include <stdexcept>

namespace {

// Indexed by code point minus 0x20, so the 95 entries run from SPACE (0x20) to TILDE (0x7E) in the
// same order as printableAscii(); for example 'A' (0x41) gives index 33, "CAPITAL_A".
const char* const asciiNames[95] = {
    "SPACE", "EXCLAMATION_MARK", "QUOTATION_MARK", "NUMBER_SIGN", "DOLLAR_SIGN", "PERCENT_SIGN",
    "AMPERSAND", "APOSTROPHE", "LEFT_PARENTHESIS", "RIGHT_PARENTHESIS", "ASTERISK", "PLUS_SIGN",
    "COMMA", "HYPHEN_MINUS", "FULL_STOP", "SOLIDUS", "DIGIT_ZERO", "DIGIT_ONE", "DIGIT_TWO",
    "DIGIT_THREE", "DIGIT_FOUR", "DIGIT_FIVE", "DIGIT_SIX", "DIGIT_SEVEN", "DIGIT_EIGHT",
    "DIGIT_NINE", "COLON", "SEMICOLON", "LESS_THAN_SIGN", "EQUALS_SIGN", "GREATER_THAN_SIGN",
    "QUESTION_MARK", "COMMERCIAL_AT", "CAPITAL_A", "CAPITAL_B", "CAPITAL_C", "CAPITAL_D",
    "CAPITAL_E", "CAPITAL_F", "CAPITAL_G", "CAPITAL_H", "CAPITAL_I", "CAPITAL_J", "CAPITAL_K",
    "CAPITAL_L", "CAPITAL_M", "CAPITAL_N", "CAPITAL_O", "CAPITAL_P", "CAPITAL_Q", "CAPITAL_R",
    "CAPITAL_S", "CAPITAL_T", "CAPITAL_U", "CAPITAL_V", "CAPITAL_W", "CAPITAL_X", "CAPITAL_Y",
    "CAPITAL_Z", "LEFT_SQUARE_BRACKET", "REVERSE_SOLIDUS", "RIGHT_SQUARE_BRACKET",
    "CIRCUMFLEX_ACCENT", "LOW_LINE", "GRAVE_ACCENT", "SMALL_A", "SMALL_B", "SMALL_C", "SMALL_D",
    "SMALL_E", "SMALL_F", "SMALL_G", "SMALL_H", "SMALL_I", "SMALL_J", "SMALL_K", "SMALL_L",
    "SMALL_M", "SMALL_N", "SMALL_O", "SMALL_P", "SMALL_Q", "SMALL_R", "SMALL_S", "SMALL_T",
    "SMALL_U", "SMALL_V", "SMALL_W", "SMALL_X", "SMALL_Y", "SMALL_Z", "LEFT_CURLY_BRACKET",
    "VERTICAL_LINE", "RIGHT_CURLY_BRACKET", "TILDE"};

// Names for the Latin-1 letters any font uses beyond ASCII; letterSpec looks up every character
// from 0x7F upward here, and QHash::value gives a null name for a character not listed.
const QHash<char16_t, const char*> latin1Names = {
    {0xA1, "INVERTED_EXCLAMATION_MARK"}, {0xBA, "MASCULINE_ORDINAL_INDICATOR"},
    {0xC1, "CAPITAL_A_WITH_ACUTE"}, {0xC8, "CAPITAL_E_WITH_GRAVE"}, {0xC9, "CAPITAL_E_WITH_ACUTE"},
    {0xD9, "CAPITAL_U_WITH_GRAVE"}, {0xDC, "CAPITAL_U_WITH_DIAERESIS"}, {0xDF, "SMALL_SHARP_S"},
    {0xE0, "SMALL_A_WITH_GRAVE"}, {0xE1, "SMALL_A_WITH_ACUTE"}, {0xE4, "SMALL_A_WITH_DIAERESIS"},
    {0xE7, "SMALL_C_WITH_CEDILLA"}, {0xE8, "SMALL_E_WITH_GRAVE"}, {0xE9, "SMALL_E_WITH_ACUTE"},
    {0xEA, "SMALL_E_WITH_CIRCUMFLEX"}, {0xED, "SMALL_I_WITH_ACUTE"}, {0xF1, "SMALL_N_WITH_TILDE"},
    {0xF3, "SMALL_O_WITH_ACUTE"}, {0xF4, "SMALL_O_WITH_CIRCUMFLEX"}, {0xF6, "SMALL_O_WITH_DIAERESIS"},
    {0xF9, "SMALL_U_WITH_GRAVE"}, {0xFA, "SMALL_U_WITH_ACUTE"}, {0xFC, "SMALL_U_WITH_DIAERESIS"}};

// A glyph the generator draws itself: its table name, the code point it is stored under, and the
// drawing that makes its pixels.
struct Symbol {
    const char* name;
    // makeFont turns this into the glyph's one-character key string, the same form letters use.
    char16_t key;
    Art art;
};
// In table order.
const Symbol symbols[] = {
    {"ENTER", 0x0113, Art::Enter},           {"UPARROW", 0x016B, Art::UpArrow},
    {"DOWNARROW", 0x0111, Art::DownArrow},   {"SMALLOXEL", 0x0398, Art::SmallOxel},
    {"MENU_SELECT", 0x017D, Art::MenuSelect}, {"MENU_UNSELECT", 0x017E, Art::MenuUnselect},
    {"LARGE_PERIOD", 0x03C0, Art::LargePeriod}, {"LARGE_COMMA", 0x03BA, Art::LargeComma},
    {"SUPER9_SLASH", 0x03BB, Art::Super9Slash}, {"AM_LIGATURE", 0x03B1, Art::AmLigature},
    {"PM_LIGATURE", 0x03C1, Art::PmLigature}};

// The 20 extra letters of the Large, Result and Thin fonts; each must also have a size in those
// fonts' tables, or letterSpec throws.
const QString latin20 = QStringLiteral("¡ºÉÜßàáäçèéêíñóôöùúü");

// One row of a size table: the characters (and symbols by name) of one width and height.
struct SizeRow {
    int width;
    int height;
    QString characters;
    // Empty by default, so a row with letters only needs just width, height and characters.
    QStringList symbolNames = {};
};

// Maps each key to its (width, height) cell. A key is a one-character string for a letter or a
// symbol name such as "ENTER"; symbol names are longer than one character, so the two kinds never
// collide.
struct Sizes {
    QHash<QString, QPair<int, int>> byKey;
    // Each character of a row and each of its symbol names gets that row's size; a key given twice
    // throws.
    void add(const QList<SizeRow>& rows)
    {
        for (const SizeRow& row : rows) {
            for (QChar c : row.characters)
                put(QString(c), row.width, row.height);
            for (const QString& name : row.symbolNames)
                put(name, row.width, row.height);
        }
    }
    void put(const QString& key, int width, int height)
    {
        // Throwing here means a character listed in two rows, which would otherwise silently take
        // the later size, stops the generator with its key.
        if (byKey.contains(key))
            throw std::runtime_error("size given twice: " + key.toStdString());
        byKey.insert(key, {width, height});
    }
};

// Appended to one row in each proportional table, so all ten digits share a width (16 in the large
// font, 8 in the medium and result fonts).
const QString digits = QStringLiteral("0123456789");

// Most cells are 16 rows high; those with ink below the baseline (j, g, p, y, q, ç, ¡) are 19, as
// is the 32 x 19 run symbol.
Sizes largeSizes()
{
    Sizes s;
    // Reading the table: 'A' sits in the {14, 16} row, so CAPITAL_A gets a 14 x 16 cell;
    // SMALLOXEL's row has no letters, only the symbol name.
    s.add({{4, 16, QStringLiteral("!,.:;|ilí")},
           {4, 19, QStringLiteral("¡")},
           {5, 16, QStringLiteral("`")},
           {6, 16, QStringLiteral(" ']")},
           {6, 19, QStringLiteral("j")},
           {7, 16, QStringLiteral("\"*[frt")},
           {8, 16, QStringLiteral("()-{}I")},
           {9, 16, QStringLiteral("^v")},
           {10, 16, QStringLiteral("/achknsuºßàáäñùúü")},
           {10, 19, QStringLiteral("ç")},
           {11, 16, QStringLiteral("$>?~bdeoxzèéêóôö")},
           {11, 19, QStringLiteral("gpy")},
           {12, 16, QStringLiteral("+<KPRT")},
           {12, 19, QStringLiteral("q")},
           {13, 16, QStringLiteral("\\NSUÜ")},
           {14, 16, QStringLiteral("#&=ABCDEFGHJLMOQVWYZwÉ"), {"DOWNARROW", "ENTER", "UPARROW"}},
           {16, 16, QStringLiteral("%_Xm") + digits},
           {18, 16, QStringLiteral("@")},
           {32, 19, QString(), {"SMALLOXEL"}}});
    return s;
}

// Every cell here is 13 rows high except the 32 x 19 run symbol.
Sizes mediumSizes()
{
    Sizes s;
    s.add({{3, 13, QStringLiteral("!',.:;`|il¡í")},
           {4, 13, QStringLiteral(" \"()[]Ijt")},
           {5, 13, QStringLiteral("={}efrºèéê")},
           {6, 13, QStringLiteral("*+<>?^~EFHJLTachknsuvÈÉßàáäçñùúü")},
           {7, 13, QStringLiteral("$/\\_ABCDGKPRSUZbdgopqxyzÁÙÜóôö")},
           {8, 13, QStringLiteral("#&-OQVYmw") + digits,
            {"DOWNARROW", "UPARROW", "MENU_SELECT", "MENU_UNSELECT", "LARGE_PERIOD"}},
           {9, 13, QStringLiteral("NX")},
           {11, 13, QStringLiteral("M")},
           {12, 13, QStringLiteral("%@W"), {"ENTER"}},
           {32, 19, QString(), {"SMALLOXEL"}}});
    return s;
}

// Cells are 12 rows high, or 13 for those reaching lower (brackets, J, '|', '!', the arrows and
// ENTER); the run symbol is 32 x 19.
Sizes resultSizes()
{
    Sizes s;
    s.add({{2, 12, QStringLiteral("'il")},
           {2, 13, QStringLiteral("|")},
           {3, 12, QStringLiteral(",./:;`¡í")},
           {3, 13, QStringLiteral("!")},
           {4, 12, QStringLiteral(" \"+\\^fjrt"), {"LARGE_COMMA", "LARGE_PERIOD"}},
           {4, 13, QStringLiteral("()[]{}I")},
           {5, 12, QStringLiteral("<>hknouyzº")},
           {5, 13, QStringLiteral("J")},
           {6, 12, QStringLiteral("*=?_~ALNPRTUVXYabcdegpqsvxÜàáäçèéêñóôöùúü")},
           {7, 12, QStringLiteral("$BCDEFHKSZÉß")},
           {8, 12, QStringLiteral("#&-@GMOQmw") + digits, {"SUPER9_SLASH"}},
           {8, 13, QString(), {"DOWNARROW", "UPARROW"}},
           {10, 12, QStringLiteral("%W")},
           {12, 12, QString(), {"MENU_SELECT", "MENU_UNSELECT"}},
           {12, 13, QString(), {"ENTER"}},
           {16, 12, QString(), {"AM_LIGATURE", "PM_LIGATURE"}},
           {32, 19, QString(), {"SMALLOXEL"}}});
    return s;
}

// A monospaced font: one size for all letters, the given sizes for its symbols.
Sizes monoSizes(const QString& letters, int width, int height, const QList<SizeRow>& symbolRows)
{
    Sizes s;
    // Letters go in one by one through put, so a character repeated in `letters` throws just as a
    // duplicate row entry would.
    for (QChar c : letters)
        s.put(QString(c), width, height);
    // Symbol rows are added after the letters; their keys are names, so they cannot clash with a
    // letter.
    s.add(symbolRows);
    return s;
}

// Yields the 95 characters 0x20 to 0x7E in code order, the order of asciiNames and of each font's
// first glyphs.
QString printableAscii()
{
    QString text;
    for (char16_t c = 0x20; c <= 0x7E; ++c)
        text += QChar(c);
    return text;
}

// Finds the letter's cell size in the font's table and its name: a code below 0x7F indexes
// asciiNames at code - 0x20, anything else comes from latin1Names, so 'é' (0xE9) gets
// "SMALL_E_WITH_ACUTE".
GlyphSpec letterSpec(QChar c, const Sizes& sizes)
{
    const QString key(c);
    // A letter of the repertoire missing from the size table stops the generator here, naming the
    // letter.
    if (!sizes.byKey.contains(key))
        throw std::runtime_error("no size for " + key.toStdString());
    const auto [w, h] = sizes.byKey.value(key);
    const char* name = c.unicode() < 0x7F ? asciiNames[c.unicode() - 0x20] : latin1Names.value(c.unicode());
    // Letters are always rendered from the TrueType font and never shared.
    return {name, key, w, h, Art::Text, false};
}

// Glyph order is fixed: the 95 ASCII letters, then `latin1` in the order given, then the symbols
// in the order of the symbols array. The UNDEFINED block is named "Undefined" with key "-" and a
// size of its own, outside the size table.
FontSpec makeFont(const QByteArray& className, const RenderStyle& style, const QString& latin1,
                  const QStringList& symbolNames, const QStringList& sharedNames, const Sizes& sizes,
                  int undefinedWidth, int undefinedHeight, bool undefinedRightBorder)
{
    // The hand-drawn letters are fetched by class name; main later checks that each of their keys
    // is a glyph of this font.
    FontSpec font{className, style, {}, {"Undefined", "-", undefinedWidth, undefinedHeight, Art::Undefined, false},
                  undefinedRightBorder, handDrawnGlyphs(className)};
    for (QChar c : printableAscii() + latin1)
        font.glyphs.append(letterSpec(c, sizes));
    for (const Symbol& symbol : symbols) {
        // Only membership counts here, so the order of names in symbolNames does not change the
        // glyph order.
        if (!symbolNames.contains(QLatin1String(symbol.name)))
            continue;
        const auto [w, h] = sizes.byKey.value(QLatin1String(symbol.name));
        // A symbol in sharedNames still takes its slot and key in this font, but main gives it a
        // blank cell because its bits come from the shared array.
        font.glyphs.append({symbol.name, QString(QChar(symbol.key)), w, h, symbol.art,
                            sharedNames.contains(QLatin1String(symbol.name))});
    }
    // Keys are unique in the table and every letter was found in it, so a size for a character or
    // symbol the font does not have makes the counts differ. For SmallMonoFont, 95 ASCII + 6
    // letters = 101 glyphs, and monoSizes puts the same 101 keys.
    if (font.glyphs.size() != sizes.byKey.size())
        throw std::runtime_error("size table and repertoire differ in " + className.toStdString());
    return font;
}

}  // namespace

// Only the paths are built here; a missing font file is reported when a TextRenderer is created
// from the style.
QList<FontSpec> allFonts(const QString& fontDir)
{
    const QString sans = fontDir + QStringLiteral("/DejaVuSans.ttf");
    const QString sansBold = fontDir + QStringLiteral("/DejaVuSans-Bold.ttf");
    const QString mono = fontDir + QStringLiteral("/DejaVuSansMono.ttf");
    // The four symbols every font has except SmallMonoFont.
    const QStringList keys3 = {"ENTER", "UPARROW", "DOWNARROW", "SMALLOXEL"};
    // Medium, Result and Thin take all four from the shared array. Large shares only SMALLOXEL and
    // draws its own Enter and arrows in 14 x 16 cells.
    const QStringList shared = keys3;
    // latin20 plus Á, È and Ù: 23 letters.
    const QString mediumLatin = QStringLiteral("¡ºÁÈÉÙÜßàáäçèéêíñóôöùúü");
    // Each style gives the font file, pixel size, baseline row, right gap, narrowest stretch and
    // digit widening; the last three makeFont arguments are the UNDEFINED block's width, height
    // and right border.
    return {
        makeFont("LargeProFont", {sansBold, 15, 15, 1, 60, true}, latin20, keys3, {"SMALLOXEL"},
                 largeSizes(), 8, 16, false),
        makeFont("MediumProFont", {sans, 11, 10, 1, 60, false}, mediumLatin,
                 keys3 + QStringList{"MENU_SELECT", "MENU_UNSELECT", "LARGE_PERIOD"}, shared,
                 mediumSizes(), 7, 13, true),
        makeFont("ResultProFont", {sansBold, 11, 10, 1, 40, false}, latin20,
                 keys3 + QStringList{"MENU_SELECT", "MENU_UNSELECT", "LARGE_PERIOD", "LARGE_COMMA", "SUPER9_SLASH",
                                     "AM_LIGATURE", "PM_LIGATURE"},
                 shared, resultSizes(), 8, 12, true),
        makeFont("SmallMonoFont", {mono, 10, 8, 1, 60, false}, QStringLiteral("ºàäçêñ"), {}, {},
                 monoSizes(printableAscii() + QStringLiteral("ºàäçêñ"), 8, 10, {}), 8, 10, false),
        makeFont("ThinMonoFont", {mono, 11, 9, 1, 40, false}, latin20,
                 keys3 + QStringList{"MENU_SELECT", "MENU_UNSELECT", "SUPER9_SLASH"}, shared,
                 monoSizes(printableAscii() + latin20, 5, 11,
                           {{12, 13, QString(), {"ENTER"}},
                            {8, 13, QString(), {"UPARROW", "DOWNARROW"}},
                            {5, 11, QString(), {"MENU_SELECT", "MENU_UNSELECT"}},
                            {8, 11, QString(), {"SUPER9_SLASH"}},
                            {32, 19, QString(), {"SMALLOXEL"}}}),
                 5, 11, true),
    };
}


// The keys are the Symbol table's code points (U+0113, U+016B, U+0111, U+0398). The sizes match
// those symbols in the medium font, whose baseline main uses to draw them.
QList<GlyphSpec> sharedGlyphs()
{
    return {{"ENTER", QStringLiteral("ē"), 12, 13, Art::Enter, true},
            {"UPARROW", QStringLiteral("ū"), 8, 13, Art::UpArrow, true},
            {"DOWNARROW", QStringLiteral("đ"), 8, 13, Art::DownArrow, true},
            {"SMALLOXEL", QStringLiteral("Θ"), 32, 19, Art::SmallOxel, true}};
}
