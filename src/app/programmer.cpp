#include "programmer.h"

#include "ui_programmer.h"

#include "app/pictures.h"

#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <algorithm>

namespace {
const QString adapterPicturePath = QStringLiteral(":/images/ch341_to_form_150_150.png");
const QString notFoundPicturePath = QStringLiteral(":/images/not_found.png");
constexpr int barMaximum = 100;
// Below this a rate is mostly the set-up's latency.
constexpr qint64 minimumRateMs = 200;

QString duration(qint64 seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

Programmer::Programmer(QWidget *parent)
    : QDialog(parent), _adapterPicture(builtInPixmap(adapterPicturePath)), ui(new Ui::Programmer)
{
    ui->setupUi(this);
    ui->label_3->setText(tr("Found.."));
    ui->progressBar->setMaximum(barMaximum);
    ui->progressBar->setValue(0);
    ui->label->setPixmap(_adapterPicture);
    // New lines arrive at the bottom; keep the newest one in view.
    QScrollBar *vertical = ui->textArea->verticalScrollBar();
    connect(vertical, &QScrollBar::rangeChanged, vertical,
            [vertical](int, int maximum) { vertical->setValue(maximum); });
    connect(ui->saveLogButton, &QPushButton::clicked, this, &Programmer::chooseLogFile);
    _stepClock.start();
}

Programmer::~Programmer()
{
    delete ui;
}

const QPixmap &Programmer::picture(bool adapter)
{
    if (!adapter && _notFoundPicture.isNull())
        _notFoundPicture = builtInPixmap(notFoundPicturePath);
    return adapter ? _adapterPicture : _notFoundPicture;
}

QString Programmer::progressText(uint64_t done, uint64_t total, qint64 elapsedMs,
                                 uint64_t startedAt)
{
    const uint64_t percent = total == 0 ? 0 : done * 100 / total;
    const QString shown = QStringLiteral("%1%").arg(percent);
    if (done <= startedAt || total == 0 || elapsedMs < minimumRateMs)
        return shown;
    const QLocale locale;
    const double perSecond = double(done - startedAt) * 1000.0 / double(elapsedMs);
    const auto left = static_cast<qint64>(double(total - done) / perSecond + 0.5);
    return tr("%1 - %2/s - %3 left")
        .arg(shown, locale.formattedDataSize(static_cast<qint64>(perSecond)), duration(left));
}

void Programmer::setValue(int value)
{
    if (value < 0 || value > barMaximum)
        return;
    ui->progressBar->setValue(value);
}

void Programmer::setProgress(uint32_t done, uint32_t total)
{
    // A new step (a count from 0, a new total, a count that starts again) restarts the rate,
    // so a short check after a long write is not measured against the write's time.
    if (done == 0 || total != _stepTotal || done < _lastDone || !_stepClock.isValid()) {
        _stepClock.restart();
        _stepStart = done;
        _stepTotal = total;
    }
    _lastDone = done;
    if (total == 0 || done > total)
        return;
    // The count first: whoever watches the bar sees the step it belongs to.
    const QString count = tr("%1 of %2 bytes").arg(done).arg(total);
    ui->stepLabel->setText(_stepName.isEmpty() ? count : tr("%1: %2").arg(_stepName, count));
    ui->progressBar->setValue(static_cast<int>(uint64_t(done) * barMaximum / total));
    ui->progressBar->setFormat(progressText(done, total, _stepClock.elapsed(), _stepStart));
}

void Programmer::beginStep(const QString &name)
{
    _stepName = name;
    _stepClock.restart();
    _stepStart = _stepTotal = _lastDone = 0;
    ui->stepLabel->setText(name);
    ui->progressBar->setValue(0);
    ui->progressBar->setFormat(QStringLiteral("%p%"));
}

void Programmer::showStopped()
{
    ui->progressBar->setFormat(
        tr("%1% - cancelled")
            .arg(ui->progressBar->value() * 100 / std::max(1, ui->progressBar->maximum())));
}

void Programmer::setTxt(QString prog_txt)
{
    ui->label_3->setText(prog_txt);
}

bool Programmer::saveLog(const QString &fileName, QString *error) const
{
    QSaveFile file(fileName);
    const QByteArray text = ui->label_3->text().toUtf8();
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    *error = file.errorString();
    return false;
}

void Programmer::chooseLogFile()
{
    const QString fileName = QFileDialog::getSaveFileName(this, tr("Save log"));
    if (fileName.isEmpty())
        return;
    QString error;
    if (!saveLog(fileName, &error))
        QMessageBox::warning(this, tr("Save log"),
                             tr("Cannot write file %1:\n%2.").arg(fileName, error));
}

void Programmer::setImg(bool img)
{
    ui->label->setPixmap(picture(img));
    ui->progressBar->setVisible(img);
    ui->stepLabel->setVisible(img);
}

void Programmer::barShowing()
{
    ui->progressBar->show();
    ui->stepLabel->show();
}

void Programmer::barNotshowing()
{
    ui->progressBar->hide();
    ui->stepLabel->hide();
}

void Programmer::setBusy(bool busy)
{
    _busy = busy;
    if (busy) {
        ui->progressBar->setFormat(QStringLiteral("%p%"));
        _stepClock.restart();
    }
    // While busy no button may take Enter or Space: none is default, none takes the focus,
    // and the focus rests on the text. Cancel still answers a click, Escape still rejects.
    for (QAbstractButton *button : ui->buttonBox->buttons()) {
        auto *push = qobject_cast<QPushButton *>(button);
        if (!push)
            continue;
        const bool isOk = ui->buttonBox->buttonRole(push) == QDialogButtonBox::AcceptRole;
        push->setFocusPolicy(busy ? Qt::NoFocus : Qt::StrongFocus);
        push->setAutoDefault(!busy);
        push->setDefault(!busy && isOk);
        if (isOk)
            push->setEnabled(!busy);
    }
    ui->saveLogButton->setEnabled(!busy);
    if (busy)
        ui->label_3->setFocus();
}

void Programmer::reject()
{
    // The window stays open during a stop, to show how far the operation got.
    if (_busy)
        emit cancelRequested();
    else
        QDialog::reject();
}
