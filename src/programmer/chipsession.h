#ifndef CHIPSESSION_H
#define CHIPSESSION_H

// The chip engine's EEPROM side: one connection to a CH341A, owned by the session, and the
// operations run over it. The window and
// chipquill-cli both drive it; neither touches libusb or the command bytes themselves.
//
//     ChipSession session(events);
//     session.setDevice("1-1.2");            // optional: the first adapter otherwise
//     if (session.prepare().ok() && session.open().ok())
//         result = session.read(chip, 0, chip.size, &image);
//     session.close();                       // also done by the destructor
//
// The window, chipquill-cli and the tests run it through runChipOperation (chipoperation.h),
// which adds the adapter choice, the stop before connecting and the failure line.
//
// Everything runs on the caller's thread and blocks until the operation ends. Status lines
// reach events.line as they happen, progress reaches events.progress, and events.cancelled is
// asked between read blocks and between write pages, so a stop never leaves a page half sent.
// Every operation on the chip first checks that the chip acknowledges its address, so an empty
// socket stops it before data moves. Each returns a ChipResult whose status is chipquill-cli's
// exit code.

#include "programmer/ch341connection.h"
#include "programmer/chipack.h"
#include "programmer/chipdetect.h"
#include "programmer/chipresult.h"
#include "programmer/eeprom.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

struct ChipEvents
{
    // One status line, without its line feed ("" is an empty line).
    std::function<void(const QString &line)> line;
    // Bytes done of the operation's total, reported whenever a block or page is under way.
    std::function<void(uint32_t done, uint32_t total)> progress;
    // Asked between blocks and pages: true stops the operation there.
    std::function<bool()> cancelled;
    // A new phase of the operation begins under this name: "verify" when a write or an erase
    // reads the chip back, "second read" when a flash is read again to check the contact.
    std::function<void(const QString &name)> phase;
    // A diagnostic for the standard error stream (the window prints the failed wait there).
    std::function<void(const QString &text)> diagnostic;
    // Asked when the chip in the socket does not match the chosen type, with the line saying
    // so: true goes on anyway. Unset: the operation stops there.
    std::function<bool(const QString &found)> mismatch;
    // Before a write or an erase changes the chip: what the range about to change holds now,
    // its first byte at chip address offset. Returns an empty string once the bytes are kept,
    // else why they could not be; the operation then stops with nothing changed. Unset:
    // nothing is kept.
    std::function<QString(uint32_t offset, const QByteArray &old)> backup;
    // A write or an erase meets a protected chip and settings did not say to clear it: asked
    // with what protects it; true clears it (and puts it back afterwards). Unset: the operation
    // stops with Protected.
    std::function<bool(const QString &what)> clearProtection;
    // Told true when a step that cannot be stopped starts (a chip erase) and false when it ends.
    std::function<void(bool running)> unstoppable;
};

// Hands the chip's old contents to events.backup: success once they are kept (or when nobody
// asked for them), else a FileError that says the chip was left unchanged.
ChipResult keepOldContents(const ChipEvents &events, uint32_t offset, const QByteArray &old);

class ChipSession
{
public:
    static constexpr int defaultBusSpeedKHz = 100;

    explicit ChipSession(ChipEvents events = {});
    ~ChipSession();
    ChipSession(const ChipSession &) = delete;
    ChipSession &operator=(const ChipSession &) = delete;

    // A port path ("1-1.2") or a node ("/dev/bus/usb/001/002"); empty: the first adapter.
    void setDevice(const QString &device) { m_device = device; }
    // 20, 100, 400 or 750 kHz. The connection always starts at 100 kHz; another speed is set
    // by a second set-up command after it.
    bool setBusSpeed(int kHz);

    // Allocates the staging buffer the operations move the image through.
    ChipResult prepare();
    // Connects; the connection's report goes to events.line.
    ChipResult open();
    bool isOpen() const { return m_open; }
    // Ends the connection (an empty line and the close report); harmless when not open.
    void close();

    // Fast write: acknowledge polling after each page instead of the fixed 10 ms wait.
    void setFastWrite(bool on) { m_fastWrite = on; }
    // Read back and compare after write and erase; on by default.
    void setVerifyAfterWrite(bool on) { m_verifyAfterWrite = on; }
    // Compare the socket with the chosen type before read, write and erase; off by default, so
    // a caller that turns it on also decides what a mismatch does (events.mismatch).
    void setChipCheck(bool on) { m_chipCheck = on; }
    // The monotonic clock the write cycle's and the probe's bounds are measured on; tests hand
    // in the virtual adapter's simulated one. Empty: the steady clock.
    void setClock(MonotonicClock clock) { m_clock = std::move(clock); }
    // A known part (one with a bus speed of its own) is written with acknowledge polling at
    // its speed, up to 400 kHz. Call before open().
    void useChipDefaults(const EEPROM &chip);

    // Which chip is in the socket, without writing: NoChip when nothing answers.
    ChipResult detect(ChipFinding *finding);

    // Whether the chip acknowledges its device-select address (0x50), polling within the
    // bound of a write cycle. Silent on success; a line on failure.
    ChipResult probe(const EEPROM &chip);
    // Reads length bytes from chip address offset into *image.
    ChipResult read(const EEPROM &chip, uint32_t offset, uint32_t length, QByteArray *image);
    // Writes image to chip address offset, one page message (split at page borders) and one
    // 10 ms wait (or acknowledge polls) at a time, then reads it back unless verify is off.
    ChipResult write(const EEPROM &chip, uint32_t offset, const QByteArray &image);
    // Compares the chip from offset with image: Differs with the count and the first address.
    // With wholeChip, the read takes in the whole chip and hands it over, so the caller can
    // mark the differences without reading again.
    ChipResult verify(const EEPROM &chip, uint32_t offset, const QByteArray &image,
                      QByteArray *wholeChip = nullptr);
    // The same comparison, reported as a comparison with a file. With wholeChip, the read takes
    // in the whole chip and hands it over, so the caller can show where it differs.
    ChipResult compare(const EEPROM &chip, uint32_t offset, const QByteArray &image,
                       QByteArray *wholeChip = nullptr);
    // Fills the whole chip with 0xFF (then checks it is blank unless verify is off).
    ChipResult erase(const EEPROM &chip);
    // Whether every byte is 0xFF: NotBlank with the count and the first address otherwise.
    ChipResult blankCheck(const EEPROM &chip);

    // Checks that [offset, offset + length) lies inside the chip and the staging buffer.
    static ChipResult checkRange(const EEPROM &chip, uint32_t offset, uint32_t length);

private:
    // The read without its status lines (a read-back or a check), and the read itself.
    ChipResult readQuietly(const EEPROM &chip, uint32_t offset, uint32_t length, QByteArray *image);
    ChipResult readBlocks(const EEPROM &chip, uint32_t offset, uint32_t length, QByteArray *image,
                          const ChipEvents &events);
    ChipResult writePages(const EEPROM &chip, uint32_t offset, const QByteArray &image,
                          const char *title);
    ChipResult compareWith(const EEPROM &chip, uint32_t offset, const QByteArray &image,
                           bool afterWrite, const QString &what, QByteArray *wholeChip = nullptr);
    // Reads what [offset, offset + length) holds and hands it to events.backup when it differs
    // from what is about to be written there (a step of its own, "backup").
    ChipResult keepOldContents(const EEPROM &chip, uint32_t offset, const QByteArray &wanted,
                               const QString &phaseAfter);
    // The presence probe, then the comparison of the socket with the chosen type.
    ChipResult probeAndCheck(const EEPROM &chip);
    // While the check could not tell the chip (all it saw was alike), each page of a write
    // shows where writes land before the write goes on. With one address byte chosen, a
    // single byte of the page is written first: a chip with two takes it as an address and
    // stores nothing. With two chosen, a chip with one stores the page in its first block,
    // which is put back to what the check saw there. Pages that change nothing are left out.
    ChipResult checkLanding(const EEPROM &chip, uint32_t offset, const QByteArray &image,
                            uint32_t page, uint32_t length, bool stored, bool *skip);

    // The wait of the presence probe: the chip may still be storing an earlier write.
    AckWait probeWait(const EEPROM &chip) const;

    ChipEvents m_events;
    MonotonicClock m_clock;
    bool m_fastWrite = false;
    bool m_verifyAfterWrite = true;
    bool m_chipCheck = false;
    // The byte all the last check saw held, when that told nothing; -1 otherwise.
    int m_alike = -1;
    QString m_device;
    int m_speedKHz = defaultBusSpeedKHz;
    bool m_open = false;
    // With the staging buffer the operations move the image through.
    Ch341Connection m_connection;
};

#endif // CHIPSESSION_H
