// Glyphs drawn by hand where the rendered letter would not read as itself at the LCD size, or
// would fill too little of its cell.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The hand-drawn glyphs of one font (by class name), keyed by character: rows from the top of
// the cell, '#' black and '.' blank, each row exactly as wide as the glyph's cell; rows left
// out at the bottom are blank.
QHash<QString, QStringList> handDrawnGlyphs(const QByteArray& className);
