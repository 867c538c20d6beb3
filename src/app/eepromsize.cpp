#include "eepromsize.h"

#include "ui_eepromsize.h"

#include "programmer/spiparts.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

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

    // SPI NOR flash parts, a second group to the right of the EEPROM types.
    const int left = width();
    auto *heading = new QLabel(tr("SPI flash"), this);
    heading->setObjectName(QStringLiteral("spiLabel"));
    heading->move(left, ui->label_2->y());
    heading->resize(heading->sizeHint());
    auto *spiList = new QListWidget(this);
    spiList->setObjectName(QStringLiteral("spiListWidget"));
    for (const spi::Part &part : spi::parts())
        spiList->addItem(QLatin1String(part.name));
    auto *detect = new QPushButton(tr("Detect"), this);
    detect->setObjectName(QStringLiteral("detectButton"));
    const int listWidth = std::max(130, spiList->sizeHintForColumn(0) + 30);
    detect->resize(std::max(listWidth, detect->sizeHint().width()), detect->sizeHint().height());
    detect->move(left, ui->listWidget->geometry().bottom() - detect->height());
    spiList->setGeometry(left, ui->listWidget->y(), listWidth,
                         detect->y() - 6 - ui->listWidget->y());
    resize(left + detect->width() + margin, height());
    connect(spiList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { emit on_listWidget_click(item->text()); });
    connect(detect, &QPushButton::clicked, this, &EepromSize::detectRequested);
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
