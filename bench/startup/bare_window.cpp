// The yardstick for the start-up benchmark: a bare Qt 5 program showing an empty main window
// of the size Chipquill's window has on its first start.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(610, 460);
    window.show();
    return app.exec();
}
