#ifndef EEPROMSIZE_H
#define EEPROMSIZE_H

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace Ui {
class EepromSize;
}

// Chip type selection: a click on a list item makes that chip current at once; OK and
// Cancel only hide the dialog. Beside the list, a search over the part numbers printed on
// chips, EEPROMs (24Cxx, 25xx / 95xx, 93Cxx) and SPI flash (typing "24LC5" or "W25Q" lists the
// matches with their size and page).
class EepromSize : public QDialog
{
    Q_OBJECT

public:
    explicit EepromSize(QWidget *parent = nullptr);
    ~EepromSize() override;

    // Shows the dialog without blocking; hides QWidget::show on purpose.
    void show();

signals:
    // A type of the lists, or an SPI flash part found by the search: the window's chip type.
    // (Not named on_…: setupUi would take it for a slot to connect by name.)
    void chipTypeChosen(const QString &chiptext);
    // An EEPROM part number (or the 24c1024, the 24cm02) clicked in the search's matches.
    void partChosen(const QString &number);
    // A 25xx / 95xx or 93Cxx part number clicked in the search's matches.
    void serialPartChosen(const QString &number);
    // The Detect button: read the SPI flash's ID and choose its part.
    void detectRequested();

public slots:
    void on_listWidget_clicked();
    void accept() override;

private:
    // Lists the parts whose number contains the search text, with size and page.
    void showMatches(const QString &text);

    Ui::EepromSize *ui;
    QLineEdit *partSearch = nullptr;
    QListWidget *partMatches = nullptr;
};

#endif // EEPROMSIZE_H
