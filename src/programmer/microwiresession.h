#ifndef MICROWIRESESSION_H
#define MICROWIRESESSION_H

// 93Cxx Microwire EEPROM operations over the CH341A's UIO pins (the 25xx socket through the
// 93xx adapter), on a connection this session owns, behind the chip families' one interface.
//
// A 93Cxx has no ID and nothing that answers without a read, so presence is what a read
// shows: DO idles high with CS low, and after READ's last address bit the chip drives a dummy
// 0, which an empty socket's pulled-up input never shows (nor a chip set to the other
// organisation, which takes one address bit more). A write enables writing (EWEN), writes only
// the words that differ, each followed by the busy wait on DO bounded by the part's write cycle
// on a monotonic clock, and disables writing again (EWDS) whatever happened. events.cancelled
// is asked only between words. Images hold x16 words high byte first, as the chip sends them,
// unless ChipSettings::littleEndianWords.

#include "programmer/chipfamily.h"
#include "programmer/eepromlink.h"
#include "programmer/microwire.h"

#include <QByteArray>
#include <cstdint>
#include <functional>

class MicrowireSession : public ChipFamily
{
public:
    using Clock = std::function<qint64()>;

    MicrowireSession(const microwire::Chip &chip, const ChipSettings &settings,
                     const ChipEvents &events);
    ~MicrowireSession() override;
    MicrowireSession(const MicrowireSession &) = delete;
    MicrowireSession &operator=(const MicrowireSession &) = delete;

    void setDevice(const QString &device) { m_device = device; }
    // Nanoseconds on a monotonic clock, for the busy bound; tests hand in a simulated one.
    void setClock(Clock clock);

    ChipResult open();
    void close();
    bool isOpen() const { return m_open; }

    ChipKind kind() const override { return ChipKind::Microwire; }
    QString name() const override;
    uint32_t size() const override { return m_chip.size(); }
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
    ChipResult run(const microwire::UioStream &stream, QByteArray *samples = nullptr);
    ChipResult checkRange(uint32_t offset, uint32_t length) const;
    // Whole words from firstWord, in the chip's byte order.
    ChipResult readWords(uint32_t firstWord, uint32_t count, QByteArray *chipOrder,
                         uint32_t progressBase, uint32_t progressTotal);
    // [offset, offset + length) in the image's byte order.
    ChipResult readQuietly(uint32_t offset, uint32_t length, QByteArray *image,
                           uint32_t progressBase, uint32_t progressTotal);
    // One WRITE or ERASE and the busy wait after it.
    ChipResult program(microwire::Op op, uint32_t word, uint16_t value);
    ChipResult changeWords(uint32_t offset, const QByteArray &image, bool erasing);
    ChipResult compareWith(uint32_t offset, const QByteArray &image, const QString &what,
                           QByteArray *wholeChip);
    QByteArray swapped(const QByteArray &bytes) const;
    void line(const QString &text) const;
    bool cancelled() const;

    microwire::Chip m_chip;
    ChipSettings m_settings;
    ChipEvents m_events;
    QString m_device;
    EepromLink m_link;
    bool m_open = false;
    Clock m_clock;
    // Where the last write cycle ended, in µs after the instruction: the next word's polls
    // start just before it, so a word costs about its cycle and not a poll period more.
    int m_cycleUs = 0;
    ChipWriteStats m_stats;
};

#endif // MICROWIRESESSION_H
