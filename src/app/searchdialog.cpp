#include "searchdialog.h"
#include "ui_searchdialog.h"

#include "qhexedit.h"

#include <QMessageBox>

namespace {

constexpr int hexFormat = 0;
constexpr int utf8Format = 1;

} // namespace

SearchDialog::SearchDialog(QHexEdit *hexEdit, QWidget *parent)
    : QDialog(parent), ui(new Ui::SearchDialog), _hexEdit(hexEdit)
{
    ui->setupUi(this);
}

SearchDialog::~SearchDialog()
{
    delete ui;
}

qint64 SearchDialog::findNext()
{
    return findFrom(_hexEdit->cursorPosition() / 2);
}

qint64 SearchDialog::findFrom(qint64 from)
{
    // Decoded afresh each time: the text or its format may have changed since.
    _findBa = getContent(ui->cbFindFormat->currentIndex(), ui->cbFind->currentText());
    if (_findBa.isEmpty())
        return -1;
    if (ui->cbBackwards->isChecked())
        return _hexEdit->lastIndexOf(_findBa, from);
    return _hexEdit->indexOf(_findBa, from);
}

QByteArray SearchDialog::getContent(int comboIndex, const QString &input)
{
    switch (comboIndex) {
    case hexFormat:
        // The decoder skips every character that is no hex digit.
        return QByteArray::fromHex(input.toLatin1());
    case utf8Format:
        return input.toUtf8();
    default:
        return QByteArray();
    }
}

qint64 SearchDialog::replaceOccurrence(qint64 idx, const QByteArray &replaceBa)
{
    qint64 result = QMessageBox::Yes;
    if (ui->cbPrompt->isChecked()) {
        result = QMessageBox::question(this, tr("QHexEdit"), tr("Replace occurrence?"),
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (result == QMessageBox::Yes)
            _hexEdit->replace(idx, _findBa.size(), replaceBa);
    } else {
        _hexEdit->replace(idx, _findBa.size(), replaceBa);
    }
    return result;
}

void SearchDialog::on_pbFind_clicked()
{
    findNext();
}

void SearchDialog::on_pbReplace_clicked()
{
    const qint64 idx = findNext();
    if (idx < 0)
        return;
    const QByteArray replaceBa =
        getContent(ui->cbReplaceFormat->currentIndex(), ui->cbReplace->currentText());
    replaceOccurrence(idx, replaceBa);
}

void SearchDialog::on_pbReplaceAll_clicked()
{
    int replaceCounter = 0;
    qint64 idx = 0;
    qint64 goOn = QMessageBox::Yes;
    qint64 from = _hexEdit->cursorPosition() / 2;
    const bool backwards = ui->cbBackwards->isChecked();

    while (idx >= 0 && goOn == QMessageBox::Yes) {
        idx = findFrom(from);
        if (idx < 0)
            break;
        const QByteArray replaceBa =
            getContent(ui->cbReplaceFormat->currentIndex(), ui->cbReplace->currentText());
        const qint64 result = replaceOccurrence(idx, replaceBa);
        if (result == QMessageBox::Yes)
            ++replaceCounter;
        else if (result != QMessageBox::No) // Cancel, or a box closed without an answer
            goOn = QMessageBox::Cancel;

        // Go on from our own position rather than the editor's cursor: the cursor stays
        // where the search left it, and a replacement that holds the search bytes (or a
        // match at the end in overwrite mode, where the cursor cannot pass the last byte)
        // would be found again and again. Behind the bytes now in place nothing of our own
        // can be met; backwards, everything still to search lies before the match.
        if (backwards)
            from = idx;
        else
            from = idx + (result == QMessageBox::Yes ? replaceBa.size() : _findBa.size());
    }

    if (replaceCounter > 0)
        QMessageBox::information(this, tr("QHexEdit"),
                                 tr("%1 occurrences replaced.").arg(replaceCounter));
}
