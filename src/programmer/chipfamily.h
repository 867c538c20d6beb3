#ifndef CHIPFAMILY_H
#define CHIPFAMILY_H

// One interface for every chip family the adapter drives, and the one value that says which
// chip the user chose. The window and chipquill-cli hand a ChosenChip and the work to
// runOnChip and never ask which family it is:
//
//     const ChosenChip chip = ChosenChip::fromName(QStringLiteral("W25Q64"));
//     const ChipResult result = runOnChip(chip, settings, events, [&](ChipFamily &f) {
//         return f.read(0, f.size(), &image);
//     });
//
// runOnChip opens the adapter, builds the family's session for the chip, runs prepare()
// (presence, the part's ID or the pre-check against the chosen type) and then the work, and
// closes the adapter whatever happened. A new family adds a ChipKind, a session implementing
// ChipFamily (and its case in runOnChip), its part table and its model in the virtual adapter;
// the callers stay as they are.

#include "programmer/chipoperation.h"
#include "programmer/chipresult.h"
#include "programmer/chipsession.h"
#include "programmer/eeprom.h"
#include "programmer/microwireparts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace spi {
struct Part;
}
namespace spieeprom {
struct Part;
}

enum class ChipKind : uint8_t
{
    None,      // nothing chosen yet
    I2cEeprom, // 24Cxx: a generic type or a part number
    SpiFlash,  // 25-series NOR flash: a part, or whatever answers (auto)
    SpiEeprom, // 25xx / 95xx EEPROM
    Microwire, // 93Cxx
};

// The chip the user chose, resolved once: the family and the part's row. Set only by the chip
// choice, the part search, a file's size and Detect; everything else takes it as it is.
struct ChosenChip
{
    ChipKind kind = ChipKind::None;
    // I2cEeprom: the row (a generic type, the 2 Mbit class or a part number's parameters).
    EEPROM eeprom{};
    // SpiFlash: the part; nullptr with kind SpiFlash means "whatever answers".
    const spi::Part *flash = nullptr;
    const spieeprom::Part *spiEeprom = nullptr;
    // Microwire: the part and its organisation.
    microwire::Chip microwire;

    bool isValid() const;
    // The name the user knows it by ("24c64", "24LC512", "W25Q64", "93C66 x16").
    QString name() const;
    // Bytes; 0 for a flash chosen as "whatever answers" until it is found.
    uint32_t size() const;
    // The smallest unit a write or an erase changes at once (page, sector or word), for
    // messages and cancel borders.
    uint32_t writeUnit() const;

    // Resolves a name as printed on a chip, case ignored, in the order the command line has
    // always taken: an SPI flash part, a 24Cxx generic type or part number, a 25xx/95xx part,
    // a 93Cxx part. orgBits (8 or 16, 0: not given) is a 93Cxx's organisation. An invalid chip
    // when nothing matches, with *why saying what is missing (unknown name with the closest
    // known ones, the organisation of a 93Cxx "C" part, a width the part does not have).
    // "auto" is no chip: the caller detects it (detectAnyChip) or takes autoFlash().
    static ChosenChip fromName(const QString &name, int orgBits = 0, QString *why = nullptr);
    static ChosenChip autoFlash();
};

bool operator==(const ChosenChip &a, const ChosenChip &b);
inline bool operator!=(const ChosenChip &a, const ChosenChip &b)
{
    return !(a == b);
}

// What a write or an erase changed, for the summary line.
struct ChipWriteStats
{
    int unitsErased = 0;    // sectors or blocks (flash), words (93Cxx ERASE)
    int unitsWritten = 0;   // pages or words programmed
    QString unitName;       // what unitsWritten counts: "page", "word"; singular
    QString erasedUnitName; // what unitsErased counts: "sector", "word"; singular
};

// One chip of one family on an open adapter. Every range is in chip bytes.
class ChipFamily
{
public:
    virtual ~ChipFamily() = default;

    virtual ChipKind kind() const = 0;
    // The chip worked on once prepare() has found it: its name and size.
    virtual QString name() const = 0;
    virtual uint32_t size() const = 0;

    // Presence first (an empty socket is NoChip before any data moves), then what the family
    // can check without writing: a flash's ID against the chosen part, an EEPROM's pre-check.
    // A family whose every operation checks presence itself (the 24Cxx) sends nothing here.
    virtual ChipResult prepare() = 0;
    virtual ChipResult read(uint32_t offset, uint32_t length, QByteArray *image) = 0;
    // The read after a write or a compare found differences, to mark them: the bytes only,
    // without the comparison of the socket with the chosen type (and its question) that
    // read() makes first.
    virtual ChipResult readWithoutCheck(uint32_t offset, uint32_t length, QByteArray *image)
    {
        return read(offset, length, image);
    }
    // Writes only what differs where the family can tell, then verifies unless told not to.
    virtual ChipResult write(uint32_t offset, const QByteArray &image) = 0;
    // wholeChip (when given) takes the whole chip's bytes read on the way, so the caller can
    // mark differences without reading again.
    virtual ChipResult verify(uint32_t offset, const QByteArray &image,
                              QByteArray *wholeChip = nullptr) = 0;
    virtual ChipResult compare(uint32_t offset, const QByteArray &image,
                               QByteArray *wholeChip = nullptr) = 0;
    // Every byte of the range becomes 0xFF (a flash's cut sectors are read, merged, written).
    virtual ChipResult erase(uint32_t offset, uint32_t length) = 0;
    virtual ChipResult blankCheck(uint32_t offset, uint32_t length) = 0;

    virtual ChipWriteStats lastWriteStats() const { return {}; }
};

// Runs work on the chosen chip in the operation frame (configure, connect, prepare, work,
// close). *connected, when given, tells whether the adapter answered. A chip that is not
// valid, or of a family the engine does not drive yet, is Usage before the adapter is opened.
// A 24Cxx part number's row brings its bus speed and polling unless settings.part is set.
ChipResult runOnChip(const ChosenChip &chip, const ChipSettings &settings, const ChipEvents &events,
                     const std::function<ChipResult(ChipFamily &)> &work,
                     bool *connected = nullptr);

// Detect over every family that can be detected without writing: a flash by its JEDEC ID
// (the 25xx EEPROM by its write-enable latch joins here once its session does), then the I2C
// bus, each in a frame of its own. chip is what was found (invalid when the type cannot be
// told; a flash known only by its SFDP table is autoFlash()); lines say what was found and
// how, for a person: the flash's ID, size, page, voltage and protection, or the bus's findings
// (findingLines). The result is the flash's when one answered (Usage: an ID the program cannot
// work with), else the bus's (NoChip: nothing anywhere); an adapter failure ends it at once.
struct ChipDetection
{
    ChosenChip chip;
    QStringList lines;
    // The findings themselves, for a caller that shows more than the lines: the flash's ID,
    // SFDP and protection (id all zero when no flash was asked), the I2C bus's answers.
    SpiDetection flash;
    ChipFinding eeprom;
    // Why no flash answered, when none did (the I2C bus was looked at then).
    QString noFlash;
};
ChipResult detectAnyChip(const ChipSettings &settings, const ChipEvents &events,
                         ChipDetection *found, bool *connected = nullptr);

#endif // CHIPFAMILY_H
