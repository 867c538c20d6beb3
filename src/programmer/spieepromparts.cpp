#include "programmer/spieepromparts.h"

#include "programmer/partnumbers.h"

namespace spieeprom {

namespace {

constexpr uint32_t k1 = 128, k2 = 256, k4 = 512, k8 = 1024, k16 = 2048, k32 = 4096, k64 = 8192,
                   k128 = 16384, k256 = 32768, k512 = 65536, m1 = 131072, m2 = 262144;

constexpr uint8_t addressBytes(uint32_t size)
{
    return size <= k4 ? 1 : size <= k512 ? 2 : 3;
}

constexpr char mc010[] = "Microchip 25AA010A/25LC010A data sheet (16-byte page)";
constexpr char mc020[] = "Microchip 25AA020A/25LC020A data sheet (16-byte page)";
constexpr char mc040[] = "Microchip 25AA040A/25LC040A data sheet (16-byte page, A8 in opcode)";
constexpr char mc080[] = "Microchip 25AA080A/B, 25LC080A/B data sheet (A 16-byte, B 32-byte page)";
constexpr char mc080cd[] = "Microchip 25AA080C/D, 25LC080C/D data sheet (C 16-byte, D 32-byte "
                           "page)";
constexpr char mc160[] = "Microchip 25AA160A/B, 25LC160A/B data sheet (A 16-byte, B 32-byte page)";
constexpr char mc160cd[] = "Microchip 25AA160C/D, 25LC160C/D data sheet (C 16-byte, D 32-byte "
                           "page)";
constexpr char mc320[] = "Microchip 25AA320A/25LC320A data sheet (32-byte page)";
constexpr char mc640[] = "Microchip 25AA640A/25LC640A data sheet (32-byte page)";
constexpr char mc128[] = "Microchip 25AA128/25LC128 data sheet (64-byte page)";
constexpr char mc256[] = "Microchip 25AA256/25LC256 data sheet (64-byte page)";
constexpr char mc512[] = "Microchip 25AA512/25LC512 data sheet (128-byte page, electronic "
                         "signature after RDID 0xAB + 16-bit address; its value taken as the "
                         "25xx1024's)";
constexpr char mc1024[] = "Microchip 25AA1024/25LC1024 data sheet (256-byte page, 6 ms, "
                          "signature 0x29 after RDID 0xAB + 24-bit address)";
constexpr char st0x0[] = "ST M95010/M95020/M95040 data sheet (16-byte page, A8 in opcode on "
                         "M95040)";
constexpr char st080[] = "ST M95080/M95160 data sheet (32-byte page)";
constexpr char st320[] = "ST M95320/M95640 data sheet (32-byte page)";
constexpr char st128[] = "ST M95128/M95256 data sheets (64-byte page)";
constexpr char st512[] = "ST M95512 data sheet (128-byte page)";
constexpr char stm01[] = "ST M95M01 data sheet (256-byte page)";
constexpr char stm02[] = "ST M95M02-DR data sheet (256-byte page, 10 ms write)";
constexpr char at0x0[] = "Atmel AT25010B/AT25020B/AT25040B data sheet (8-byte page, A8 in opcode "
                         "on AT25040B)";
constexpr char at080[] = "Microchip AT25080B/AT25160B data sheet (32-byte page)";
constexpr char at320[] = "Microchip AT25320B/AT25640B data sheet (32-byte page)";
constexpr char at128[] = "Microchip AT25128B/AT25256B data sheet (64-byte page)";
constexpr char at512[] = "Atmel AT25512 data sheet (128-byte page)";

constexpr char aa[] = "1.8-5.5 V";
constexpr char lc[] = "2.5-5.5 V";
constexpr char stV[] = "4.5-5.5 V; 2.5-5.5 V (-W); 1.8-5.5 V (-R); 1.7-5.5 V (-DF)";
constexpr char stM[] = "1.8-5.5 V (-R); 1.7-5.5 V (-DF)";
constexpr char atV[] = "1.8-5.5 V";

#define PART(num, maker, size, page, ms, sig, volt, sheet)                                         \
    {                                                                                              \
        num, maker, size, page, addressBytes(size), size == k4, ms, sig, volt, sheet               \
    }
// Microchip parts come as 25AA (1.8 V) and 25LC (2.5 V) with one data sheet.
#define MC(n, size, page, ms, sig, sheet)                                                          \
    PART("25AA" n, "Microchip", size, page, ms, sig, aa, sheet),                                   \
        PART("25LC" n, "Microchip", size, page, ms, sig, lc, sheet)

const Part table[] = {
    MC("010A", k1, 16, 5, -1, mc010),
    MC("020A", k2, 16, 5, -1, mc020),
    MC("040A", k4, 16, 5, -1, mc040),
    MC("080A", k8, 16, 5, -1, mc080),
    MC("080B", k8, 32, 5, -1, mc080),
    MC("080C", k8, 16, 5, -1, mc080cd),
    MC("080D", k8, 32, 5, -1, mc080cd),
    MC("160A", k16, 16, 5, -1, mc160),
    MC("160B", k16, 32, 5, -1, mc160),
    MC("160C", k16, 16, 5, -1, mc160cd),
    MC("160D", k16, 32, 5, -1, mc160cd),
    MC("320A", k32, 32, 5, -1, mc320),
    MC("640A", k64, 32, 5, -1, mc640),
    MC("128", k128, 64, 5, -1, mc128),
    MC("256", k256, 64, 5, -1, mc256),
    MC("512", k512, 128, 5, 0x29, mc512),
    MC("1024", m1, 256, 6, 0x29, mc1024),
    PART("M95010", "ST", k1, 16, 5, -1, stV, st0x0),
    PART("M95020", "ST", k2, 16, 5, -1, stV, st0x0),
    PART("M95040", "ST", k4, 16, 5, -1, stV, st0x0),
    PART("M95080", "ST", k8, 32, 5, -1, stV, st080),
    PART("M95160", "ST", k16, 32, 5, -1, stV, st080),
    PART("M95320", "ST", k32, 32, 5, -1, stV, st320),
    PART("M95640", "ST", k64, 32, 5, -1, stV, st320),
    PART("M95128", "ST", k128, 64, 5, -1, stV, st128),
    PART("M95256", "ST", k256, 64, 5, -1, stV, st128),
    PART("M95512", "ST", k512, 128, 5, -1, stV, st512),
    PART("M95M01", "ST", m1, 256, 5, -1, stM, stm01),
    PART("M95M02", "ST", m2, 256, 10, -1, "1.8-5.5 V", stm02),
    PART("AT25010B", "Atmel", k1, 8, 5, -1, atV, at0x0),
    PART("AT25020B", "Atmel", k2, 8, 5, -1, atV, at0x0),
    PART("AT25040B", "Atmel", k4, 8, 5, -1, atV, at0x0),
    PART("AT25080B", "Microchip", k8, 32, 5, -1, atV, at080),
    PART("AT25160B", "Microchip", k16, 32, 5, -1, atV, at080),
    PART("AT25320B", "Microchip", k32, 32, 5, -1, atV, at320),
    PART("AT25640B", "Microchip", k64, 32, 5, -1, atV, at320),
    PART("AT25128B", "Microchip", k128, 64, 5, -1, atV, at128),
    PART("AT25256B", "Microchip", k256, 64, 5, -1, atV, at128),
    PART("AT25512", "Atmel", k512, 128, 5, -1, atV, at512),
};
constexpr int count = sizeof table / sizeof table[0];

#undef PART
#undef MC

} // namespace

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
    return partnumbers::longestPrefix(table, count, number, partnumbers::dashOrSlashSuffix);
}

QVector<const Part *> searchParts(const QString &text)
{
    return partnumbers::containing(table, count, text);
}

} // namespace spieeprom
