#ifndef STARTUP_H
#define STARTUP_H

#include <QPalette>
#include <QString>
#include <QStringList>

class QApplication;
class QTranslator;

// Names that select the settings store, the window icon, the program's translation for
// localeName ("de_DE") and Qt's own translation of its standard dialogs. A missing
// translation is not an error: the built-in English texts stay.
void prepareApplication(QApplication &app, QTranslator &translator, const QString &localeName);

// Where the program's translation is looked for, first match wins: the working directory
// (where it has always been looked for), then the installed data directory relative to
// appDirPath, the folder of the executable, so an unpacked or relocated install works too.
QStringList translationDirectories(const QString &appDirPath);

// Loads "qhexedit_<localeName>" (or its shorter fallbacks such as "qhexedit_de") from the
// first of dirs that holds it. False when none does.
bool loadTranslation(QTranslator &translator, const QString &localeName, const QStringList &dirs);

// Makes sure the settings store can be used before anything opens it: a settings file that
// is not a regular file (or a link to one), or a place this process may not write, is left
// alone, and the settings of this run live in a private folder instead, starting from the
// defaults. Returns the line that says so, empty when the store is fine. Call it before the
// first QSettings of a window; it also undoes an earlier redirection once the store is fine.
QString guardSettingsStore();

// The reason why the store in configDir (files organization/application.conf and
// organization.conf) cannot be used, empty when it can. Looks without opening anything.
QString settingsStoreProblem(const QString &configDir, const QString &organization,
                             const QString &application);

// The palette of the program's dialogs, whose colours some editor settings default to (the
// options dialog shows those defaults).
QPalette dialogPalette();

// Gives the settings store every editor setting: a missing, damaged or out-of-range value is
// replaced by the value the window uses instead, as the options dialog stores it. A store
// that holds them all is not written.
void seedEditorSettings();

// The program's arguments (without the program's name, after Qt took its own options): the
// file to open, the first argument that is no option or any argument after "--". Further
// files and unknown options go to ignored, to be named on the standard error stream.
struct StartArguments
{
    QString file;
    QStringList ignored;
};
StartArguments startArguments(const QStringList &arguments);

#endif // STARTUP_H
