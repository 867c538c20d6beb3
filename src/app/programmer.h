#ifndef PROGRAMMER_H
#define PROGRAMMER_H

#include <QDialog>
#include <QPixmap>

namespace Ui {
class Programmer;
}

// Status window of the chip actions: a picture telling whether the adapter answered, the
// accumulated status text and a 0-100 progress bar. While an operation runs (busy), Cancel,
// Escape and the close button ask it to stop instead of hiding the window.
class Programmer : public QDialog
{
    Q_OBJECT

public:
    explicit Programmer(QWidget *parent = nullptr);
    ~Programmer() override;

public slots:
    void setValue(int value);
    // Replaces the whole text; callers pass everything reported so far.
    void setTxt(QString prog_txt);
    // true: adapter picture and bar; false: not-found picture, bar hidden.
    void setImg(bool img);
    void barShowing();
    void barNotshowing();
    void setBusy(bool busy);
    void reject() override;

signals:
    void cancelRequested();

private:
    bool _busy = false;
    QPixmap _adapterPicture;
    QPixmap _notFoundPicture;
    Ui::Programmer *ui;
};

#endif // PROGRAMMER_H
