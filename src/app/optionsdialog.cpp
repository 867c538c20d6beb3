#include "optionsdialog.h"

OptionsDialog::OptionsDialog(QWidget *parent) : QDialog(parent) {}

void OptionsDialog::show()
{
    QDialog::show();
}

void OptionsDialog::accept()
{
    QDialog::accept();
}
