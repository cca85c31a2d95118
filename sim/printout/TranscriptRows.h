// The lines of a print job's transcript, collected by their place on the paper.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <map>

// Rows keyed by their top on the paper (in the decoder's own unit), each with the text that was
// printed there and the paper it takes. Text printed again at the same place goes into the same
// row, character by character in its columns.
class TranscriptRows {
public:
    // Puts `c` in `column` of the row at `top`, padding with spaces; replaces what stood there.
    // A space, which prints no ink, leaves a character in place and adds nothing past the end,
    // so rows carry no trailing spaces.
    void put(int top, int height, int column, QChar c);
    // Adds `text` after the row's columns at `top` (notes such as "<ESC 0x51>", which take no
    // columns, so later characters of the row keep their places).
    void append(int top, int height, const QString& text);

    // The transcript from `start` to `end` of the paper: the rows in paper order, with an empty
    // line for each `lineHeight` of paper that holds no row (rounded to the nearest line).
    QStringList lines(int start, int end, int lineHeight) const;

    bool empty() const { return rows.empty(); }

    // The superscript form of a digit; any other character as it is.
    static QChar superscript(QChar c);

private:
    struct Row {
        QString text;
        QString notes;
        int height = 0;
    };
    Row& row(int top, int height);

    std::map<int, Row> rows;
};
