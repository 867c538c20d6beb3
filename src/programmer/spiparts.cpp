#include "programmer/spiparts.h"

#include <QCoreApplication>

namespace spi {

namespace {

constexpr uint32_t KiB = 1024;
constexpr uint32_t MiB = 1024 * 1024;
constexpr uint8_t allErase = Erase4k | Erase32k | Erase64k;
constexpr uint8_t sectorAndBlock = Erase4k | Erase64k;

// JEDEC IDs (maker, memory type, capacity) as the makers' datasheets give them for the Read
// JEDEC ID (9Fh) command; the string at the end of each row names the document and the table.
// Where several parts answer with one ID, findPart() returns the first row, so that row's name
// is the one a detected chip gets.
const QVector<Part> table = {
    // Winbond
    {"W25X16",
     {0xEF, 0x30, 0x15},
     2 * MiB,
     256,
     sectorAndBlock,
     false,
     NoQuirk,
     "Winbond W25X16/W25X32/W25X64 datasheet rev. F (2007-03-21), JEDEC ID (9Fh), Manufacturer and "
     "Device Identification table"},
    {"W25X32",
     {0xEF, 0x30, 0x16},
     4 * MiB,
     256,
     sectorAndBlock,
     false,
     NoQuirk,
     "Winbond W25X16/W25X32/W25X64 datasheet rev. F (2007-03-21), JEDEC ID (9Fh), Manufacturer and "
     "Device Identification table"},
    {"W25X64",
     {0xEF, 0x30, 0x17},
     8 * MiB,
     256,
     sectorAndBlock,
     false,
     NoQuirk,
     "Winbond W25X16/W25X32/W25X64 datasheet rev. F (2007-03-21), JEDEC ID (9Fh), Manufacturer and "
     "Device Identification table"},
    {"W25Q16",
     {0xEF, 0x40, 0x15},
     2 * MiB,
     256,
     allErase,
     false,
     Status2,
     "Winbond W25Q16JV datasheet rev. F (2017-05-09), Read JEDEC ID (9Fh), Manufacturer and Device "
     "Identification table"},
    {"W25Q32",
     {0xEF, 0x40, 0x16},
     4 * MiB,
     256,
     allErase,
     false,
     Status2,
     "Winbond W25Q32JV datasheet rev. F (2017-05-11), Read JEDEC ID (9Fh), Manufacturer and Device "
     "Identification table"},
    {"W25Q64",
     {0xEF, 0x40, 0x17},
     8 * MiB,
     256,
     allErase,
     false,
     Status2,
     "Winbond W25Q64JV datasheet rev. I (2017-11-22), Read JEDEC ID (9Fh), Manufacturer and Device "
     "Identification table"},
    {"W25Q128",
     {0xEF, 0x40, 0x18},
     16 * MiB,
     256,
     allErase,
     false,
     Status2,
     "Winbond W25Q128JV datasheet rev. F (2018-03-27), Read JEDEC ID (9Fh), Manufacturer and "
     "Device Identification table"},
    {"W25Q256",
     {0xEF, 0x40, 0x19},
     32 * MiB,
     256,
     allErase,
     false,
     Status2,
     "Winbond W25Q256JV datasheet rev. B (2016-09-20), 8.2.41 Read JEDEC ID (9Fh), Manufacturer "
     "and Device Identification table"},
    {"W25Q32FW",
     {0xEF, 0x60, 0x16},
     4 * MiB,
     256,
     allErase,
     true,
     Status2,
     "Winbond W25Q32FW (1.8 V) datasheet rev. H (2016-07-01), Read JEDEC ID (9Fh), Manufacturer "
     "and Device Identification table"},
    {"W25Q64FW",
     {0xEF, 0x60, 0x17},
     8 * MiB,
     256,
     allErase,
     true,
     Status2,
     "Winbond W25Q64FW (1.8 V) datasheet rev. N (2017-05-18), Read JEDEC ID (9Fh), Manufacturer "
     "and Device Identification table"},
    {"W25Q128FW",
     {0xEF, 0x60, 0x18},
     16 * MiB,
     256,
     allErase,
     true,
     Status2,
     "Winbond W25Q128FW (1.8 V) datasheet rev. J (2016-10-21), Read JEDEC ID (9Fh), Manufacturer "
     "and Device Identification table; W25Q128JW replaces it with the same instruction set "
     "(Winbond PCN Z200-PCN-DM201912-05-A)"},
    // Macronix
    {"MX25L1606E",
     {0xC2, 0x20, 0x15},
     2 * MiB,
     256,
     allErase,
     false,
     QpiOn35,
     "Macronix MX25L1606E datasheet P/N PM1548 rev. 1.9 (2017-11-13), Read Identification (RDID, "
     "9Fh), ID Definitions table"},
    {"MX25L6406E",
     {0xC2, 0x20, 0x17},
     8 * MiB,
     256,
     sectorAndBlock,
     false,
     QpiOn35,
     "Macronix MX25L6406E (ID shared by the MX25L6408E, datasheet P/N PM1643 rev. 1.4 "
     "(2013-12-09)), Read Identification (RDID, 9Fh), ID Definitions table"},
    {"MX25L25635F",
     {0xC2, 0x20, 0x19},
     32 * MiB,
     256,
     allErase,
     false,
     QpiOn35,
     "Macronix MX25L25635F datasheet P/N PM1738 rev. 1.5 (2016-09-26), Read Identification (RDID, "
     "9Fh), ID Definitions table"},
    {"MX25U6435F",
     {0xC2, 0x25, 0x37},
     8 * MiB,
     256,
     allErase,
     true,
     QpiOn35,
     "Macronix MX25U6435F (1.8 V) datasheet, Read Identification (RDID, 9Fh), ID Definitions table "
     "(family datasheet MX25U1635E P/N PM1472 rev. 2.1)"},
    // GigaDevice
    {"GD25Q16",
     {0xC8, 0x40, 0x15},
     2 * MiB,
     256,
     allErase,
     false,
     Status2,
     "GigaDevice GD25Q16C datasheet rev. 3.0, Read Identification (RDID) (9FH), table of ID "
     "definitions"},
    {"GD25Q32",
     {0xC8, 0x40, 0x16},
     4 * MiB,
     256,
     allErase,
     false,
     Status2,
     "GigaDevice GD25Q32C datasheet rev. 3.6, Read Identification (RDID) (9FH), table of ID "
     "definitions"},
    {"GD25Q64",
     {0xC8, 0x40, 0x17},
     8 * MiB,
     256,
     allErase,
     false,
     Status2,
     "GigaDevice GD25Q64C datasheet, Read Identification (RDID) (9FH), table of ID definitions"},
    {"GD25Q128",
     {0xC8, 0x40, 0x18},
     16 * MiB,
     256,
     allErase,
     false,
     Status2,
     "GigaDevice GD25Q128C datasheet rev. 2.5, Read Identification (RDID) (9FH), table of ID "
     "definitions"},
    {"GD25LQ32",
     {0xC8, 0x60, 0x16},
     4 * MiB,
     256,
     allErase,
     true,
     Status2,
     "GigaDevice GD25LQ32C (1.8 V) datasheet, Read Identification (RDID) (9FH), table of ID "
     "definitions"},
    {"GD25LQ64",
     {0xC8, 0x60, 0x17},
     8 * MiB,
     256,
     allErase,
     true,
     Status2,
     "GigaDevice GD25LQ64C (1.8 V) datasheet rev. 2.8, Read Identification (RDID) (9FH), table of "
     "ID definitions"},
    {"GD25LQ128",
     {0xC8, 0x60, 0x18},
     16 * MiB,
     256,
     allErase,
     true,
     Status2,
     "GigaDevice GD25LQ128D (1.8 V) datasheet DS-00291 rev. 1.9, Read Identification (RDID) (9FH), "
     "table of ID definitions"},
    // Eon
    {"EN25F32",
     {0x1C, 0x31, 0x16},
     4 * MiB,
     256,
     sectorAndBlock,
     false,
     NoQuirk,
     "Eon EN25F32 datasheet rev. G (2009-10-16), Read Identification (RDID, 9Fh) table"},
    {"EN25Q64",
     {0x1C, 0x30, 0x17},
     8 * MiB,
     256,
     sectorAndBlock,
     false,
     NoQuirk,
     "Eon EN25Q64 datasheet (4 KB uniform sector), Read Identification (RDID, 9Fh) table"},
    // SST / Microchip
    {"SST25VF016B",
     {0xBF, 0x25, 0x41},
     2 * MiB,
     1,
     allErase,
     false,
     ByteProgram,
     "Microchip SST25VF016B datasheet DS20005044C (2015), 4.4.15 JEDEC Read-ID, Table 4-5 JEDEC "
     "Read-ID Data"},
    {"SST26VF016B",
     {0xBF, 0x26, 0x41},
     2 * MiB,
     256,
     Erase4k,
     false,
     GlobalProtect,
     "Microchip SST26VF016B datasheet DS20005262D (2014-2017), JEDEC-ID Read (9FH), Product "
     "Identification table"},
    {"SST26VF032B",
     {0xBF, 0x26, 0x42},
     4 * MiB,
     256,
     Erase4k,
     false,
     GlobalProtect,
     "Microchip SST26VF032B/032BA datasheet DS20005218E (2013-2016), JEDEC-ID Read (9FH), Product "
     "Identification table"},
    {"SST26VF064B",
     {0xBF, 0x26, 0x43},
     8 * MiB,
     256,
     Erase4k,
     false,
     GlobalProtect,
     "Microchip SST26VF064B/064BA datasheet DS20005119J (2015-2019), JEDEC-ID Read (9FH), Product "
     "Identification table"},
    {"SST26WF080B",
     {0xBF, 0x26, 0x58},
     1 * MiB,
     256,
     Erase4k,
     true,
     GlobalProtect,
     "Microchip SST26WF040B/080B (1.8 V) datasheet DS20005283C (2014-2017), JEDEC-ID Read (9FH), "
     "Product Identification table"},
    // Atmel / Adesto / Renesas
    {"AT25DF321A",
     {0x1F, 0x47, 0x01},
     4 * MiB,
     256,
     allErase,
     false,
     ProtectedAtPowerUp,
     "Adesto AT25DF321A datasheet 3686I-DFLASH-02/2019, Read Manufacturer and Device ID (9Fh) "
     "table"},
    {"AT25DF641",
     {0x1F, 0x48, 0x00},
     8 * MiB,
     256,
     allErase,
     false,
     ProtectedAtPowerUp,
     "Atmel AT25DF641 datasheet (preliminary, errata in section 18), Read Manufacturer and Device "
     "ID (9Fh) table"},
    {"AT25SF081",
     {0x1F, 0x85, 0x01},
     1 * MiB,
     256,
     allErase,
     false,
     Status2,
     "Adesto AT25SF081 datasheet DS-25SF081-045I-8/2017, Read Manufacturer and Device ID (9Fh) "
     "table"},
    {"AT25SF321",
     {0x1F, 0x87, 0x01},
     4 * MiB,
     256,
     allErase,
     false,
     Status2,
     "Adesto AT25SF321 datasheet DS-25SF321-047F-8/2017, Read Manufacturer and Device ID (9Fh) "
     "table"},
    // Spansion / Cypress / Infineon
    {"S25FL116K",
     {0x01, 0x40, 0x15},
     2 * MiB,
     256,
     sectorAndBlock,
     false,
     Status2,
     "Cypress S25FL116K/S25FL132K/S25FL164K datasheet 002-00497 rev. *I (2018-07-04), Read JEDEC "
     "ID (9Fh), Manufacturer and Device ID table"},
    {"S25FL132K",
     {0x01, 0x40, 0x16},
     4 * MiB,
     256,
     sectorAndBlock,
     false,
     Status2,
     "Cypress S25FL116K/S25FL132K/S25FL164K datasheet 002-00497 rev. *I (2018-07-04), Read JEDEC "
     "ID (9Fh), Manufacturer and Device ID table"},
    {"S25FL164K",
     {0x01, 0x40, 0x17},
     8 * MiB,
     256,
     sectorAndBlock,
     false,
     Status2,
     "Cypress S25FL116K/S25FL132K/S25FL164K datasheet 002-00497 rev. *I (2018-07-04), Read JEDEC "
     "ID (9Fh), Manufacturer and Device ID table"},
    // Micron / Numonyx / ST; on the N25Q and MT25Q 0x35 enters quad mode (N25Q256A command set
    // table)
    {"M25P16",
     {0x20, 0x20, 0x15},
     2 * MiB,
     256,
     Erase64k,
     false,
     NoQuirk,
     "Micron M25P16 datasheet m25p16.pdf rev. J 1/18, READ IDENTIFICATION data-out table (JEDEC "
     "signature 2015h)"},
    {"M25P32",
     {0x20, 0x20, 0x16},
     4 * MiB,
     256,
     Erase64k,
     false,
     NoQuirk,
     "Micron M25P32 datasheet m25p32.pdf rev. Q 11/14, READ IDENTIFICATION data-out table (JEDEC "
     "signature 2016h)"},
    {"M25P64",
     {0x20, 0x20, 0x17},
     8 * MiB,
     256,
     Erase64k,
     false,
     NoQuirk,
     "Numonyx M25P64 datasheet rev. 12 (2010-03), 6.3 Read Identification (RDID), RDID data-out "
     "table"},
    {"N25Q032A",
     {0x20, 0xBA, 0x16},
     4 * MiB,
     256,
     sectorAndBlock,
     false,
     QpiOn35,
     "Micron N25Q032A (3 V) datasheet n25q_32mb_3v_65nm.pdf rev. K 05/18, READ ID data-out table "
     "(JEDEC signature BA16h)"},
    {"N25Q064A",
     {0x20, 0xBA, 0x17},
     8 * MiB,
     256,
     sectorAndBlock,
     false,
     QpiOn35,
     "Micron N25Q064A (3 V) datasheet n25q_064a_3v_65nm.pdf rev. N 10/14, READ ID data-out table "
     "(JEDEC signature BA17h)"},
    {"N25Q128A",
     {0x20, 0xBA, 0x18},
     16 * MiB,
     256,
     sectorAndBlock,
     false,
     QpiOn35,
     "Micron N25Q128A (3 V) datasheet n25q_128mb_3v_65nm.pdf rev. S 11/14, READ ID data-out table "
     "(JEDEC signature BA18h)"},
    {"MT25QL256",
     {0x20, 0xBA, 0x19},
     32 * MiB,
     256,
     allErase,
     false,
     QpiOn35,
     "Micron MT25QL256ABA datasheet, READ ID data-out table; the ID is shared with the N25Q256A "
     "(n25q_256mb_65nm.pdf rev. W 11/16, Table 21 Read ID Data Out)"},
    {"MT25QU128",
     {0x20, 0xBB, 0x18},
     16 * MiB,
     256,
     allErase,
     true,
     QpiOn35,
     "Micron MT25QU128ABA (1.8 V) datasheet, READ ID data-out table; the ID is shared with the 1.8 "
     "V N25Q128A (n25q_128mb_1_8v_65nm.pdf rev. Q 11/14, JEDEC signature BB18h)"},
    // XMC
    {"XM25QH128A",
     {0x20, 0x70, 0x18},
     16 * MiB,
     256,
     allErase,
     false,
     Status2,
     "XMC XM25QH128A datasheet (preliminary), Read Identification (RDID, 9Fh) table"},
    // Zbit
    {"ZB25VQ64",
     {0x5E, 0x40, 0x17},
     8 * MiB,
     256,
     allErase,
     false,
     Status2,
     "Zbit ZB25VQ64 datasheet (preliminary), Read Identification (RDID, 9Fh) table"},
    // Boya
    {"BY25Q32BS",
     {0x68, 0x40, 0x16},
     4 * MiB,
     256,
     allErase,
     false,
     Status2,
     "Boya BY25Q32BS datasheet, Read Identification (RDID, 9Fh) table"},
    {"BY25Q64AS",
     {0x68, 0x40, 0x17},
     8 * MiB,
     256,
     allErase,
     false,
     Status2,
     "Boya BY25Q64AS datasheet rev. 1.9 (2022-04), Read Identification (RDID, 9Fh) table"},
    {"BY25Q128AS",
     {0x68, 0x40, 0x18},
     16 * MiB,
     256,
     allErase,
     false,
     Status2,
     "Boya BY25Q128AS datasheet rev. 1.8 (2021-02), Read Identification (RDID, 9Fh) table"},
    // XTX
    {"XT25F128B",
     {0x0B, 0x40, 0x18},
     16 * MiB,
     256,
     allErase,
     false,
     Status2,
     "XTX XT25F128B datasheet rev. 1.2 (2020-03-20), Read Identification (RDID, 9Fh) table"},
    // ISSI
    {"IS25LP064",
     {0x9D, 0x60, 0x17},
     8 * MiB,
     256,
     allErase,
     false,
     NoQuirk,
     "ISSI IS25LP128/IS25LP064 datasheet, Read JEDEC ID (RDJDID, 9Fh), Product Identification "
     "table"},
    {"IS25LP128",
     {0x9D, 0x60, 0x18},
     16 * MiB,
     256,
     allErase,
     false,
     NoQuirk,
     "ISSI IS25LP128/IS25LP064 datasheet, Read JEDEC ID (RDJDID, 9Fh), Product Identification "
     "table"},
    {"IS25WP064",
     {0x9D, 0x70, 0x17},
     8 * MiB,
     256,
     allErase,
     true,
     NoQuirk,
     "ISSI IS25WP064A (1.8 V) datasheet rev. A10 (2020-11-18), Read JEDEC ID (RDJDID, 9Fh), "
     "Product Identification table"},
};

} // namespace

const QVector<Part> &parts()
{
    return table;
}

const Part *findPart(const QString &name)
{
    for (const Part &p : table) {
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

const Part *findPart(uint8_t maker, uint8_t type, uint8_t capacity)
{
    for (const Part &p : table) {
        if (p.id[0] == maker && p.id[1] == type && p.id[2] == capacity)
            return &p;
    }
    return nullptr;
}

QString makerName(uint8_t maker)
{
    switch (maker) {
    case 0xEF:
        return QStringLiteral("Winbond");
    case 0xC2:
        return QStringLiteral("Macronix");
    case 0xC8:
        return QStringLiteral("GigaDevice");
    case 0x1C:
        return QStringLiteral("Eon");
    case 0xBF:
        return QStringLiteral("SST/Microchip");
    case 0x1F:
        return QStringLiteral("Atmel/Adesto");
    case 0x01:
        return QStringLiteral("Spansion/Infineon");
    case 0x20:
        return QStringLiteral("Micron/XMC");
    case 0x5E:
        return QStringLiteral("Zbit");
    case 0x68:
        return QStringLiteral("Boya");
    case 0x0B:
        return QStringLiteral("XTX");
    case 0x9D:
        return QStringLiteral("ISSI");
    default:
        return QCoreApplication::translate("ChipEngine", "unknown maker");
    }
}

uint32_t Geometry::sector() const
{
    if (erase & Erase4k)
        return 4 * KiB;
    if (erase & Erase32k)
        return 32 * KiB;
    return 64 * KiB;
}

Geometry Geometry::fromPart(const Part &part)
{
    Geometry g;
    g.name = QLatin1String(part.name);
    g.size = part.size;
    g.page = part.page;
    g.erase = part.erase;
    g.lowVoltage = part.lowVoltage;
    g.quirks = part.quirks;
    return g;
}

bool isNoAnswer(uint8_t maker, uint8_t type, uint8_t capacity)
{
    return (maker == 0x00 && type == 0x00 && capacity == 0x00) ||
           (maker == 0xFF && type == 0xFF && capacity == 0xFF);
}

} // namespace spi
