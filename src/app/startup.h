#ifndef STARTUP_H
#define STARTUP_H

#include <QString>

class QApplication;
class QTranslator;

// Names that select the settings store, the window icon, and the translation for
// localeName ("de_DE") looked up in the working directory. A missing translation is
// not an error: the built-in English texts stay.
void prepareApplication(QApplication &app, QTranslator &translator, const QString &localeName);

#endif // STARTUP_H
