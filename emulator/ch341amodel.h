#ifndef CH341AMODEL_H
#define CH341AMODEL_H

#include "eeprom24.h"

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
    // Taking the chip out or putting it back powers it down: bus logic and a running write
    // cycle are reset, the array is kept. chip() stays valid either way.
    void setSocketEmpty(bool empty);
    bool socketEmpty() const { return m_socketEmpty; }

    // Interprets one OUT transfer, charges it, and returns the IN packets it produced.
    QVector<QByteArray> receive(const QByteArray &transfer);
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
    void clocks(int n);
    void wait(double seconds);
    // The bus as seen from the adapter: the chip, or nobody when the socket is empty.
    void busStart();
    void busStop();
    bool busWrite(uint8_t byte);
    uint8_t busRead(bool ack);

    std::unique_ptr<Eeprom24> m_chip;
    bool m_socketEmpty = false;
    int m_speedCode = 1;
    double m_seconds = 0;
    double m_busSeconds = 0;
    double m_transferSeconds = 0;
    double m_transferCost = defaultTransferCost;
    qint64 m_transfers = 0;
    QVector<Trigger> m_triggers;
    QStringList m_faults;
};

#endif // CH341AMODEL_H
