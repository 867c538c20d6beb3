#include "settingsvalues.h"

#include "qhexedit.h"

#include <QDataStream>
#include <QSettings>

#include <algorithm>
#include <cstring>

namespace {

using S = EditorSetting;
constexpr auto NoRole = QPalette::NoRole;

const std::array<EditorSetting, 14> table = {{
    {"AddressArea", S::Bool, "cbAddressArea",
     [](QHexEdit &e, const QVariant &v) { e.setAddressArea(v.toBool()); }, true, 0, NoRole, 0, 0,
     0},
    {"AsciiArea", S::Bool, "cbAsciiArea",
     [](QHexEdit &e, const QVariant &v) { e.setAsciiArea(v.toBool()); }, true, 0, NoRole, 0, 0, 0},
    {"Highlighting", S::Bool, "cbHighlighting",
     [](QHexEdit &e, const QVariant &v) { e.setHighlighting(v.toBool()); }, true, 0, NoRole, 0, 0,
     0},
    {"OverwriteMode", S::Bool, "cbOverwriteMode",
     [](QHexEdit &e, const QVariant &v) { e.setOverwriteMode(v.toBool()); }, true, 0, NoRole, 0, 0,
     0},
    {"ReadOnly", S::Bool, "cbReadOnly",
     [](QHexEdit &e, const QVariant &v) { e.setReadOnly(v.toBool()); }, false, 0, NoRole, 0, 0, 0},
    {"HighlightingColor", S::Color, "lbHighlightingColor",
     [](QHexEdit &e, const QVariant &v) { e.setHighlightingColor(v.value<QColor>()); }, false,
     0xffffff99, NoRole, 0, 0, 0},
    {"AddressAreaColor", S::Color, "lbAddressAreaColor",
     [](QHexEdit &e, const QVariant &v) { e.setAddressAreaColor(v.value<QColor>()); }, false, 0,
     QPalette::AlternateBase, 0, 0, 0},
    {"SelectionColor", S::Color, "lbSelectionColor",
     [](QHexEdit &e, const QVariant &v) { e.setSelectionColor(v.value<QColor>()); }, false, 0,
     QPalette::Highlight, 0, 0, 0},
    {"WidgetFont", S::Font, "leWidgetFont",
     [](QHexEdit &e, const QVariant &v) { e.setFont(v.value<QFont>()); }, false, 0, NoRole, 0, 0,
     0},
    {"AddressAreaWidth", S::Int, "sbAddressAreaWidth",
     [](QHexEdit &e, const QVariant &v) { e.setAddressWidth(v.toInt()); }, false, 0, NoRole, 1, 6,
     4},
    {"BytesPerLine", S::Int, "sbBytesPerLine",
     [](QHexEdit &e, const QVariant &v) { e.setBytesPerLine(v.toInt()); }, false, 0, NoRole, 1, 32,
     16},
    {"VerifyAfterWrite", S::Bool, "cbVerifyAfterWrite", nullptr, true, 0, NoRole, 0, 0, 0},
    {"FastWrite", S::Bool, "cbFastWrite", nullptr, false, 0, NoRole, 0, 0, 0},
    {"FastBus", S::Bool, "cbFastBus", nullptr, false, 0, NoRole, 0, 0, 0},
}};

// The colour model a stored colour says it has, learnt from its serialised form: a damaged
// value (a model no enumerator names) must not even be copied, since a copy loads the model
// as the enumeration.
int storedColorModel(const QVariant &stored)
{
    QByteArray raw;
    QDataStream out(&raw, QIODevice::WriteOnly);
    out << *static_cast<const QColor *>(stored.constData());
    return raw.isEmpty() ? 0 : int(qint8(raw.at(0)));
}

QColor checkedColor(const QVariant &stored, const QColor &fallback)
{
    QColor color;
    if (stored.userType() == QMetaType::QColor) {
        const int model = storedColorModel(stored);
        if (model < QColor::Rgb || model > QColor::ExtendedRgb)
            return fallback;
        color = stored.value<QColor>();
    } else if (stored.userType() == QMetaType::QString) {
        // Names only: "#rgb" and friends or an SVG colour name.
        const QString name = stored.toString();
        if (name.size() <= 64 && QColor::isValidColor(name))
            color = QColor(name);
    }
    if (!color.isValid())
        return fallback;
    return color.toRgb();
}

QFont checkedFont(const QVariant &stored)
{
    QFont font;
    if (stored.userType() == QMetaType::QFont) {
        font = stored.value<QFont>();
    } else if (stored.userType() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text.size() > maxFontFamilyLength + 64 || !font.fromString(text))
            return defaultEditorFont();
    } else {
        return defaultEditorFont();
    }
    const QString family = font.family();
    const qreal points = font.pointSizeF();
    const int pixels = font.pixelSize();
    const bool sized =
        points > 0 ? points <= maxFontPointSize : pixels > 0 && pixels <= 4 * maxFontPointSize;
    if (family.isEmpty() || family.size() > maxFontFamilyLength || !sized)
        return defaultEditorFont();
    return font;
}

} // namespace

const std::array<EditorSetting, 14> &editorSettings()
{
    return table;
}

const EditorSetting &editorSetting(const char *key)
{
    for (const EditorSetting &s : table) {
        if (std::strcmp(s.key, key) == 0)
            return s;
    }
    qFatal("unknown editor setting %s", key);
}

QFont defaultEditorFont()
{
    return QFont(QStringLiteral("Monospace"), 10);
}

QVariant readEditorSetting(const QSettings &settings, const EditorSetting &setting,
                           const QPalette &palette)
{
    const QVariant stored = settings.value(QLatin1String(setting.key));
    switch (setting.type) {
    case EditorSetting::Bool:
        return stored.isValid() ? stored.toBool() : setting.boolDefault;
    case EditorSetting::Color: {
        const QColor fallback = setting.paletteDefault == QPalette::NoRole
                                    ? QColor::fromRgba(setting.colorDefault)
                                    : palette.color(setting.paletteDefault);
        return checkedColor(stored, fallback);
    }
    case EditorSetting::Font:
        return checkedFont(stored);
    case EditorSetting::Int: {
        bool ok = false;
        const qlonglong value = stored.toLongLong(&ok);
        if (!ok)
            return setting.intDefault;
        return int(std::clamp<qlonglong>(value, setting.min, setting.max));
    }
    }
    return QVariant();
}

QRect fitToScreens(QPoint pos, QSize size, const QList<QRect> &screens, const QPoint &fallbackPos)
{
    // A stored value may be anything an int holds; the sums below (a rectangle's right edge)
    // must not overflow, so every value is brought into a range far beyond any screen first.
    static constexpr int limit = 1 << 24;
    const auto clampPoint = [](const QPoint &p) {
        return QPoint(std::clamp(p.x(), -limit, limit), std::clamp(p.y(), -limit, limit));
    };
    pos = clampPoint(pos);
    const QPoint fallback = clampPoint(fallbackPos);
    size = QSize(std::clamp(size.width(), 0, limit), std::clamp(size.height(), 0, limit));
    if (screens.isEmpty())
        return QRect(pos, size);
    QSize largest;
    for (const QRect &screen : screens)
        largest = largest.expandedTo(screen.size());
    size = size.boundedTo(largest);
    // The corner with the title bar and the window menu must be reachable.
    auto reachable = [&](const QPoint &p) {
        const QRect corner(p, QSize(std::min(size.width(), 64), std::min(size.height(), 24)));
        return std::any_of(screens.begin(), screens.end(),
                           [&](const QRect &screen) { return screen.intersects(corner); });
    };
    if (!reachable(pos))
        pos = reachable(fallback) ? fallback : screens.first().topLeft();
    return QRect(pos, size);
}

QRect storedWindowGeometry(const QSettings &settings, const QList<QRect> &screens,
                           const QPoint &fallbackPos, const QSize &fallbackSize)
{
    QVariant pos = settings.value(QStringLiteral("pos"));
    QVariant size = settings.value(QStringLiteral("size"));
    const QPoint p = pos.userType() == QMetaType::QPoint ? pos.toPoint() : fallbackPos;
    QSize s = size.userType() == QMetaType::QSize ? size.toSize() : fallbackSize;
    if (s.width() <= 0 || s.height() <= 0)
        s = fallbackSize;
    return fitToScreens(p, s, screens, fallbackPos);
}
