// What a print job put on paper: its picture and its transcript.
#pragma once

#include <QImage>
#include <QStringList>

// The picture is the paper as a person sees it (white, black ink, one pixel per printer dot or
// per picture pixel of a page). The transcript has one entry per printed line, in paper order:
// the text as it reads, without trailing spaces, superscript digits as Unicode superscripts, pictures and anything the
// decoder does not know in angle brackets (for example "<ESC 0x51>").
struct PrintedJob {
    QImage picture;
    QStringList transcript;
};
