#ifndef CHIPACTIONS_H
#define CHIPACTIONS_H

#include "programmer/chipfamily.h"
#include "programmer/chipresult.h"
#include "programmer/chipsession.h"

#include <QObject>
#include <cstdint>
#include <functional>

class MainWindow;
namespace spi {
struct Part;
}
class Programmer;
class ChipSession;
class SpiSession;
struct ChipSettings;
struct EEPROM;

// The window's chip actions: adapter test, read, write, verify, compare, erase and blank
// check. Each runs the engine's operation frame with the settings of the Options dialog and
// shows what it reports in the status window, which this object owns. While an operation runs
// the window keeps painting but takes no input apart from the status window's Cancel and
// Escape, which stop it after the current block or page, and the window's close and Quit,
// which ask first.
//
// Progress travels from the engine as arguments to progress(), and from there to the status
// window; nothing in between is global.
class ChipActions : public QObject
{
    Q_OBJECT

public:
    // window gives the chip label, the editor and the document checks; the status window is
    // created as its child.
    explicit ChipActions(MainWindow *window);

    Programmer *statusWindow() const { return m_status; }
    bool busy() const { return m_busy; }
    // Asks the running operation to stop; with closeAfter, the window closes once it has.
    void requestStop(bool closeAfter);
    // The window is to close while an operation runs: asks whether to stop it and close, or
    // to let it run on with the window open.
    void askStopForClose();

    // Each returns 0 when the action ended normally, -1 otherwise.
    void testAdapter();
    int read();
    int write();
    int verify();
    int compare();
    int erase();
    int blank();
    // Tells which chip is in the socket, without writing: a flash in the 25xx socket by its
    // JEDEC ID (and chooses its part), else an EEPROM on the I2C bus.
    int detect();

    // A flash write's summary line ("Erased 1 sector, programmed 16 pages") and an erase's.
    static QString writeCounts(int sectorsErased, int pagesProgrammed);
    static QString eraseCount(int sectorsErased);

signals:
    // Bytes done of the running step's total, as the engine reports them.
    void progress(uint32_t done, uint32_t total);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The chip options of the settings (verify, fast write, bus speed).
    // A part number's row (part) brings its own bus speed and polling.
    static ChipSettings settings(const EEPROM *part = nullptr);
    // Shows the status window and runs op in the engine's frame with the window held still,
    // the engine's lines going into the status text and its progress into progress().
    // Afterwards the window shows whether the adapter answered (*opened).
    ChipResult run(const std::function<ChipResult(ChipSession &)> &op, bool showBar = true,
                   bool *opened = nullptr, const EEPROM *part = nullptr);
    // run for the Chip menu's actions: a fresh status text and bar.
    ChipResult runOnChosen(const std::function<ChipResult(ChipSession &)> &op);
    // runOnChosen for an SPI flash, with its settings.
    ChipResult runFlash(const std::function<ChipResult(SpiSession &)> &op,
                        const ChipSettings &settings);
    // runOnChosen for a chip driven through ChipFamily: the window's chosen chip.
    ChipResult runOnFamily(const std::function<ChipResult(ChipFamily &)> &op);
    // What run and runFlash share: the status window around the engine's frame.
    template <typename Session>
    ChipResult framed(const std::function<ChipResult(Session &)> &op, const ChipSettings &settings,
                      bool showBar, bool *opened);
    void line(const QString &text);
    // Asks before a write fills the chip past the editor's editorSize bytes with 0x00.
    bool confirmPadding(qint64 editorSize);
    // The selectable chip of the label, or null with the reason in the status window.
    const EEPROM *chosenChip();
    void begin();
    void end();
    // Compare with File: the file the user picks, its first size bytes, and a line saying so
    // when the file is shorter or longer than the chip; false when none was picked or it
    // cannot be read (after a warning).
    bool askCompareFile(uint32_t size, QByteArray *image, QString *sizeNote);
    // After Compare with File found differences: offers to show the chip's bytes in the editor,
    // the bytes that differ from the file marked. A document that holds them already is only
    // marked; edits in another are saved or discarded first, as the user says.
    void showChipDifferences(const QByteArray &chipBytes, const QByteArray &fileImage,
                             const ChipResult &result);
    // The engine's events wired to the status window, progress() and the stop request.
    ChipEvents events();
    // The status window's name for one of the engine's phases ("verify", "second read").
    static QString stepName(const QString &phase);
    // A line of a flash job as the window words it: the EEPROM's connection line is left out,
    // the write's counts become one line. Returns false for a line to leave out.
    bool flashLine(QString *text);
    // A line the engine words for the command line, in the window's words.
    static QString windowWords(const QString &text);

    // SPI NOR flash (chipactions_spi.cpp).
    enum class FlashWork
    {
        Read,
        Write,
        Verify,
        Compare,
        Erase,
        Blank
    };
    // The SPI part the chip label names, or null for an EEPROM.
    const spi::Part *chosenFlash() const;
    int flashWork(FlashWork work);
    // Reads the flash's ID: false when none answers. A part it names goes to m_foundFlash.
    bool detectFlash();
    QString m_foundFlash;

    // 25xx / 95xx and 93Cxx EEPROMs, through the chip families' one interface
    // (chipactions_serial.cpp).
    bool serialChip() const;
    int serialWork(FlashWork work);
    // The chip a ChipFamily job runs on.
    ChosenChip m_runChip;
    bool m_serialJob = false;
    // false for a line of such a job to leave out: the I2C bus speed is no part of it.
    static bool serialLine(const QString &text);

    MainWindow *m_window;
    Programmer *m_status;
    bool m_busy = false;
    bool m_stopRequested = false;
    bool m_closeAfter = false;
    // The question of askStopForClose is open: a second close does not ask again.
    bool m_askingClose = false;
    // Bytes done of the running step, for the line of a stop.
    uint32_t m_done = 0;
    uint32_t m_total = 0;
    // The phase the running action starts with, named as the engine names its phases.
    QString m_firstStep;
    // A flash job runs: its lines are worded for a flash (flashLine).
    bool m_flashJob = false;
    // The write's count of erased sectors, until the count of pages follows.
    int m_sectorsErased = -1;
    // A flash write counts its read and its programming as one count of twice the range; the
    // window splits it into two steps, the programming from the engine's "Writing" line on.
    bool m_splitCount = false;
    bool m_programming = false;
    bool m_verifyAfter = false;
};

#endif // CHIPACTIONS_H
