#ifndef STATUSMESSAGE_H
#define STATUSMESSAGE_H

#include <QString>

class QMainWindow;
class QStatusBar;

// Shows a message in the window's status bar so that it is read whole: one too wide for the
// room beside the chip, address and size labels takes the whole bar while it shows (the
// labels come back with the next message); one too wide even for that is cut with "…" and
// the whole text becomes the bar's tooltip.
void showStatusMessage(QMainWindow *window, const QString &text, int timeout = 0);

// The width a message may take in bar as its widgets stand now.
int statusMessageRoom(const QStatusBar *bar);

#endif // STATUSMESSAGE_H
