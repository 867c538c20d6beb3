/*
 * Drives a 25-series SPI NOR flash through a USB adapter: it detects the chip, reads it, erases
 * it, writes it, compares it with an image and reads or writes its status registers. Each chip
 * command is built into an spi::Batch and sent by run(). Its answer is then cut out of the
 * incoming data with Batch::reply. Some session state is shared between calls: four-byte mode,
 * whether the chip is known blank, and the protection that unprotect saved for restoreProtection.
 * open() resets that state and close() undoes four-byte mode. A caller first gets a Geometry from
 * prepareChip (or detect) and then calls read, erase, write, verify or compare. erase and write
 * start with guardWrite and end with withProtectionBack, so protection lifted for the operation is
 * put back. Progress, log lines, cancellation, backup and phase changes all go through the
 * ChipEvents callbacks.
 */
#include "programmer/spisession.h"

#include "programmer/flashplan.h"
#include "programmer/spibatch.h"
#include "programmer/spistream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPair>
#include <QStringList>

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The usual 25-series command bytes. For the 32 KiB and 64 KiB sizes, detect accepts an SFDP erase
// type only when it carries opErase32k or opErase64k; the 4 KiB opcode is taken as the table gives
// it.
constexpr uint8_t opWriteStatus = 0x01, opProgram = 0x02, opRead = 0x03, opFastRead = 0x0B,
                  opStatus1 = 0x05, opWriteEnable = 0x06, opChipErase = 0xC7, opErase64k = 0xD8,
                  opErase32k = 0x52, opSfdp = 0x5A, opJedecId = 0x9F, opRelease = 0xAB,
                  opEnter4 = 0xB7, opExit4 = 0xE9, opGlobalUnlock = 0x98,
                  opReadBlockProtection = 0x72, opWriteBlockProtection = 0x42;
// Bit 0 of status register 1, set while the chip is still working. Every wait loop and batched
// poll tests this bit and no other.
constexpr uint8_t busyBit = 0x01;
// The unit eraseRange uses when the geometry offers a 64 KiB erase and a whole aligned block
// remains in the range.
constexpr uint32_t block64k = 64 * 1024;
constexpr uint32_t readBlock = 64 * 1024; // bytes per read command: the cancel granularity
// detect reads this many SFDP bytes from address 0, after the opcode and four zero bytes (three
// address bytes and a dummy). parseSfdp receives them with those five header bytes cut off.
constexpr int sfdpBytes = 512;
// Packets per OUT transfer: the adapter takes its time over each transfer, so long ones pay it
// seldom; a read at the SPI clock needs more than 40.
constexpr int longTransferPackets = 128;
// Packets kept in flight: enough to keep the adapter busy across several transfers, few enough
// that the last of them comes back well within its time-out on a slow host.
constexpr int packetsInFlight = 512;
// The adapter's SPI clock, and the lowest clock any common maker allows 0x03 (no dummy byte).
constexpr double spiClockHz = 1.5e6;
// Because 1.5 MHz is below 25 MHz, readQuietly always picks 0x03 with no dummy byte. Only a
// spiClockHz above this limit would switch it to 0x0B.
constexpr double plainReadMaxHz = 25e6;
// A page's typical program time: the adapter waits it before the first status read.
constexpr int typicalPageProgramUs = 700;
// Bytes that fill an SPI packet: a command sent in whole packets keeps its transfer going.
constexpr int packetBytes = spi::bytesPerSpiPacket;
// Datasheet maxima (the slowest of the common makers), and the margin on top.
constexpr double maxPageProgram = 0.003;
// These are the bounds waitReady receives for each erase unit. They are chosen by unit size in
// eraseRange and executePlan.
constexpr double max4kErase = 0.4;
constexpr double max32kErase = 1.6;
constexpr double max64kErase = 2.0;
// The bound for a status-register or block-protection write: 15 ms, or 22.5 ms once the margin is
// applied.
constexpr double maxStatusWrite = 0.015;
// Scaled by the chip's size in 8 MiB steps, never below one step. A 32 MiB chip gets 100 × 4 = 400
// s, and waitReady turns that into a 600 s bound.
constexpr double maxChipErasePer8MiB = 100.0;
// Applied in waitReady to every maximum. A 4 KiB erase's 0.4 s becomes a 0.6 s bound.
constexpr double margin = 1.5;
// The byte an erased cell reads as. It is used by the blank checks, by the all-erased test before
// a backup, and as the assumed contents of a chip known to be blank.
constexpr char erased = char(0xFF);

// Formats as 0x followed by zero-padded lower-case hex digits: 4096 with the default width gives
// "0x001000", and a register value with width 2 gives e.g. "0x1c".
QString hex(qint64 v, int width = 6)
{
    return QStringLiteral("0x%1").arg(v, width, 16, QLatin1Char('0'));
}

// What bytes that change from one read to the next call for.
QString contactAdvice(bool afterWrite)
{
    return afterWrite ? QCoreApplication::translate("ChipEngine",
                                                    "the clip may touch badly: reseat it (check "
                                                    "that pin 1 is on the chip's pin 1 and every "
                                                    "contact sits on its pin), then verify again")
                      : QCoreApplication::translate("ChipEngine",
                                                    "the clip may touch badly: reseat it (check "
                                                    "that pin 1 is on the chip's pin 1 and every "
                                                    "contact sits on its pin), then read again");
}

// A few bytes spread out, each off by one bit: what a loose contact does, not a bad write.
bool looksLikeContact(const QVector<QPair<uint32_t, uint8_t>> &diffs)
{
    // More than 16 differing bytes counts as a real write fault. executePlan keeps at most 17
    // entries, so a size above 16 means there were at least 17 differences.
    if (diffs.isEmpty() || diffs.size() > 16)
        return false;
    for (int i = 0; i < diffs.size(); ++i) {
        const uint8_t x = diffs[i].second;
        // x & (x - 1) clears the lowest set bit, so a nonzero result means two or more bits
        // differ: 0x06 & 0x05 = 0x04. x is never zero, because only differing bytes are recorded.
        if ((x & (x - 1)) != 0)
            return false; // more than one bit
        // This relies on the entries being in ascending address order, which is the order
        // executePlan appends them in.
        if (i > 0 && diffs[i].first == diffs[i - 1].first + 1)
            return false; // a run of bytes
    }
    return true;
}

// Monotonic nanoseconds. It is the default clock waitReady measures its bound with, and setClock
// can replace it.
qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// SST26: two bits for each of the eight 8 KiB blocks at either end, one for every other block.
int blockProtectionBytes(uint32_t size)
{
    // One bit for each 64 KiB of size plus 16 more. An 8 MiB part gives (128 + 16) / 8 = 18 bytes.
    return int((size / 65536 + 16) / 8);
}

QString registerText(const QByteArray &bytes)
{
    // Upper-case hex bytes separated by spaces: the bytes 0x00 and 0x3f become "00 3F".
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// Returns false for an empty array, so a part with no block-protection register never counts as
// locked through it.
bool anyBitSet(const QByteArray &bytes)
{
    for (const char b : bytes) {
        if (b != 0)
            return true;
    }
    return false;
}

QString sectorsErasedText(int n)
{
    // The singular form is chosen for exactly one; every other count, zero included, takes the
    // plural form.
    return n == 1 ? QCoreApplication::translate("ChipEngine", "1 sector erased")
                  : QCoreApplication::translate("ChipEngine", "%1 sectors erased").arg(n);
}

QString pagesProgrammedText(int n)
{
    return n == 1 ? QCoreApplication::translate("ChipEngine", "1 page programmed")
                  : QCoreApplication::translate("ChipEngine", "%1 pages programmed").arg(n);
}

} // namespace

// The chip counts as locked if any block-protect bit in status register 1 is set, or any bit in
// the block-protection register is set. That register is empty for parts that were not read for
// it.
bool SpiDetection::protectedBlocks() const
{
    return (status1 & blockProtectBits) != 0 || anyBitSet(blockProtection);
}

QString SpiDetection::protectionText() const
{
    // Names the block-protection register whenever detect read one, even when it holds only zeros.
    // Otherwise it shows status register 1 as two upper-case hex digits.
    if (!blockProtection.isEmpty())
        return QStringLiteral("block-protection register = %1").arg(registerText(blockProtection));
    return QStringLiteral("status register 1 = 0x%1")
        .arg(QString::number(status1, 16).rightJustified(2, QLatin1Char('0')).toUpper());
}

QString SpiDetection::idText() const
{
    // The three ID bytes, each as two upper-case hex digits, separated by spaces. This matches the
    // form the error messages quote.
    return QStringLiteral("%1 %2 %3")
        .arg(id[0], 2, 16, QLatin1Char('0'))
        .arg(id[1], 2, 16, QLatin1Char('0'))
        .arg(id[2], 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The clock starts as steadyNs, so waitReady can be used before any setClock call.
SpiSession::SpiSession(ChipEvents events) : m_events(std::move(events)), m_clock(steadyNs) {}

void SpiSession::setClock(Clock clock)
{
    // An empty Clock falls back to steadyNs, so m_clock is never empty when waitReady calls it.
    m_clock = clock ? std::move(clock) : Clock(steadyNs);
}

SpiSession::~SpiSession()
{
    // Closing here also takes a chip out of four-byte mode if the connection is still open.
    if (isOpen())
        close();
}

ChipResult SpiSession::open()
{
    // Nothing learned about an earlier chip carries over: a different chip may be in the socket
    // now. That covers blankness, four-byte mode, a pending restore and the probed transfer size.
    m_fourByte = false;
    m_knownBlank = false;
    m_restorePending = false;
    m_adapterGone = false;
    m_packetsPerTransfer = longTransferPackets;
    m_longTransfersProbed = false;
    m_open = true; // a failed set-up may still hold a handle: close() ends it
    // The connection's result is returned as it is. m_open stays true even when it fails.
    return m_connection.connect(m_device, m_events.line);
}

void SpiSession::close()
{
    // Leaves four-byte mode only while the connection still works. If the adapter is already gone,
    // the chip keeps whatever mode it is in.
    if (m_fourByte && m_connection.isOpen())
        leaveFourByte();
    m_connection.disconnect(m_events.line);
    m_open = false;
}

// Log lines go nowhere when no line callback is set.
void SpiSession::line(const QString &text) const
{
    if (m_events.line)
        m_events.line(text);
}

bool SpiSession::cancelled() const
{
    // Without a cancelled callback nothing can be stopped.
    return m_events.cancelled && m_events.cancelled();
}

ChipResult SpiSession::run(const spi::Batch &batch, QVector<QByteArray> *in)
{
    // Refuses at once when not connected, before any batch is split into transfers.
    if (!m_connection.isOpen())
        return ChipResult::failure(ChipStatus::IoFailure,
                                   QCoreApplication::translate("ChipEngine", "not connected"));
    // Both flags describe only the most recent batch. writeSectors and executePlan read them after
    // a failure to word their messages.
    m_adapterGone = false;
    m_transferFailed = false;
    // The batch is split using the transfer size in force now: the long size until a probe shows
    // the adapter refuses it.
    const QVector<spi::Batch::Transfer> transfers = batch.transfers(m_packetsPerTransfer);
    // The first long transfer goes out alone: an adapter that refuses it has then been sent
    // nothing after it, and the batch goes again in transfers of a frame's packets.
    bool probe = false;
    // Probing happens once per open(): after the first conclusive answer, later batches skip this
    // scan.
    if (!m_longTransfersProbed) {
        for (const spi::Batch::Transfer &t : transfers)
            probe = probe || t.out.size() > spi::maxPacketsPerTransfer * spi::packetSize;
    }
    spi::BatchOutcome outcome =
        spi::runTransfers(m_connection, transfers, packetsInFlight, probe, in);
    // A success shows long transfers work, and a stall shows they do not. Either settles the
    // question. Any other failure leaves it open for the next batch.
    if (probe && (outcome.ok || outcome.stalled))
        m_longTransfersProbed = true;
    if (probe && outcome.stalled) {
        // This size holds until the next open(), and in is filled again by the second run.
        m_packetsPerTransfer = spi::maxPacketsPerTransfer;
        outcome = spi::runTransfers(m_connection, batch.transfers(m_packetsPerTransfer),
                                    packetsInFlight, false, in);
    }
    // A second run's result replaces the stalled one, so a batch that went through in short
    // transfers counts as a success.
    if (outcome.ok)
        return ChipResult::success();
    // m_transferFailed marks the failure as a USB one rather than a chip one. Callers reword their
    // messages only in that case.
    m_transferFailed = true;
    m_adapterGone = outcome.adapterGone;
    line(QCoreApplication::translate("ChipEngine", "USB transfer failed"));
    return ChipResult::failure(ChipStatus::IoFailure,
                               QCoreApplication::translate("ChipEngine",
                                                           "a USB transfer to the adapter failed; "
                                                           "check the cable and try again"));
}

// Sends one command in a batch of its own. The reply holds every byte clocked in during the
// command: byte 0 arrived while the opcode went out, and the chip's answer starts at index 1.
ChipResult SpiSession::command(const QByteArray &bytes, QByteArray *reply)
{
    spi::Batch batch;
    const int index = batch.command(bytes);
    QVector<QByteArray> in;
    const ChipResult r = run(batch, &in);
    // The reply is written only on success, so a caller's buffer keeps its old contents after a
    // failure.
    if (r.ok() && reply)
        *reply = spi::Batch::reply(batch, in, index);
    return r;
}

ChipResult SpiSession::readBlockProtection(const spi::Geometry &g, QByteArray *bpr)
{
    bpr->clear();
    // Only parts with the GlobalProtect quirk are read. Any other part gets an empty register and
    // a success, which anyBitSet treats as unlocked.
    if (!(g.quirks & spi::GlobalProtect))
        return ChipResult::success();
    QByteArray reply;
    // The opcode is followed by one zero byte for each register byte: 18 bytes for an 8 MiB part.
    const ChipResult r = command(QByteArray(1, char(opReadBlockProtection)) +
                                     QByteArray(blockProtectionBytes(g.size), char(0)),
                                 &reply);
    if (r.ok())
        *bpr = reply.mid(1);
    return r;
}

ChipResult SpiSession::readStatus(uint8_t *status)
{
    QByteArray reply;
    // The opcode plus one dummy byte. The status arrives during the dummy byte, so it is reply
    // byte 1. *status is left untouched when the command fails.
    const ChipResult r = command(QByteArray(1, char(opStatus1)) + char(0), &reply);
    if (r.ok())
        *status = uint8_t(reply.at(1));
    return r;
}

ChipResult SpiSession::waitReady(double maxSeconds, const QString &what)
{
    // The chip keeps real time, so the bound is time, never a count of polls: a fast link
    // polls more often, a loaded machine less.
    const double bound = maxSeconds * margin;
    // A 3 ms page program gets a 4.5 ms bound, which is 4,500,000 ns.
    const qint64 boundNs = qint64(bound * 1e9);
    // Long operations are polled less often: the adapter waits between status reads, so a
    // chip erase costs a few hundred round trips instead of one per frame.
    const int intervalUs = int(std::min(20000.0, maxSeconds / 100 * 1e6));
    const qint64 start = m_clock();
    // The first poll goes out without a wait, so a chip that is already ready costs a single round
    // trip.
    for (bool first = true;; first = false) {
        // Taken before the poll: a chip busy in a poll sent after the bound has outlasted it.
        const bool overdue = m_clock() - start > boundNs;
        spi::Batch batch;
        if (!first)
            batch.wait(intervalUs);
        const int index = batch.command(QByteArray(1, char(opStatus1)) + char(0));
        QVector<QByteArray> in;
        const ChipResult r = run(batch, &in);
        if (!r.ok())
            return r;
        // Ready as soon as the busy bit reads clear, even in the poll sent after the bound.
        if (!(uint8_t(spi::Batch::reply(batch, in, index).at(1)) & busyBit))
            return ChipResult::success();
        // The loop ends in only three ways: the chip is ready, a transfer fails, or a poll that
        // started after the bound still finds the chip busy.
        if (overdue) {
            line(QCoreApplication::translate("ChipEngine", "Chip still busy after %1").arg(what));
            return ChipResult::failure(
                ChipStatus::IoFailure,
                QCoreApplication::translate(
                    "ChipEngine", "the flash chip was still busy %1 s after %2, longer than its "
                                  "datasheet allows; power it off and on again and retry")
                    .arg(bound, 0, 'g', 3)
                    .arg(what));
        }
    }
}

// The address goes out most significant byte first. 0x012345 becomes 01 23 45, or 00 01 23 45 in
// four-byte mode. In three-byte mode any bits above 23 are dropped.
QByteArray SpiSession::address(uint32_t at) const
{
    QByteArray a;
    if (m_fourByte)
        a.append(char(at >> 24));
    a.append(char(at >> 16));
    a.append(char(at >> 8));
    a.append(char(at));
    return a;
}

ChipResult SpiSession::enterAddressing(const spi::Geometry &g)
{
    // Only parts over 16 MiB need four-byte mode. An exactly 16 MiB part still uses three bytes.
    // m_fourByte keeps a second call from sending the command again.
    if (!g.needsFourByte() || m_fourByte)
        return ChipResult::success();
    const ChipResult r = command(QByteArray(1, char(opEnter4)));
    // The flag is set only after the chip took the command. address() and close() both rely on it
    // matching the chip's mode.
    if (r.ok())
        m_fourByte = true;
    return r;
}

ChipResult SpiSession::leaveFourByte()
{
    const ChipResult r = command(QByteArray(1, char(opExit4)));
    if (r.ok())
        m_fourByte = false;
    return r;
}

ChipResult SpiSession::detect(SpiDetection *found)
{
    *found = SpiDetection();
    // A chip still busy from earlier work ignores every command but the status read. 0xFF
    // is what an empty socket reads; the ID read below tells that case apart.
    uint8_t status = 0;
    // An empty socket reads status 0xFF, which has the busy bit set. It is passed over here and
    // left to the ID check.
    ChipResult r = readStatus(&status);
    // The bound is the 64 KiB erase maximum, 3 s with the margin. A chip still running something
    // longer, such as a chip erase, fails detection.
    if (r.ok() && status != 0xFF && (status & busyBit))
        r = waitReady(max64kErase, QCoreApplication::translate(
                                       "ChipEngine", "the work it was doing when connected"));
    if (!r.ok())
        return r;
    QByteArray id;
    // Deep power-down release, the standard meaning of this opcode. A chip in power-down answers
    // nothing else, so the release comes before the ID read.
    r = command(QByteArray(1, char(opRelease)));
    if (r.ok())
        r = command(QByteArray(1, char(opJedecId)) + QByteArray(3, char(0)), &id);
    if (!r.ok())
        return r;
    // The ID is reply bytes 1 to 3, in maker, memory-type and capacity order.
    for (int i = 0; i < 3; ++i)
        found->id[i] = uint8_t(id.at(i + 1));
    if (spi::isNoAnswer(found->id[0], found->id[1], found->id[2])) {
        line(QCoreApplication::translate("ChipEngine", "No SPI flash answered (ID %1)")
                 .arg(found->idText()));
        return ChipResult::failure(
            ChipStatus::NoChip,
            QCoreApplication::translate(
                "ChipEngine", "no SPI flash answered (JEDEC ID %1): check the chip, that pin 1 "
                              "sits at the socket's marked corner, and that the clip grips every "
                              "pin")
                .arg(found->idText()));
    }
    QByteArray sfdp;
    r = command(QByteArray(1, char(opSfdp)) + QByteArray(4, char(0)) +
                    QByteArray(sfdpBytes, char(0)),
                &sfdp);
    if (!r.ok())
        return r;
    // Drops the five bytes clocked in during the opcode, the address and the dummy byte.
    found->sfdp = spi::parseSfdp(sfdp.mid(5));
    r = readStatus(&found->status1);
    if (!r.ok())
        return r;
    // The part table wins over SFDP. SFDP geometry is built only for an ID the table does not
    // know.
    found->part = spi::findPart(found->id[0], found->id[1], found->id[2]);
    if (found->part) {
        found->geometry = spi::Geometry::fromPart(*found->part);
        // Only a table part can carry GlobalProtect. An SFDP geometry keeps NoQuirk, so no
        // block-protection register is read for it.
        r = readBlockProtection(found->geometry, &found->blockProtection);
        if (!r.ok())
            return r;
    } else if (found->sfdp.valid) {
        spi::Geometry g;
        g.name = QStringLiteral("SFDP %1").arg(found->idText());
        g.size = found->sfdp.size;
        g.page = found->sfdp.page;
        // Clears the default 4 KiB and 64 KiB bits, so only erase sizes the SFDP table lists are
        // used.
        g.erase = 0;
        for (const spi::SfdpInfo::EraseType &e : found->sfdp.erases) {
            // A 4 KiB type is accepted with whatever opcode the table gives, and that opcode is
            // kept for eraseRange. If the table lists several 4 KiB types, the last one wins.
            if (e.size == 4096) {
                g.erase |= spi::Erase4k;
                g.erase4kOpcode = e.opcode;
            } else if (e.size == 32768 && e.opcode == opErase32k) {
                g.erase |= spi::Erase32k;
            } else if (e.size == 65536 && e.opcode == opErase64k) {
                g.erase |= spi::Erase64k;
            }
        }
        // Falls back to the 64 KiB erase when the table lists no usable size. sector() then works
        // in 64 KiB units.
        if (g.erase == 0)
            g.erase = spi::Erase64k;
        g.fromSfdp = true;
        found->geometry = g;
    } else {
        // This failure has status Usage, which prepareChip forgives when the user named a part.
        return ChipResult::failure(
            ChipStatus::Usage,
            QCoreApplication::translate(
                "ChipEngine", "the chip's JEDEC ID %1 (%2) is not in the part table and it has no "
                              "usable SFDP table (%3); choose its part with -c")
                .arg(found->idText(), spi::makerName(found->id[0]), found->sfdp.problem));
    }
    return ChipResult::success();
}

ChipResult SpiSession::prepareChip(const spi::Part *chosen, spi::Geometry *geometry,
                                   SpiDetection *found)
{
    SpiDetection local;
    // The detection goes to the caller when found is given, and to a local otherwise.
    SpiDetection &d = found ? *found : local;
    ChipResult r = detect(&d);
    // An unknown ID without usable SFDP is forgiven only when a part was chosen. A missing chip
    // and any USB failure always stop here.
    if (!r.ok() && !(chosen && r.status == ChipStatus::Usage))
        return r;
    if (chosen) {
        // The chosen part conflicts only when its ID differs from the detected one. Parts that
        // share an ID can be chosen freely, since findPart returns just the first of them. An
        // unknown chip (no d.part) accepts the chosen part.
        if (d.part && d.part != chosen &&
            !(d.part->id[0] == chosen->id[0] && d.part->id[1] == chosen->id[1] &&
              d.part->id[2] == chosen->id[2]))
            return ChipResult::failure(
                ChipStatus::Usage,
                QCoreApplication::translate("ChipEngine", "the chip in the socket answers as %1 "
                                                          "(ID %2), not as the chosen %3")
                    .arg(QLatin1String(d.part->name), d.idText(), QLatin1String(chosen->name)));
        // The chosen part's geometry replaces the detected one even when they agree, so the name,
        // quirks and size are the chosen part's.
        d.geometry = spi::Geometry::fromPart(*chosen);
    }
    *geometry = d.geometry;
    // A 1.8 V geometry is refused unless m_allowLowVoltage is set. This applies whether the
    // geometry came from the table or from the choice.
    if (geometry->lowVoltage && !m_allowLowVoltage) {
        line(QCoreApplication::translate("ChipEngine", "%1 is a 1.8 V part").arg(geometry->name));
        return ChipResult::failure(
            ChipStatus::Usage,
            QCoreApplication::translate(
                "ChipEngine", "%1 is a 1.8 V part: a 3.3 V adapter can destroy or misread it. Use "
                              "a 1.8 V adapter, then confirm with --allow-1v8")
                .arg(geometry->name));
    }
    return ChipResult::success();
}

ChipResult SpiSession::checkRange(const spi::Geometry &g, uint32_t offset, uint32_t length)
{
    // A size of 0 means no geometry was set up: a default Geometry has size 0.
    if (g.size == 0)
        return ChipResult::failure(
            ChipStatus::Usage, QCoreApplication::translate("ChipEngine", "no chip type chosen"));
    // Written as length > size - offset so that offset + length cannot wrap. With a 0x100000-byte
    // chip, offset 0xFFFFF and length 2 fail since 2 > 1. A zero length at a valid offset passes.
    if (offset >= g.size || length > g.size - offset)
        return ChipResult::failure(
            ChipStatus::Usage, QCoreApplication::translate(
                                   "ChipEngine", "the range %1 + %2 bytes does not fit the %3 (%4 "
                                                 "bytes)")
                                   .arg(hex(offset))
                                   .arg(length)
                                   .arg(g.name)
                                   .arg(g.size));
    return ChipResult::success();
}

ChipResult SpiSession::readQuietly(const spi::Geometry &g, uint32_t offset, uint32_t length,
                                   QByteArray *image, uint32_t progressBase, uint32_t progressTotal,
                                   bool stopAtEnd)
{
    // Four-byte mode is entered before the header length is worked out, so header matches the
    // addresses sent.
    ChipResult r = enterAddressing(g);
    if (!r.ok())
        return r;
    image->clear();
    image->reserve(int(length));
    // 0x03 and 0x0B read alike but 0x0B costs a dummy byte; 0x03 has the lower clock limit.
    const bool plainRead = spiClockHz <= plainReadMaxHz;
    const uint8_t readOp = plainRead ? opRead : opFastRead;
    const int dummy = plainRead ? 0 : 1;
    // The bytes before the data: opcode, address and dummy. That is 4 bytes for 0x03 with
    // three-byte addresses.
    const int header = 1 + (m_fourByte ? 4 : 3) + dummy;
    // Reports the absolute address reached and returns an Interrupted failure. image keeps what
    // was read before the stop.
    const auto stopped = [&](uint32_t done) {
        line(QCoreApplication::translate("ChipEngine", "Read stopped at %1")
                 .arg(hex(offset + done)));
        return ChipResult::failure(
            ChipStatus::Interrupted,
            QCoreApplication::translate("ChipEngine", "stopped after reading %1 of %2 bytes")
                .arg(done)
                .arg(length));
    };
    // A stop is checked once per batch, so up to four blocks (256 KiB) can still be read after it
    // is asked.
    for (uint32_t done = 0; done < length;) {
        if (cancelled())
            return stopped(done);
        // Several blocks per batch keep transfers in flight across block borders.
        spi::Batch batch;
        QVector<int> indexes;
        QVector<uint32_t> sizes;
        uint32_t batchBytes = 0;
        // Up to four blocks of 64 KiB go in one batch. The last block can be shorter.
        while (done + batchBytes < length && batchBytes < 4 * readBlock) {
            const uint32_t n = std::min(readBlock, length - done - batchBytes);
            // Read on to the packet's end (past the chip's end it wraps, which is harmless):
            // a short packet would end the transfer there.
            const int pad = (packetBytes - (header + int(n)) % packetBytes) % packetBytes;
            indexes << batch.command(char(readOp) + address(offset + done + batchBytes) +
                                     QByteArray(dummy + int(n) + pad, char(0)));
            sizes << n;
            batchBytes += n;
        }
        QVector<QByteArray> in;
        r = run(batch, &in);
        if (!r.ok())
            return r;
        for (int i = 0; i < indexes.size(); ++i)
            image->append(spi::Batch::reply(batch, in, indexes[i]).mid(header, int(sizes[i])));
        done += batchBytes;
        // progressBase shifts the count and progressTotal sets the whole. writeSectors passes
        // twice the span, so its read fills the first half of the bar.
        if (m_events.progress)
            m_events.progress(progressBase + done, progressTotal);
    }
    // With stopAtEnd, a stop asked during the last batch is still reported, after all the data was
    // read.
    if (stopAtEnd && cancelled())
        return stopped(length);
    return ChipResult::success();
}

ChipResult SpiSession::read(const spi::Geometry &g, uint32_t offset, uint32_t length,
                            QByteArray *image)
{
    ChipResult r = checkRange(g, offset, length);
    if (!r.ok())
        return r;
    // Short lines: the window's status text does not wrap.
    line(QCoreApplication::translate("ChipEngine", "Reading %1 bytes").arg(length));
    line(QCoreApplication::translate("ChipEngine", "of the %1 from %2").arg(g.name, hex(offset)));
    r = readQuietly(g, offset, length, image, 0, length);
    // The second read runs unless m_singleRead is set. A difference between the two reads fails
    // the whole read.
    if (r.ok() && !m_singleRead)
        r = readAgain(g, offset, *image);
    if (r.ok())
        line(QCoreApplication::translate("ChipEngine", "Read %1 bytes").arg(length));
    else if (r.status != ChipStatus::Interrupted && r.status != ChipStatus::ContactFailure)
        line(QCoreApplication::translate("ChipEngine", "Failed to read from the flash chip"));
    if (!r.ok())
        image->clear(); // a read that may be wrong is never taken for the chip's contents
    return r;
}

ChipResult SpiSession::readAgain(const spi::Geometry &g, uint32_t offset, const QByteArray &first)
{
    // Its own step, so the bar runs from the start again.
    if (m_events.phase)
        m_events.phase(QStringLiteral("second read"));
    line(QCoreApplication::translate("ChipEngine", "Reading it again to check the contact"));
    // The second read covers exactly the first one's span.
    const uint32_t length = uint32_t(first.size());
    QByteArray second;
    ChipResult r = readQuietly(g, offset, length, &second, 0, length);
    if (!r.ok())
        return r;
    uint32_t differences = 0;
    qint64 firstDiff = -1;
    // Counts every differing byte. firstDiff is an absolute chip address, not an index into the
    // image.
    for (int i = 0; i < first.size(); ++i) {
        if (first.at(i) != second.at(i)) {
            if (firstDiff < 0)
                firstDiff = offset + uint32_t(i);
            ++differences;
        }
    }
    if (differences == 0)
        return ChipResult::success();
    line(QCoreApplication::translate("ChipEngine", "The two reads differ in %1 bytes")
             .arg(differences));
    ChipResult bad = ChipResult::failure(
        ChipStatus::ContactFailure,
        QCoreApplication::translate("ChipEngine", "two reads of the chip differ in %1 bytes, the "
                                                  "first at %2; %3")
            .arg(differences)
            .arg(hex(firstDiff), contactAdvice(false)));
    // The count and the first address travel with the failure, so the caller can report or test
    // them.
    bad.differences = differences;
    bad.firstDifference = firstDiff;
    return bad;
}

ChipResult SpiSession::guardWrite(const spi::Geometry &g)
{
    uint8_t status = 0;
    // Both registers are read fresh, so the check reflects the chip now and not what detect saw.
    ChipResult r = readStatus(&status);
    QByteArray bpr;
    if (r.ok())
        r = readBlockProtection(g, &bpr);
    if (!r.ok())
        return r;
    const bool globalLock = (g.quirks & spi::GlobalProtect) != 0;
    // The chip is locked when a block-protect bit is set, or when any block-protection register
    // bit is set for GlobalProtect parts. For other parts the ProtectedAtPowerUp quirk alone
    // counts as locked, even when status reads 0.
    const bool locked = (status & SpiDetection::blockProtectBits) ||
                        (globalLock ? anyBitSet(bpr) : (g.quirks & spi::ProtectedAtPowerUp) != 0);
    if (!locked)
        return ChipResult::success();
    // Without m_unprotect the write is refused with Protected and nothing is sent to the chip.
    if (!m_unprotect) {
        // Parts that lock blocks in their own register keep status register 1 at 0.
        const bool inRegister = globalLock && !(status & SpiDetection::blockProtectBits);
        if (inRegister) {
            line(QCoreApplication::translate("ChipEngine",
                                             "The chip is write-protected (block-protection "
                                             "register %1)")
                     .arg(registerText(bpr)));
            return ChipResult::failure(
                ChipStatus::Protected,
                QCoreApplication::translate(
                    "ChipEngine", "the chip is write-protected (block-protection register = %1); "
                                  "run again with --unprotect to clear its block protection")
                    .arg(registerText(bpr)));
        }
        // Every other lock is reported through status register 1. That includes a power-up-locked
        // part whose status reads 0, which shows 0x00.
        line(QCoreApplication::translate("ChipEngine", "The chip is write-protected (status %1)")
                 .arg(hex(status, 2)));
        return ChipResult::failure(
            ChipStatus::Protected,
            QCoreApplication::translate(
                "ChipEngine", "the chip is write-protected (status register 1 = %1); run again "
                              "with --unprotect to clear its block protection")
                .arg(hex(status, 2)));
    }
    // With m_unprotect, the lock is lifted, and restoreProtection later puts it back.
    return unprotect(g);
}

ChipResult SpiSession::unprotect(const spi::Geometry &g)
{
    uint8_t status = 0;
    ChipResult r = readStatus(&status);
    QByteArray bpr;
    if (r.ok())
        r = readBlockProtection(g, &bpr);
    if (!r.ok())
        return r;
    // Register-based parts are unlocked with write enable and then the global unlock command. An
    // all-zero register needs nothing.
    if (g.quirks & spi::GlobalProtect) {
        if (!anyBitSet(bpr))
            return ChipResult::success();
        r = command(QByteArray(1, char(opWriteEnable)));
        if (r.ok())
            r = command(QByteArray(1, char(opGlobalUnlock)));
        if (r.ok())
            r = waitReady(maxStatusWrite,
                          QCoreApplication::translate("ChipEngine", "unlocking the blocks"));
        if (!r.ok())
            return r;
        // Both the status and the register are saved. restoreProtection writes the register back
        // when it is not empty.
        m_restorePending = true;
        m_savedStatus = status;
        m_savedBlockProtection = bpr;
        line(QCoreApplication::translate("ChipEngine", "Block protection cleared"));
        return ChipResult::success();
    }
    const bool powerUpLock = g.quirks & spi::ProtectedAtPowerUp;
    if (!(status & SpiDetection::blockProtectBits) && !powerUpLock)
        return ChipResult::success(); // nothing to change: the register is left alone
    const uint8_t saved = status;
    // Clears the block-protect bits and bits 0 and 1. Those are the busy and write-enable-latch
    // bits, which the status read reports but a write is not meant to set.
    const uint8_t wanted = uint8_t(status & ~SpiDetection::blockProtectBits & ~0x03);
    r = command(QByteArray(1, char(opWriteEnable)));
    if (r.ok())
        r = command(QByteArray(1, char(opWriteStatus)) + char(wanted));
    if (r.ok())
        r = waitReady(maxStatusWrite,
                      QCoreApplication::translate("ChipEngine", "writing the status register"));
    // The status is read back, because a write the chip ignored still completes without error.
    if (r.ok())
        r = readStatus(&status);
    if (!r.ok())
        return r;
    if (status & SpiDetection::blockProtectBits) {
        line(QCoreApplication::translate("ChipEngine", "The chip kept its block protection"));
        return ChipResult::failure(
            ChipStatus::IoFailure,
            QCoreApplication::translate(
                "ChipEngine", "the chip kept its block protection (status %1): its WP pin (3) may "
                              "be held low, or the status register is locked")
                .arg(hex(status, 2)));
    }
    // A restore is recorded only when block-protect bits were really set. A power-up-locked part
    // that read 0 is left unprotected afterwards. Clearing the saved register makes the restore
    // take the status-register path.
    if (saved & SpiDetection::blockProtectBits) {
        m_restorePending = true;
        m_savedStatus = saved;
        m_savedBlockProtection.clear();
    }
    line(QCoreApplication::translate("ChipEngine", "Block protection cleared"));
    return ChipResult::success();
}

ChipResult SpiSession::restoreProtection(const spi::Geometry &g)
{
    if (!m_restorePending)
        return ChipResult::success();
    // Cleared before anything is sent, so a failed restore is not tried again by a later
    // withProtectionBack.
    m_restorePending = false;
    // The register path is used only for GlobalProtect parts whose register was saved.
    const bool inRegister = (g.quirks & spi::GlobalProtect) && !m_savedBlockProtection.isEmpty();
    // Bits 0 and 1 are cleared as in unprotect, so the write sets only the bits that were saved.
    const uint8_t wantedStatus = uint8_t(m_savedStatus & ~0x03);
    ChipResult r = command(QByteArray(1, char(opWriteEnable)));
    if (r.ok())
        r = command(inRegister ? char(opWriteBlockProtection) + m_savedBlockProtection
                               : QByteArray(1, char(opWriteStatus)) + char(wantedStatus));
    if (r.ok())
        r = waitReady(maxStatusWrite, QCoreApplication::translate(
                                          "ChipEngine", "putting the block protection back"));
    uint8_t status = 0;
    QByteArray bpr;
    if (r.ok())
        r = inRegister ? readBlockProtection(g, &bpr) : readStatus(&status);
    if (!r.ok())
        return r;
    // The register must come back byte for byte. For the status register only the block-protect
    // bits are compared.
    const bool back = inRegister ? bpr == m_savedBlockProtection
                                 : (status & SpiDetection::blockProtectBits) ==
                                       (m_savedStatus & SpiDetection::blockProtectBits);
    if (!back) {
        line(QCoreApplication::translate("ChipEngine", "The block protection did not come back"));
        return ChipResult::failure(
            ChipStatus::IoFailure,
            QCoreApplication::translate("ChipEngine",
                                        "the chip's block protection did not come back (%1, was "
                                        "%2); the chip is left unprotected")
                .arg(inRegister ? registerText(bpr) : hex(status, 2),
                     inRegister ? registerText(m_savedBlockProtection) : hex(m_savedStatus, 2)));
    }
    line(QCoreApplication::translate("ChipEngine", "Block protection put back"));
    return ChipResult::success();
}

ChipResult SpiSession::readStatusRegisters(const spi::status::Table &t, QVector<uint8_t> *values)
{
    values->clear();
    // One read command per register, in table order, so values[i] belongs to the register that
    // Bit::reg i names.
    for (const spi::status::Register &reg : t.registers) {
        QByteArray reply;
        // Each register's own read opcode plus one dummy byte. The value is reply byte 1.
        const ChipResult r = command(QByteArray(1, char(reg.read)) + char(0), &reply);
        if (!r.ok())
            return r;
        values->append(uint8_t(reply.at(1)));
    }
    return ChipResult::success();
}

namespace {

// The bits of register reg that a write can change.
uint8_t writableMask(const spi::status::Table &t, int reg)
{
    // Every bit the table does not mark ReadOnly, in register reg. If bits 2, 3 and 4 are
    // writable, the mask is 0x1C.
    uint8_t mask = 0;
    for (const spi::status::Bit &b : t.bits) {
        if (b.reg == reg && b.access != spi::status::Access::ReadOnly)
            mask |= uint8_t(1u << b.bit);
    }
    return mask;
}

} // namespace

ChipResult SpiSession::writeStatusRegisters(const spi::status::Table &t,
                                            const QVector<uint8_t> &wanted, bool volatileWrite,
                                            QVector<uint8_t> *after)
{
    QVector<uint8_t> current;
    ChipResult r = readStatusRegisters(t, &current);
    if (!r.ok())
        return r;
    // wanted must hold exactly one value per register in the table.
    if (wanted.size() != current.size())
        return ChipResult::failure(ChipStatus::Usage,
                                   QStringLiteral("%1 status register values for %2 registers")
                                       .arg(wanted.size())
                                       .arg(current.size()));
    bool changes = false;
    // Only writable bits count. Differences in read-only bits alone send no write at all.
    for (int i = 0; i < current.size(); ++i)
        changes = changes || ((current[i] ^ wanted[i]) & writableMask(t, i)) != 0;
    const QVector<spi::status::Write> sends =
        changes ? spi::status::writes(t, current, wanted, volatileWrite)
                : QVector<spi::status::Write>();
    // The table's writes produced nothing for a real change. The message treats this as a part
    // without volatile status writes.
    if (changes && sends.isEmpty())
        return ChipResult::failure(
            ChipStatus::Usage, QCoreApplication::translate(
                                   "ChipEngine", "the %1 has no volatile status register writes")
                                   .arg(QLatin1String(t.name)));
    // Each write gets its own enable opcode, then its command, then a wait bounded by the
    // status-write maximum.
    for (const spi::status::Write &w : sends) {
        r = command(QByteArray(1, char(w.enable)));
        if (r.ok())
            r = command(w.command);
        if (r.ok())
            r = waitReady(maxStatusWrite,
                          QCoreApplication::translate("ChipEngine", "writing the status register"));
        if (!r.ok())
            return r;
    }
    // Everything is read back, whether or not any write was sent.
    QVector<uint8_t> back;
    r = readStatusRegisters(t, &back);
    if (!r.ok())
        return r;
    if (after)
        *after = back;
    QStringList missed, now;
    for (int i = 0; i < back.size(); ++i) {
        // Differences in read-only bits are ignored here too, so wanted may hold anything in them.
        const uint8_t differs = (back[i] ^ wanted[i]) & writableMask(t, i);
        if (!differs)
            continue;
        for (const spi::status::Bit &b : t.bits) {
            // Each missed bit is named with the value that was wanted, e.g. SRP0=1.
            if (b.reg == i && (differs >> b.bit & 1))
                missed << QStringLiteral("%1=%2")
                              .arg(QLatin1String(b.name))
                              .arg(wanted[i] >> b.bit & 1);
        }
        // Each register with a missed bit is listed with the value it holds now.
        now << QStringLiteral("%1 = %2").arg(QLatin1String(t.registers[i].name), hex(back[i], 2));
    }
    if (missed.isEmpty())
        return ChipResult::success();
    line(QCoreApplication::translate("ChipEngine", "The status register kept its old value"));
    return ChipResult::failure(
        ChipStatus::Protected,
        QCoreApplication::translate("ChipEngine",
                                    "the chip did not take %1 (%2): its WP pin (3) may be held "
                                    "low while SRP0 is set, or SRP1 locks the status registers")
            .arg(missed.join(QStringLiteral(", ")), now.join(QStringLiteral(", "))));
}

ChipResult SpiSession::withProtectionBack(const spi::Geometry &g, ChipResult result)
{
    // Nothing is restored when no restore is pending or m_keepUnprotected is set. In the second
    // case the pending flag stays set.
    if (!m_restorePending || m_keepUnprotected)
        return result;
    // Without an adapter nothing can be sent. The pending restore is dropped and the chip stays
    // unprotected.
    if (m_adapterGone || !m_connection.isOpen()) {
        m_restorePending = false;
        return result;
    }
    // A stop asked for now must not keep the protection off: the restore is one short write.
    const ChipResult restored = restoreProtection(g);
    // The operation's own failure takes precedence. A failed restore is reported only when the
    // operation itself succeeded.
    return result.ok() ? restored : result;
}

ChipResult SpiSession::eraseUnit(const spi::Geometry &g, uint8_t opcode, uint32_t at,
                                 double maxSeconds)
{
    Q_UNUSED(g)
    spi::Batch batch;
    // Write enable and the erase go in one batch. The chip erase is the one erase sent without an
    // address.
    batch.command(QByteArray(1, char(opWriteEnable)));
    if (opcode == opChipErase)
        batch.command(QByteArray(1, char(opcode)));
    else
        batch.command(char(opcode) + address(at));
    QVector<QByteArray> in;
    const ChipResult r = run(batch, &in);
    if (!r.ok())
        return r;
    // The result is that of the wait: the erase counts as done only when the busy bit has cleared
    // within its bound.
    return waitReady(maxSeconds,
                     opcode == opChipErase
                         ? QCoreApplication::translate("ChipEngine", "the chip erase")
                         : QCoreApplication::translate("ChipEngine", "erasing at %1").arg(hex(at)));
}

ChipResult SpiSession::programPage(const spi::Geometry &g, uint32_t at, const QByteArray &data)
{
    Q_UNUSED(g)
    spi::Batch batch;
    batch.command(QByteArray(1, char(opWriteEnable)));
    batch.command(char(opProgram) + address(at) + data);
    // The typical program time on the adapter, so the first status read usually finds the
    // chip ready and no extra round trip is needed.
    batch.wait(700);
    // The status read goes in the same batch after the wait. A chip that is already done costs one
    // round trip.
    const int status = batch.command(QByteArray(1, char(opStatus1)) + char(0));
    QVector<QByteArray> in;
    const ChipResult r = run(batch, &in);
    if (!r.ok())
        return r;
    if (!(uint8_t(spi::Batch::reply(batch, in, status).at(1)) & busyBit))
        return ChipResult::success();
    // Only a chip still busy at that read gets polled further, within the page-program bound.
    return waitReady(
        maxPageProgram,
        QCoreApplication::translate("ChipEngine", "programming the page at %1").arg(hex(at)));
}

ChipResult SpiSession::programPages(const spi::Geometry &g, const spi::WritePlan &plan,
                                    const QVector<uint32_t> &pages, bool *slow)
{
    *slow = false;
    // One USB transfer a page, since only a short packet ends one: the write enable's packet
    // is the one short packet. The program command fills whole packets with the page's first
    // bytes sent again at its end (the chip's page buffer wraps and takes them once more), the
    // adapter waits the typical program time, and the status read goes on to the packet's end.
    spi::Batch batch;
    QVector<int> polls;
    for (const uint32_t at : pages) {
        // The page's bytes from the plan's image, taken relative to plan.first. At most g.page
        // bytes, fewer at the image's end.
        const QByteArray data = plan.wanted.mid(int(at - plan.first), g.page);
        QByteArray program = char(opProgram) + address(at) + data;
        const int pad = (packetBytes - program.size() % packetBytes) % packetBytes;
        // Only a page-aligned program re-sends its first bytes, and only when the padding fits
        // inside the data. The wrapped bytes then land on the same cells. For an unaligned page,
        // padding is skipped and the packet stays short.
        if (at % uint32_t(g.page) == 0 && pad <= data.size())
            program += data.left(pad);
        batch.command(QByteArray(1, char(opWriteEnable)));
        batch.command(program);
        batch.wait(typicalPageProgramUs);
        // The status read is padded to a whole packet. Its last byte is the status as it stood at
        // the very end of the read.
        polls << batch.command(QByteArray(1, char(opStatus1)) + QByteArray(packetBytes - 1, 0));
    }
    QVector<QByteArray> in;
    ChipResult r = run(batch, &in);
    if (!r.ok())
        return r;
    // A chip still busy at the end of a status read ignored the next page's write enable, and
    // so its program: that page goes again on its own once the chip is ready.
    QVector<uint32_t> again;
    bool busy = false;
    for (int i = 0; i < polls.size(); ++i) {
        // A busy chip at poll i means page i + 1's write enable was ignored. After the loop, busy
        // holds the state of the last poll.
        busy = uint8_t(spi::Batch::reply(batch, in, polls[i]).back()) & busyBit;
        if (busy && i + 1 < pages.size())
            again << pages[i + 1];
    }
    *slow = busy || !again.isEmpty();
    if (*slow)
        r = waitReady(maxPageProgram,
                      QCoreApplication::translate("ChipEngine", "programming the page at %1")
                          .arg(hex(busy ? pages.last() : again.first())));
    // Skipped pages go one at a time once the chip is ready, each with its own status check.
    for (int i = 0; r.ok() && i < again.size(); ++i)
        r = programPage(g, again[i], plan.wanted.mid(int(again[i] - plan.first), g.page));
    return r;
}

ChipResult SpiSession::erase(const spi::Geometry &g, uint32_t offset, uint32_t length)
{
    ChipResult r = checkRange(g, offset, length);
    if (r.ok())
        r = guardWrite(g);
    if (r.ok())
        r = enterAddressing(g);
    if (r.ok() && m_events.backup) {
        // An erase reads nothing of its own: the range goes to the backup first, sector-wise.
        const uint32_t sector = g.sector();
        // The backup covers whole sectors around the range, clamped to the chip's end. Offset
        // 0x1800, length 0x100 with 4 KiB sectors backs up 0x1000 to 0x2000.
        const uint32_t first = offset / sector * sector;
        const uint32_t end = std::min(g.size, (offset + length + sector - 1) / sector * sector);
        line(QCoreApplication::translate("ChipEngine", "Reading the old contents"));
        QByteArray old;
        r = readQuietly(g, first, end - first, &old, 0, end - first);
        if (r.status == ChipStatus::Interrupted)
            r.message = QCoreApplication::translate("ChipEngine", "%1 to keep the old contents; "
                                                                  "nothing was erased, the chip "
                                                                  "is unchanged")
                            .arg(r.message);
        // A range that reads entirely erased is not sent to the backup.
        if (r.ok() && old.count(erased) != old.size())
            r = keepOldContents(m_events, first, old);
    }
    if (r.ok())
        r = eraseRange(g, offset, length);
    // Protection lifted by guardWrite is put back whatever the outcome of the erase.
    return withProtectionBack(g, r);
}

ChipResult SpiSession::eraseRange(const spi::Geometry &g, uint32_t offset, uint32_t length)
{
    ChipResult r;
    m_stats = SpiWriteStats();
    bool stoppedAfterWhole = false;
    // Only a range that covers the whole chip uses the chip erase. Any other range is erased unit
    // by unit.
    if (offset == 0 && length == g.size) {
        // Once sent, a chip erase runs to its end: a stop asked before it must keep it from
        // starting at all.
        if (cancelled()) {
            line(QCoreApplication::translate("ChipEngine", "Chip erase not started"));
            return ChipResult::failure(
                ChipStatus::Interrupted,
                QCoreApplication::translate("ChipEngine", "stopped before the chip erase began; "
                                                          "the chip is unchanged"));
        }
        line(QCoreApplication::translate("ChipEngine", "Erasing the whole %1").arg(g.name));
        if (m_events.progress)
            m_events.progress(0, g.size);
        // m_unstoppable is told that a stop cannot be taken while the chip erase runs.
        if (m_unstoppable)
            m_unstoppable(true);
        // For a 16 MiB part, 100 × 2 = 200 s, and waitReady's bound is 300 s.
        r = eraseUnit(g, opChipErase, 0, maxChipErasePer8MiB * std::max(1.0, g.size / 8388608.0));
        if (m_unstoppable)
            m_unstoppable(false);
        if (!r.ok())
            return r;
        // The sector count is the whole chip. m_knownBlank lets a write that follows skip its read
        // of the chip.
        m_stats.sectorsErased = int(g.size / g.sector());
        m_knownBlank = true;
        // A stop asked while the chip erase ran is reported only after the erase and its count.
        stoppedAfterWhole = cancelled();
    } else {
        const uint32_t sector = g.sector();
        const uint32_t first = offset / sector * sector;
        // end is rounded up to a whole sector and not clamped to the chip. checkRange keeps the
        // range inside the chip.
        const uint32_t end = (offset + length + sector - 1) / sector * sector;
        line(QCoreApplication::translate("ChipEngine", "Erasing %1 .. %2")
                 .arg(hex(first), hex(end - 1)));
        for (uint32_t at = first; at < end;) {
            if (cancelled()) {
                line(QCoreApplication::translate("ChipEngine", "Erase stopped at %1").arg(hex(at)));
                return ChipResult::failure(
                    ChipStatus::Interrupted,
                    QCoreApplication::translate("ChipEngine", "stopped after erasing up to %1; "
                                                              "the rest is unchanged")
                        .arg(hex(at)));
            }
            // With 4 KiB sectors, 0x0F000 to 0x21000 erases 4 KiB at 0x0F000, 64 KiB at 0x10000
            // and 4 KiB at 0x20000.
            const bool whole64k =
                (g.erase & spi::Erase64k) && at % block64k == 0 && end - at >= block64k;
            const uint32_t unit = whole64k ? block64k : sector;
            // A sector-sized unit uses the geometry's 4 KiB opcode, which may come from SFDP, or
            // the fixed 32 KiB or 64 KiB opcode.
            const uint8_t op = whole64k          ? opErase64k
                               : sector == 4096  ? g.erase4kOpcode
                               : sector == 32768 ? opErase32k
                                                 : opErase64k;
            r = eraseUnit(g, op, at,
                          unit == 4096    ? max4kErase
                          : unit == 32768 ? max32kErase
                                          : max64kErase);
            if (!r.ok())
                return r;
            // Counted in sectors, so one 64 KiB unit with 4 KiB sectors adds 16.
            m_stats.sectorsErased += int(unit / sector);
            at += unit;
            if (m_events.progress)
                m_events.progress(at - first, end - first);
        }
    }
    line(QCoreApplication::translate("ChipEngine", "Erased %1 sectors").arg(m_stats.sectorsErased));
    if (stoppedAfterWhole) {
        line(QCoreApplication::translate("ChipEngine", "Stopped after the chip erase"));
        return ChipResult::failure(
            ChipStatus::Interrupted,
            QCoreApplication::translate("ChipEngine", "the chip erase finished (it cannot be "
                                                      "stopped once begun); stopped before "
                                                      "checking that it is blank"));
    }
    // Without m_verifyAfterWrite the erase is trusted without reading it back.
    if (!m_verifyAfterWrite)
        return ChipResult::success();
    const uint32_t sector = g.sector();
    const uint32_t first = offset / sector * sector;
    // The blank check covers the whole sectors erased, clamped to the chip's end.
    const uint32_t end = std::min(g.size, (offset + length + sector - 1) / sector * sector);
    r = blankRange(g, first, end - first);
    if (r.status == ChipStatus::Interrupted)
        r.message = QCoreApplication::translate(
                        "ChipEngine", "the erase finished (%1); the blank check after it was "
                                      "stopped")
                        .arg(sectorsErasedText(m_stats.sectorsErased));
    return r;
}

ChipResult SpiSession::write(const spi::Geometry &g, uint32_t offset, const QByteArray &image)
{
    ChipResult r = checkRange(g, offset, uint32_t(image.size()));
    // An empty image is refused even though checkRange accepts a zero length.
    if (r.ok() && image.isEmpty())
        r = ChipResult::failure(ChipStatus::Usage,
                                QCoreApplication::translate("ChipEngine", "nothing to write"));
    // Parts that program a byte at a time are refused before guardWrite, so no protection is
    // lifted for them.
    if (r.ok() && (g.quirks & spi::ByteProgram))
        r = ChipResult::failure(ChipStatus::Usage,
                                QCoreApplication::translate(
                                    "ChipEngine", "the %1 programs a byte at a time (AAI), which "
                                                  "this version does not do")
                                    .arg(g.name));
    if (r.ok())
        r = guardWrite(g);
    if (r.ok())
        r = writeSectors(g, offset, image);
    return withProtectionBack(g, r);
}

ChipResult SpiSession::writeSectors(const spi::Geometry &g, uint32_t offset,
                                    const QByteArray &image)
{
    m_stats = SpiWriteStats();
    const uint32_t sector = g.sector();
    const uint32_t first = offset / sector * sector;
    // The range is widened to whole sectors: first is rounded down and end rounded up. planWrite
    // sees the full contents of every sector it may erase.
    const uint32_t end = (offset + uint32_t(image.size()) + sector - 1) / sector * sector;
    // What the chip holds now over whole sectors, then what it must hold.
    QByteArray current;
    // After this session's erase the contents are assumed erased, and no read is made.
    if (m_knownBlank) {
        current = QByteArray(int(end - first), erased);
    } else {
        line(QCoreApplication::translate("ChipEngine", "Reading the %1").arg(g.name));
        line(QCoreApplication::translate("ChipEngine", "to find what differs"));
        // The read fills the first half of a bar with total 2 × span. executePlan fills the second
        // half.
        ChipResult r = readQuietly(g, first, end - first, &current, 0, 2 * (end - first));
        if (r.status == ChipStatus::Interrupted)
            r.message = QCoreApplication::translate("ChipEngine", "%1 to find what differs; "
                                                                  "nothing was written, the chip "
                                                                  "is unchanged")
                            .arg(r.message);
        else if (r.status == ChipStatus::IoFailure && m_transferFailed)
            r.message =
                m_adapterGone
                    ? QCoreApplication::translate("ChipEngine",
                                                  "the adapter was disconnected before anything "
                                                  "was written; the chip is unchanged, plug the "
                                                  "adapter in again and write again")
                    : QCoreApplication::translate("ChipEngine",
                                                  "a USB transfer failed before anything was "
                                                  "written; the chip is unchanged, check the USB "
                                                  "cable and the clip, then write again");
        if (!r.ok())
            return r;
    }
    // The plan is built from what the chip holds now and what it must hold. It can hold no units
    // at all when nothing differs.
    const spi::WritePlan plan = spi::planWrite(g, first, current, offset, image);
    // The read above is the chip's old contents: keeping them costs nothing more. A chip this
    // session erased was kept before the erase.
    if (!m_knownBlank && !plan.isEmpty()) {
        const ChipResult kept = keepOldContents(m_events, first, current);
        if (!kept.ok())
            return kept;
    }
    // Cleared before anything is programmed: whatever follows changes the chip.
    m_knownBlank = false;

    line(QCoreApplication::translate("ChipEngine", "Writing %1 bytes").arg(image.size()));
    line(QCoreApplication::translate("ChipEngine", "to the %1 at %2").arg(g.name, hex(offset)));
    return executePlan(g, plan);
}

ChipResult SpiSession::executePlan(const spi::Geometry &g, const spi::WritePlan &plan)
{
    const uint32_t first = plan.first;
    const uint32_t span = uint32_t(plan.wanted.size());
    const uint32_t sector = g.sector();
    const int page = g.page;
    // Builds the text of sectors erased and pages programmed so far, for stop and failure
    // messages.
    const auto counts = [this] {
        return QCoreApplication::translate("ChipEngine", "%1, %2")
            .arg(sectorsErasedText(m_stats.sectorsErased),
                 pagesProgrammedText(m_stats.pagesProgrammed));
    };
    // A transfer that fails inside a sector: say which one and what it may hold now.
    const auto failedIn = [&](uint32_t s, const ChipResult &r, const QString &state) {
        line(QCoreApplication::translate("ChipEngine", "Write failed in the sector at %1")
                 .arg(hex(s)));
        if (r.status != ChipStatus::IoFailure || !m_transferFailed)
            return r; // a chip still busy says so itself
        return ChipResult::failure(
            ChipStatus::IoFailure,
            (m_adapterGone
                 ? QCoreApplication::translate("ChipEngine",
                                               "the adapter was disconnected while the sector at "
                                               "%1 was written: the range before it holds the new "
                                               "image, this sector may be %2; plug the adapter in "
                                               "again and write again")
                 : QCoreApplication::translate("ChipEngine",
                                               "a USB transfer failed while the sector at %1 was "
                                               "written: the range before it holds the new image, "
                                               "this sector may be %2; check the USB cable and "
                                               "the clip, then write again"))
                .arg(hex(s), state));
    };
    if (plan.chipErase) {
        // Every sector is erased anyway. Once sent, the chip erase runs to its end, so a stop
        // is taken before it and then only between the sectors programmed after it.
        if (cancelled()) {
            line(QCoreApplication::translate("ChipEngine", "Write stopped"));
            return ChipResult::failure(
                ChipStatus::Interrupted,
                QCoreApplication::translate("ChipEngine", "stopped before anything was "
                                                          "written; the chip is unchanged"));
        }
        line(QCoreApplication::translate("ChipEngine", "Erasing the whole %1").arg(g.name));
        if (m_unstoppable)
            m_unstoppable(true);
        // The same size-scaled bound as eraseRange's chip erase.
        const ChipResult r =
            eraseUnit(g, opChipErase, 0, maxChipErasePer8MiB * std::max(1.0, g.size / 8388608.0));
        if (m_unstoppable)
            m_unstoppable(false);
        if (!r.ok())
            return r;
        // The plan gives the count, since the chip erase covers the sectors the plan would
        // otherwise erase.
        m_stats.sectorsErased = plan.sectorsErased(g);
    }
    // A 64 KiB unit goes in a few batches, so the bar moves on within it.
    constexpr int pagesPerBatchMost = 64;
    // Starts at one page: the first batch tests whether the chip keeps to its typical program
    // time.
    int pagesPerBatch = 1;
    // Stays null until a unit is finished. The stop messages tell "nothing written" apart from
    // "written up to".
    const spi::WriteUnit *last = nullptr; // the last unit written
    for (const spi::WriteUnit &u : plan.units) {
        // The only place a stop is taken: a unit once begun is written to its end, so no
        // sector is left erased or half programmed.
        if (cancelled()) {
            line(QCoreApplication::translate("ChipEngine", "Write stopped"));
            if (!last && plan.chipErase)
                return ChipResult::failure(
                    ChipStatus::Interrupted,
                    QCoreApplication::translate("ChipEngine",
                                                "stopped after the chip erase (it cannot be "
                                                "stopped once begun): the chip is blank, nothing "
                                                "of the image is written yet"));
            if (!last)
                return ChipResult::failure(
                    ChipStatus::Interrupted,
                    QCoreApplication::translate("ChipEngine", "stopped before anything was "
                                                              "written; the chip is unchanged"));
            // After a chip erase, the sectors past the last finished unit are blank, not old.
            if (plan.chipErase)
                return ChipResult::failure(
                    ChipStatus::Interrupted,
                    QCoreApplication::translate("ChipEngine",
                                                "stopped after writing the sector at %1: the chip "
                                                "holds the new image up to %2 and is blank from "
                                                "the sector at %3 on; %4")
                        .arg(hex(last->address + last->size - sector),
                             hex(last->address + last->size - 1), hex(u.address), counts()));
            return ChipResult::failure(
                ChipStatus::Interrupted,
                QCoreApplication::translate(
                    "ChipEngine", "stopped after writing the sector at %1: the chip holds the new "
                                  "image up to %2 and its old bytes from the sector at %3 on; %4")
                    .arg(hex(last->address + last->size - sector),
                         hex(last->address + last->size - 1), hex(u.address), counts()));
        }
        // A unit with opcode 0 is programmed without being erased first.
        if (u.eraseOpcode != 0) {
            const ChipResult r = eraseUnit(g, u.eraseOpcode, u.address,
                                           u.size == 4096    ? max4kErase
                                           : u.size == 32768 ? max32kErase
                                                             : max64kErase);
            if (!r.ok())
                return failedIn(u.address, r,
                                QCoreApplication::translate(
                                    "ChipEngine", "erased, partly erased or still unchanged"));
            // Counted in sectors, like eraseRange.
            m_stats.sectorsErased += int(u.size / sector);
        }
        for (int i = 0; i < u.pages.size();) {
            // mid() stops at the unit's end, so the last batch can hold fewer pages.
            const QVector<uint32_t> pages = u.pages.mid(i, pagesPerBatch);
            i += pages.size();
            bool slow = false;
            const ChipResult r = programPages(g, plan, pages, &slow);
            // The first page goes alone: a chip slower than its typical program time then
            // gets its pages one at a time, and nothing is sent to it while it is busy.
            pagesPerBatch = slow ? 1 : pagesPerBatchMost;
            if (!r.ok())
                return failedIn(
                    u.address, r,
                    u.eraseOpcode != 0 || plan.chipErase
                        ? QCoreApplication::translate("ChipEngine", "erased and partly programmed")
                        : QCoreApplication::translate("ChipEngine", "partly programmed"));
            m_stats.pagesProgrammed += pages.size();
            if (m_events.progress)
                m_events.progress(span + (pages.last() - first) + uint32_t(page), 2 * span);
        }
        last = &u;
    }
    line(sectorsErasedText(m_stats.sectorsErased) + QLatin1Char(','));
    line(pagesProgrammedText(m_stats.pagesProgrammed));
    // Nothing is read back when verification is off or no unit was written.
    if (!m_verifyAfterWrite || !last)
        return ChipResult::success();
    // The read before the write already showed every other sector equal.
    uint32_t differences = 0;
    qint64 firstDiff = -1;
    QVector<QPair<uint32_t, uint8_t>> diffs; // the first few: address and the bits that differ
    // Only the plan's verify ranges are read, one read for each range.
    for (const spi::FlashRange &range : plan.verify) {
        QByteArray back;
        // A stop asked while the last read ran is honoured too: the verify is one long read.
        ChipResult r = readQuietly(g, range.address, range.length, &back, 0, range.length, true);
        if (r.status == ChipStatus::Interrupted) {
            line(QCoreApplication::translate("ChipEngine", "Verify stopped"));
            r.message = QCoreApplication::translate("ChipEngine",
                                                    "the write finished (%1); the verify after "
                                                    "it was stopped, so it was not read back")
                            .arg(counts());
        } else if (r.status == ChipStatus::IoFailure && m_transferFailed) {
            r.message =
                (m_adapterGone ? QCoreApplication::translate("ChipEngine",
                                                             "the write finished (%1), but the "
                                                             "adapter was disconnected while it "
                                                             "was read back; plug it in again and "
                                                             "verify")
                               : QCoreApplication::translate("ChipEngine",
                                                             "the write finished (%1), but a USB "
                                                             "transfer failed while it was read "
                                                             "back; check the USB cable and the "
                                                             "clip, then verify"))
                    .arg(counts());
        }
        if (!r.ok())
            return r;
        // The image byte for the range's first address, taken relative to plan.first.
        const char *want = plan.wanted.constData() + (range.address - first);
        for (int i = 0; i < back.size(); ++i) {
            if (back.at(i) != want[i]) {
                if (firstDiff < 0)
                    firstDiff = range.address + uint32_t(i);
                ++differences;
                // Keeps at most 17 entries. One more than looksLikeContact accepts is enough to
                // rule out a contact fault.
                if (diffs.size() <= 16)
                    diffs.append({range.address + uint32_t(i), uint8_t(back.at(i) ^ want[i])});
            }
        }
    }
    if (differences == 0) {
        line(QCoreApplication::translate("ChipEngine", "Verified the changed sectors"));
        return ChipResult::success();
    }
    line(QCoreApplication::translate("ChipEngine", "Verify failed: %1 bytes differ")
             .arg(differences));
    ChipResult bad = ChipResult::failure(
        ChipStatus::Differs,
        QCoreApplication::translate("ChipEngine", "%1 bytes differ after writing, the first at %2")
            .arg(differences)
            .arg(hex(firstDiff)));
    // Contact advice is added only for a few scattered single-bit differences.
    if (looksLikeContact(diffs))
        bad.message += QStringLiteral("; ") + contactAdvice(true);
    bad.differences = differences;
    bad.firstDifference = firstDiff;
    return bad;
}

ChipResult SpiSession::compareWith(const spi::Geometry &g, uint32_t offset, const QByteArray &image,
                                   const QString &what, bool twice, QByteArray *wholeChip)
{
    ChipResult r = checkRange(g, offset, uint32_t(image.size()));
    if (!r.ok())
        return r;
    QByteArray got;
    // The whole-chip variant reads everything into wholeChip for the caller and compares only the
    // image's slice of it.
    if (wholeChip) {
        r = readQuietly(g, 0, g.size, wholeChip, 0, g.size);
        got = wholeChip->mid(int(offset), image.size());
    } else {
        r = readQuietly(g, offset, uint32_t(image.size()), &got, 0, uint32_t(image.size()));
    }
    if (!r.ok())
        return r;
    ChipResult result;
    for (int i = 0; i < image.size(); ++i) {
        if (got.at(i) != image.at(i)) {
            // The first difference is an absolute chip address.
            if (result.firstDifference < 0)
                result.firstDifference = offset + uint32_t(i);
            ++result.differences;
        }
    }
    // Differences a loose clip made up would change on a second read: a compare takes one
    // before it reports them. A match needs none.
    if (result.differences != 0 && twice && !m_singleRead) {
        // The second read compares against the first. If they differ, a ContactFailure is returned
        // and the whole-chip image is dropped. If they agree, the Differs result below stands.
        r = wholeChip ? readAgain(g, 0, *wholeChip) : readAgain(g, offset, got);
        if (!r.ok()) {
            if (wholeChip)
                wholeChip->clear();
            return r;
        }
    }
    // On a match result keeps the default success status, with zero differences.
    if (result.differences == 0) {
        line(QCoreApplication::translate("ChipEngine", "%1: the chip matches").arg(what));
        return result;
    }
    line(QCoreApplication::translate("ChipEngine", "%1: %2 bytes differ")
             .arg(what)
             .arg(result.differences));
    result.status = ChipStatus::Differs;
    result.message = QCoreApplication::translate("ChipEngine", "%1 bytes differ, the first at %2")
                         .arg(result.differences)
                         .arg(hex(result.firstDifference));
    return result;
}

ChipResult SpiSession::verify(const spi::Geometry &g, uint32_t offset, const QByteArray &image)
{
    // A single read: the differences are reported without a second read.
    return compareWith(g, offset, image, QCoreApplication::translate("ChipEngine", "Verify"),
                       false);
}

ChipResult SpiSession::compare(const spi::Geometry &g, uint32_t offset, const QByteArray &image,
                               QByteArray *wholeChip)
{
    // A compare confirms differences with a second read, unless m_singleRead is set.
    return compareWith(g, offset, image,
                       QCoreApplication::translate("ChipEngine", "Compare with file"), true,
                       wholeChip);
}

ChipResult SpiSession::blankCheck(const spi::Geometry &g)
{
    // Reads the whole chip from address 0.
    return blankRange(g, 0, g.size);
}

ChipResult SpiSession::blankRange(const spi::Geometry &g, uint32_t offset, uint32_t length)
{
    QByteArray got;
    // No second read here: a non-blank result is reported as read.
    ChipResult r = readQuietly(g, offset, length, &got, 0, length);
    if (!r.ok())
        return r;
    ChipResult result;
    for (int i = 0; i < got.size(); ++i) {
        // Every byte that is not 0xFF counts, and the first address found is kept.
        if (got.at(i) != erased) {
            if (result.firstDifference < 0)
                result.firstDifference = offset + uint32_t(i);
            ++result.differences;
        }
    }
    if (result.differences == 0) {
        line(QCoreApplication::translate("ChipEngine", "The chip is blank"));
        return result;
    }
    line(QCoreApplication::translate("ChipEngine", "The chip is not blank"));
    // NotBlank carries the count and the first non-0xFF address.
    result.status = ChipStatus::NotBlank;
    result.message =
        QCoreApplication::translate("ChipEngine", "%1 bytes are not 0xFF, the first at %2")
            .arg(result.differences)
            .arg(hex(result.firstDifference));
    return result;
}
