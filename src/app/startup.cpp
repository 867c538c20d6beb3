#include "startup.h"

#include "app/deferrediconstyle.h"
#include "app/pictures.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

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
} // namespace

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
