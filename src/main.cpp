#include "app/mainwindow.h"
#include "app/startup.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(qhexedit);
    QApplication app(argc, argv);
    QTranslator translator;
    prepareApplication(app, translator, QLocale::system().name());

    auto *window = new MainWindow;
    window->show();
    return app.exec();
}
