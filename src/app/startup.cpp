#include "startup.h"

#include <QApplication>
#include <QIcon>
#include <QTranslator>

void prepareApplication(QApplication &app, QTranslator &translator, const QString &localeName)
{
    QApplication::setApplicationName(QStringLiteral("Chipquill"));
    QApplication::setOrganizationName(QStringLiteral("Chipquill"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/qhexedit.png")));
    translator.load(QStringLiteral("qhexedit_") + localeName);
    app.installTranslator(&translator);
}
