#ifndef EEPROMSIZE_H
#define EEPROMSIZE_H

#include <QDialog>

namespace Ui {
class EepromSize;
}

// Chip type selection: a click on a list item makes that chip current at once; OK and
// Cancel only hide the dialog.
class EepromSize : public QDialog
{
    Q_OBJECT

public:
    explicit EepromSize(QWidget *parent = nullptr);
    ~EepromSize() override;

    // Shows the dialog without blocking; hides QWidget::show on purpose.
    void show();

signals:
    void on_listWidget_click(QString chiptext);
    // The Detect button: read the SPI flash's ID and choose its part.
    void detectRequested();

public slots:
    void on_listWidget_clicked();
    void accept() override;

private:
    Ui::EepromSize *ui;
};

#endif // EEPROMSIZE_H
