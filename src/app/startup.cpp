#include "startup.h"

#include "app/deferrediconstyle.h"
#include "app/pictures.h"
#include "app/settingsvalues.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTranslator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The translations' install folder seen from the executable's (set by the build from the
// install layout; the build tree mirrors it so the built program finds them as well).
const QString installedTranslations = QStringLiteral(CHIPQUILL_TRANSLATIONS_FROM_BINDIR);
const QString qtTranslatorName = QStringLiteral("qtTranslation");

// Qt's standard dialogs (files, colours, fonts, Yes/No) speak the same language as the
// program when Debian's qttranslations5-l10n holds that language.
void installQtTranslation(QApplication &app, const QString &localeName)
{
    if (app.findChild<QTranslator *>(qtTranslatorName) != nullptr)
        return;
    auto *qtTranslator = new QTranslator(&app);
    qtTranslator->setObjectName(qtTranslatorName);
    if (qtTranslator->load(QStringLiteral("qtbase_") + localeName,
                           QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTranslator);
    else
        delete qtTranslator;
}
bool mayWrite(const QString &path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

// The private folder that holds the settings while the real store cannot be used; removed at
// exit with what was written there.
QTemporaryDir &standIn()
{
    static QTemporaryDir dir;
    return dir;
}
bool redirected = false;
} // namespace

QString settingsStoreProblem(const QString &configDir, const QString &organization,
                             const QString &application)
{
    const QString folder = configDir + QLatin1Char('/') + organization;
    // The file the settings are written to, then the organization's file they are also read
    // from: a FIFO there would block the start, a device node would be replaced.
    const QStringList files{folder + QLatin1Char('/') + application + QStringLiteral(".conf"),
                            configDir + QLatin1Char('/') + organization + QStringLiteral(".conf")};
    for (const QString &file : files) {
        struct stat st = {};
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0)
            continue;
        // stat follows a link: a link to a regular file is used, a dangling one is not.
        if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return QCoreApplication::translate(
                       "SettingsStore",
                       "The settings cannot be kept: %1 is not a regular file, so it is "
                       "left alone.")
                .arg(file);
        }
        if (!mayWrite(file)) {
            return QCoreApplication::translate("SettingsStore",
                                               "The settings cannot be kept: %1 (%2).")
                .arg(file, QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    // The file is replaced through a new file beside it, so its folder must be writable.
    struct stat st = {};
    const QString place =
        ::stat(QFile::encodeName(folder).constData(), &st) == 0 ? folder : configDir;
    if (::stat(QFile::encodeName(place).constData(), &st) == 0 &&
        (!S_ISDIR(st.st_mode) || !mayWrite(place))) {
        return QCoreApplication::translate("SettingsStore", "The settings cannot be kept: %1 (%2).")
            .arg(place,
                 QString::fromLocal8Bit(std::strerror(S_ISDIR(st.st_mode) ? errno : ENOTDIR)));
    }
    return QString();
}

QString guardSettingsStore()
{
    const QString configDir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString problem = settingsStoreProblem(configDir, QCoreApplication::organizationName(),
                                                 QCoreApplication::applicationName());
    if (problem.isEmpty() && !redirected)
        return problem; // the store in use is the real one
    redirected = !problem.isEmpty();
    const QString path = redirected ? standIn().path() : configDir;
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, path);
    return problem;
}

QStringList translationDirectories(const QString &appDirPath)
{
    return {QDir::currentPath(),
            QDir::cleanPath(appDirPath + QLatin1Char('/') + installedTranslations)};
}

bool loadTranslation(QTranslator &translator, const QString &localeName, const QStringList &dirs)
{
    const QString name = QStringLiteral("qhexedit_") + localeName;
    for (const QString &dir : dirs) {
        if (translator.load(name, dir))
            return true;
    }
    return false;
}

void prepareApplication(QApplication &app, QTranslator &translator, const QString &localeName)
{
    // Before the first widget, so every widget has the style from its start; the style
    // chosen by the platform or by -style stays underneath.
    if (dynamic_cast<DeferredIconStyle *>(QApplication::style()) == nullptr)
        QApplication::setStyle(
            new DeferredIconStyle(QStyleFactory::create(QApplication::style()->objectName())));
    QApplication::setApplicationName(QStringLiteral("Chipquill"));
    QApplication::setOrganizationName(QStringLiteral("Chipquill"));
    QApplication::setWindowIcon(builtInIcon(QStringLiteral(":/images/qhexedit.png")));
    loadTranslation(translator, localeName,
                    translationDirectories(QCoreApplication::applicationDirPath()));
    app.installTranslator(&translator);
    installQtTranslation(app, localeName);
}

QPalette dialogPalette()
{
    // A dialog takes the palette the style gives its class, else the application's.
    return QApplication::palette("QDialog");
}

void seedEditorSettings()
{
    QSettings settings;
    const QPalette palette = dialogPalette();
    bool written = false;
    for (const EditorSetting &setting : editorSettings()) {
        const QVariant value = readEditorSetting(settings, setting, palette);
        // An unchanged store is left alone: rewriting the file each time costs every start.
        const QString key = QLatin1String(setting.key);
        if (!settings.contains(key) || settings.value(key) != value) {
            settings.setValue(key, value);
            written = true;
        }
    }
    if (written)
        settings.sync();
}

StartArguments startArguments(const QStringList &arguments)
{
    StartArguments result;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const bool option =
            !optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1;
        if (option || !result.file.isEmpty() || argument.isEmpty())
            result.ignored << argument;
        else
            result.file = argument;
    }
    return result;
}
