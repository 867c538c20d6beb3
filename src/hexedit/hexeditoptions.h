#ifndef HEXEDITOPTIONS_H
#define HEXEDITOPTIONS_H

#include <QColor>
#include <QFont>

// How the editor looks and behaves, as one value: read it, change what is wanted, hand it
// back. An invalid colour means the palette's (or the built-in highlighting) colour.
struct HexEditOptions
{
    bool overwriteMode = true;
    bool readOnly = false;
    bool addressArea = true;
    bool asciiArea = true;
    bool highlighting = true;
    QColor highlightingColor;
    QColor addressAreaColor;
    QColor selectionColor;
    QColor differenceColor{0xff, 0xb4, 0x9c};
    int addressWidth = 4;
    int bytesPerLine = 16;
    QFont font; // filled in by the editor: its fixed-pitch font
};

#endif // HEXEDITOPTIONS_H
