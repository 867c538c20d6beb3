#include "programmer/flashplan.h"

namespace spi {

namespace {

constexpr char erased = char(0xFF);

bool allErased(const QByteArray &a, int from, int n)
{
    for (int i = from; i < from + n; ++i) {
        if (a.at(i) != erased)
            return false;
    }
    return true;
}

// Whether a bit goes from 0 to 1 somewhere in [from, from + n): only an erase does that.
bool setsBits(const QByteArray &current, const QByteArray &wanted, int from, int n)
{
    for (int i = from; i < from + n; ++i) {
        const uint8_t want = uint8_t(wanted.at(i));
        if ((uint8_t(current.at(i)) & want) != want)
            return true;
    }
    return false;
}

uint8_t sectorOpcode(const Geometry &g)
{
    const uint32_t sector = g.sector();
    return sector == 4096 ? g.erase4kOpcode : sector == 32768 ? opErase32k : opErase64k;
}

} // namespace

int WritePlan::sectorsErased(const Geometry &g) const
{
    if (chipErase)
        return int(g.size / g.sector());
    int n = 0;
    for (const WriteUnit &u : units) {
        if (u.eraseOpcode != 0)
            n += int(u.size / g.sector());
    }
    return n;
}

int WritePlan::pagesProgrammed() const
{
    int n = 0;
    for (const WriteUnit &u : units)
        n += u.pages.size();
    return n;
}

WritePlan planWrite(const Geometry &g, uint32_t first, const QByteArray &current, uint32_t offset,
                    const QByteArray &image)
{
    WritePlan plan;
    plan.first = first;
    plan.wanted = current;
    plan.wanted.replace(int(offset - first), image.size(), image);
    const QByteArray &wanted = plan.wanted;
    const int sector = int(g.sector());
    const int page = g.page;
    for (int base = 0; base + sector <= wanted.size(); base += sector) {
        if (current.mid(base, sector) == wanted.mid(base, sector))
            continue;
        WriteUnit unit;
        unit.address = first + uint32_t(base);
        unit.size = uint32_t(sector);
        const bool erase = setsBits(current, wanted, base, sector);
        if (erase)
            unit.eraseOpcode = sectorOpcode(g);
        for (int p = base; p < base + sector; p += page) {
            // After an erase a page of 0xFF is done; without one, only what differs is sent.
            const bool skip =
                erase ? allErased(wanted, p, page) : current.mid(p, page) == wanted.mid(p, page);
            if (!skip)
                unit.pages << first + uint32_t(p);
        }
        if (!plan.verify.isEmpty() &&
            plan.verify.last().address + plan.verify.last().length == unit.address)
            plan.verify.last().length += unit.size;
        else
            plan.verify << FlashRange{unit.address, unit.size};
        plan.units << unit;
    }
    return plan;
}

} // namespace spi
