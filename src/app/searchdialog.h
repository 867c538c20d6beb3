#ifndef SEARCHDIALOG_H
#define SEARCHDIALOG_H

#include <QByteArray>
#include <QDialog>

class QHexEdit;

namespace Ui {
class SearchDialog;
}

// Finds and replaces byte patterns, typed as hex digits or UTF-8 text, in the editor's data.
// It keeps no copy of the data: the editor searches, selects and replaces.
class SearchDialog : public QDialog
{
    Q_OBJECT

public:
    SearchDialog(QHexEdit *hexEdit, QWidget *parent = nullptr);
    ~SearchDialog() override;

    // Searches once from the byte under the editor's cursor with the dialog's current
    // texts and options; returns the byte index of the match or -1.
    qint64 findNext();

public slots:
    // Shows the dialog, or brings it to the front when it is open already, with the focus and
    // the selection in the find text so that typing replaces it.
    void present();

private slots:
    void on_pbFind_clicked();
    void on_pbReplace_clicked();
    void on_pbReplaceAll_clicked();

private:
    QByteArray getContent(int comboIndex, const QString &input);
    // Returns the answer as QMessageBox::Yes, No or Cancel (Yes when not prompting).
    qint64 replaceOccurrence(qint64 idx, const QByteArray &findBa, const QByteArray &replaceBa);
    // The find text decoded, once per click: a Replace All of a million matches must not
    // read and decode the dialog's text a million times.
    QByteArray findBytes();
    QByteArray replaceBytes();
    qint64 findNext(const QByteArray &findBa);
    qint64 findFrom(qint64 from, const QByteArray &findBa);
    // Puts the cursor behind the bytes just put in place (before them backwards).
    void continueBehind(qint64 idx, const QByteArray &replaceBa);
    // Replace All without prompts, from the match at idx on: replaces all matches but the
    // last in one edit, adding them to count, and finds the last one as the search would
    // have; returns its position.
    qint64 replaceAllButLast(qint64 idx, const QByteArray &findBa, const QByteArray &replaceBa,
                             int *count);

    Ui::SearchDialog *ui;
    QHexEdit *_hexEdit;
    // Where a forward search goes on, valid while the editor's cursor stays at _resumeCursor
    // and its data unchanged: in overwrite mode the cursor cannot pass the last byte, so
    // after a match or replacement at the very end it cannot say "behind it" by itself.
    qint64 _resumeAt = -1;
    qint64 _resumeCursor = -1;
};

#endif // SEARCHDIALOG_H
