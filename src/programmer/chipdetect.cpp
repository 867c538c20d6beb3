#include "programmer/chipdetect.h"

#include "programmer/ch341a.h"
#include "programmer/ch341connection.h"
#include "programmer/chipack.h"
#include "programmer/chipcommands.h"
#include "programmer/chipread.h"
#include "programmer/chipsession.h"
#include "programmer/eepromparts.h"

#include <QCoreApplication>

#include <libusb.h>

#include <algorithm>

namespace {

constexpr int firstAddress = 0x50;
constexpr int lastMemoryAddress = 0x57;
constexpr int lastIdAddress = 0x5F;
// Bytes compared at each place: one read block, long enough that a match is no accident.
constexpr uint32_t window = readBlockBytes;
// The check before an operation compares one IN packet's worth.
constexpr int glanceBytes = ch341::packetLength;
// Where a Microchip UID part keeps its maker code, counted back from the end of the array.
constexpr uint32_t makerCodeFromEnd = 6;
constexpr uint8_t microchipCode = 0x29;

QString hex2(int value)
{
    return QStringLiteral("0x%1").arg(value, 2, 16, QLatin1Char('0'));
}

QString hexAddress(uint32_t value)
{
    return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
}

bool uniform(const QByteArray &bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [&](char c) { return c == bytes.at(0); });
}

// The bus traffic of the probes: single acknowledge polls and one-block reads in a chosen
// addressing form. Any failed transfer is remembered and ends the probing.
class Prober
{
public:
    explicit Prober(const Ch341Connection &link) : m_link(link) {}

    bool failed = false;

    bool answers(int address)
    {
        if (failed)
            return false;
        uint8_t poll[ch341::packetLength];
        const size_t len = appendAckPoll(poll, 0, static_cast<uint8_t>(address << 1), 0);
        int rc = m_link.send(poll, static_cast<int>(len));
        if (rc < 0) {
            failed = true;
            return false;
        }
        const bool ack = readAckStatus(m_link, &rc);
        failed = rc < 0;
        return ack && !failed;
    }

    // One block from address in the given form: addressBytes after the device select, the
    // bits above them in the select as blockMask/blockShift say.
    QByteArray read(int addressBytes, uint32_t address, uint8_t blockMask = 0,
                    uint8_t blockShift = 0)
    {
        if (failed)
            return QByteArray();
        EEPROM form{"probe", addressBytes == 1 ? 2048u : 262144u, 8,
                    static_cast<uint8_t>(addressBytes), blockMask};
        if (addressBytes == 1 && blockMask == 0)
            form.i2c_addr_mask = 0x07;
        form.block_shift = blockShift;
        const ChipResult result = readIntoStaging(m_link, form, address, window, ChipEvents());
        if (!result.ok()) {
            failed = true;
            return QByteArray();
        }
        return staged(window);
    }

    // length bytes (whole blocks) from address, read as the chosen chip reads them.
    QByteArray readAs(const EEPROM &chip, uint32_t address, uint32_t length)
    {
        if (failed)
            return QByteArray();
        const ChipResult result = readIntoStaging(m_link, chip, address, length, ChipEvents());
        if (!result.ok()) {
            failed = true;
            return QByteArray();
        }
        return staged(length);
    }

    // 32 bytes in one command packet and one IN packet: the pre-operation check's read, a
    // quarter of a block's bus time. START, select, address, repeated START, read select,
    // 31 bytes acknowledged, the last not, STOP.
    QByteArray glance(int addressBytes, uint32_t address)
    {
        if (failed)
            return QByteArray();
        const uint8_t dev =
            deviceSelect(address, static_cast<uint16_t>(addressBytes), addressBytes == 1 ? 7 : 0);
        uint8_t cmd[ch341::packetLength];
        size_t n = 0;
        cmd[n++] = ch341::cmdI2cStream;
        cmd[n++] = ch341::staStart;
        cmd[n++] = static_cast<uint8_t>(ch341::staOut + 1 + addressBytes);
        cmd[n++] = dev;
        if (addressBytes == 2)
            cmd[n++] = static_cast<uint8_t>(address >> 8);
        cmd[n++] = static_cast<uint8_t>(address);
        cmd[n++] = ch341::staStart;
        cmd[n++] = ch341::staOut | 1;
        cmd[n++] = static_cast<uint8_t>(dev | 1);
        cmd[n++] = static_cast<uint8_t>(ch341::staIn | (glanceBytes - 1));
        cmd[n++] = ch341::staIn;
        cmd[n++] = ch341::staStop;
        cmd[n++] = ch341::staEnd;
        int done = 0;
        uint8_t reply[ch341::packetLength] = {};
        if (m_link.send(cmd, static_cast<int>(n)) < 0 ||
            m_link.receive(reply, sizeof reply, &done) < 0 || done != glanceBytes) {
            failed = true;
            return QByteArray();
        }
        return QByteArray(reinterpret_cast<const char *>(reply), glanceBytes);
    }

private:
    QByteArray staged(uint32_t length) const
    {
        return QByteArray(reinterpret_cast<const char *>(m_link.staging()->data()),
                          static_cast<int>(length));
    }

    const Ch341Connection &m_link;
};

QString genericName(uint32_t size)
{
    for (int i = 0; i < chipTypeCount; ++i) {
        if (eepromlist[i].size == size)
            return QString::fromLatin1(eepromlist[i].name);
    }
    if (size == genericTwoMbit.size)
        return QString::fromLatin1(genericTwoMbit.name);
    return QString();
}

// The generic types, and the 24xx1025 layout, that answer at exactly these addresses.
QStringList typesAnsweringAt(const QVector<int> &memoryAnswers, int addressBytes)
{
    QStringList names;
    auto consider = [&](const EEPROM &chip, const QString &name) {
        if (addressBytes != 0 && chip.addr_size != addressBytes)
            return;
        if (expectedAnswers(chip) == memoryAnswers)
            names << name;
    };
    for (int i = 0; i < chipTypeCount; ++i)
        consider(eepromlist[i], QString::fromLatin1(eepromlist[i].name));
    consider(genericTwoMbit, QString::fromLatin1(genericTwoMbit.name));
    if (const EepromPart *part = findEepromPart(QStringLiteral("24LC1025")))
        consider(part->chip(), QStringLiteral("24xx1025"));
    return names;
}

QVector<int> memoryAnswersOf(const QVector<int> &answers)
{
    QVector<int> memory;
    for (int a : answers) {
        if (a <= lastMemoryAddress)
            memory << a;
    }
    return memory;
}

QString describe(const QStringList &types)
{
    if (types.isEmpty())
        return QCoreApplication::translate("ChipEngine", "a chip of no known type");
    QStringList each;
    for (const QString &type : types)
        each << QCoreApplication::translate("ChipEngine", "a %1").arg(type);
    if (each.size() == 1)
        return each.first();
    return QCoreApplication::translate("ChipEngine", "%1 or %2")
        .arg(each.mid(0, each.size() - 1).join(QStringLiteral(", ")), each.last());
}

} // namespace

QVector<int> expectedAnswers(const EEPROM &chip)
{
    QVector<int> addresses;
    for (int block = 0; block <= chip.i2c_addr_mask; ++block) {
        if ((block & ~chip.i2c_addr_mask) == 0)
            addresses << (firstAddress | (block << chip.block_shift));
    }
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

ChipFinding detectChip(const Ch341Connection &link)
{
    ChipFinding f;
    Prober bus(link);
    for (int a = firstAddress; a <= lastIdAddress; ++a) {
        if (bus.answers(a))
            f.answers << a;
    }
    f.transferFailed = bus.failed;
    const QVector<int> memory = memoryAnswersOf(f.answers);
    if (bus.failed || memory.isEmpty())
        return f;
    for (int a : f.answers) {
        if (a > lastMemoryAddress) {
            f.idAddress = a;
            f.notes << QCoreApplication::translate("ChipEngine",
                                                   "an ID / serial-number page answers at %1")
                           .arg(hex2(a));
            break;
        }
    }
    if (!memory.contains(firstAddress)) {
        f.notes << QCoreApplication::translate(
            "ChipEngine", "nothing answers at 0x50: the chip's address pins are not "
                          "all low, its type cannot be told");
        return f;
    }

    // A chip with two address bytes takes a single one as the start of an address it never
    // completes and reads on from where it was, so two such reads of 0x00 differ.
    const QByteArray one = bus.read(1, 0);
    const QByteArray oneAgain = bus.read(1, 0);
    QByteArray two; // 128 bytes from 0x0000 in the two-byte form, read when needed
    if (one == oneAgain && !uniform(one)) {
        f.addressBytes = 1;
        f.notes << QCoreApplication::translate(
                       "ChipEngine", "one address byte: two reads of 0x00 gave the same %1 bytes")
                       .arg(window);
    } else if (one != oneAgain) {
        f.addressBytes = 2;
        f.notes << QCoreApplication::translate(
            "ChipEngine", "two address bytes: the chip ignored a one-byte address");
    } else {
        two = bus.read(2, 0);
        if (!uniform(two) && two != one) {
            f.addressBytes = 2;
            f.notes << QCoreApplication::translate(
                "ChipEngine", "two address bytes: a two-byte address found data a "
                              "one-byte address did not");
        }
    }
    f.transferFailed = bus.failed;
    if (bus.failed)
        return f;
    if (f.addressBytes == 0) {
        f.blank = true;
        f.candidates = typesAnsweringAt(memory, 0);
        f.notes << QCoreApplication::translate(
                       "ChipEngine", "size cannot be told from a blank chip: every byte read is "
                                     "0x%1")
                       .arg(static_cast<uint8_t>(one.at(0)), 2, 16, QLatin1Char('0'));
        return f;
    }

    EEPROM layout{"detected", 0, 8, static_cast<uint8_t>(f.addressBytes), 0};
    if (f.addressBytes == 1) {
        // Each 256-byte block of a 24c04 … 24c16 answers at its own address.
        int run = 1;
        while (firstAddress + run <= lastMemoryAddress && memory.contains(firstAddress + run))
            ++run;
        int blocks = 1;
        while (blocks * 2 <= run)
            blocks *= 2;
        f.size = 256u * static_cast<uint32_t>(blocks);
        layout.i2c_addr_mask = static_cast<uint8_t>(blocks - 1);
        if (blocks == 1 && bus.read(1, 0x80) == one) {
            f.size = 128;
            f.notes << QCoreApplication::translate("ChipEngine",
                                                   "size 128: reads of 0x80 repeat those of 0x00");
        } else if (blocks == 1) {
            f.notes << QCoreApplication::translate(
                "ChipEngine", "size 256: reads of 0x80 differ from those of 0x00, "
                              "only 0x50 answers");
        } else {
            f.notes << QCoreApplication::translate(
                           "ChipEngine", "size %1: %2 blocks of 256 bytes answer at 0x50-%3")
                           .arg(f.size)
                           .arg(blocks)
                           .arg(hex2(firstAddress + blocks - 1));
        }
    } else {
        if (two.isEmpty())
            two = bus.read(2, 0);
        if (uniform(two)) {
            f.blank = true;
            f.candidates = typesAnsweringAt(memory, 2);
            f.notes << QCoreApplication::translate(
                "ChipEngine", "size cannot be told from a blank chip: the bytes from "
                              "0x0000 are all alike");
            f.transferFailed = bus.failed;
            return f;
        }
        for (uint32_t size = 4096; size <= 0x8000 && f.size == 0; size *= 2) {
            if (bus.read(2, size) == two) {
                f.size = size;
                f.notes << QCoreApplication::translate(
                               "ChipEngine", "size %1: reads of %2 repeat those of 0x0000 (%3 "
                                             "bytes compared)")
                               .arg(size)
                               .arg(hexAddress(size))
                               .arg(window);
            }
        }
        if (f.size == 0) {
            const bool b1 = memory.contains(0x51);
            const bool b2 = memory.contains(0x52) && memory.contains(0x53);
            if (b1 && b2) {
                f.size = 262144;
                layout.i2c_addr_mask = 0x03;
                f.notes << QCoreApplication::translate(
                    "ChipEngine", "size 262144: four 64 KiB blocks answer at 0x50-0x53");
            } else if (b1) {
                f.size = 131072;
                layout.i2c_addr_mask = 0x01;
                f.notes << QCoreApplication::translate(
                    "ChipEngine", "size 131072: the upper half answers at 0x51 (A16 in "
                                  "b1: AT24CM01, AT24C1024B, M24M01, BR24G1M)");
            } else if (memory.contains(0x54)) {
                f.size = 131072;
                layout.i2c_addr_mask = 0x01;
                layout.block_shift = 2;
                f.notes << QCoreApplication::translate(
                    "ChipEngine", "size 131072: the upper half answers at 0x54 (A16 in "
                                  "b3: 24AA1025, 24LC1025, 24FC1025; choose one of "
                                  "those, not the 24c1024)");
            } else {
                f.size = 65536;
                f.notes << QCoreApplication::translate(
                    "ChipEngine", "size 65536: no read below 0x8000 repeats those of "
                                  "0x0000, only 0x50 answers");
            }
        }
    }
    f.type = genericName(f.size);

    // Microchip's UID parts keep their maker and density codes at the end of the array.
    layout.size = f.size;
    const uint32_t top = f.size - window;
    const QByteArray last = bus.read(f.addressBytes, top, layout.i2c_addr_mask, layout.block_shift);
    if (!bus.failed && static_cast<uint8_t>(last.at(static_cast<int>(window - makerCodeFromEnd))) ==
                           microchipCode) {
        f.uid = true;
        f.densityCode =
            static_cast<uint8_t>(last.at(static_cast<int>(window - makerCodeFromEnd + 1)));
        f.notes << QCoreApplication::translate(
                       "ChipEngine", "Microchip UID part: maker code 0x29 at %1, density code %2")
                       .arg(hexAddress(f.size - makerCodeFromEnd))
                       .arg(hex2(f.densityCode));
    }
    f.transferFailed = bus.failed;
    return f;
}

QString chipMismatch(const Ch341Connection &link, const EEPROM &chosen, bool *transferFailed,
                     int *alike)
{
    if (alike)
        *alike = -1;
    // Only addresses the chosen type answers at are polled (0x50 already was, by the
    // presence probe): a poll of an empty address would be a needless select on the bus of
    // every operation. The reads are the same few on every chip of the chosen type.
    Prober bus(link);
    struct Report
    {
        Prober &bus;
        bool *out;
        ~Report()
        {
            if (out)
                *out = bus.failed;
        }
    } report{bus, transferFailed};
    const QString name = QString::fromLatin1(chosen.name);
    const QVector<int> expected = expectedAnswers(chosen);
    for (int a : expected) {
        if (a == firstAddress || bus.answers(a) || bus.failed)
            continue;
        // Only now is every memory address polled: the line names what does answer.
        QVector<int> found{firstAddress};
        for (int b = firstAddress + 1; b <= lastMemoryAddress && !bus.failed; ++b) {
            if (b != a && bus.answers(b))
                found << b;
        }
        if (bus.failed)
            return QString();
        QStringList where;
        for (int b : found)
            where << hex2(b);
        return QCoreApplication::translate("ChipEngine",
                                           "the socket seems to hold %1 (it answers at %2, "
                                           "nothing at %3), not the chosen %4")
            .arg(describe(typesAnsweringAt(found, chosen.addr_size)), where.join(QLatin1Char(' ')),
                 hex2(a), name);
    }
    if (bus.failed)
        return QString();

    if (chosen.addr_size == 1) {
        QByteArray one = bus.glance(1, 0);
        QByteArray again = bus.glance(1, 0);
        QByteArray upper = chosen.size == 256 ? bus.glance(1, 0x80) : QByteArray();
        if (bus.failed)
            return QString();
        if (one == again && uniform(one)) {
            // A chip that starts uniform: look over the chosen type's first block, twice. A
            // chip with two address bytes reads on from where it was, so the two differ
            // unless all it shows is alike.
            const uint32_t span = std::min<uint32_t>(chosen.size, 256);
            one = bus.readAs(chosen, 0, span);
            again = bus.readAs(chosen, 0, span);
            if (bus.failed)
                return QString();
            if (one == again && uniform(one)) {
                if (alike)
                    *alike = static_cast<uint8_t>(one.at(0));
                return QString();
            }
            upper = chosen.size == 256 ? one.mid(0x80) : QByteArray();
            one = one.left(upper.isEmpty() ? one.size() : 0x80);
            again = again.left(one.size());
        }
        if (one != again) {
            return QCoreApplication::translate(
                       "ChipEngine",
                       "the socket seems to hold a chip with two address bytes (24c32 "
                       "or larger), not the chosen %1")
                .arg(name);
        }
        if (upper == one) {
            return QCoreApplication::translate(
                       "ChipEngine", "the socket seems to hold a 24c01 (its reads wrap at 0x80), "
                                     "not the chosen %1")
                .arg(name);
        }
        return QString();
    }

    const QString oneAddressByte =
        QCoreApplication::translate("ChipEngine",
                                    "the socket seems to hold a chip with one address byte "
                                    "(24c01 … 24c16), not the chosen %1")
            .arg(name);
    // The place the comparisons start from: 0, or for a chip that starts uniform the first
    // 32 bytes that are not, within the smallest chip with two address bytes.
    uint32_t from = 0;
    QByteArray start = bus.glance(2, 0);
    if (bus.failed)
        return QString();
    if (uniform(start)) {
        const uint32_t span = std::min<uint32_t>(chosen.size, 4096);
        const QByteArray wide = bus.readAs(chosen, 0, span);
        if (bus.failed)
            return QString();
        while (from < span && uniform(wide.mid(int(from), glanceBytes)))
            from += glanceBytes;
        if (from == span) {
            if (alike)
                *alike = static_cast<uint8_t>(wide.at(0));
            return QString();
        }
        start = bus.glance(2, from);
        if (bus.failed)
            return QString();
        // A chip with two address bytes reads the same place the same way however the read
        // is cut; one with a single byte reads from the high address byte on.
        if (start != wide.mid(int(from), glanceBytes))
            return oneAddressByte;
    }
    const QByteArray further = bus.glance(2, from ^ 0x80);
    const uint32_t half = std::min<uint32_t>(chosen.size / 2, 0x8000);
    const QByteArray middle = chosen.size > 4096 ? bus.glance(2, from + half) : QByteArray();
    if (bus.failed)
        return QString();
    if (start == further) {
        // One address byte: the first byte was the address and the second data, so the read
        // starts one byte further on; with the high byte one more it starts two bytes on.
        const QByteArray shifted = bus.glance(2, from + 0x0100);
        if (!bus.failed && shifted.left(glanceBytes - 1) == start.mid(1))
            return oneAddressByte;
    }
    if (middle == start) {
        uint32_t size = 4096;
        while (size < half && bus.glance(2, from + size) != start)
            size *= 2;
        return QCoreApplication::translate(
                   "ChipEngine",
                   "the socket seems to hold a %1 (its reads wrap at %2), not the chosen %3")
            .arg(genericName(size), hexAddress(size), name);
    }
    return QString();
}

QStringList findingLines(const ChipFinding &f)
{
    QStringList lines;
    QStringList where;
    for (int a : f.answers)
        where << hex2(a);
    const QString unknown = QStringLiteral("unknown");
    lines << QStringLiteral("answers at: %1")
                 .arg(where.isEmpty() ? QStringLiteral("none") : where.join(QLatin1Char(' ')));
    lines << QStringLiteral("address bytes: %1")
                 .arg(f.addressBytes ? QString::number(f.addressBytes) : unknown);
    lines << QStringLiteral("size: %1").arg(f.size ? QString::number(f.size) : unknown);
    lines << QStringLiteral("type: %1").arg(f.type.isEmpty() ? unknown : f.type);
    if (f.blank) {
        lines << QCoreApplication::translate("ChipEngine",
                                             "size cannot be told from a blank chip; it may be %1")
                     .arg(f.candidates.join(QStringLiteral(", ")));
    }
    if (f.uid) {
        lines << QStringLiteral("maker code: 0x29 (Microchip), density code: %1")
                     .arg(hex2(f.densityCode));
    }
    for (const QString &note : f.notes)
        lines << QStringLiteral("how: ") + note;
    return lines;
}
