#ifndef SFDP_H
#define SFDP_H

// The Serial Flash Discoverable Parameters a chip reports through 0x5A (JEDEC JESD216): the
// header, the first parameter header, and from the Basic Flash Parameter Table what an
// operation needs (density, erase types, addressing, page size).

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>

namespace spi {

struct SfdpInfo
{
    bool valid = false;
    QString problem; // why the table was not used, when not valid
    int major = 0;
    int minor = 0;
    uint32_t size = 0; // bytes
    int page = 256;    // from DWORD 11 when the table has it
    enum Addressing
    {
        ThreeOnly,
        ThreeOrFour,
        FourOnly
    } addressing = ThreeOnly;
    struct EraseType
    {
        uint32_t size;
        uint8_t opcode;
    };
    QVector<EraseType> erases; // smallest first
    QString summary() const;
};

// table: the SFDP space from address 0, long enough to hold the basic table (512 bytes do
// for every chip seen so far). Never throws; an unusable table comes back not valid.
SfdpInfo parseSfdp(const QByteArray &table);

} // namespace spi

#endif // SFDP_H
