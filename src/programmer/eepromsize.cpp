/*
 * Builds the chip type dialog; show() only shows the bare dialog.
 */
#include "eepromsize.h"

EepromSize::EepromSize(QWidget *parent) : QDialog(parent) {}

void EepromSize::show()
{
    QDialog::show();
}
