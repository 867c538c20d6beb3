#include "searchdialog.h"

SearchDialog::SearchDialog(QHexEdit *hexEdit, QWidget *parent) : QDialog(parent), _hexEdit(hexEdit)
{
}

qint64 SearchDialog::findNext()
{
    return -1;
}
