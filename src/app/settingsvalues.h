#ifndef SETTINGSVALUES_H
#define SETTINGSVALUES_H

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVector>

#include "bookmarks.h"

#include <array>

class QHexEdit;
class QSettings;

// The editor settings, defined once: the main window applies them, the options dialog shows
// and stores them, and both read them through readEditorSetting. The settings file is plain
// text that anyone may edit, so every value read is checked: a value of the wrong type, out
// of range or absurdly large gives the default instead of reaching the window.

struct EditorSetting
{
    enum Type
    {
        Bool,
        Color,
        Font,
        Int
    };

    const char *key;
    Type type;
    const char *control; // object name of the options dialog's control
    void (*apply)(QHexEdit &editor, const QVariant &value); // null for the chip options
    bool boolDefault;
    QRgb colorDefault;                  // when paletteDefault is NoRole
    QPalette::ColorRole paletteDefault; // the colour of the dialog's palette in this role
    int min;
    int max;
    int intDefault; // when absent or not a number
};

// The editor's display options, then the chip options (verify after write, fast write, bus at
// 400 kHz, keeping the chip's old contents, reading twice, x16 words low byte first), which have no
// apply: the chip actions read them when they start.
const std::array<EditorSetting, 17> &editorSettings();
const EditorSetting &editorSetting(const char *key);

// Font limits: a longer family name or a size outside these gives the default font.
constexpr int maxFontFamilyLength = 256;
constexpr int maxFontPointSize = 200;
QFont defaultEditorFont();

// The stored value of setting, checked, as a variant of its type (bool, QColor, QFont,
// int); palette gives the colours of the palette defaults.
QVariant readEditorSetting(const QSettings &settings, const EditorSetting &setting,
                           const QPalette &palette);

// The window geometry stored under "pos" and "size", made to fit the screens: the size is
// at most the largest screen's available area, and a position that would leave the window's
// top left corner on no screen gives fallbackPos (or the first screen's corner).
QRect storedWindowGeometry(const QSettings &settings, const QList<QRect> &screens,
                           const QPoint &fallbackPos, const QSize &fallbackSize);
QRect fitToScreens(QPoint pos, QSize size, const QList<QRect> &screens, const QPoint &fallbackPos);

// File > Open Recent: the files last opened or saved, newest first, under "RecentFiles".
// What is read is checked like any other value: only absolute paths, each once, at most
// maxRecentFiles of them.
constexpr int maxRecentFiles = 10;
QStringList readRecentFiles(const QSettings &settings);
void writeRecentFiles(QSettings &settings, const QStringList &files);
// files with path put first (its older place dropped), cut to maxRecentFiles.
QStringList withRecentFile(QStringList files, const QString &path);

// The bookmarks of each file, under "Bookmarks" keyed by the file's canonical path: for the
// maxBookmarkedFiles files whose bookmarks changed last, each with at most
// Bookmarks::MaxCount of them. Damaged entries are left out when read.
constexpr int maxBookmarkedFiles = 50;
QVector<Bookmarks::Mark> readBookmarks(QSettings &settings, const QString &path);
// Stores marks as path's (none: forgets the file), as the newest entry.
void writeBookmarks(QSettings &settings, const QString &path,
                    const QVector<Bookmarks::Mark> &marks);

#endif // SETTINGSVALUES_H
