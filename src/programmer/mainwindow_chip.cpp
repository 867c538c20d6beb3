// The chip actions of the main window: chip choice, read, write and the adapter test.
#include "app/mainwindow.h"

void MainWindow::selectActBt() {}
void MainWindow::setChipType(QString) {}
int MainWindow::readActBt()
{
    return 0;
}
int MainWindow::writeActBt()
{
    return 0;
}
void MainWindow::programmerActBt() {}
void MainWindow::setValue(int) {}
