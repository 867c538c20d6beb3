/*
 * Parses an SFDP table read from a serial flash into SfdpInfo. It checks the header, finds the
 * basic parameter table through the first parameter header, then reads the addressing mode,
 * density, erase types and, when present, page size. Any failed check returns an info holding only
 * the problem text, which summary prints as one line.
 */
#include "programmer/sfdp.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace spi {

namespace {

uint32_t le32(const QByteArray &t, int at)
{
    // The bytes are little-endian: the loop starts at the highest byte, so t[at] ends in the low
    // eight bits. The caller keeps at+3 in range.
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(t.at(at + i));
    return v;
}

SfdpInfo invalid(const QString &problem)
{
    SfdpInfo info;
    info.problem = problem;
    return info;
}

} // namespace

SfdpInfo parseSfdp(const QByteArray &table)
{
    if (table.size() < 16 || !table.startsWith("SFDP"))
        return invalid(QCoreApplication::translate("ChipEngine", "no SFDP signature"));
    SfdpInfo info;
    info.minor = uint8_t(table.at(4));
    info.major = uint8_t(table.at(5));
    if (info.major != 1)
        return invalid(QCoreApplication::translate("ChipEngine", "SFDP major revision %1 is not 1")
                           .arg(info.major));
    // The first parameter header must be the basic table (ID 0xFF00).
    if (uint8_t(table.at(8)) != 0x00 || uint8_t(table.at(15)) != 0xFF)
        return invalid(QCoreApplication::translate(
            "ChipEngine", "the first parameter table is not the basic one"));
    // The header gives the table's length in DWORDs at byte 11 and a 24-bit little-endian byte
    // offset in bytes 12 to 14.
    const int dwords = uint8_t(table.at(11));
    const int pointer =
        int(uint8_t(table.at(12)) | uint8_t(table.at(13)) << 8 | uint8_t(table.at(14)) << 16);
    if (dwords < 9)
        return invalid(
            QCoreApplication::translate("ChipEngine", "the basic table has only %1 DWORDs")
                .arg(dwords));
    // After this check every dword(n) with n up to dwords lies within table, which is why DWORD 11
    // is read only when dwords is at least 11.
    if (pointer + dwords * 4 > table.size())
        return invalid(QCoreApplication::translate("ChipEngine",
                                                   "the basic table lies outside the bytes read"));
    auto dword = [&](int n) { return le32(table, pointer + (n - 1) * 4); };

    const uint32_t d1 = dword(1);
    // Bits 17 and 18 of DWORD 1 give the address width; the fourth value is refused.
    switch ((d1 >> 17) & 3) {
    case 0:
        info.addressing = SfdpInfo::ThreeOnly;
        break;
    case 1:
        info.addressing = SfdpInfo::ThreeOrFour;
        break;
    case 2:
        info.addressing = SfdpInfo::FourOnly;
        break;
    default:
        return invalid(QCoreApplication::translate("ChipEngine", "reserved addressing mode"));
    }
    const uint32_t d2 = dword(2);
    uint64_t bits = 0;
    // With bit 31 set, the rest is a power-of-two exponent; otherwise the value plus one is the
    // bit count. For example, 0x00FFFFFF gives 16777216 bits, a size of 2097152 bytes.
    if (d2 & 0x80000000u) {
        const uint32_t n = d2 & 0x7FFFFFFFu;
        if (n < 16 || n > 40)
            return invalid(
                QCoreApplication::translate("ChipEngine", "density 2^%1 bits out of range").arg(n));
        bits = uint64_t(1) << n;
    } else {
        bits = uint64_t(d2) + 1;
    }
    // The size must be whole bytes, fit in uint32_t and be at least 1 KiB.
    if (bits % 8 != 0 || bits / 8 > 0xFFFFFFFFull || bits / 8 < 1024)
        return invalid(
            QCoreApplication::translate("ChipEngine", "unusable density of %1 bits").arg(bits));
    info.size = uint32_t(bits / 8);

    for (int n = 8; n <= 9; ++n) {
        const uint32_t d = dword(n);
        for (int half = 0; half < 2; ++half) {
            // Each half of DWORDs 8 and 9 holds a size exponent in its low byte and the opcode in
            // its high byte. Exponent 0 marks an unused slot, and 12 means 4096 bytes.
            const uint8_t exponent = uint8_t(d >> (16 * half));
            const uint8_t opcode = uint8_t(d >> (16 * half + 8));
            if (exponent != 0 && exponent < 32)
                info.erases.append({uint32_t(1) << exponent, opcode});
        }
    }
    // Older tables may leave the erase types empty but name the 4 KiB opcode in DWORD 1.
    if (info.erases.isEmpty() && (d1 & 3) == 1)
        info.erases.append({4096, uint8_t(d1 >> 8)});
    if (info.erases.isEmpty())
        return invalid(QCoreApplication::translate("ChipEngine", "no erase type"));
    std::sort(
        info.erases.begin(), info.erases.end(),
        [](const SfdpInfo::EraseType &a, const SfdpInfo::EraseType &b) { return a.size < b.size; });
    if (dwords >= 11) {
        // Bits 4 to 7 of DWORD 11 are the page exponent, so 8 gives 256 bytes; 0 leaves page
        // unchanged.
        const int exponent = int((dword(11) >> 4) & 0x0F);
        if (exponent > 0)
            info.page = 1 << exponent;
    }
    info.valid = true;
    return info;
}

QString SfdpInfo::summary() const
{
    if (!valid)
        return QStringLiteral("SFDP: none (%1)").arg(problem);
    QStringList erase;
    for (const EraseType &e : erases)
        erase << QStringLiteral("%1 KiB (0x%2)")
                     .arg(e.size / 1024)
                     .arg(e.opcode, 2, 16, QLatin1Char('0'));
    const char *addr = addressing == ThreeOnly     ? "3-byte"
                       : addressing == ThreeOrFour ? "3- or 4-byte"
                                                   : "4-byte";
    return QStringLiteral("SFDP %1.%2: %3 KiB, page %4 bytes, erase %5, %6 addresses")
        .arg(major)
        .arg(minor)
        .arg(size / 1024)
        .arg(page)
        .arg(erase.join(QStringLiteral(", ")), QLatin1String(addr));
}

} // namespace spi
