#ifndef PROGRAMMER_H
#define PROGRAMMER_H

#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <cstdint>

namespace Ui {
class Programmer;
}

// Status window of the chip actions: a picture telling whether the adapter answered, the
// accumulated status text and a 0-100 progress bar. While an operation runs (busy), Cancel,
// Escape and the close button ask it to stop instead of hiding the window; no button is a
// default button then, so Enter and Space cannot stop it by accident.
//
// The text wraps, scrolls to its last line, can be selected and copied and saved with
// "Save log…"; the window can be resized.
class Programmer : public QDialog
{
    Q_OBJECT

public:
    explicit Programmer(QWidget *parent = nullptr);
    ~Programmer() override;

    // The bar's text for done of total bytes, elapsedMs after the step stood at startedAt: the
    // percentage, and once there is something to go by, the rate and the time left.
    static QString progressText(uint64_t done, uint64_t total, qint64 elapsedMs,
                                uint64_t startedAt = 0);
    // Writes the status text into fileName; false with the reason in *error.
    bool saveLog(const QString &fileName, QString *error) const;

public slots:
    void setValue(int value);
    // Bytes done of the running step: percentage, rate and time left. A step starting at
    // 0 restarts the clock the rate is measured by.
    void setProgress(uint32_t done, uint32_t total);
    // A step of the running operation begins (reading, programming, verifying): its name
    // goes above the bar, and the bar and its count start again from 0.
    void beginStep(const QString &name);
    // Replaces the whole text; callers pass everything reported so far.
    void setTxt(QString prog_txt);
    // true: adapter picture and bar; false: not-found picture, bar hidden.
    void setImg(bool img);
    void barShowing();
    void barNotshowing();
    void setBusy(bool busy);
    // The running step was stopped: the bar keeps how far it got and says so, with no time
    // left to count down.
    void showStopped();
    void reject() override;

signals:
    void cancelRequested();

private slots:
    void chooseLogFile();

private:
    // The adapter's picture, or the not-found one, decoded when first needed: the window is
    // built at start-up, and most sessions find their adapter.
    const QPixmap &picture(bool adapter);

    bool _busy = false;
    QPixmap _adapterPicture;
    QPixmap _notFoundPicture;
    // The running step: since when, from which count, of which total, and the last count.
    QElapsedTimer _stepClock;
    uint32_t _stepStart = 0;
    uint32_t _stepTotal = 0;
    uint32_t _lastDone = 0;
    QString _stepName;
    Ui::Programmer *ui;
};

#endif // PROGRAMMER_H
