#ifndef SEARCHDIALOG_H
#define SEARCHDIALOG_H

#include <QByteArray>
#include <QDialog>

class QHexEdit;

// Find and replace in the editor (placeholder until its form lands).
class SearchDialog : public QDialog
{
    Q_OBJECT

public:
    SearchDialog(QHexEdit *hexEdit, QWidget *parent = nullptr);
    qint64 findNext();

private:
    QHexEdit *_hexEdit;
    QByteArray _findBa;
};

#endif // SEARCHDIALOG_H
