#ifndef OPTIONSDIALOG_H
#define OPTIONSDIALOG_H

#include <QDialog>

// Options of the hex editor (placeholder until its form lands).
class OptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OptionsDialog(QWidget *parent = nullptr);
    void show();

public slots:
    void accept() override;
};

#endif // OPTIONSDIALOG_H
