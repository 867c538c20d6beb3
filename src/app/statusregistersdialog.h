#ifndef STATUSREGISTERSDIALOG_H
#define STATUSREGISTERSDIALOG_H

#include "programmer/chipresult.h"

#include <QDialog>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>

class MainWindow;
class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SpiSession;
namespace spi {
struct Part;
namespace status {
struct Table;
}
} // namespace spi

// The status registers of the flash in the socket, bit by bit: every bit by its name in the
// part's table with a tick box (read-only bits and one-time bits once set cannot be ticked),
// the range the block-protect bits guard, and Write, which asks a second time before a bit
// that cannot be taken back and reads the registers back afterwards.
class StatusRegistersDialog : public QDialog
{
    Q_OBJECT

public:
    // chosen: the part the chip label names; nullptr takes the flash that answers.
    explicit StatusRegistersDialog(const spi::Part *chosen, QWidget *parent = nullptr);

    // The Chip menu's action: opens the dialog for the window's chosen part and reads.
    static QAction *makeAction(MainWindow *window);

    // Reads the registers and shows them; false, with the reason shown, when that failed.
    bool readRegisters();
    // Writes the ticks that differ from the chip, then shows what the chip holds; false when
    // nothing was written, the write failed or a bit did not take.
    bool writeRegisters();

    // The register values last read, one per register of the table; empty before a read.
    QVector<uint8_t> values() const { return m_values; }
    // The line under the bits: what the last read or write did.
    QString message() const;

signals:
    // The registers were read (again) and are shown.
    void registersShown();

private:
    // Runs op in the engine's frame on the prepared chip, with the dialog held still.
    ChipResult run(const std::function<ChipResult(SpiSession &, const spi::status::Table &)> &op);
    void buildBits();
    void showValues();
    void updateProtection();
    // "BP0=1" for every tick that differs from the values read.
    QStringList changedSettings() const;
    QVector<uint8_t> tickedValues() const;
    void setMessage(const QString &text, bool problem);

    const spi::Part *m_chosen;
    const spi::status::Table *m_table = nullptr;
    uint32_t m_size = 0;
    QString m_chipName;
    QVector<uint8_t> m_values;
    bool m_busy = false;

    QLabel *m_chip;
    QWidget *m_bitsArea;
    QVBoxLayout *m_bitsLayout;
    QVector<QCheckBox *> m_boxes; // every bit of every register, named or not
    QLabel *m_protection;
    QCheckBox *m_volatile;
    QLabel *m_message;
    QPushButton *m_read;
    QPushButton *m_write;
};

#endif // STATUSREGISTERSDIALOG_H
