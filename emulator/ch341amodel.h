#ifndef CH341AMODEL_H
#define CH341AMODEL_H

#include "eeprom24.h"
#include "microwire93.h"
#include "spieeprom25.h"
#include "spiflash.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

// The CH341A in I2C mode with a socket for one 24Cxx on its bus; no USB in here.
//
// An OUT transfer is cut into 32-byte packets and each packet is interpreted on its own:
// 0xAA opens the I2C stream, then sub-commands until 0x00 or the packet's end:
//   0x74 START, 0x75 STOP, 0x80|n send n bytes, 0xC0|n read n bytes with ACK,
//   0xC0 read one byte with NACK, 0x60|s bus speed (20/100/400/750 kHz), 0x50|n wait n ms,
//   0x40|n wait n µs.
// A bare 0x80 (a length of 0) sends the one byte after it and returns its acknowledge as one
// status byte: bit 7 set when the byte was not acknowledged. Only bit 7 has a meaning; the
// model leaves the others 0.
// The bus state carries across packets. Every packet that read bytes or asked for a status
// yields one IN packet holding them in command order.
//
// Time: one simulated clock. It advances by 9 bus clocks a byte (1 for START/STOP) at the
// current speed, by the waits, and by transferCost() for each USB transfer, since on real
// hardware every transfer costs about one full-speed frame. receive() charges its own OUT
// transfer once it has been interpreted; whoever carries the other transfers (IN, control)
// charges them with chargeTransfer(). busSeconds() and transferSeconds() split the clock, so
// durations can be reported with and without the transfers' share.
//
// 0xAB opens a UIO stream on D7..D0: 0x40|b sets the direction of D5..D0 (1 = output), 0x80|b
// their levels, 0xC0|n waits n µs, 0x00 reads D7..D0 (one byte back), 0x20 ends the packet.
// D0 is the SPI chip select (active low, while D0 is an output), D3 SCK, D5 MOSI, D7 MISO.
// 0xA8 opens an SPI stream: the rest of the packet is clocked out in mode 0 at 1.5 MHz, one
// byte back for each byte sent, in one IN packet. The adapter shifts least significant bit
// first, so the model reverses every byte both ways; bytes clocked while CS is high reach no
// chip and are a protocol fault.
//
// Frames: SPI and UIO transfers are charged differently from I2C ones. Every URB completes at a
// 1 ms full-speed frame boundary, and URBs queued together share frames, each frame carrying at
// most 15 packets each way. So an OUT transfer that arrives while the host has not yet taken
// every earlier completion (queued) goes on with the clock where it is, while one sent after
// the host took every reply starts at the next frame boundary; within a frame, the 16th packet
// waits for the next one. On top of that every OUT transfer of SPI traffic costs transferCost()
// (1 ms) once its packets are through, queued or not: the adapter's own time per transfer. A
// program that keeps long transfers in flight thus pays the SPI clock and a share of that
// millisecond, one that waits for each reply pays a frame and the millisecond per round trip.
// IN and control transfers after SPI traffic add nothing: their frame is the one the next OUT
// waits for.
//
// A 93Cxx Microwire EEPROM can sit in the 25xx socket through the 93xx adapter instead: the UIO
// stream then drives its pins, D0 to CS (active high), D3 to SK, D5 to DI, and a UIO read shows
// its DO on D7. A 25xx SPI EEPROM can take the SPI flash's place on the SPI pins.
//
// The socket can be empty: then nothing acknowledges and reads see the pull-ups (0xFF). That
// is the user's doing, not the program's, so it records no protocol fault.
class Ch341aModel
{
public:
    static constexpr int packetSize = 32;
    static constexpr double defaultTransferCost = 0.001;
    static constexpr uint8_t nackStatus = 0x80; // bit 7 of an acknowledge status byte

    explicit Ch341aModel(const Eeprom24::Type &chip);

    Eeprom24 &chip() { return *m_chip; }
    const Eeprom24 &chip() const { return *m_chip; }
    // Puts an erased chip of another type into the socket.
    void setChip(const Eeprom24::Type &chip);
    // An SPI flash on the SPI pins instead of the EEPROM (nullptr: none, the EEPROM stays).
    void setFlash(const SpiFlash::Type *type);
    SpiFlash *flash() { return m_flash.get(); }
    const SpiFlash *flash() const { return m_flash.get(); }
    // A Microwire EEPROM on the UIO pins (nullptr: none).
    void setMicrowire(const Microwire93::Type *type);
    Microwire93 *microwire() { return m_microwire.get(); }
    // An SPI EEPROM on the SPI pins instead of the flash (nullptr: none).
    void setSpiEeprom(const SpiEeprom25::Type *type);
    SpiEeprom25 *spiEeprom() { return m_spiEeprom.get(); }
    static constexpr double spiClockHz = 1.5e6;
    static constexpr double frameSeconds = 0.001;
    // The frame period SPI transfers complete on: 1 ms at full speed; shorter stands for a link
    // whose round trips are faster than a frame (a high-speed hub's 125 µs microframes).
    void setFrameSeconds(double seconds) { m_frameSeconds = seconds; }
    static constexpr int packetsPerFrame = 15;

    // Taking the chip out or putting it back powers it down: bus logic and a running write
    // cycle are reset, the array is kept. chip() stays valid either way.
    void setSocketEmpty(bool empty);
    bool socketEmpty() const { return m_socketEmpty; }

    // Interprets one OUT transfer, charges it, and returns the IN packets it produced.
    QVector<QByteArray> receive(const QByteArray &transfer, bool queued = false);
    // Whether a transfer holds a bus-speed set-up sub-command.
    static bool setsSpeed(const QByteArray &transfer);

    // Charges one USB transfer that receive() did not see, then fires the triggers due.
    void chargeTransfer();
    double transferCost() const { return m_transferCost; }
    void setTransferCost(double seconds) { m_transferCost = seconds; }
    // Transfers charged since construction.
    qint64 transfers() const { return m_transfers; }
    // Runs action once, right after the n-th transfer from now was interpreted and charged
    // (n < 1 counts as 1). It runs on the thread that drives the model; in the usbfs front that
    // thread holds the adapter's lock, so the action must not call the adapter: set a flag, send a
    // signal to a process, or queue a call to another thread.
    void afterTransfers(int n, std::function<void()> action);
    void clearTriggers() { m_triggers.clear(); }

    int speedKHz() const;
    double seconds() const { return m_seconds; }
    double busSeconds() const { return m_busSeconds; }
    double transferSeconds() const { return m_transferSeconds; }
    // Idle time: neither bus nor transfers.
    void advance(double seconds) { m_seconds += seconds; }

    // Adapter-side faults, then the chip's.
    QStringList protocolFaults() const;
    void addFault(const QString &text) { m_faults << text; }
    void clearRecords();

private:
    struct Trigger
    {
        qint64 atTransfer;
        std::function<void()> action;
    };

    void packet(const uint8_t *p, int n, int index, QByteArray &reply);
    void uioPacket(const uint8_t *p, int n, int index, QByteArray &reply);
    void spiPacket(const uint8_t *p, int n, int index, QByteArray &reply);
    void toNextFrame();
    void countPacket();
    void clocks(int n);
    void wait(double seconds);
    // The bus as seen from the adapter: the chip, or nobody when the socket is empty.
    void busStart();
    void busStop();
    bool busWrite(uint8_t byte);
    uint8_t busRead(bool ack);

    std::unique_ptr<Eeprom24> m_chip;
    std::unique_ptr<SpiFlash> m_flash;
    std::unique_ptr<Microwire93> m_microwire;
    std::unique_ptr<SpiEeprom25> m_spiEeprom;
    uint8_t m_uioDirection = 0;
    uint8_t m_uioLevels = 0xFF;
    bool m_spiTraffic = false; // the last OUT transfer was UIO/SPI: frame charging
    qint64 m_frame = -1;       // frame of the packets counted in m_framePackets
    int m_framePackets = 0;
    bool m_socketEmpty = false;
    int m_speedCode = 1;
    double m_seconds = 0;
    double m_busSeconds = 0;
    double m_transferSeconds = 0;
    double m_transferCost = defaultTransferCost;
    double m_frameSeconds = frameSeconds;
    qint64 m_transfers = 0;
    QVector<Trigger> m_triggers;
    QStringList m_faults;
};

#endif // CH341AMODEL_H
