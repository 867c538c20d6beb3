#ifndef SPIPARTS_H
#define SPIPARTS_H

// The 25-series SPI NOR flash parts the program knows by their JEDEC ID, and the geometry an
// operation runs on (from the table or from the chip's own SFDP table).

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

namespace spi {

enum EraseSize : uint8_t
{
    Erase4k = 1,
    Erase32k = 2,
    Erase64k = 4,
};

enum Quirk : uint8_t
{
    NoQuirk = 0,
    Status2 = 1,             // answers 0x35 with status register 2 (Winbond, GigaDevice, ...)
    QpiOn35 = 2,             // takes 0x35 as "enter QPI mode": never send it (Macronix)
    ByteProgram = 4,         // programs a byte or word at a time (SST25 AAI), no page program
    GlobalProtect = 8,       // powers up with every block locked (SST26), unlocked by 0x98
    ProtectedAtPowerUp = 16, // sectors come up protected (Atmel/Adesto AT25DF)
};

struct Part
{
    const char *name;
    uint8_t id[3]; // maker, memory type, capacity
    uint32_t size;
    uint16_t page;
    uint8_t erase;   // EraseSize bits
    bool lowVoltage; // a 1.8 V part
    uint8_t quirks;
    const char *datasheet; // where the ID was checked
};

const QVector<Part> &parts();
// Case-insensitive; nullptr when unknown.
const Part *findPart(const QString &name);
// The first part with this ID (several parts share one); nullptr when none.
const Part *findPart(uint8_t maker, uint8_t type, uint8_t capacity);
QString makerName(uint8_t maker);

// What an operation needs to know about the chip in the socket.
struct Geometry
{
    QString name;
    uint32_t size = 0;
    int page = 256;
    uint8_t erase = Erase4k | Erase64k;
    uint8_t erase4kOpcode = 0x20;
    bool lowVoltage = false;
    uint8_t quirks = NoQuirk;
    bool fromSfdp = false;

    bool needsFourByte() const { return size > (16u << 20); }
    // The smallest erase unit: what write-only-what-differs erases.
    uint32_t sector() const;
    static Geometry fromPart(const Part &part);
};

// A JEDEC ID that means nobody answered: all 0x00 (MISO held low) or all 0xFF (pulled up).
bool isNoAnswer(uint8_t maker, uint8_t type, uint8_t capacity);

} // namespace spi

#endif // SPIPARTS_H
