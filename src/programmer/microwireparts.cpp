#include "programmer/microwireparts.h"

#include "programmer/partnumbers.h"

namespace microwire {

namespace {

constexpr auto X8 = OrgKind::X8Only;
constexpr auto X16 = OrgKind::X16Only;
constexpr auto Pin = OrgKind::OrgPin;

// Address bits in x8 organisation by size: 93C46 7, 93C56/66 9, 93C76/86 11.
constexpr uint8_t addressBits(uint32_t size)
{
    return size <= 128 ? 7 : size <= 512 ? 9 : 11;
}

constexpr char mc46[] = "Microchip 93AA46A/B/C, 93LC46A/B/C, 93C46A/B/C data sheet";
constexpr char mc56[] = "Microchip 93AA56A/B/C, 93LC56A/B/C, 93C56A/B/C data sheet";
constexpr char mc66[] = "Microchip 93AA66A/B/C, 93LC66A/B/C, 93C66A/B/C data sheet";
constexpr char mc76[] = "Microchip 93AA76A/B/C, 93LC76A/B/C, 93C76A/B/C data sheet (PE pin on C)";
constexpr char mc86[] = "Microchip 93AA86A/B/C, 93LC86A/B/C, 93C86A/B/C data sheet (PE pin on C)";
constexpr char st[] = "ST M93C86/M93C76/M93C66/M93C56/M93C46 data sheet (5 ms programming "
                      "cycle, entire memory included)";
constexpr char at466[] = "Atmel AT93C46/56/57/66 data sheet (tWP 10 ms max; ERAL/WRAL bounded "
                         "by it)";
constexpr char at86[] = "Atmel AT93C86 / Microchip AT93C86A data sheets (write cycle within 10 ms; "
                        "ERAL/WRAL bounded by it)";
constexpr char at566b[] = "Microchip AT93C56B/AT93C66B data sheet (5 ms, 1.7-5.5 V)";
constexpr char generic[] = "cautious class: the slowest write cycle and bulk timing of the rows "
                           "above, ORG pin, PE held high";

constexpr char aa[] = "1.8-5.5 V";
constexpr char lc[] = "2.5-5.5 V";
constexpr char c5[] = "4.5-5.5 V";
constexpr char stPlain[] = "4.5-5.5 V";
constexpr char stW[] = "2.5-5.5 V";
constexpr char stR[] = "1.8-5.5 V";
constexpr char atV[] = "4.5-5.5 V; 2.7-5.5 V (-2.7); 1.8-5.5 V (-1.8)";

// Microchip: 93AA and 93LC take 6 ms a word, 93C 2 ms; ERAL 6 ms and WRAL 15 ms, both only at
// 4.5-5.5 V; the C parts of the 76 and 86 have the PE pin.
#define MC(num, gen, size, kind, ms, volt, sheet)                                                  \
    {                                                                                              \
        num, "Microchip", gen, size, kind, addressBits(size), ms, 6, 15, true,                     \
            (size >= 1024 && kind == Pin), volt, sheet                                             \
    }
#define MC_SIZE(n, gen, size, sheet)                                                               \
    MC("93AA" n "A", gen, size, X8, 6, aa, sheet), MC("93AA" n "B", gen, size, X16, 6, aa, sheet), \
        MC("93AA" n "C", gen, size, Pin, 6, aa, sheet),                                            \
        MC("93LC" n "A", gen, size, X8, 6, lc, sheet),                                             \
        MC("93LC" n "B", gen, size, X16, 6, lc, sheet),                                            \
        MC("93LC" n "C", gen, size, Pin, 6, lc, sheet),                                            \
        MC("93C" n "A", gen, size, X8, 2, c5, sheet),                                              \
        MC("93C" n "B", gen, size, X16, 2, c5, sheet),                                             \
        MC("93C" n "C", gen, size, Pin, 2, c5, sheet)
#define ST(num, gen, size, volt)                                                                   \
    {                                                                                              \
        num, "ST", gen, size, Pin, addressBits(size), 5, 5, 5, false, false, volt, st              \
    }
#define ST_SIZE(n, gen, size)                                                                      \
    ST("M93C" n, gen, size, stPlain), ST("M93C" n "-W", gen, size, stW),                           \
        ST("M93C" n "-R", gen, size, stR)
#define AT(num, gen, size, ms, volt, sheet)                                                        \
    {                                                                                              \
        num, "Atmel", gen, size, Pin, addressBits(size), ms, ms, ms, true, false, volt, sheet      \
    }
#define GENERIC(num, size)                                                                         \
    {                                                                                              \
        num, "generic", num, size, Pin, addressBits(size), 10, 15, 15, true, size >= 1024, c5,     \
            generic                                                                                \
    }

const Part table[] = {
    MC_SIZE("46", "93c46", 128, mc46),
    MC_SIZE("56", "93c56", 256, mc56),
    MC_SIZE("66", "93c66", 512, mc66),
    MC_SIZE("76", "93c76", 1024, mc76),
    MC_SIZE("86", "93c86", 2048, mc86),
    ST_SIZE("46", "93c46", 128),
    ST_SIZE("56", "93c56", 256),
    ST_SIZE("66", "93c66", 512),
    ST_SIZE("76", "93c76", 1024),
    ST_SIZE("86", "93c86", 2048),
    AT("AT93C46", "93c46", 128, 10, atV, at466),
    AT("AT93C56", "93c56", 256, 10, atV, at466),
    AT("AT93C66", "93c66", 512, 10, atV, at466),
    AT("AT93C86", "93c86", 2048, 10, atV, at86),
    AT("AT93C86A", "93c86", 2048, 10, "1.8-5.5 V; 2.7-5.5 V", at86),
    AT("AT93C56B", "93c56", 256, 5, "1.7-5.5 V", at566b),
    AT("AT93C66B", "93c66", 512, 5, "1.7-5.5 V", at566b),
    GENERIC("93C46", 128),
    GENERIC("93C56", 256),
    GENERIC("93C66", 512),
    GENERIC("93C76", 1024),
    GENERIC("93C86", 2048),
};
constexpr int count = sizeof table / sizeof table[0];

#undef MC
#undef MC_SIZE
#undef ST
#undef ST_SIZE
#undef AT
#undef GENERIC

// What may follow the number on a package: a suffix after '-' or '/', or Microchip's older
// marking with the temperature letter run on ("93LC46BI/SN"). ST's numbers with a dash
// ("M93C46-W") take anything after them.
bool suffixAllowed(const QString &rest, const QString &number)
{
    if (number.contains(QLatin1Char('-')) || partnumbers::dashOrSlashSuffix(rest, number))
        return true;
    return rest.size() >= 2 && (rest.at(0) == QLatin1Char('I') || rest.at(0) == QLatin1Char('E')) &&
           rest.at(1) == QLatin1Char('/');
}

} // namespace

bool Part::allows(Org o) const
{
    switch (org) {
    case OrgKind::X8Only:
        return o == Org::X8;
    case OrgKind::X16Only:
        return o == Org::X16;
    case OrgKind::OrgPin:
        return true;
    }
    return false;
}

int Chip::addressBits() const
{
    if (!part)
        return 0;
    return part->addressBitsX8 - (org == Org::X16 ? 1 : 0);
}

uint32_t Chip::words() const
{
    return part ? part->size / (org == Org::X16 ? 2u : 1u) : 0;
}

const Part *parts()
{
    return table;
}

int partCount()
{
    return count;
}

const Part *findPart(const QString &number)
{
    return partnumbers::longestPrefix(table, count, number, suffixAllowed);
}

QVector<const Part *> searchParts(const QString &text)
{
    return partnumbers::containing(table, count, text);
}

Resolve resolveChip(const QString &name, int orgBits, Chip *chip)
{
    const Part *part = findPart(name);
    if (!part)
        return Resolve::Unknown;
    Org org;
    if (orgBits == 8 || orgBits == 16) {
        org = Org(orgBits);
        if (!part->allows(org))
            return Resolve::WrongOrganisation;
    } else if (part->org == OrgKind::X8Only) {
        org = Org::X8;
    } else if (part->org == OrgKind::X16Only) {
        org = Org::X16;
    } else {
        return Resolve::NeedsOrganisation;
    }
    chip->part = part;
    chip->org = org;
    return Resolve::Ok;
}

} // namespace microwire
