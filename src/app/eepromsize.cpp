#include "eepromsize.h"

#include "ui_eepromsize.h"

#include <algorithm>

EepromSize::EepromSize(QWidget *parent) : QDialog(parent), ui(new Ui::EepromSize)
{
    ui->setupUi(this);
    // The form's fixed widths cut texts short with common fonts and in other languages (the
    // bold heading, "Abbrechen"): each control keeps its place and gets the width its text
    // needs, and the dialog grows with the buttons, keeping its right margin.
    for (QLabel *label : {ui->label, ui->label_2})
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    const int margin = width() - ui->buttonBox->geometry().right();
    ui->buttonBox->resize(std::max(ui->buttonBox->width(), ui->buttonBox->sizeHint().width()),
                          ui->buttonBox->height());
    resize(std::max(width(), ui->buttonBox->geometry().right() + margin), height());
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
