#ifndef STARTUP_H
#define STARTUP_H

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

#endif // STARTUP_H
