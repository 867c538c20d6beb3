#ifndef SPISESSION_H
#define SPISESSION_H

// SPI NOR flash operations over the CH341A's SPI pins, on a connection this session owns.
//
//     SpiSession session(events);
//     session.setDevice("1-1.2");
//     SpiDetection found;
//     if (session.open().ok() && session.detect(&found).ok())
//         result = session.read(found.geometry, 0, found.geometry.size, &image);
//     session.close();  // leaves 4-byte addressing first; also done by the destructor
//
// The window, chipquill-cli and the tests run it through runFlashOperation (chipoperation.h).
//
// Several transfers stay in flight while data moves, so a read runs at the SPI clock rather
// than at a USB frame per packet. Program and erase poll the busy bit, bounded by the
// datasheet maximum with a margin, measured on a monotonic clock: a chip still busy then fails
// the operation. A write is planned first (flashplan.h), then executed. events.cancelled is
// asked between read blocks and erase units, and a write asks it only between the units its
// plan writes whole (a sector or a 32/64 KiB block), so a stop never leaves a sector half
// rewritten; a chip erase, once sent, cannot be stopped. Results carry the same statuses (exit
// codes) as the EEPROM operations.

#include "programmer/ch341connection.h"
#include "programmer/chipresult.h"
#include "programmer/chipsession.h"
#include "programmer/sfdp.h"
#include "programmer/spiparts.h"
#include "programmer/statusbits.h"

#include <QByteArray>
#include <QVector>
#include <cstdint>
#include <functional>

namespace spi {
class Batch;
struct WritePlan;
} // namespace spi

struct SpiDetection
{
    uint8_t id[3] = {0, 0, 0};
    const spi::Part *part = nullptr; // nullptr: not in the table
    spi::SfdpInfo sfdp;
    spi::Geometry geometry; // from the table, else from SFDP
    uint8_t status1 = 0;
    // The block-protection register of parts that lock blocks there (SST26), else empty.
    QByteArray blockProtection;
    QString idText() const;
    bool protectedBlocks() const;
    // Where the protection lives and what it holds: "status register 1 = 0x1C".
    QString protectionText() const;
    static constexpr uint8_t blockProtectBits = 0x3C;
};

struct SpiWriteStats
{
    int sectorsErased = 0;
    int pagesProgrammed = 0;
};

class SpiSession
{
public:
    explicit SpiSession(ChipEvents events = {});
    ~SpiSession();
    SpiSession(const SpiSession &) = delete;
    SpiSession &operator=(const SpiSession &) = delete;

    // A port path ("1-1.2") or a node ("/dev/bus/usb/001/002"); empty: the first adapter.
    void setDevice(const QString &device) { m_device = device; }
    void setVerifyAfterWrite(bool on) { m_verifyAfterWrite = on; }
    // A 1.8 V part is refused unless this is set (a 1.8 V adapter is in use).
    void setAllowLowVoltage(bool on) { m_allowLowVoltage = on; }
    // Clear block protection before write and erase instead of refusing to run. The protection
    // is put back afterwards unless keepUnprotected is set.
    void setUnprotect(bool on) { m_unprotect = on; }
    void setKeepUnprotected(bool on) { m_keepUnprotected = on; }
    // read() reads the range a second time and fails with ContactFailure when the two differ,
    // since a clip that touches badly reads differently each time; compare() does so when it
    // finds differences. This skips the second read.
    void setSingleRead(bool on) { m_singleRead = on; }
    // Nanoseconds on a monotonic clock, for the busy bounds; tests hand in a simulated one.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);
    // Told true when a chip erase is sent (nothing stops it then) and false when it is over.
    void setUnstoppableNotice(std::function<void(bool running)> notice)
    {
        m_unstoppable = std::move(notice);
    }

    ChipResult open();
    bool isOpen() const { return m_open; }
    void close();

    // Reads the JEDEC ID, SFDP and status register 1 and names the part. NoChip when
    // nobody answers; Usage for an unknown ID without a usable SFDP table.
    ChipResult detect(SpiDetection *found);
    // Detects, then checks the chip against the chosen part (nullptr: take what was found)
    // and the 1.8 V guard. The geometry to work with goes to *geometry.
    ChipResult prepareChip(const spi::Part *chosen, spi::Geometry *geometry,
                           SpiDetection *found = nullptr);

    // *image is left empty when the second read disagrees with the first.
    ChipResult read(const spi::Geometry &g, uint32_t offset, uint32_t length, QByteArray *image);
    // Erases the whole chip (offset 0, length = size) or every sector touching the range.
    ChipResult erase(const spi::Geometry &g, uint32_t offset, uint32_t length);
    // Writes only what differs from the chip (read first, unless this session erased the whole
    // chip and wrote nothing since), then verifies what it changed.
    ChipResult write(const spi::Geometry &g, uint32_t offset, const QByteArray &image);
    ChipResult verify(const spi::Geometry &g, uint32_t offset, const QByteArray &image);
    // With wholeChip, the read takes in the whole chip and hands it over, so the caller can show
    // where it differs.
    ChipResult compare(const spi::Geometry &g, uint32_t offset, const QByteArray &image,
                       QByteArray *wholeChip = nullptr);
    ChipResult blankCheck(const spi::Geometry &g);
    // Clears the block-protect bits when any is set, and reads the register back.
    ChipResult unprotect(const spi::Geometry &g);
    // Puts back the protection unprotect() cleared, and reads it back.
    ChipResult restoreProtection(const spi::Geometry &g);
    // Every register of the part's status table, each read with its own command.
    ChipResult readStatusRegisters(const spi::status::Table &t, QVector<uint8_t> *values);
    // Writes the registers whose writable bits differ from wanted (each after write enable, or
    // after 0x50 with volatileWrite), then reads them back into *after: a bit the chip did not
    // take fails the write (Protected), named with its register.
    ChipResult writeStatusRegisters(const spi::status::Table &t, const QVector<uint8_t> &wanted,
                                    bool volatileWrite, QVector<uint8_t> *after = nullptr);

    const SpiWriteStats &lastWriteStats() const { return m_stats; }
    static ChipResult checkRange(const spi::Geometry &g, uint32_t offset, uint32_t length);

private:
    ChipResult run(const spi::Batch &batch, QVector<QByteArray> *in);
    ChipResult command(const QByteArray &bytes, QByteArray *reply = nullptr);
    ChipResult readStatus(uint8_t *status);
    ChipResult readBlockProtection(const spi::Geometry &g, QByteArray *bpr);
    ChipResult waitReady(double maxSeconds, const QString &what);
    ChipResult enterAddressing(const spi::Geometry &g);
    ChipResult leaveFourByte();
    QByteArray address(uint32_t at) const;
    ChipResult readAgain(const spi::Geometry &g, uint32_t offset, const QByteArray &first);
    ChipResult readQuietly(const spi::Geometry &g, uint32_t offset, uint32_t length,
                           QByteArray *image, uint32_t progressBase, uint32_t progressTotal,
                           bool stopAtEnd = false);
    ChipResult eraseUnit(const spi::Geometry &g, uint8_t opcode, uint32_t at, double maxSeconds);
    ChipResult programPage(const spi::Geometry &g, uint32_t at, const QByteArray &data);
    ChipResult programPages(const spi::Geometry &g, const spi::WritePlan &plan,
                            const QVector<uint32_t> &pages, bool *slow);
    ChipResult guardWrite(const spi::Geometry &g);
    ChipResult writeSectors(const spi::Geometry &g, uint32_t offset, const QByteArray &image);
    ChipResult executePlan(const spi::Geometry &g, const spi::WritePlan &plan);
    ChipResult eraseRange(const spi::Geometry &g, uint32_t offset, uint32_t length);
    ChipResult withProtectionBack(const spi::Geometry &g, ChipResult result);
    ChipResult blankRange(const spi::Geometry &g, uint32_t offset, uint32_t length);
    ChipResult compareWith(const spi::Geometry &g, uint32_t offset, const QByteArray &image,
                           const QString &what, bool twice, QByteArray *wholeChip = nullptr);
    void line(const QString &text) const;
    bool cancelled() const;

    ChipEvents m_events;
    Ch341Connection m_connection;
    QString m_device;
    bool m_open = false;
    bool m_verifyAfterWrite = true;
    bool m_allowLowVoltage = false;
    bool m_unprotect = false;
    bool m_keepUnprotected = false;
    bool m_singleRead = false;
    // What unprotect() found, to be put back; cleared once it is.
    bool m_restorePending = false;
    uint8_t m_savedStatus = 0;
    QByteArray m_savedBlockProtection;
    // The last failed batch failed because the adapter is gone.
    bool m_adapterGone = false;
    bool m_transferFailed = false;
    // OUT packets per transfer: long ones unless the adapter refused the first.
    int m_packetsPerTransfer = 128;
    bool m_longTransfersProbed = false;
    Clock m_clock;
    std::function<void(bool)> m_unstoppable;
    bool m_fourByte = false;
    // The whole chip was erased in this session and nothing written since: a write need not
    // read it first.
    bool m_knownBlank = false;
    SpiWriteStats m_stats;
};

#endif // SPISESSION_H
