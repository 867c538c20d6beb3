#ifndef SPIEEPROMSESSION_H
#define SPIEEPROMSESSION_H

// 25xx / 95xx SPI EEPROM operations over the CH341A's SPI pins, on a connection this session
// owns, behind the chip families' one interface.
//
// These chips have no ID, so presence is the write-enable latch: WREN then WRDI must set and
// clear WEL in the status register, which an empty socket (all ones or all zeros) never does;
// it leaves the chip as it was. A write reads the pages it covers first and programs only the
// pages that differ, each cut at its page border (a write wraps inside its page), waits for
// WIP to clear within the part's write cycle on a monotonic clock, then reads the changed
// pages back. events.cancelled is asked only between pages. Block protection (BP1:BP0) over
// the range refuses a write with Protected unless it is to be cleared; it is put back after.

#include "programmer/chipfamily.h"
#include "programmer/eepromlink.h"
#include "programmer/spieeprom.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace spi {
class Batch;
}

// What the latch and a read that writes nothing tell about a 25xx EEPROM in the socket.
struct SpiEepromFinding
{
    bool present = false;
    uint8_t status = 0;
    int addressBytes = 0; // 0: the contents could not tell
    uint32_t size = 0;    // 0: the contents could not tell
    // The part with the smallest page of that size and address width: a write cut at its
    // page borders is safe on every part of the size. nullptr when the size is unknown.
    const spieeprom::Part *part = nullptr;
    QStringList lines; // for a person: what was found and how
};

class SpiEepromSession : public ChipFamily
{
public:
    using Clock = std::function<qint64()>;

    // part may be nullptr for detect() alone.
    SpiEepromSession(const spieeprom::Part *part, const ChipSettings &settings,
                     const ChipEvents &events);
    ~SpiEepromSession() override;
    SpiEepromSession(const SpiEepromSession &) = delete;
    SpiEepromSession &operator=(const SpiEepromSession &) = delete;

    void setDevice(const QString &device) { m_device = device; }
    // Nanoseconds on a monotonic clock, for the busy bound; tests hand in a simulated one.
    void setClock(Clock clock);

    ChipResult open();
    void close();
    bool isOpen() const { return m_open; }

    // Presence by the latch, then the address width and size where the contents tell them.
    // NoChip when nothing toggles WEL.
    ChipResult detect(SpiEepromFinding *found);

    ChipKind kind() const override { return ChipKind::SpiEeprom; }
    QString name() const override;
    uint32_t size() const override;
    ChipResult prepare() override;
    ChipResult read(uint32_t offset, uint32_t length, QByteArray *image) override;
    ChipResult write(uint32_t offset, const QByteArray &image) override;
    ChipResult verify(uint32_t offset, const QByteArray &image,
                      QByteArray *wholeChip = nullptr) override;
    ChipResult compare(uint32_t offset, const QByteArray &image,
                       QByteArray *wholeChip = nullptr) override;
    ChipResult erase(uint32_t offset, uint32_t length) override;
    ChipResult blankCheck(uint32_t offset, uint32_t length) override;
    ChipWriteStats lastWriteStats() const override { return m_stats; }

private:
    ChipResult exchange(const spi::Batch &batch, QVector<QByteArray> *in);
    ChipResult commands(const QVector<QByteArray> &cmds, QVector<QByteArray> *replies);
    ChipResult readStatus(uint8_t *status);
    ChipResult latchToggles(spieeprom::Presence *presence, uint8_t *status);
    // Runs first (may be empty), then polls RDSR until WIP clears or maxSeconds (with a
    // margin) have passed on the clock. learn: a page write, whose polls start near where the
    // last one's cycle ended.
    ChipResult runAndWait(spi::Batch first, double maxSeconds, const QString &what,
                          bool learn = false);
    ChipResult checkRange(uint32_t offset, uint32_t length) const;
    ChipResult readQuietly(uint32_t offset, uint32_t length, QByteArray *image,
                           uint32_t progressBase, uint32_t progressTotal);
    ChipResult readRaw(int addressBytes, const QByteArray &address, int length, QByteArray *data);
    // end: the end of the last page about to change.
    ChipResult guardProtection(uint32_t end);
    ChipResult restoreProtection();
    ChipResult writePages(uint32_t offset, const QByteArray &image, bool erasing);
    ChipResult compareWith(uint32_t offset, const QByteArray &image, const QString &what,
                           QByteArray *wholeChip);
    void line(const QString &text) const;
    bool cancelled() const;

    const spieeprom::Part *m_part;
    ChipSettings m_settings;
    ChipEvents m_events;
    QString m_device;
    EepromLink m_link;
    bool m_open = false;
    Clock m_clock;
    uint8_t m_status = 0;
    // Where the last page's write cycle ended, in µs after its command.
    int m_cycleUs = 0;
    bool m_restorePending = false;
    uint8_t m_savedStatus = 0;
    ChipWriteStats m_stats;
};

#endif // SPIEEPROMSESSION_H
