#include "programmer.h"

#include "ui_programmer.h"

#include "app/pictures.h"

#include <QPushButton>

namespace {
const QString adapterPicturePath = QStringLiteral(":/images/ch341_to_form_150_150.png");
const QString notFoundPicturePath = QStringLiteral(":/images/not_found.png");
constexpr int barMaximum = 100;
} // namespace

Programmer::Programmer(QWidget *parent)
    : QDialog(parent), _adapterPicture(builtInPixmap(adapterPicturePath)),
      _notFoundPicture(builtInPixmap(notFoundPicturePath)), ui(new Ui::Programmer)
{
    ui->setupUi(this);
    ui->label_3->setText(tr("Found.."));
    ui->progressBar->setMaximum(barMaximum);
    ui->progressBar->setValue(0);
    ui->label->setPixmap(_adapterPicture);
}

Programmer::~Programmer()
{
    delete ui;
}

void Programmer::setValue(int value)
{
    if (value < 0 || value > barMaximum)
        return;
    ui->progressBar->setValue(value);
}

void Programmer::setTxt(QString prog_txt)
{
    ui->label_3->setText(prog_txt);
}

void Programmer::setImg(bool img)
{
    ui->label->setPixmap(img ? _adapterPicture : _notFoundPicture);
    ui->progressBar->setVisible(img);
}

void Programmer::barShowing()
{
    ui->progressBar->show();
}

void Programmer::barNotshowing()
{
    ui->progressBar->hide();
}

void Programmer::setBusy(bool busy)
{
    _busy = busy;
    if (QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok))
        ok->setEnabled(!busy);
}

void Programmer::reject()
{
    // The window stays open during a stop, to show how far the operation got.
    if (_busy)
        emit cancelRequested();
    else
        QDialog::reject();
}
