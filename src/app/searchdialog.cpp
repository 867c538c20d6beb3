#include "searchdialog.h"
#include "ui_searchdialog.h"

#include "bytesearch.h"
#include "hexdocument.h"
#include "qhexedit.h"

#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>

namespace {

constexpr int hexFormat = 0;
constexpr int utf8Format = 1;

} // namespace

SearchDialog::SearchDialog(QHexEdit *hexEdit, QWidget *parent)
    : QDialog(parent), ui(new Ui::SearchDialog), _hexEdit(hexEdit)
{
    ui->setupUi(this);
    connect(_hexEdit, &QHexEdit::dataChanged, this, [this] { _resumeAt = -1; });
}

SearchDialog::~SearchDialog()
{
    delete ui;
}

void SearchDialog::present()
{
    show();
    raise();
    activateWindow();
    ui->cbFind->setFocus(Qt::ShortcutFocusReason);
    ui->cbFind->lineEdit()->selectAll();
}

qint64 SearchDialog::findNext()
{
    return findNext(findBytes());
}

QByteArray SearchDialog::findBytes()
{
    return getContent(ui->cbFindFormat->currentIndex(), ui->cbFind->currentText());
}

QByteArray SearchDialog::replaceBytes()
{
    return getContent(ui->cbReplaceFormat->currentIndex(), ui->cbReplace->currentText());
}

qint64 SearchDialog::findNext(const QByteArray &findBa)
{
    const qint64 cursor = _hexEdit->cursorPosition();
    // Backwards, a match may end where the cursor's byte ends once the cursor is past its
    // first nibble: after a backward match the cursor sits on the low nibble of the byte
    // before it, so the next search finds an adjacent match; in overwrite mode the last
    // position is the low nibble of the last byte, so a match ending there is found.
    if (ui->cbBackwards->isChecked())
        return findFrom((cursor + 1) / 2, findBa);
    return findFrom(_resumeAt >= 0 && cursor == _resumeCursor ? _resumeAt : cursor / 2, findBa);
}

qint64 SearchDialog::findFrom(qint64 from, const QByteArray &findBa)
{
    if (findBa.isEmpty())
        return -1;
    if (ui->cbBackwards->isChecked()) {
        const qint64 idx = _hexEdit->lastIndexOf(findBa, from);
        if (idx >= 0)
            _resumeAt = -1;
        return idx;
    }
    const qint64 idx = _hexEdit->indexOf(findBa, from);
    if (idx >= 0) {
        _resumeAt = idx + findBa.size();
        _resumeCursor = _hexEdit->cursorPosition();
    }
    return idx;
}

void SearchDialog::continueBehind(qint64 idx, const QByteArray &replaceBa)
{
    if (ui->cbBackwards->isChecked()) {
        _hexEdit->setCursorPosition(_hexEdit->cursorPosition());
        return;
    }
    _hexEdit->setCursorPosition(2 * (idx + replaceBa.size()));
    _resumeAt = idx + replaceBa.size();
    _resumeCursor = _hexEdit->cursorPosition();
}

qint64 SearchDialog::replaceAllButLast(qint64 idx, const QByteArray &findBa,
                                       const QByteArray &replaceBa, int *count)
{
    // The matches the loop would meet one by one are those of one scan over the data as it
    // is now: each search goes on behind (backwards: before) what the last one put in place.
    const bool backwards = ui->cbBackwards->isChecked();
    HexDocument *document = _hexEdit->document();
    std::vector<qint64> at =
        backwards ? ByteSearch::lastIndexesOf(document->store(), findBa, idx + findBa.size())
                  : ByteSearch::indexesOf(document->store(), findBa, idx);
    if (at.size() < 2)
        return idx;
    qint64 last = at.back();
    at.pop_back();
    if (backwards)
        std::reverse(at.begin(), at.end());
    else
        last += qint64(at.size()) * (replaceBa.size() - findBa.size());
    // In the undo group the editor has open, as the first of its edits.
    const qint64 cursor = _hexEdit->cursorPosition();
    document->history().applyEach(at, findBa.size(), replaceBa, cursor, cursor);
    *count += int(at.size());
    // The last one goes through the editor as before: found again, it moves the cursor and
    // the selection there, and replacing it tells the view and the listeners of the change.
    return findFrom(backwards ? last + findBa.size() : last, findBa);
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

qint64 SearchDialog::replaceOccurrence(qint64 idx, const QByteArray &findBa,
                                       const QByteArray &replaceBa)
{
    qint64 result = QMessageBox::Yes;
    if (ui->cbPrompt->isChecked()) {
        result = QMessageBox::question(this, tr("QHexEdit"), tr("Replace occurrence?"),
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (result == QMessageBox::Yes)
            _hexEdit->replace(idx, findBa.size(), replaceBa);
    } else {
        _hexEdit->replace(idx, findBa.size(), replaceBa);
    }
    return result;
}

void SearchDialog::on_pbFind_clicked()
{
    findNext();
}

void SearchDialog::on_pbReplace_clicked()
{
    const QByteArray findBa = findBytes();
    const qint64 idx = findNext(findBa);
    if (idx < 0)
        return;
    const QByteArray replaceBa = replaceBytes();
    if (replaceOccurrence(idx, findBa, replaceBa) == QMessageBox::Yes)
        continueBehind(idx, replaceBa);
}

void SearchDialog::on_pbReplaceAll_clicked()
{
    int replaceCounter = 0;
    qint64 goOn = QMessageBox::Yes;
    qint64 lastReplaced = -1;
    // The prompt is modal, so the texts cannot change while this runs: decode them once
    // rather than once for every one of possibly a million matches.
    const QByteArray findBa = findBytes();
    const QByteArray replaceBa = replaceBytes();
    const bool backwards = ui->cbBackwards->isChecked();
    // Without a prompt nobody looks at the matches one by one: the editor shows the outcome
    // once, at the end.
    const bool bulk = !ui->cbPrompt->isChecked();
    if (bulk)
        _hexEdit->beginBulkChange();
    // However many replacements, one undo takes them all back.
    _hexEdit->beginUndoGroup();

    qint64 idx = findNext(findBa);
    if (bulk && idx >= 0)
        idx = replaceAllButLast(idx, findBa, replaceBa, &replaceCounter);
    while (idx >= 0 && goOn == QMessageBox::Yes) {
        const qint64 result = replaceOccurrence(idx, findBa, replaceBa);
        lastReplaced = result == QMessageBox::Yes ? idx : -1;
        if (result == QMessageBox::Yes)
            ++replaceCounter;
        else if (result != QMessageBox::No) // Cancel, or a box closed without an answer
            goOn = QMessageBox::Cancel;
        if (goOn != QMessageBox::Yes)
            break;

        // Go on from our own position rather than the editor's cursor: the cursor stays
        // where the search left it, and a replacement that holds the search bytes (or a
        // match at the end in overwrite mode, where the cursor cannot pass the last byte)
        // would be found again and again. Behind the bytes now in place nothing of our own
        // can be met; backwards, everything still to search lies before the match.
        if (backwards)
            idx = findFrom(idx, findBa);
        else
            idx = findFrom(idx + (result == QMessageBox::Yes ? replaceBa.size() : findBa.size()),
                           findBa);
    }
    _hexEdit->endUndoGroup();
    // Ended before going on behind the last replacement: its change signal resets where the
    // next search resumes.
    if (bulk)
        _hexEdit->endBulkChange();
    if (lastReplaced >= 0)
        continueBehind(lastReplaced, replaceBa);

    if (replaceCounter > 0)
        QMessageBox::information(this, tr("QHexEdit"),
                                 tr("%1 occurrences replaced.").arg(replaceCounter));
}
