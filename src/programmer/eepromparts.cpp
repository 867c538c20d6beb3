#include "programmer/eepromparts.h"

#include "programmer/partnumbers.h"

#include <QStringList>

namespace {

constexpr uint32_t k1 = 128, k2 = 256, k4 = 512, k8 = 1024, k16 = 2048, k32 = 4096, k64 = 8192,
                   k128 = 16384, k256 = 32768, k512 = 65536, m1 = 131072, m2 = 262144;
constexpr auto Ack = WriteProtectKind::AcksData;
constexpr auto Nack = WriteProtectKind::NacksData;
constexpr auto Top = WriteProtectKind::TopQuarter;
constexpr auto Unst = WriteProtectKind::Unstated;

// One address byte up to 16 Kbit (the block bits A8-A10 ride in the device select), two above.
constexpr uint8_t ab(uint32_t size)
{
    return size <= k16 ? 1 : 2;
}
constexpr uint8_t blocks(uint32_t size)
{
    return size == k4    ? 0x01
           : size == k8  ? 0x03
           : size == k16 ? 0x07
           : size == m1  ? 0x01
           : size == m2  ? 0x03
                         : 0x00;
}

// number, maker, generic type, size, page, write cycle ms, kHz at >= 2.5 V, kHz below 2.5 V,
// write protect, ID page address, UID codes, data sheet. Block bits in b1 upwards unless the
// row says otherwise (the 24xx1025).
#define PART(num, maker, gen, size, page, ms, hi, lo, wp, id, uid, sheet)                          \
    {                                                                                              \
        num, maker, gen, size, page, ab(size), blocks(size), 0, ms, hi, lo, wp, id, uid, sheet     \
    }
#define PART1025(num, hi, lo)                                                                      \
    {                                                                                              \
        num, "Microchip", "24c1024", m1, 128, 2, 0x01, 2, 5, hi, lo, Ack, 0, false,                \
            "Microchip 24AA1025/24LC1025/24FC1025 data sheet (A16 in b3, A2 pin high)"             \
    }

constexpr char mc01[] = "Microchip 24AA01/24LC01B data sheet";
constexpr char mc02[] = "Microchip 24AA02/24LC02B data sheet";
constexpr char mc04[] = "Microchip 24AA04/24LC04B data sheet";
constexpr char mc08[] = "Microchip 24AA08/24LC08B data sheet";
constexpr char mc16[] = "Microchip 24AA16/24LC16B data sheet";
constexpr char mc32old[] = "Microchip 24C32 / 24AA32 data sheet (8-byte page)";
constexpr char mc32a[] = "Microchip 24AA32A/24LC32A data sheet";
constexpr char mc32af[] = "Microchip 24AA32AF/24LC32AF data sheet (upper quarter protect)";
constexpr char mc64[] = "Microchip 24AA64/24LC64/24FC64 data sheet";
constexpr char mc64f[] = "Microchip 24AA64F/24LC64F data sheet (upper quarter protect)";
constexpr char mc128[] = "Microchip 24AA128/24LC128/24FC128 data sheet";
constexpr char mc256[] = "Microchip 24AA256/24LC256/24FC256 data sheet";
constexpr char mc512[] = "Microchip 24AA512/24LC512/24FC512 data sheet";
constexpr char mcuid02[] = "Microchip 24AA02UID data sheet (codes at 0xFA/0xFB)";
constexpr char mcuid256[] = "Microchip 24AA256UID data sheet (codes at 0x7FFA/0x7FFB)";
constexpr char at01a[] = "Atmel AT24C01A/02/04/08A/16A data sheet";
constexpr char at02c[] = "Microchip AT24C01C/AT24C02C data sheet";
constexpr char at32old[] = "Atmel AT24C32/64 data sheet (10 ms write cycle)";
constexpr char at32d[] = "Microchip AT24C32D / AT24C64D data sheets";
constexpr char at128c[] = "Microchip AT24C128C / AT24C256C data sheets";
constexpr char at512c[] = "Microchip AT24C512C data sheet";
constexpr char at1024b[] = "Microchip AT24C1024B data sheet (A16 in b1)";
constexpr char atm01[] = "Microchip AT24CM01 data sheet (A16 in b1)";
constexpr char atm02[] = "Microchip AT24CM02 data sheet (A17, A16 in b2, b1)";
constexpr char atcs[] = "Microchip AT24CS01/02/32/64 data sheets (serial number at 1011)";
constexpr char st0116[] = "ST M24C01/M24C02/M24C04/M24C08/M24C16 data sheets";
constexpr char st3264[] = "ST M24C32 / M24C64 data sheets";
constexpr char stD[] = "ST M24C32-D / M24C64-D / M24128-D / M24256-D / M24512-D data sheets "
                       "(identification page at 1011)";
constexpr char st128[] = "ST M24128 / M24256 data sheets";
constexpr char st512[] = "ST M24512 data sheet";
constexpr char stm01[] = "ST M24M01 data sheet (A16 in b1)";
constexpr char stm02[] = "ST M24M02-DR data sheet (A17, A16 in b2, b1; identification page)";
constexpr char on0116[] = "onsemi CAT24C01/02/04/08/16 data sheet";
constexpr char on3264[] = "onsemi CAT24C32 / CAT24C64 data sheets";
constexpr char on128[] = "onsemi CAT24C128 / CAT24C256 data sheets";
constexpr char on512[] = "onsemi CAT24C512 data sheet (WP: data bytes not acknowledged)";
constexpr char onm01[] = "onsemi CAT24M01 data sheet (A16 in b1)";
constexpr char rohmt[] = "ROHM BR24T01/BR24T02 data sheet";
constexpr char rohmg[] = "ROHM BR24G series data sheets";
constexpr char rohm1m[] = "ROHM BR24G1M data sheet (A16 in b1)";
constexpr char fmd[] = "FMD FT24C series data sheets";
// Makers whose small parts the data sheets at hand do not pin down: the 8-byte page every
// 24c01/02 takes is used.
constexpr char puya[] = "Puya P24C series data sheets (identification page at 0x58)";
constexpr char giantec[] = "Giantec GT24C series data sheets";

const EepromPart parts[] = {
    // Microchip
    PART("24AA01", "Microchip", "24c01", k1, 8, 5, 400, 100, Ack, 0, false, mc01),
    PART("24LC01B", "Microchip", "24c01", k1, 8, 5, 400, 0, Ack, 0, false, mc01),
    PART("24AA02", "Microchip", "24c02", k2, 8, 5, 400, 100, Ack, 0, false, mc02),
    PART("24LC02B", "Microchip", "24c02", k2, 8, 5, 400, 0, Ack, 0, false, mc02),
    PART("24AA02UID", "Microchip", "24c02", k2, 8, 5, 400, 100, Ack, 0, true, mcuid02),
    PART("24AA04", "Microchip", "24c04", k4, 16, 5, 400, 100, Ack, 0, false, mc04),
    PART("24LC04B", "Microchip", "24c04", k4, 16, 5, 400, 0, Ack, 0, false, mc04),
    PART("24AA08", "Microchip", "24c08", k8, 16, 5, 400, 100, Ack, 0, false, mc08),
    PART("24LC08B", "Microchip", "24c08", k8, 16, 5, 400, 0, Ack, 0, false, mc08),
    PART("24AA16", "Microchip", "24c16", k16, 16, 5, 400, 100, Ack, 0, false, mc16),
    PART("24LC16B", "Microchip", "24c16", k16, 16, 5, 400, 0, Ack, 0, false, mc16),
    PART("24C32", "Microchip", "24c32", k32, 8, 5, 400, 0, Ack, 0, false, mc32old),
    PART("24AA32", "Microchip", "24c32", k32, 8, 5, 400, 100, Ack, 0, false, mc32old),
    PART("24AA32A", "Microchip", "24c32", k32, 32, 5, 400, 100, Ack, 0, false, mc32a),
    PART("24LC32A", "Microchip", "24c32", k32, 32, 5, 400, 0, Ack, 0, false, mc32a),
    PART("24AA32AF", "Microchip", "24c32", k32, 32, 5, 400, 100, Top, 0, false, mc32af),
    PART("24AA64", "Microchip", "24c64", k64, 32, 5, 400, 100, Ack, 0, false, mc64),
    PART("24LC64", "Microchip", "24c64", k64, 32, 5, 400, 0, Ack, 0, false, mc64),
    PART("24FC64", "Microchip", "24c64", k64, 32, 5, 1000, 1000, Ack, 0, false, mc64),
    PART("24AA64F", "Microchip", "24c64", k64, 32, 5, 400, 100, Top, 0, false, mc64f),
    PART("24AA128", "Microchip", "24c128", k128, 64, 5, 400, 100, Ack, 0, false, mc128),
    PART("24LC128", "Microchip", "24c128", k128, 64, 5, 400, 0, Ack, 0, false, mc128),
    PART("24FC128", "Microchip", "24c128", k128, 64, 5, 1000, 1000, Ack, 0, false, mc128),
    PART("24AA256", "Microchip", "24c256", k256, 64, 5, 400, 100, Ack, 0, false, mc256),
    PART("24LC256", "Microchip", "24c256", k256, 64, 5, 400, 0, Ack, 0, false, mc256),
    PART("24FC256", "Microchip", "24c256", k256, 64, 5, 1000, 1000, Ack, 0, false, mc256),
    PART("24AA256UID", "Microchip", "24c256", k256, 64, 5, 400, 100, Ack, 0, true, mcuid256),
    PART("24AA512", "Microchip", "24c512", k512, 128, 5, 400, 100, Ack, 0, false, mc512),
    PART("24LC512", "Microchip", "24c512", k512, 128, 5, 400, 0, Ack, 0, false, mc512),
    PART("24FC512", "Microchip", "24c512", k512, 128, 5, 1000, 1000, Ack, 0, false, mc512),
    PART1025("24AA1025", 400, 100),
    PART1025("24LC1025", 400, 0),
    PART1025("24FC1025", 1000, 1000),
    // Atmel, now Microchip
    PART("AT24C01A", "Atmel", "24c01", k1, 8, 5, 400, 100, Ack, 0, false, at01a),
    PART("AT24C02", "Atmel", "24c02", k2, 8, 5, 400, 100, Ack, 0, false, at01a),
    PART("AT24C01C", "Microchip", "24c01", k1, 8, 5, 1000, 400, Ack, 0, false, at02c),
    PART("AT24C02C", "Microchip", "24c02", k2, 8, 5, 1000, 400, Ack, 0, false, at02c),
    PART("AT24CS01", "Microchip", "24c01", k1, 8, 5, 1000, 400, Ack, 0x58, false, atcs),
    PART("AT24CS02", "Microchip", "24c02", k2, 8, 5, 1000, 400, Ack, 0x58, false, atcs),
    PART("AT24C04", "Atmel", "24c04", k4, 16, 5, 400, 100, Ack, 0, false, at01a),
    PART("AT24C08A", "Atmel", "24c08", k8, 16, 5, 400, 100, Ack, 0, false, at01a),
    PART("AT24C16A", "Atmel", "24c16", k16, 16, 5, 400, 100, Ack, 0, false, at01a),
    PART("AT24C32", "Atmel", "24c32", k32, 32, 10, 400, 100, Ack, 0, false, at32old),
    PART("AT24C64", "Atmel", "24c64", k64, 32, 10, 400, 100, Ack, 0, false, at32old),
    PART("AT24C32D", "Microchip", "24c32", k32, 32, 5, 1000, 400, Ack, 0, false, at32d),
    PART("AT24C64D", "Microchip", "24c64", k64, 32, 5, 1000, 400, Ack, 0, false, at32d),
    PART("AT24CS32", "Microchip", "24c32", k32, 32, 5, 1000, 400, Ack, 0x58, false, atcs),
    PART("AT24CS64", "Microchip", "24c64", k64, 32, 5, 1000, 400, Ack, 0x58, false, atcs),
    PART("AT24C128C", "Microchip", "24c128", k128, 64, 5, 1000, 400, Ack, 0, false, at128c),
    PART("AT24C256C", "Microchip", "24c256", k256, 64, 5, 1000, 400, Ack, 0, false, at128c),
    PART("AT24C512C", "Microchip", "24c512", k512, 128, 5, 1000, 400, Ack, 0, false, at512c),
    PART("AT24C1024B", "Microchip", "24c1024", m1, 256, 5, 1000, 400, Ack, 0, false, at1024b),
    PART("AT24CM01", "Microchip", "24c1024", m1, 256, 5, 1000, 400, Ack, 0, false, atm01),
    PART("AT24CM02", "Microchip", "24cm02", m2, 256, 10, 1000, 400, Ack, 0, false, atm02),
    // ST
    PART("M24C01", "ST", "24c01", k1, 16, 5, 400, 400, Nack, 0, false, st0116),
    PART("M24C02", "ST", "24c02", k2, 16, 5, 400, 400, Nack, 0, false, st0116),
    PART("M24C04", "ST", "24c04", k4, 16, 5, 400, 400, Nack, 0, false, st0116),
    PART("M24C08", "ST", "24c08", k8, 16, 5, 400, 400, Nack, 0, false, st0116),
    PART("M24C16", "ST", "24c16", k16, 16, 5, 400, 400, Nack, 0, false, st0116),
    PART("M24C32", "ST", "24c32", k32, 32, 5, 400, 400, Nack, 0, false, st3264),
    PART("M24C64", "ST", "24c64", k64, 32, 5, 400, 400, Nack, 0, false, st3264),
    PART("M24C32-D", "ST", "24c32", k32, 32, 5, 1000, 400, Nack, 0x58, false, stD),
    PART("M24C64-D", "ST", "24c64", k64, 32, 5, 1000, 400, Nack, 0x58, false, stD),
    PART("M24128", "ST", "24c128", k128, 64, 5, 400, 400, Nack, 0, false, st128),
    PART("M24256", "ST", "24c256", k256, 64, 5, 400, 400, Nack, 0, false, st128),
    PART("M24128-D", "ST", "24c128", k128, 64, 5, 1000, 400, Nack, 0x58, false, stD),
    PART("M24256-D", "ST", "24c256", k256, 64, 5, 1000, 400, Nack, 0x58, false, stD),
    PART("M24512", "ST", "24c512", k512, 128, 5, 400, 400, Nack, 0, false, st512),
    PART("M24512-D", "ST", "24c512", k512, 128, 5, 1000, 400, Nack, 0x58, false, stD),
    PART("M24M01", "ST", "24c1024", m1, 256, 5, 1000, 400, Nack, 0, false, stm01),
    PART("M24M02", "ST", "24cm02", m2, 256, 10, 1000, 400, Nack, 0x58, false, stm02),
    // onsemi
    PART("CAT24C01", "onsemi", "24c01", k1, 16, 5, 400, 400, Unst, 0, false, on0116),
    PART("CAT24C02", "onsemi", "24c02", k2, 16, 5, 400, 400, Unst, 0, false, on0116),
    PART("CAT24C04", "onsemi", "24c04", k4, 16, 5, 400, 400, Unst, 0, false, on0116),
    PART("CAT24C08", "onsemi", "24c08", k8, 16, 5, 400, 400, Unst, 0, false, on0116),
    PART("CAT24C16", "onsemi", "24c16", k16, 16, 5, 400, 400, Unst, 0, false, on0116),
    PART("CAT24C32", "onsemi", "24c32", k32, 32, 5, 400, 400, Unst, 0, false, on3264),
    PART("CAT24C64", "onsemi", "24c64", k64, 32, 5, 400, 400, Unst, 0, false, on3264),
    PART("CAT24C128", "onsemi", "24c128", k128, 64, 5, 400, 400, Unst, 0, false, on128),
    PART("CAT24C256", "onsemi", "24c256", k256, 64, 5, 400, 400, Unst, 0, false, on128),
    PART("CAT24C512", "onsemi", "24c512", k512, 128, 5, 400, 400, Nack, 0, false, on512),
    PART("CAT24M01", "onsemi", "24c1024", m1, 256, 5, 400, 400, Unst, 0, false, onm01),
    // ROHM
    PART("BR24T01", "ROHM", "24c01", k1, 8, 5, 400, 400, Unst, 0, false, rohmt),
    PART("BR24T02", "ROHM", "24c02", k2, 8, 5, 400, 400, Unst, 0, false, rohmt),
    PART("BR24G01", "ROHM", "24c01", k1, 8, 5, 400, 400, Unst, 0, false, rohmg),
    PART("BR24G02", "ROHM", "24c02", k2, 8, 5, 400, 400, Unst, 0, false, rohmg),
    PART("BR24G04", "ROHM", "24c04", k4, 16, 5, 400, 400, Unst, 0, false, rohmg),
    PART("BR24G08", "ROHM", "24c08", k8, 16, 5, 400, 400, Unst, 0, false, rohmg),
    PART("BR24G16", "ROHM", "24c16", k16, 16, 5, 400, 400, Unst, 0, false, rohmg),
    PART("BR24G32", "ROHM", "24c32", k32, 32, 5, 400, 400, Unst, 0, false, rohmg),
    PART("BR24G64", "ROHM", "24c64", k64, 32, 5, 400, 400, Unst, 0, false, rohmg),
    PART("BR24G128", "ROHM", "24c128", k128, 64, 5, 400, 400, Unst, 0, false, rohmg),
    PART("BR24G256", "ROHM", "24c256", k256, 64, 5, 400, 400, Unst, 0, false, rohmg),
    PART("BR24G512", "ROHM", "24c512", k512, 128, 5, 400, 400, Unst, 0, false, rohmg),
    PART("BR24G1M", "ROHM", "24c1024", m1, 256, 5, 400, 400, Unst, 0, false, rohm1m),
    // FMD
    PART("FT24C02", "FMD", "24c02", k2, 16, 5, 400, 400, Unst, 0, false, fmd),
    PART("FT24C04", "FMD", "24c04", k4, 16, 5, 400, 400, Unst, 0, false, fmd),
    PART("FT24C08", "FMD", "24c08", k8, 16, 5, 400, 400, Unst, 0, false, fmd),
    PART("FT24C16", "FMD", "24c16", k16, 16, 5, 400, 400, Unst, 0, false, fmd),
    PART("FT24C32", "FMD", "24c32", k32, 32, 5, 400, 400, Unst, 0, false, fmd),
    PART("FT24C64", "FMD", "24c64", k64, 32, 5, 400, 400, Unst, 0, false, fmd),
    PART("FT24C128", "FMD", "24c128", k128, 64, 5, 400, 400, Unst, 0, false, fmd),
    PART("FT24C256", "FMD", "24c256", k256, 64, 5, 400, 400, Unst, 0, false, fmd),
    PART("FT24C512", "FMD", "24c512", k512, 128, 5, 400, 400, Unst, 0, false, fmd),
    // Puya
    PART("P24C01", "Puya", "24c01", k1, 8, 5, 400, 400, Unst, 0x58, false, puya),
    PART("P24C02", "Puya", "24c02", k2, 8, 5, 400, 400, Unst, 0x58, false, puya),
    PART("P24C04", "Puya", "24c04", k4, 16, 5, 400, 400, Unst, 0, false, puya),
    PART("P24C08", "Puya", "24c08", k8, 16, 5, 400, 400, Unst, 0, false, puya),
    PART("P24C16", "Puya", "24c16", k16, 16, 5, 400, 400, Unst, 0, false, puya),
    PART("P24C32", "Puya", "24c32", k32, 32, 5, 400, 400, Unst, 0x58, false, puya),
    PART("P24C64", "Puya", "24c64", k64, 32, 5, 400, 400, Unst, 0x58, false, puya),
    PART("P24C128", "Puya", "24c128", k128, 64, 5, 400, 400, Unst, 0x58, false, puya),
    PART("P24C256", "Puya", "24c256", k256, 64, 5, 400, 400, Unst, 0x58, false, puya),
    PART("P24C512", "Puya", "24c512", k512, 128, 5, 400, 400, Unst, 0x58, false, puya),
    // Giantec
    PART("GT24C01", "Giantec", "24c01", k1, 8, 5, 400, 400, Unst, 0, false, giantec),
    PART("GT24C02", "Giantec", "24c02", k2, 8, 5, 400, 400, Unst, 0, false, giantec),
    PART("GT24C04", "Giantec", "24c04", k4, 16, 5, 400, 400, Unst, 0, false, giantec),
    PART("GT24C08", "Giantec", "24c08", k8, 16, 5, 400, 400, Unst, 0, false, giantec),
    PART("GT24C16", "Giantec", "24c16", k16, 16, 5, 400, 400, Unst, 0, false, giantec),
    PART("GT24C32", "Giantec", "24c32", k32, 32, 5, 400, 400, Unst, 0, false, giantec),
    PART("GT24C64", "Giantec", "24c64", k64, 32, 5, 400, 400, Unst, 0, false, giantec),
    PART("GT24C128", "Giantec", "24c128", k128, 64, 5, 400, 400, Unst, 0, false, giantec),
    PART("GT24C256", "Giantec", "24c256", k256, 64, 5, 400, 400, Unst, 0, false, giantec),
    PART("GT24C512", "Giantec", "24c512", k512, 128, 5, 400, 400, Unst, 0, false, giantec),
};
constexpr int partCount = sizeof parts / sizeof parts[0];

} // namespace

const EEPROM genericTwoMbit = {"24cm02", m2, 32, 2, 0x03};

EEPROM EepromPart::chip() const
{
    EEPROM c{number, size, page, addressBytes, blockMask};
    c.block_shift = blockShift;
    c.write_cycle_ms = writeCycleMs;
    c.max_khz = khzHigh;
    return c;
}

const EepromPart *eepromParts()
{
    return parts;
}

int eepromPartCount()
{
    return partCount;
}

const EepromPart *findEepromPart(const QString &number)
{
    const QString wanted = number.trimmed().toUpper();
    const EepromPart *best = nullptr;
    int bestLength = 0;
    for (const EepromPart &part : parts) {
        const QString n = QString::fromLatin1(part.number);
        if (!wanted.startsWith(n) || n.size() <= bestLength)
            continue;
        const QString rest = wanted.mid(n.size());
        if (rest.isEmpty() || rest.startsWith(QLatin1Char('-')) ||
            rest.startsWith(QLatin1Char('/')) || (n.contains(QLatin1Char('-')))) {
            best = &part;
            bestLength = n.size();
        }
    }
    return best;
}

QVector<const EepromPart *> searchEepromParts(const QString &text)
{
    QVector<const EepromPart *> found;
    const QString wanted = text.trimmed();
    for (const EepromPart &part : parts) {
        if (QLatin1String(part.number).contains(wanted, Qt::CaseInsensitive))
            found << &part;
    }
    return found;
}

QStringList closestChipNames(const QString &name, int count)
{
    QStringList candidates;
    for (int i = 0; i < chipTypeCount; ++i)
        candidates << QString::fromLatin1(eepromlist[i].name);
    candidates << QString::fromLatin1(genericTwoMbit.name);
    for (const EepromPart &part : parts)
        candidates << QString::fromLatin1(part.number);
    return partnumbers::closest(name, candidates, count);
}

bool resolveChip(const QString &name, EEPROM *chip)
{
    if (const EEPROM *type = findChipType(name)) {
        *chip = *type;
        return true;
    }
    if (name.trimmed().compare(QLatin1String(genericTwoMbit.name), Qt::CaseInsensitive) == 0) {
        *chip = genericTwoMbit;
        return true;
    }
    if (const EepromPart *part = findEepromPart(name)) {
        *chip = part->chip();
        return true;
    }
    return false;
}

int adapterSpeedKHz(const EEPROM &chip)
{
    if (chip.max_khz == 0)
        return 0;
    return chip.max_khz >= 400 ? 400 : 100;
}
