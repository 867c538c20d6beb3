#include "settingsvalues.h"

#include "qhexedit.h"

#include <QDataStream>
#include <QDir>
#include <QSettings>

#include <algorithm>
#include <cstring>

namespace {

using S = EditorSetting;
constexpr auto NoRole = QPalette::NoRole;

const std::array<EditorSetting, 17> table = {{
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
    {"KeepBackups", S::Bool, "cbKeepBackups", nullptr, true, 0, NoRole, 0, 0, 0},
    {"DoubleRead", S::Bool, "cbDoubleRead", nullptr, true, 0, NoRole, 0, 0, 0},
    {"LittleEndianWords", S::Bool, "cbLittleEndianWords", nullptr, false, 0, NoRole, 0, 0, 0},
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

const std::array<EditorSetting, 17> &editorSettings()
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

namespace {

const QString recentFilesKey = QStringLiteral("RecentFiles");
const QString bookmarksKey = QStringLiteral("Bookmarks");
const QString bookmarkFileKey = QStringLiteral("file");
const QString bookmarkMarksKey = QStringLiteral("marks");
constexpr int maxPathLength = 4096;

bool isStorablePath(const QString &path)
{
    return !path.isEmpty() && path.size() <= maxPathLength && QDir::isAbsolutePath(path) &&
           !path.contains(QChar(0));
}

// A stored list: a string list, or a single string (how the store reads a list of one).
QStringList storedList(const QVariant &stored)
{
    if (stored.userType() == QMetaType::QStringList)
        return stored.toStringList();
    if (stored.userType() == QMetaType::QString)
        return {stored.toString()};
    return {};
}

// "1f0 MAC address": the hex address, then the name after one space.
QString markText(const Bookmarks::Mark &mark)
{
    const QString address = QString::number(mark.address, 16);
    return mark.name.isEmpty() ? address : address + QLatin1Char(' ') + mark.name;
}

bool parseMark(const QString &text, Bookmarks::Mark *mark)
{
    const int space = text.indexOf(QLatin1Char(' '));
    const QString address = space < 0 ? text : text.left(space);
    bool ok = false;
    const qlonglong value = address.size() <= 15 ? address.toLongLong(&ok, 16) : -1;
    if (!ok || value < 0 || address.startsWith(QLatin1Char('-')) ||
        address.startsWith(QLatin1Char('+')))
        return false;
    mark->address = value;
    mark->name = space < 0 ? QString() : text.mid(space + 1).left(Bookmarks::MaxNameLength);
    return true;
}

struct BookmarkedFile
{
    QString path;
    QStringList marks;
};

QVector<BookmarkedFile> readBookmarkedFiles(QSettings &settings)
{
    QVector<BookmarkedFile> files;
    const int size = settings.beginReadArray(bookmarksKey);
    for (int i = 0; i < std::min(size, maxBookmarkedFiles); ++i) {
        settings.setArrayIndex(i);
        const QVariant path = settings.value(bookmarkFileKey);
        const QStringList marks = storedList(settings.value(bookmarkMarksKey));
        if (path.userType() != QMetaType::QString || !isStorablePath(path.toString()) ||
            marks.isEmpty())
            continue;
        files.append({path.toString(), marks.mid(0, Bookmarks::MaxCount)});
    }
    settings.endArray();
    return files;
}

} // namespace

QStringList readRecentFiles(const QSettings &settings)
{
    QStringList files;
    for (const QString &path : storedList(settings.value(recentFilesKey))) {
        if (files.size() < maxRecentFiles && isStorablePath(path) && !files.contains(path))
            files.append(path);
    }
    return files;
}

void writeRecentFiles(QSettings &settings, const QStringList &files)
{
    if (files.isEmpty())
        settings.remove(recentFilesKey);
    else
        settings.setValue(recentFilesKey, QStringList(files.mid(0, maxRecentFiles)));
}

QStringList withRecentFile(QStringList files, const QString &path)
{
    files.removeAll(path);
    files.prepend(path);
    return files.mid(0, maxRecentFiles);
}

QVector<Bookmarks::Mark> readBookmarks(QSettings &settings, const QString &path)
{
    QVector<Bookmarks::Mark> marks;
    for (const BookmarkedFile &file : readBookmarkedFiles(settings)) {
        if (file.path != path)
            continue;
        for (const QString &text : file.marks) {
            Bookmarks::Mark mark;
            if (parseMark(text, &mark))
                marks.append(mark);
        }
        break;
    }
    return marks;
}

void writeBookmarks(QSettings &settings, const QString &path, const QVector<Bookmarks::Mark> &marks)
{
    QVector<BookmarkedFile> files = readBookmarkedFiles(settings);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const BookmarkedFile &f) { return f.path == path; }),
                files.end());
    if (!marks.isEmpty() && isStorablePath(path)) {
        BookmarkedFile file{path, {}};
        for (const Bookmarks::Mark &mark : marks.mid(0, Bookmarks::MaxCount))
            file.marks.append(markText(mark));
        files.prepend(file);
    }
    files.resize(std::min(files.size(), maxBookmarkedFiles));
    settings.remove(bookmarksKey);
    if (files.isEmpty())
        return;
    settings.beginWriteArray(bookmarksKey, files.size());
    for (int i = 0; i < files.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(bookmarkFileKey, files.at(i).path);
        settings.setValue(bookmarkMarksKey, files.at(i).marks);
    }
    settings.endArray();
}
