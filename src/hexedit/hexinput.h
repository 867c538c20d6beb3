#ifndef HEXINPUT_H
#define HEXINPUT_H

#include "hexgeometry.h"

#include <QtGlobal>

class QHexEdit;
class QKeyEvent;
class QMouseEvent;
class QPoint;
class QString;
class QWheelEvent;

// The user's keys, mouse and wheel on the editor: moving and selecting, typing nibbles and
// characters, deleting, the clipboard and selection by dragging. Everything it changes goes
// through the view's own cursor and edit operations.
class HexInput
{
public:
    explicit HexInput(QHexEdit &view) : m_view(view) {}

    // false: the key is none of the editor's.
    bool keyPress(QKeyEvent *event);
    // false: not the left button.
    bool mousePress(QMouseEvent *event);
    void mouseMove(QMouseEvent *event);
    void mouseRelease(QMouseEvent *event);
    void wheel(QWheelEvent *event);

private:
    bool navigate(QKeyEvent *event);
    void typeText(const QString &text);
    void deleteBytes(bool backwards);
    void copy();
    void paste();
    void selectAll();
    HexGeometry::Hit hitAt(const QPoint &point) const;

    QHexEdit &m_view;
    int m_wheelRemainder = 0;
    bool m_dragging = false;
    qint64 m_dragAnchor = 0;
};

#endif // HEXINPUT_H
