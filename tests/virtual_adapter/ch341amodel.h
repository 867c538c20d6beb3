#ifndef CH341AMODEL_H
#define CH341AMODEL_H

#include "eeprom24.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>
#include <memory>

// The CH341A in I2C mode with one 24Cxx on its bus; no USB in here.
//
// An OUT transfer is cut into 32-byte packets and each packet is interpreted on its own:
// 0xAA opens the I2C stream, then sub-commands until 0x00 or the packet's end:
//   0x74 START, 0x75 STOP, 0x80|n send n bytes, 0xC0|n read n bytes with ACK,
//   0xC0 read one byte with NACK, 0x60|s bus speed (20/100/400/750 kHz), 0x50|n wait n ms,
//   0x40|n wait n µs.
// The bus state carries across packets. Every packet that read bytes yields one IN packet,
// in command order. A simulated clock advances by 9 bus clocks a byte (1 for START/STOP)
// and by the waits.
class Ch341aModel
{
public:
    static constexpr int packetSize = 32;

    explicit Ch341aModel(const Eeprom24::Type &chip);

    Eeprom24 &chip() { return *m_chip; }
    const Eeprom24 &chip() const { return *m_chip; }
    void setChip(const Eeprom24::Type &chip);

    // Interprets one OUT transfer and returns the IN packets it produced.
    QVector<QByteArray> receive(const QByteArray &transfer);
    // Whether a transfer holds a bus-speed set-up sub-command.
    static bool setsSpeed(const QByteArray &transfer);

    int speedKHz() const;
    double seconds() const { return m_seconds; }
    void advance(double seconds) { m_seconds += seconds; }

    // Adapter-side faults, then the chip's.
    QStringList protocolFaults() const;
    void addFault(const QString &text) { m_faults << text; }
    void clearRecords();

private:
    void packet(const uint8_t *p, int n, int index, QByteArray &reply);
    void clocks(int n);

    std::unique_ptr<Eeprom24> m_chip;
    int m_speedCode = 1;
    double m_seconds = 0;
    QStringList m_faults;
};

#endif // CH341AMODEL_H
