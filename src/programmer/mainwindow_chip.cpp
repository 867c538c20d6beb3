// The chip actions of the main window: chip choice, read, write and the adapter test.
#include "app/mainwindow.h"
#include "ch341a.h"
#include "counter.h"
#include "eeprom.h"
#include "eepromsize.h"
#include "hexedit/qhexedit.h"
#include "programmer.h"

#include <QLabel>

namespace {
constexpr char erasedByte = static_cast<char>(0xFF);
}

void MainWindow::selectActBt()
{
    eepromSize->show();
}

void MainWindow::setChipType(QString ch_type)
{
    // The label holds the choice; chipname and chipsize are copies taken from it.
    lbChipType->setText(ch_type);
    chipname = lbChipType->text();
    chipsize = selectableChipSize(chipname);
    setSize(chipsize);
    buf.resize(static_cast<int>(chipsize));
    // An opened file stays in the editor; otherwise the editor shows an erased chip.
    if (!file.exists()) {
        buf.fill(erasedByte);
        hexEdit->setData(buf);
    }
}

void MainWindow::programmerActBt()
{
    programmer->show();
    pr_error.clear();
    programmer->setTxt(pr_error);
    programmer->setImg(false);

    const answer opened = init_ch341();
    pr_error += opened.ans_txt;
    programmer->setImg(opened.ans_byte != 0);
    programmer->setTxt(pr_error);

    const answer closed = close_ch341a(devHandle);
    pr_error += QLatin1Char('\n') + closed.ans_txt;
    programmer->setTxt(pr_error);
    programmer->barNotshowing();
}

void MainWindow::setValue(int value)
{
    programmer->setValue(value);
}
