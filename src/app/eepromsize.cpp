#include "eepromsize.h"

#include "programmer/eepromparts.h"
#include "ui_eepromsize.h"

#include "programmer/microwireparts.h"
#include "programmer/spieepromparts.h"
#include "programmer/spiparts.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int searchWidth = 300;
constexpr int gap = 10;

// Which family a match of the search belongs to (its data is the part's name).
constexpr int familyRole = Qt::UserRole + 1;
enum Family
{
    I2cPart,
    FlashPart,
    SerialPart, // 25xx / 95xx or 93Cxx
};

QString sizeText(uint32_t bytes)
{
    if (bytes >= (1u << 20))
        return EepromSize::tr("%1 MiB").arg(bytes >> 20);
    return bytes >= 1024 ? EepromSize::tr("%1 KiB").arg(bytes / 1024)
                         : EepromSize::tr("%1 bytes").arg(bytes);
}

} // namespace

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

    // The search sits to the right of the buttons; the list of ten stays where it was.
    const int left = width();
    auto *label = new QLabel(tr("Part number:"), this);
    label->setObjectName(QStringLiteral("partSearchLabel"));
    label->setGeometry(left, ui->label->y(), searchWidth, ui->label->height());
    partSearch = new QLineEdit(this);
    partSearch->setObjectName(QStringLiteral("partSearch"));
    partSearch->setPlaceholderText(tr("e.g. 24LC512"));
    partSearch->setGeometry(left, ui->listWidget->y(), searchWidth,
                            partSearch->sizeHint().height());
    partMatches = new QListWidget(this);
    partMatches->setObjectName(QStringLiteral("partMatches"));
    const int top = partSearch->geometry().bottom() + gap / 2;
    partMatches->setGeometry(left, top, searchWidth, ui->listWidget->geometry().bottom() - top);
    resize(left + searchWidth + margin, height());
    connect(partSearch, &QLineEdit::textChanged, this, &EepromSize::showMatches);
    connect(partMatches, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QString number = item->data(Qt::UserRole).toString();
        switch (item->data(familyRole).toInt()) {
        case FlashPart: // becomes the chip type, as Detect makes it
            emit chipTypeChosen(number);
            break;
        case SerialPart:
            emit serialPartChosen(number);
            break;
        default:
            emit partChosen(number);
        }
    });

    // SPI NOR flash parts, a second group to the right of the EEPROM types.
    const int spiLeft = width();
    auto *heading = new QLabel(tr("SPI flash"), this);
    heading->setObjectName(QStringLiteral("spiLabel"));
    heading->move(spiLeft, ui->label_2->y());
    heading->resize(heading->sizeHint());
    auto *spiList = new QListWidget(this);
    spiList->setObjectName(QStringLiteral("spiListWidget"));
    for (const spi::Part &part : spi::parts())
        spiList->addItem(QLatin1String(part.name));
    auto *detect = new QPushButton(tr("Detect"), this);
    detect->setObjectName(QStringLiteral("detectButton"));
    const int listWidth = std::max(130, spiList->sizeHintForColumn(0) + 30);
    detect->resize(std::max(listWidth, detect->sizeHint().width()), detect->sizeHint().height());
    detect->move(spiLeft, ui->listWidget->geometry().bottom() - detect->height());
    spiList->setGeometry(spiLeft, ui->listWidget->y(), listWidth,
                         detect->y() - 6 - ui->listWidget->y());
    resize(spiLeft + detect->width() + margin, height());
    connect(spiList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { emit chipTypeChosen(item->text()); });
    connect(detect, &QPushButton::clicked, this, &EepromSize::detectRequested);
}

void EepromSize::showMatches(const QString &text)
{
    partMatches->clear();
    if (text.trimmed().isEmpty())
        return;
    auto addItem = [this](const QString &shown, const QString &number, Family family) {
        auto *item = new QListWidgetItem(shown, partMatches);
        item->setData(Qt::UserRole, number);
        item->setData(familyRole, family);
    };
    auto add = [this, &addItem](const QString &number, const QString &maker, uint32_t size,
                                int page, Family family = I2cPart) {
        addItem(tr("%1  %2, page %3  %4").arg(number, sizeText(size)).arg(page).arg(maker), number,
                family);
    };
    // The generic types outside the list of ten, for whoever does not know the maker.
    for (const EEPROM &generic : {eepromlist[selectableChipCount], genericTwoMbit}) {
        const QString name = QString::fromLatin1(generic.name);
        if (name.contains(text.trimmed(), Qt::CaseInsensitive))
            add(name, tr("any maker"), generic.size, generic.page_size);
    }
    for (const EepromPart *part : searchEepromParts(text)) {
        add(QString::fromLatin1(part->number), QString::fromLatin1(part->maker), part->size,
            part->page);
    }
    for (const spi::Part &part : spi::parts()) {
        const QString name = QLatin1String(part.name);
        if (name.contains(text.trimmed(), Qt::CaseInsensitive))
            add(name, spi::makerName(part.id[0]), part.size, part.page, FlashPart);
    }
    for (const spieeprom::Part *part : spieeprom::searchParts(text)) {
        add(QString::fromLatin1(part->number), QString::fromLatin1(part->maker), part->size,
            part->page, SerialPart);
    }
    for (const microwire::Part *part : microwire::searchParts(text)) {
        const QString width = part->org == microwire::OrgKind::OrgPin   ? tr("x8 or x16")
                              : part->org == microwire::OrgKind::X8Only ? tr("x8")
                                                                        : tr("x16");
        const QString number = QString::fromLatin1(part->number);
        addItem(tr("%1  %2, %3  %4")
                    .arg(number, sizeText(part->size), width, QString::fromLatin1(part->maker)),
                number, SerialPart);
    }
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
    emit chipTypeChosen(item->text());
}

void EepromSize::accept()
{
    emit accepted();
    hide();
}
