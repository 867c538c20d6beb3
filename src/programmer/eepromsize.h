#ifndef EEPROMSIZE_H
#define EEPROMSIZE_H

#include <QDialog>

// Chip type selection dialog (placeholder until its form lands).
class EepromSize : public QDialog
{
    Q_OBJECT

public:
    explicit EepromSize(QWidget *parent = nullptr);
    void show();

signals:
    void on_listWidget_click(QString chiptext);
};

#endif // EEPROMSIZE_H
