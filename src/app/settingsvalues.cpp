#include "settingsvalues.h"

#include <QSettings>
#include <QVariant>

#include <algorithm>

namespace {

template <typename T> bool readAs(const QSettings &settings, const QString &key, T *out)
{
    QVariant value = settings.value(key);
    if (!value.isValid() || !value.canConvert<T>() || !value.convert(qMetaTypeId<T>()))
        return false;
    *out = value.value<T>();
    return true;
}

} // namespace

QPoint settingPoint(const QSettings &settings, const QString &key, const QPoint &fallback)
{
    QPoint point;
    return readAs(settings, key, &point) ? point : fallback;
}

QSize settingSize(const QSettings &settings, const QString &key, const QSize &fallback)
{
    QSize size;
    if (!readAs(settings, key, &size) || size.width() <= 0 || size.height() <= 0)
        return fallback;
    return size;
}

QColor settingColor(const QSettings &settings, const QString &key)
{
    QColor color;
    return readAs(settings, key, &color) ? color : QColor();
}

QFont settingFont(const QSettings &settings, const QString &key)
{
    QFont font;
    return readAs(settings, key, &font) ? font : QFont();
}

int settingInt(const QSettings &settings, const QString &key, const IntSetting &range)
{
    bool ok = false;
    const int value = settings.value(key).toInt(&ok);
    return ok ? std::clamp(value, range.min, range.max) : range.fallback;
}
