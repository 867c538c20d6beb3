#include "programmer/statusbits.h"

#include "programmer/spiparts.h"

#include <QCoreApplication>

namespace spi {
namespace status {

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("StatusBits", text);
}

constexpr Access RO = Access::ReadOnly;
constexpr Access RW = Access::Writable;
constexpr Access OTP = Access::OneTime;

// Meanings shared by the families that copied the W25Q's register layout.
constexpr char busy[] =
    QT_TRANSLATE_NOOP("StatusBits", "an erase, program or status write is running");
constexpr char wel[] =
    QT_TRANSLATE_NOOP("StatusBits", "write enable latch: set by 06h, cleared when a write ends");
constexpr char bp[] = QT_TRANSLATE_NOOP(
    "StatusBits", "block protect: with the other BP bits selects the protected part of the array");
constexpr char tb[] = QT_TRANSLATE_NOOP(
    "StatusBits", "the block-protect bits count from the top (0) or the bottom (1) of the array");
constexpr char sec[] = QT_TRANSLATE_NOOP(
    "StatusBits", "the block-protect bits count 64 KiB blocks (0) or 4 KiB sectors (1)");
constexpr char cmp[] =
    QT_TRANSLATE_NOOP("StatusBits", "complement protect: protects the rest of the array instead");
constexpr char qe[] =
    QT_TRANSLATE_NOOP("StatusBits", "quad enable: /WP and /HOLD become IO2 and IO3");
constexpr char sus[] = QT_TRANSLATE_NOOP("StatusBits", "an erase or program is suspended");
constexpr char lb[] = QT_TRANSLATE_NOOP(
    "StatusBits", "security register lock: the security register becomes read-only");
constexpr char srp0[] = QT_TRANSLATE_NOOP(
    "StatusBits", "status register protect: with /WP low the status registers cannot be written");
constexpr char srp1[] = QT_TRANSLATE_NOOP(
    "StatusBits", "status register lock: locked until power-down (with SRP0=1, for ever)");
constexpr char srwd[] = QT_TRANSLATE_NOOP(
    "StatusBits", "status register write disable: with /WP low the register cannot be written");

constexpr char srp0Risk[] = QT_TRANSLATE_NOOP(
    "StatusBits",
    "where the board holds /WP low, the status registers can no longer be written in the circuit");
constexpr char srp1Risk[] = QT_TRANSLATE_NOOP(
    "StatusBits", "the status registers stay locked until the chip loses power; where "
                  "SRP0 is 1 as well, parts that offer it lock them for ever");
constexpr char lbRisk[] =
    QT_TRANSLATE_NOOP("StatusBits", "the security register becomes read-only for ever");

const Register sr1{"SR1", 0x05, 0x01, false};

QVector<Bit> winbondSr1(const char *srpName, const char *srpAlias)
{
    return {
        {"BUSY", nullptr, 0, 0, RO, false, busy, nullptr},
        {"WEL", nullptr, 0, 1, RO, false, wel, nullptr},
        {"BP0", nullptr, 0, 2, RW, false, bp, nullptr},
        {"BP1", nullptr, 0, 3, RW, false, bp, nullptr},
        {"BP2", nullptr, 0, 4, RW, false, bp, nullptr},
        {"TB", nullptr, 0, 5, RW, false, tb, nullptr},
        {"SEC", nullptr, 0, 6, RW, false, sec, nullptr},
        {srpName, srpAlias, 0, 7, RW, true, srp0, srp0Risk},
    };
}

// SR2 as the W25Q and its followers have it; sus names bit 7 where it is SUS, else nullptr.
QVector<Bit> winbondSr2(const char *susName)
{
    QVector<Bit> bits = {
        {"SRP1", "SRL", 1, 0, RW, true, srp1, srp1Risk},
        {"QE", nullptr, 1, 1, RW, false, qe, nullptr},
        {"LB1", nullptr, 1, 3, OTP, false, lb, lbRisk},
        {"LB2", nullptr, 1, 4, OTP, false, lb, lbRisk},
        {"LB3", nullptr, 1, 5, OTP, false, lb, lbRisk},
        {"CMP", nullptr, 1, 6, RW, false, cmp, nullptr},
    };
    if (susName)
        bits.append({susName, nullptr, 1, 7, RO, false, sus, nullptr});
    return bits;
}

Table makeWinbondQ()
{
    // Winbond W25Q64JV datasheet rev. I (2017-11-22), 7.1 Status Registers (SR1 S7-S0, SR2
    // S15-S8, SR3 S23-S16) and 8.2.4/8.2.5 Read/Write Status Register 1-3 (05h/35h/15h,
    // 01h/31h/11h; 50h for volatile writes); SRP1 is the W25Q64FV's name for the JV's SRL.
    QVector<Bit> bits = winbondSr1("SRP0", "SRP") + winbondSr2("SUS");
    bits.append(
        {"WPS", nullptr, 2, 2, RW, false,
         QT_TRANSLATE_NOOP(
             "StatusBits",
             "write protect selection: individual block locks (1) instead of the BP bits (0)"),
         nullptr});
    bits.append({"DRV0", nullptr, 2, 5, RW, false,
                 QT_TRANSLATE_NOOP("StatusBits", "output driver strength, low bit"), nullptr});
    bits.append({"DRV1", nullptr, 2, 6, RW, false,
                 QT_TRANSLATE_NOOP("StatusBits", "output driver strength, high bit"), nullptr});
    return {Family::WinbondQ,
            "Winbond W25Q",
            "Winbond W25Q64JV datasheet rev. I, 7.1 Status Registers",
            0x06,
            true,
            {sr1, {"SR2", 0x35, 0x31, true}, {"SR3", 0x15, 0x11, false}},
            bits,
            true,
            "TB",
            "SEC"};
}

Table makeWinbondQ256()
{
    // Winbond W25Q256JV datasheet rev. B (2016-09-20), 7.1 Status Registers: BP3 in S5, TB in
    // S6, no SEC; SR3 adds ADS (the current address mode) and ADP (4-byte mode at power-up).
    // Its protection table counts 64 KiB blocks, unlike the smaller W25Q's.
    QVector<Bit> bits = winbondSr1("SRP0", "SRP");
    bits[5] = {"BP3", nullptr, 0, 5, RW, false, bp, nullptr};
    bits[6] = {"TB", nullptr, 0, 6, RW, false, tb, nullptr};
    bits += winbondSr2("SUS");
    bits.append({"ADS", nullptr, 2, 0, RO, false,
                 QT_TRANSLATE_NOOP("StatusBits", "the chip takes 4-byte addresses now"), nullptr});
    bits.append({"ADP", nullptr, 2, 1, RW, false,
                 QT_TRANSLATE_NOOP("StatusBits", "the chip powers up taking 4-byte addresses"),
                 nullptr});
    const Table q = makeWinbondQ();
    for (const Bit &b : q.bits) {
        if (b.reg == 2)
            bits.append(b);
    }
    return {Family::WinbondQ256,
            "Winbond W25Q256",
            "Winbond W25Q256JV datasheet rev. B, 7.1 Status Registers",
            0x06,
            true,
            q.registers,
            bits,
            false,
            nullptr,
            nullptr};
}

Table makeWinbondX()
{
    // Winbond W25X16/W25X32/W25X64 datasheet rev. F (2007-03-21), 11.1 Status Register: one
    // register, bit 6 reserved, no SEC or CMP.
    QVector<Bit> bits = winbondSr1("SRP", nullptr);
    bits.removeAt(6);
    bits.last().meaning = srwd;
    return {Family::WinbondX,
            "Winbond W25X",
            "Winbond W25X16/W25X32/W25X64 datasheet rev. F, 11.1 Status Register",
            0x06,
            false,
            {sr1},
            bits,
            true,
            "TB",
            nullptr};
}

Table makeGigaDevice()
{
    // GigaDevice GD25Q64C datasheet, 6 Status Register (S15-S0) and 7.4/7.5 RDSR 05h/35h, WRSR
    // 01h with two bytes (the form every GD25Q takes), 50h for volatile writes. BP3 and BP4 sit
    // where the W25Q has TB and SEC and play the same part in the protection table.
    QVector<Bit> bits = {
        {"WIP", "BUSY", 0, 0, RO, false, busy, nullptr},
        {"WEL", nullptr, 0, 1, RO, false, wel, nullptr},
        {"BP0", nullptr, 0, 2, RW, false, bp, nullptr},
        {"BP1", nullptr, 0, 3, RW, false, bp, nullptr},
        {"BP2", nullptr, 0, 4, RW, false, bp, nullptr},
        {"BP3", nullptr, 0, 5, RW, false, tb, nullptr},
        {"BP4", nullptr, 0, 6, RW, false, sec, nullptr},
        {"SRP0", "SRP", 0, 7, RW, true, srp0, srp0Risk},
    };
    bits += winbondSr2("SUS1");
    bits.append({"SUS2", nullptr, 1, 2, RO, false, sus, nullptr});
    return {Family::GigaDevice,
            "GigaDevice GD25Q",
            "GigaDevice GD25Q64C datasheet, 6 Status Register",
            0x06,
            true,
            {sr1, {"SR2", 0x35, 0x00, true}},
            bits,
            true,
            "BP3",
            "BP4"};
}

QVector<Bit> oneRegister(const QVector<Bit> &middle, const char *topName, const char *topMeaning,
                         const char *topRisk)
{
    QVector<Bit> bits = {
        {"WIP", "BUSY", 0, 0, RO, false, busy, nullptr},
        {"WEL", nullptr, 0, 1, RO, false, wel, nullptr},
    };
    bits += middle;
    bits.append({topName, nullptr, 0, 7, RW, true, topMeaning, topRisk});
    return bits;
}

constexpr char bpRisk[] = QT_TRANSLATE_NOOP(
    "StatusBits", "where the board holds /WP low, the block-protect bits can no longer be "
                  "changed in the circuit");

Table makeMacronix()
{
    // Macronix MX25L6406E datasheet P/N PM1643 rev. 1.4 and MX25L1606E P/N PM1548 rev. 1.9,
    // Status Register table: WIP, WEL, BP0-BP3, QE, SRWD. 35h enters QPI mode: never sent.
    const QVector<Bit> middle = {
        {"BP0", nullptr, 0, 2, RW, false, bp, nullptr},
        {"BP1", nullptr, 0, 3, RW, false, bp, nullptr},
        {"BP2", nullptr, 0, 4, RW, false, bp, nullptr},
        {"BP3", nullptr, 0, 5, RW, false, bp, nullptr},
        {"QE", nullptr, 0, 6, RW, false, qe, nullptr},
    };
    return {Family::Macronix,
            "Macronix MX25",
            "Macronix MX25L6406E datasheet PM1643 rev. 1.4, Status Register",
            0x06,
            false,
            {sr1},
            oneRegister(middle, "SRWD", srwd, srp0Risk),
            false,
            nullptr,
            nullptr};
}

Table makeMicronM25P()
{
    // Micron M25P16 datasheet rev. J 1/18, Status Register format: bits 6 and 5 are 0.
    const QVector<Bit> middle = {
        {"BP0", nullptr, 0, 2, RW, false, bp, nullptr},
        {"BP1", nullptr, 0, 3, RW, false, bp, nullptr},
        {"BP2", nullptr, 0, 4, RW, false, bp, nullptr},
    };
    return {Family::MicronM25P,
            "Micron M25P",
            "Micron M25P16 datasheet rev. J, Status Register format",
            0x06,
            false,
            {sr1},
            oneRegister(middle, "SRWD", srwd, srp0Risk),
            false,
            nullptr,
            nullptr};
}

Table makeMicronN25Q()
{
    // Micron N25Q128A datasheet rev. S 11/14, Status Register: BP3 in bit 6, TB in bit 5. 35h
    // enters quad mode there (command set table): never sent.
    const QVector<Bit> middle = {
        {"BP0", nullptr, 0, 2, RW, false, bp, nullptr},
        {"BP1", nullptr, 0, 3, RW, false, bp, nullptr},
        {"BP2", nullptr, 0, 4, RW, false, bp, nullptr},
        {"TB", nullptr, 0, 5, RW, false, tb, nullptr},
        {"BP3", nullptr, 0, 6, RW, false, bp, nullptr},
    };
    return {Family::MicronN25Q,
            "Micron N25Q/MT25Q",
            "Micron N25Q128A datasheet rev. S, Status Register",
            0x06,
            false,
            {sr1},
            oneRegister(middle, "SRWD", srwd, srp0Risk),
            false,
            nullptr,
            nullptr};
}

Table makeSst25()
{
    // Microchip SST25VF016B datasheet DS20005044C, Table 4-3 Software Status Register; the
    // register is written after EWSR (50h), 4.4.11.
    const QVector<Bit> middle = {
        {"BP0", nullptr, 0, 2, RW, false, bp, nullptr},
        {"BP1", nullptr, 0, 3, RW, false, bp, nullptr},
        {"BP2", nullptr, 0, 4, RW, false, bp, nullptr},
        {"BP3", nullptr, 0, 5, RW, false, bp, nullptr},
        {"AAI", nullptr, 0, 6, RO, false,
         QT_TRANSLATE_NOOP("StatusBits", "auto address increment programming is running"), nullptr},
    };
    QVector<Bit> bits = oneRegister(
        middle, "BPL",
        QT_TRANSLATE_NOOP("StatusBits",
                          "block-protection lock-down: with /WP low the BP bits become read-only"),
        bpRisk);
    bits[0].name = "BUSY";
    bits[0].alias = "WIP";
    return {Family::Sst25,
            "SST25VF",
            "Microchip SST25VF016B datasheet DS20005044C, Table 4-3 Software Status Register",
            0x50,
            false,
            {sr1},
            bits,
            false,
            nullptr,
            nullptr};
}

Table makeSst26()
{
    // Microchip SST26VF064B datasheet DS20005119J, Table 5-1 STATUS register (read-only) and
    // Table 5-3 CONFIGURATION register (RDCR 35h, written as the second byte of WRSR 01h).
    const QVector<Bit> bits = {
        {"BUSY", nullptr, 0, 0, RO, false, busy, nullptr},
        {"WEL", nullptr, 0, 1, RO, false, wel, nullptr},
        {"WSE", nullptr, 0, 2, RO, false, QT_TRANSLATE_NOOP("StatusBits", "an erase is suspended"),
         nullptr},
        {"WSP", nullptr, 0, 3, RO, false, QT_TRANSLATE_NOOP("StatusBits", "a program is suspended"),
         nullptr},
        {"WPLD", nullptr, 0, 4, RO, false,
         QT_TRANSLATE_NOOP("StatusBits", "write protection lock-down is on"), nullptr},
        {"SEC", nullptr, 0, 5, RO, false,
         QT_TRANSLATE_NOOP("StatusBits", "the security ID is locked"), nullptr},
        {"IOC", nullptr, 1, 1, RW, false,
         QT_TRANSLATE_NOOP("StatusBits", "I/O configuration: /WP and /HOLD off for quad I/O"),
         nullptr},
        {"BPNV", nullptr, 1, 3, RO, false,
         QT_TRANSLATE_NOOP("StatusBits",
                           "block protection volatility: 0 when a block lock is permanent"),
         nullptr},
        {"WPEN", nullptr, 1, 7, RW, true,
         QT_TRANSLATE_NOOP(
             "StatusBits",
             "write protection enable: with /WP low the block-protection register cannot change"),
         bpRisk},
    };
    return {
        Family::Sst26, "SST26VF", "Microchip SST26VF064B datasheet DS20005119J, Tables 5-1 and 5-3",
        0x06,          false,     {sr1, {"CR", 0x35, 0x00, true}},
        bits,          false,     nullptr,
        nullptr};
}

Table makeAtmelDf()
{
    // Adesto AT25DF321A datasheet 3686I-DFLASH-02/2019, Status Register format: protection is
    // per sector (36h/39h); only SPRL is written here.
    const QVector<Bit> middle = {
        {"SWP0", nullptr, 0, 2, RO, false,
         QT_TRANSLATE_NOOP("StatusBits", "software protection status: some sectors protected"),
         nullptr},
        {"SWP1", nullptr, 0, 3, RO, false,
         QT_TRANSLATE_NOOP("StatusBits", "software protection status: with SWP0, all sectors"),
         nullptr},
        {"WPP", nullptr, 0, 4, RO, false,
         QT_TRANSLATE_NOOP("StatusBits", "the /WP pin: 0 when it is asserted"), nullptr},
        {"EPE", nullptr, 0, 5, RO, false,
         QT_TRANSLATE_NOOP("StatusBits", "the last erase or program failed"), nullptr},
        {"SPM", nullptr, 0, 6, RO, false,
         QT_TRANSLATE_NOOP("StatusBits", "sequential program mode is on"), nullptr},
    };
    QVector<Bit> bits = oneRegister(
        middle, "SPRL",
        QT_TRANSLATE_NOOP(
            "StatusBits",
            "sector protection registers locked: with /WP low no sector can be unprotected"),
        QT_TRANSLATE_NOOP(
            "StatusBits",
            "where the board holds /WP low, no sector can be unprotected in the circuit"));
    bits[0].name = "BSY";
    bits[0].alias = "RDY";
    return {Family::AtmelDf,
            "Atmel/Adesto AT25DF",
            "Adesto AT25DF321A datasheet 3686I, Status Register format",
            0x06,
            false,
            {sr1},
            bits,
            false,
            nullptr,
            nullptr};
}

Table makeAdestoSf()
{
    // Adesto AT25SF081 datasheet DS-25SF081-045I-8/2017, Status Register Byte 1 and 2 (05h,
    // 35h; both written by 01h with two bytes).
    return {Family::AdestoSf,
            "Adesto AT25SF",
            "Adesto AT25SF081 datasheet DS-25SF081-045I, Status Register",
            0x06,
            true,
            {sr1, {"SR2", 0x35, 0x00, true}},
            winbondSr1("SRP0", "SRP") + winbondSr2(nullptr),
            true,
            "TB",
            "SEC"};
}

Table makeSpansionK()
{
    // Cypress S25FL116K/132K/164K datasheet 002-00497 rev. *I, Status Registers SR1 and SR2
    // (05h, 35h; 01h with two bytes; 50h for volatile writes).
    return {Family::SpansionK,
            "Spansion S25FL1-K",
            "Cypress S25FL1-K datasheet 002-00497 rev. *I, Status Registers",
            0x06,
            true,
            {sr1, {"SR2", 0x35, 0x00, true}},
            winbondSr1("SRP0", "SRP") + winbondSr2("SUS"),
            true,
            "TB",
            "SEC"};
}

Table makeEon()
{
    // Eon EN25F32 datasheet rev. G, Status Register Bit Locations: BP0-BP3, bit 6 reserved.
    const QVector<Bit> middle = {
        {"BP0", nullptr, 0, 2, RW, false, bp, nullptr},
        {"BP1", nullptr, 0, 3, RW, false, bp, nullptr},
        {"BP2", nullptr, 0, 4, RW, false, bp, nullptr},
        {"BP3", nullptr, 0, 5, RW, false, bp, nullptr},
    };
    return {Family::Eon, "Eon EN25", "Eon EN25F32 datasheet rev. G, Status Register", 0x06,
            false,       {sr1},      oneRegister(middle, "SRP", srwd, srp0Risk),      false,
            nullptr,     nullptr};
}

Table makeWinbondLike()
{
    // Boya BY25Q64AS datasheet rev. 1.9 (2022-04), Status Register (S15-S0), read 05h/35h and
    // written by 01h with two bytes; the XMC XM25QH128A, Zbit ZB25VQ64 and XTX XT25F128B
    // datasheets give the same SR1/SR2 layout.
    return {Family::WinbondLike,
            "W25Q-compatible",
            "Boya BY25Q64AS datasheet rev. 1.9, Status Register",
            0x06,
            true,
            {sr1, {"SR2", 0x35, 0x00, true}},
            winbondSr1("SRP0", "SRP") + winbondSr2("SUS"),
            true,
            "TB",
            "SEC"};
}

Table makeIssi()
{
    // ISSI IS25LP128/IS25LP064 datasheet, Status Register Bit Definition: WIP, WEL, BP0-BP3,
    // QE, SRWD; the protection table counts 64 KiB blocks, unlike the W25Q's.
    Table t = makeMacronix();
    t.family = Family::Issi;
    t.name = "ISSI IS25LP/WP";
    t.datasheet = "ISSI IS25LP128/IS25LP064 datasheet, Status Register Bit Definition";
    return t;
}

Table makeUnknown()
{
    // What every 25-series part shares (JESD216 basic status): busy and write enable.
    return {Family::Unknown,
            "unknown maker",
            "JEDEC JESD216, basic status register bits",
            0x06,
            false,
            {sr1},
            {{"BUSY", "WIP", 0, 0, RO, false, busy, nullptr},
             {"WEL", nullptr, 0, 1, RO, false, wel, nullptr}},
            false,
            nullptr,
            nullptr};
}

bool isSet(const QVector<uint8_t> &values, const Bit &b)
{
    return (values[b.reg] >> b.bit) & 1;
}

QString hexByte(uint8_t v)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

const Bit *Table::find(const QString &bitName) const
{
    for (const Bit &b : bits) {
        if (bitName.compare(QLatin1String(b.name), Qt::CaseInsensitive) == 0 ||
            (b.alias && bitName.compare(QLatin1String(b.alias), Qt::CaseInsensitive) == 0))
            return &b;
    }
    return nullptr;
}

QString meaning(const Bit &bit)
{
    return translated(bit.meaning);
}

const Table &table(Family family)
{
    static const QVector<Table> tables = {
        makeUnknown(),    makeWinbondQ(), makeWinbondQ256(), makeWinbondX(),
        makeGigaDevice(), makeMacronix(), makeMicronM25P(),  makeMicronN25Q(),
        makeSst25(),      makeSst26(),    makeAtmelDf(),     makeAdestoSf(),
        makeSpansionK(),  makeEon(),      makeWinbondLike(), makeIssi()};
    for (const Table &t : tables) {
        if (t.family == family)
            return t;
    }
    return tables.first();
}

Family familyOf(uint8_t maker, uint8_t type, uint8_t capacity)
{
    switch (maker) {
    case 0xEF:
        if (type == 0x30)
            return Family::WinbondX;
        return capacity >= 0x19 ? Family::WinbondQ256 : Family::WinbondQ;
    case 0xC8:
        return Family::GigaDevice;
    case 0xC2:
        return Family::Macronix;
    case 0x20: // Micron, and XMC on the same maker byte
        if (type == 0x20)
            return Family::MicronM25P;
        if (type == 0xBA || type == 0xBB)
            return Family::MicronN25Q;
        return (type == 0x40 || type == 0x60 || type == 0x70) ? Family::WinbondLike
                                                              : Family::Unknown;
    case 0xBF:
        return type == 0x25 ? Family::Sst25 : type == 0x26 ? Family::Sst26 : Family::Unknown;
    case 0x1F:
        return (type & 0xF0) == 0x40   ? Family::AtmelDf
               : (type & 0xF0) == 0x80 ? Family::AdestoSf
                                       : Family::Unknown;
    case 0x01:
        return type == 0x40 ? Family::SpansionK : Family::Unknown;
    case 0x1C:
        return Family::Eon;
    case 0x5E: // Zbit
    case 0x68: // Boya
    case 0x0B: // XTX
        return Family::WinbondLike;
    case 0x9D:
        return Family::Issi;
    default:
        return Family::Unknown;
    }
}

Family familyOf(const Part *part)
{
    return part ? familyOf(part->id[0], part->id[1], part->id[2]) : Family::Unknown;
}

const Table &tableFor(const Part *part)
{
    return table(familyOf(part));
}

QVector<BitValue> decode(const Table &t, const QVector<uint8_t> &values)
{
    QVector<BitValue> result;
    if (values.size() != t.registers.size())
        return result;
    for (const Bit &b : t.bits)
        result.append({&b, isSet(values, b)});
    return result;
}

QStringList describe(const Table &t, const QVector<uint8_t> &values)
{
    QStringList lines;
    if (values.size() != t.registers.size())
        return lines;
    for (int r = 0; r < t.registers.size(); ++r) {
        QStringList bits;
        for (const Bit &b : t.bits) {
            if (b.reg == r)
                bits << QStringLiteral("%1=%2").arg(QLatin1String(b.name)).arg(isSet(values, b));
        }
        lines << QStringLiteral("%1=%2: %3")
                     .arg(QLatin1String(t.registers[r].name), hexByte(values[r]),
                          bits.join(QLatin1Char(' ')));
    }
    return lines;
}

Change apply(const Table &t, const QVector<uint8_t> &current, const QStringList &settings)
{
    Change change;
    if (current.size() != t.registers.size()) {
        change.error =
            translated(
                QT_TRANSLATE_NOOP("StatusBits", "%1 has %2 status registers, %3 values were given"))
                .arg(QLatin1String(t.name))
                .arg(t.registers.size())
                .arg(current.size());
        return change;
    }
    change.values = current;
    QVector<const Bit *> named;
    for (const QString &setting : settings) {
        const QStringList parts = setting.split(QLatin1Char('='));
        const QString name = parts.value(0).trimmed();
        const QString value = parts.value(1).trimmed();
        if (parts.size() != 2 || name.isEmpty() ||
            (value != QLatin1String("0") && value != QLatin1String("1"))) {
            change.error =
                translated(QT_TRANSLATE_NOOP("StatusBits", "\"%1\": expected NAME=0 or NAME=1"))
                    .arg(setting.trimmed());
            return change;
        }
        const Bit *b = t.find(name);
        if (!b) {
            QStringList writable;
            for (const Bit &each : t.bits) {
                if (each.access != Access::ReadOnly)
                    writable << QLatin1String(each.name);
            }
            change.error = translated(QT_TRANSLATE_NOOP("StatusBits",
                                                        "%1 has no status bit %2 (writable: %3)"))
                               .arg(QLatin1String(t.name), name,
                                    writable.isEmpty() ? QStringLiteral("-")
                                                       : writable.join(QLatin1String(", ")));
            return change;
        }
        const QString bitName = QLatin1String(b->name);
        if (b->access == Access::ReadOnly) {
            change.error = translated(QT_TRANSLATE_NOOP("StatusBits", "%1 is read-only: %2"))
                               .arg(bitName, meaning(*b));
            return change;
        }
        if (named.contains(b)) {
            change.error =
                translated(QT_TRANSLATE_NOOP("StatusBits", "%1 is named twice")).arg(bitName);
            return change;
        }
        named.append(b);
        const bool want = value == QLatin1String("1");
        const bool was = isSet(current, *b);
        if (b->access == Access::OneTime && was && !want) {
            change.error =
                translated(QT_TRANSLATE_NOOP(
                               "StatusBits",
                               "%1 is one-time programmable and already set: it cannot be cleared"))
                    .arg(bitName);
            return change;
        }
        if (want)
            change.values[b->reg] = uint8_t(change.values[b->reg] | (1u << b->bit));
        else
            change.values[b->reg] = uint8_t(change.values[b->reg] & ~(1u << b->bit));
        if (want && !was && b->consequence)
            change.confirmations.append(
                {bitName + QStringLiteral("=1"), translated(b->consequence)});
    }
    change.ok = true;
    return change;
}

QVector<Write> writes(const Table &t, const QVector<uint8_t> &current,
                      const QVector<uint8_t> &wanted, bool volatileWrite)
{
    QVector<Write> result;
    const int n = t.registers.size();
    if (current.size() != n || wanted.size() != n || (volatileWrite && !t.volatileWrites))
        return result;
    const uint8_t enable = volatileWrite ? 0x50 : t.writeEnable;
    int second = -1;
    for (int r = 1; r < n; ++r) {
        if (t.registers[r].secondOf01)
            second = r;
    }
    const auto changed = [&](int r) { return current[r] != wanted[r]; };
    const bool secondNeeds01 = second >= 0 && changed(second) && t.registers[second].write == 0;
    const bool first = changed(0) || secondNeeds01;
    if (first) {
        QByteArray command;
        command.append(char(t.registers[0].write)).append(char(wanted[0]));
        if (second >= 0)
            command.append(char(wanted[second]));
        result.append({enable, command});
    }
    for (int r = 1; r < n; ++r) {
        if (!changed(r) || (first && r == second))
            continue;
        QByteArray command;
        command.append(char(t.registers[r].write)).append(char(wanted[r]));
        result.append({enable, command});
    }
    return result;
}

Protection protectedRange(const Table &t, const QVector<uint8_t> &values, qint64 chipSize)
{
    Protection p;
    if (!t.winbondProtect || values.size() != t.registers.size() || chipSize <= 0)
        return p;
    p.known = true;
    const auto bitOf = [&](const char *name) {
        const Bit *b = name ? t.find(QLatin1String(name)) : nullptr;
        const bool set = b && isSet(values, *b);
        if (set)
            p.bits << QLatin1String(b->name);
        return set;
    };
    const int level = (bitOf("BP0") ? 1 : 0) | (bitOf("BP1") ? 2 : 0) | (bitOf("BP2") ? 4 : 0);
    const bool bottom = bitOf(t.tbBit);
    const bool sectors = bitOf(t.secBit);
    const bool complement = bitOf("CMP");

    // The W25Q table: BP2-BP0 = 0 protects nothing and 7 everything; otherwise 1/64 of the
    // array doubling with each step, or with SEC=1 a 4 KiB sector doubling up to 32 KiB.
    qint64 length = 0;
    if (level == 7)
        length = chipSize;
    else if (level > 0)
        length = sectors ? qint64(4096) << qMin(level - 1, 3) : chipSize >> (7 - level);
    length = qMin(length, chipSize);
    if (complement)
        length = chipSize - length;
    // The complement of a range at one end lies at the other.
    const bool atBottom = bottom != complement;
    if (length == 0)
        return p; // start 0, end -1
    p.start = atBottom ? 0 : chipSize - length;
    p.end = p.start + length - 1;
    return p;
}

} // namespace status
} // namespace spi
