#include "eepromsize.h"

#include "ui_eepromsize.h"

EepromSize::EepromSize(QWidget *parent) : QDialog(parent), ui(new Ui::EepromSize)
{
    ui->setupUi(this);
}

EepromSize::~EepromSize()
{
    delete ui;
}

void EepromSize::show()
{
    QDialog::show();
}

void EepromSize::on_listWidget_clicked()
{
    const QListWidgetItem *item = ui->listWidget->currentItem();
    if (item == nullptr)
        return;
    emit on_listWidget_click(item->text());
}

void EepromSize::accept()
{
    emit accepted();
    hide();
}
