#ifndef SETTINGSVALUES_H
#define SETTINGSVALUES_H

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>

class QSettings;

// Typed reads of the settings store. The file is plain text that anyone may edit, so a
// value of the wrong type or out of range gives the fallback instead of reaching the window.

struct IntSetting
{
    int min;
    int max;
    int fallback; // when absent or not a number
};
constexpr IntSetting addressWidthRange{1, 6, 4};
constexpr IntSetting bytesPerLineRange{1, 32, 16};

QPoint settingPoint(const QSettings &settings, const QString &key, const QPoint &fallback);
// Sizes without a positive width and height give the fallback.
QSize settingSize(const QSettings &settings, const QString &key, const QSize &fallback);
// An invalid colour when absent or unreadable.
QColor settingColor(const QSettings &settings, const QString &key);
// The default font when absent or unreadable.
QFont settingFont(const QSettings &settings, const QString &key);
// Clamped into [min, max].
int settingInt(const QSettings &settings, const QString &key, const IntSetting &range);

#endif // SETTINGSVALUES_H
