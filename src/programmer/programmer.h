#ifndef PROGRAMMER_H
#define PROGRAMMER_H

#include <QDialog>

// Programmer status dialog (placeholder until its form lands).
class Programmer : public QDialog
{
    Q_OBJECT

public:
    explicit Programmer(QWidget *parent = nullptr);

public slots:
    void setValue(int value);
    void setTxt(QString prog_txt);
    void setImg(bool img);
    void barShowing();
    void barNotshowing();
};

#endif // PROGRAMMER_H
