#ifndef MICROWIREPARTS_H
#define MICROWIREPARTS_H

// 93Cxx Microwire EEPROMs by the number printed on them. The same size differs between makers
// in write cycle and supply, and in whether the word width is fixed ("A" x8, "B" x16) or set by
// the ORG pin ("C" and most ST and Atmel parts): for those the user must say which, since the
// two organisations address the same array in different units and a wrong guess reads garbage.

#include <QString>
#include <QVector>
#include <cstdint>

namespace microwire {

enum class Org : uint8_t
{
    X8 = 8,
    X16 = 16,
};

enum class OrgKind : uint8_t
{
    X8Only,  // "A" parts: no ORG pin
    X16Only, // "B" parts: no ORG pin
    OrgPin,  // the ORG pin picks: the user says which
};

struct Part
{
    const char *number; // as printed, without temperature or package suffix
    const char *maker;
    const char *generic; // the size class ("93c46")
    uint32_t size;       // bytes
    OrgKind org;
    uint8_t addressBitsX8; // x16 takes one fewer; on 56 and 76 the top bit is don't-care
    uint8_t writeCycleMs;  // WRITE and ERASE, worst case
    uint8_t eralMs;        // ERAL, worst case
    uint8_t wralMs;        // WRAL, worst case
    bool bulkOnlyAt5V;     // ERAL / WRAL work only at 4.5-5.5 V
    bool programEnablePin; // pin 7 (PE) must be high to write
    const char *voltage;   // supply range(s) as the data sheet gives them
    const char *datasheet;

    bool allows(Org org) const;
};

// A part in the organisation it is used in: what every command is built from.
struct Chip
{
    const Part *part = nullptr;
    Org org = Org::X8;

    bool isValid() const { return part && part->allows(org); }
    int wordBits() const { return int(org); }
    int addressBits() const;
    uint32_t words() const;
    uint32_t size() const { return part ? part->size : 0; }
};

const Part *parts();
int partCount();

// The part of that number, case ignored; a printed suffix after '-' or '/' ("93LC46B-I/P",
// "93LC46BI/SN") is allowed. nullptr when unknown.
const Part *findPart(const QString &number);
// Parts whose number contains text (case ignored), in table order.
QVector<const Part *> searchParts(const QString &text);

enum class Resolve : uint8_t
{
    Ok,
    Unknown,           // no such part
    NeedsOrganisation, // an ORG-pin part and no organisation given
    WrongOrganisation, // a fixed-width part asked for the other width
};
// The chip for a user's name and organisation (0 when none was given, or 8 / 16). A fixed-width
// part takes its own width when none is given.
Resolve resolveChip(const QString &name, int orgBits, Chip *chip);

} // namespace microwire

#endif // MICROWIREPARTS_H
