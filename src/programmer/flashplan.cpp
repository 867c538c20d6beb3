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
    const int sectors = wanted.size() / sector;
    enum Change : uint8_t
    {
        Same,
        Program, // only clears bits
        Erase,
    };
    QVector<Change> change(sectors, Same);
    bool everySectorErased = sectors > 0;
    for (int k = 0; k < sectors; ++k) {
        const int base = k * sector;
        if (current.mid(base, sector) != wanted.mid(base, sector))
            change[k] = setsBits(current, wanted, base, sector) ? Erase : Program;
        everySectorErased = everySectorErased && change[k] == Erase;
    }
    // Every sector of the chip is erased anyway: one chip erase does it, then every sector is
    // programmed over.
    plan.chipErase = everySectorErased && first == 0 && uint32_t(wanted.size()) == g.size;
    // The largest erase unit that lies in the range, starts at its own size and holds only
    // sectors that are erased anyway: no sector is erased that the write would keep.
    const auto erasedBlock = [&](int k, uint32_t block) {
        const int n = int(block) / sector;
        if (n <= 1 || (first + uint32_t(k * sector)) % block != 0 || k + n > sectors)
            return false;
        for (int i = k; i < k + n; ++i) {
            if (change[i] != Erase)
                return false;
        }
        return true;
    };
    for (int k = 0; k < sectors;) {
        if (change[k] == Same) {
            ++k;
            continue;
        }
        WriteUnit unit;
        unit.address = first + uint32_t(k * sector);
        unit.size = uint32_t(sector);
        const bool erase = change[k] == Erase;
        if (erase && !plan.chipErase) {
            unit.eraseOpcode = sectorOpcode(g);
            if ((g.erase & Erase64k) && erasedBlock(k, 65536)) {
                unit.size = 65536;
                unit.eraseOpcode = opErase64k;
            } else if ((g.erase & Erase32k) && erasedBlock(k, 32768)) {
                unit.size = 32768;
                unit.eraseOpcode = opErase32k;
            }
        }
        const int base = k * sector;
        for (int p = base; p < base + int(unit.size); p += page) {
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
        k += int(unit.size) / sector;
    }
    return plan;
}

} // namespace spi
