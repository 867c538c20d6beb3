#include "app/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    auto *win = new MainWindow;
    win->show();
    return app.exec();
}
