// The hand-drawn glyphs: letters whose rendering at these few pixels loses what tells them apart
// (accents that merge, diagonals that fill in, strokes that break) or fills too little of its cell.
#include "HandDrawn.h"

namespace {

// The large font draws I and l as the same bar: the capital gets serifs. E, F and L render far
// narrower than their cells, which are as wide as H's, and left a hole after them ("L ectura"):
// they are drawn with H's stem and as wide as H.
QHash<QString, QStringList> large()
{
    const QStringList above = {"..............", "..............", "..............", ".............."};
    const QString bar = QStringLiteral(".##########...");
    const QString middleBar = QStringLiteral(".#########....");
    const QString stem = QStringLiteral(".##...........");
    const QStringList capitalE = {bar, stem, stem, stem, stem, middleBar, stem, stem, stem, stem, bar};
    return {
        {QStringLiteral("I"),
         {"........", "........", "........", "........", "######..", "..##....", "..##....", "..##....",
          "..##....", "..##....", "..##....", "..##....", "..##....", "..##....", "######.."}},
        {QStringLiteral("E"), above + capitalE},
        {QStringLiteral("É"),
         QStringList{"..............", "......##......", ".....##.......", ".............."} + capitalE},
        {QStringLiteral("F"), above + QStringList{bar, stem, stem, stem, stem, middleBar, stem, stem, stem, stem, stem}},
        {QStringLiteral("L"), above + QStringList{stem, stem, stem, stem, stem, stem, stem, stem, stem, stem, bar}},
    };
}

// The medium font: accents that came out as the same bar or a dot, a flat tilde, a slanted A.
QHash<QString, QStringList> medium()
{
    const QStringList e = {".###.", "#..#.", "####.", "#....", "#....", ".###."};
    const QStringList capitalE = {"#####.", "#.....", "#.....", "#####.", "#.....", "#.....", "#.....", "#####."};
    const QStringList n = {"####..", "#...#.", "#...#.", "#...#.", "#...#.", "#...#."};
    return {
        {QStringLiteral("A"), {".......", ".......", "..##...", "..##...", ".#..#..", ".#..#..", ".#..#..", ".####..",
                               "#....#.", "#....#."}},
        {QStringLiteral("Á"), {"....#..", "...#...", ".......", "..##...", ".#..#..", ".#..#..", ".#..#..", ".####..",
                               "#....#.", "#....#."}},
        {QStringLiteral("È"), QStringList{".#....", "..#..."} + capitalE},
        {QStringLiteral("É"), QStringList{"...#..", "..#..."} + capitalE},
        {QStringLiteral("è"), QStringList{".....", ".#...", "..#..", "....."} + e},
        {QStringLiteral("é"), QStringList{".....", "..#..", ".#...", "....."} + e},
        {QStringLiteral("ê"), QStringList{".....", ".##..", "#..#.", "....."} + e},
        {QStringLiteral("ñ"), QStringList{"......", ".##.#.", "#..#..", "......"} + n},
        {QStringLiteral("~"), {"......", "......", "......", "......", "......", "......", ".##.#.", "#..#.."}},
    };
}

// The result font (bold, squeezed into narrow cells): accents that merged, e with a filled eye,
// B, D and ß whose strokes merged, broken W, w, m, $ and tilde, a plus sign too narrow to render.
QHash<QString, QStringList> result()
{
    const QStringList top = {"......", "......", "......", "......"};
    const QStringList e = {".###..", "##.##.", "#####.", "##....", "##....", ".####."};
    const QStringList o = {".###..", "##.##.", "##.##.", "##.##.", "##.##.", ".###.."};
    const QStringList a = {".####.", "....#.", ".####.", "##..#.", "##.##.", ".####."};
    const QStringList n = {"#.##..", "##.##.", "#..##.", "#..##.", "#..##.", "#..##."};
    const QStringList grave = {"......", ".#....", "..#...", "......"};
    const QStringList acute = {"......", "...#..", "..#...", "......"};
    const QStringList circumflex = {"......", "..#...", ".#.#..", "......"};
    const QStringList diaeresis = {"......", ".#.#..", ".#.#..", "......"};
    const QStringList tilde = {"......", ".##.#.", "#..#..", "......"};
    return {
        {QStringLiteral("+"), {"....", "....", "....", "....", ".#..", ".#..", "###.", ".#..", ".#.."}},
        {QStringLiteral("~"), {"......", "......", "......", "......", "......", "......", ".##.#.", "#..#.."}},
        {QStringLiteral("$"), {".......", "..#....", ".#####.", "##.#...", "##.#...", ".###...", "..###..",
                               "..#.##.", "..#.##.", "#####..", "..#...."}},
        {QStringLiteral("B"), {".......", ".......", "#####..", "##..##.", "##..##.", "#####..", "##..##.",
                               "##..##.", "##..##.", "#####.."}},
        {QStringLiteral("D"), {".......", ".......", "#####..", "##..##.", "##..##.", "##..##.", "##..##.",
                               "##..##.", "##..##.", "#####.."}},
        {QStringLiteral("ß"), {".......", ".......", ".###...", "##.##..", "##.##..", "##.#...", "##.##..", "##..##.",
                               "##..##.", "##.##.."}},
        {QStringLiteral("É"), {"....#..", "...#...", ".......", "######.", "##.....", "##.....", "######.",
                               "##.....", "##.....", "######."}},
        {QStringLiteral("W"), {"..........", "..........", "##.....##.", "##.....##.", "##..#..##.", "##.###.##.",
                               "##.###.##.", ".###.###..", ".##...##..", ".#.....#.."}},
        {QStringLiteral("m"), {"........", "........", "........", "........", "######..", "##.#.##.", "##.#.##.",
                               "##.#.##.", "##.#.##.", "##.#.##."}},
        {QStringLiteral("w"), {"........", "........", "........", "........", "##.#.##.", "##.#.##.", "##.#.##.",
                               "##.#.##.", ".##.##..", ".#...#.."}},
        {QStringLiteral("e"), top + e},
        {QStringLiteral("è"), grave + e},
        {QStringLiteral("é"), acute + e},
        {QStringLiteral("ê"), circumflex + e},
        {QStringLiteral("ä"), diaeresis + a},
        {QStringLiteral("ñ"), tilde + n},
        {QStringLiteral("ó"), acute + o},
        {QStringLiteral("ô"), circumflex + o},
        {QStringLiteral("ö"), diaeresis + o},
    };
}

// The small font's W broke apart.
QHash<QString, QStringList> small()
{
    return {
        {QStringLiteral("W"), {"........", ".#...#..", ".#...#..", ".#...#..", ".#.#.#..", ".#.#.#..", ".##.##..",
                               ".#...#.."}},
    };
}

// The thin font has four columns and a gap for most letters. Capitals with diagonals take the
// gap column (V, X, Y as M and W do); v, x and y are three columns wide, their crossing a single
// pixel, and keep the gap; the accented capitals are a row shorter so that the accent stands
// apart; # and * had merged into blots.
QHash<QString, QStringList> thin()
{
    return {
        {QStringLiteral("#"), {".....", ".....", ".#.#.", "####.", ".#.#.", ".#.#.", "####.", ".#.#."}},
        {QStringLiteral("*"), {".....", ".....", ".#...", "###..", ".#...", "#.#.."}},
        {QStringLiteral("A"), {".....", ".##..", "#..#.", "#..#.", "#..#.", "####.", "#..#.", "#..#.", "#..#."}},
        {QStringLiteral("M"), {".....", "#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#", "#...#"}},
        {QStringLiteral("V"), {".....", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", ".#.#.", "..#..", "..#.."}},
        {QStringLiteral("W"), {".....", "#...#", "#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
        {QStringLiteral("X"), {".....", "#...#", "#...#", ".#.#.", "..#..", "..#..", ".#.#.", "#...#", "#...#"}},
        {QStringLiteral("Y"), {".....", "#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {QStringLiteral("É"), {"...#.", ".....", "####.", "#....", "#....", "####.", "#....", "#....", "####."}},
        {QStringLiteral("Ü"), {"#..#.", ".....", "#..#.", "#..#.", "#..#.", "#..#.", "#..#.", "#..#.", ".##.."}},
        {QStringLiteral("m"), {".....", ".....", ".....", "####.", "#.#.#", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}},
        {QStringLiteral("v"), {".....", ".....", ".....", "#.#..", "#.#..", "#.#..", "#.#..", ".#...", ".#..."}},
        {QStringLiteral("w"), {".....", ".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
        {QStringLiteral("x"), {".....", ".....", ".....", "#.#..", "#.#..", ".#...", ".#...", "#.#..", "#.#.."}},
        {QStringLiteral("y"), {".....", ".....", ".....", "#.#..", "#.#..", "#.#..", "#.#..", ".#...", ".#...",
                               ".#...", "#...."}},
    };
}

}  // namespace

QHash<QString, QStringList> handDrawnGlyphs(const QByteArray& className)
{
    if (className == "LargeProFont")
        return large();
    if (className == "MediumProFont")
        return medium();
    if (className == "ResultProFont")
        return result();
    if (className == "SmallMonoFont")
        return small();
    if (className == "ThinMonoFont")
        return thin();
    return {};
}
