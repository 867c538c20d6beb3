#include "programmer/spieepromsession.h"

#include "programmer/spieeprom.h"
#include "programmer/spistream.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>

namespace {

using namespace spieeprom;

constexpr char erased = char(0xFF);
// Bytes per read command, and per run of the link: the run is where a stop is taken.
constexpr uint32_t readCommandBytes = 4096;
constexpr uint32_t readRunBytes = 32768;
// The write-cycle bound's margin over the data sheet's maximum.
constexpr double margin = 1.5;
// Status polls per run, and the adapter's wait before each.
constexpr int pollsPerRun = 4;
constexpr int pollIntervalUs = 250;
// Around the expected end of a page's write cycle, the status is read this often, this many
// times.
constexpr int fineStepUs = 100;
constexpr int finePolls = 4;

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString hex(qint64 v, int width = 6)
{
    return QStringLiteral("0x%1").arg(v, width, 16, QLatin1Char('0'));
}

QByteArray one(uint8_t op)
{
    return QByteArray(1, char(op));
}

// The protected range of BP1:BP0: none, the top quarter, the top half, everything.
uint32_t protectedFrom(uint32_t size, uint8_t status)
{
    switch ((status & statusProtect) >> 2) {
    case 1:
        return size - size / 4;
    case 2:
        return size / 2;
    case 3:
        return 0;
    default:
        return size;
    }
}

QString bpText(uint8_t status)
{
    const int bp = (status & statusProtect) >> 2;
    return QStringLiteral("BP1:BP0 = %1%2").arg(bp >> 1).arg(bp & 1);
}

ChipResult countDifferences(const QByteArray &got, const QByteArray &want, uint32_t offset)
{
    ChipResult result;
    for (int i = 0; i < want.size(); ++i) {
        if (got.at(i) != want.at(i)) {
            if (result.firstDifference < 0)
                result.firstDifference = offset + uint32_t(i);
            ++result.differences;
        }
    }
    return result;
}

} // namespace

SpiEepromSession::SpiEepromSession(const spieeprom::Part *part, const ChipSettings &settings,
                                   const ChipEvents &events)
    : m_part(part), m_settings(settings), m_events(events),
      m_clock(settings.clock ? settings.clock : Clock(steadyNs))
{}

SpiEepromSession::~SpiEepromSession()
{
    if (m_open)
        close();
}

void SpiEepromSession::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(steadyNs);
}

ChipResult SpiEepromSession::open()
{
    m_cycleUs = 0;
    m_open = true; // a failed set-up may still hold a handle: close() ends it
    m_restorePending = false;
    return m_link.open(m_device, m_events.line);
}

void SpiEepromSession::close()
{
    if (m_restorePending && m_link.isOpen())
        restoreProtection();
    m_link.close(m_events.line);
    m_open = false;
}

QString SpiEepromSession::name() const
{
    return m_part ? QLatin1String(m_part->number) : QString();
}

uint32_t SpiEepromSession::size() const
{
    return m_part ? m_part->size : 0;
}

void SpiEepromSession::line(const QString &text) const
{
    if (m_events.line)
        m_events.line(text);
}

bool SpiEepromSession::cancelled() const
{
    return m_events.cancelled && m_events.cancelled();
}

ChipResult SpiEepromSession::exchange(const spi::Batch &batch, QVector<QByteArray> *in)
{
    const ChipResult r = m_link.runAll(batch.transfers(), in);
    if (!r.ok())
        line(QCoreApplication::translate("ChipEngine", "USB transfer failed"));
    return r;
}

ChipResult SpiEepromSession::commands(const QVector<QByteArray> &cmds, QVector<QByteArray> *replies)
{
    spi::Batch batch;
    for (const QByteArray &c : cmds)
        batch.command(c);
    QVector<QByteArray> in;
    const ChipResult r = exchange(batch, &in);
    if (r.ok() && replies) {
        replies->clear();
        for (int i = 0; i < cmds.size(); ++i)
            *replies << spi::Batch::reply(batch, in, i);
    }
    return r;
}

ChipResult SpiEepromSession::readStatus(uint8_t *status)
{
    QVector<QByteArray> replies;
    const ChipResult r = commands({readStatusCommand()}, &replies);
    if (r.ok())
        *status = uint8_t(replies.at(0).at(1));
    return r;
}

ChipResult SpiEepromSession::latchToggles(Presence *presence, uint8_t *status)
{
    QVector<QByteArray> replies;
    const ChipResult r = commands(
        {one(opWriteEnable), readStatusCommand(), one(opWriteDisable), readStatusCommand()},
        &replies);
    if (!r.ok())
        return r;
    const uint8_t afterWren = uint8_t(replies.at(1).at(1));
    const uint8_t afterWrdi = uint8_t(replies.at(3).at(1));
    *presence = spieeprom::presence(afterWren, afterWrdi);
    *status = afterWrdi;
    return r;
}

ChipResult SpiEepromSession::runAndWait(spi::Batch first, double maxSeconds, const QString &what,
                                        bool learn)
{
    // The chip keeps real time, so the bound is time, never a count of polls.
    const double bound = maxSeconds * margin;
    const qint64 boundNs = qint64(bound * 1e9);
    const qint64 start = m_clock();
    // The adapter's own waits since the command: time the chip has surely had, even where
    // the link is slower than the chip's clock (a virtual chip keeps the adapter's time).
    qint64 waitedNs = 0;
    spi::Batch batch = std::move(first);
    // A page write's first polls sit around where the last cycle ended, finely spaced, so a
    // page costs about its cycle and not a poll period more.
    const int lead = learn ? std::max(0, m_cycleUs - finePolls * fineStepUs / 2) : 0;
    batch.wait(lead);
    waitedNs += qint64(lead) * 1000;
    for (bool firstRun = true;; firstRun = false) {
        // Taken before the polls: a chip busy in a poll sent after the bound has outlasted it.
        const bool overdue = m_clock() - start > boundNs && waitedNs > boundNs;
        const bool fine = learn && firstRun;
        const int count = fine ? finePolls : pollsPerRun;
        const int step = fine ? fineStepUs : pollIntervalUs;
        QVector<int> polls;
        for (int i = 0; i < count; ++i) {
            if (i > 0 || !fine)
                batch.wait(step);
            waitedNs += qint64(step) * 1000;
            polls << batch.command(readStatusCommand());
        }
        QVector<QByteArray> in;
        const ChipResult r = exchange(batch, &in);
        if (!r.ok())
            return r;
        for (int k = 0; k < polls.size(); ++k) {
            if (uint8_t(spi::Batch::reply(batch, in, polls.at(k)).at(1)) & statusBusy)
                continue;
            if (fine)
                m_cycleUs =
                    k > 0 ? lead + k * fineStepUs : std::max(0, lead - finePolls * fineStepUs);
            else if (learn)
                m_cycleUs = std::min(int(maxSeconds * 1e6), std::max(2 * m_cycleUs, 1000));
            return ChipResult::success();
        }
        if (overdue) {
            line(QCoreApplication::translate("ChipEngine", "Chip still busy after %1").arg(what));
            return ChipResult::failure(
                ChipStatus::IoFailure,
                QCoreApplication::translate(
                    "ChipEngine",
                    "the EEPROM was still busy %1 s after %2, longer than its data sheet allows; "
                    "power it off and on again and retry")
                    .arg(bound, 0, 'g', 3)
                    .arg(what));
        }
        batch = spi::Batch();
    }
}

ChipResult SpiEepromSession::prepare()
{
    if (!m_part)
        return ChipResult::failure(
            ChipStatus::Usage, QCoreApplication::translate("ChipEngine", "no chip type chosen"));
    Presence presence = Presence::Absent;
    ChipResult r = latchToggles(&presence, &m_status);
    if (r.ok() && presence == Presence::Busy) {
        // A write cycle from before: let it end, then ask again.
        r = runAndWait(
            spi::Batch(), m_part->writeCycleMs / 1000.0,
            QCoreApplication::translate("ChipEngine", "the work it was doing when connected"));
        if (r.ok())
            r = latchToggles(&presence, &m_status);
    }
    if (!r.ok())
        return r;
    if (presence != Presence::Present) {
        line(QCoreApplication::translate("ChipEngine", "No SPI EEPROM answered"));
        return ChipResult::failure(
            ChipStatus::NoChip,
            QCoreApplication::translate(
                "ChipEngine",
                "no SPI EEPROM answered (its write-enable latch did not toggle): check the chip, "
                "that pin 1 sits at the socket's marked corner, and that the clip grips every "
                "pin"));
    }
    return ChipResult::success();
}

ChipResult SpiEepromSession::checkRange(uint32_t offset, uint32_t length) const
{
    if (!m_part)
        return ChipResult::failure(
            ChipStatus::Usage, QCoreApplication::translate("ChipEngine", "no chip type chosen"));
    if (offset >= m_part->size || length > m_part->size - offset)
        return ChipResult::failure(
            ChipStatus::Usage,
            QCoreApplication::translate("ChipEngine",
                                        "the range %1 + %2 bytes does not fit the %3 (%4 bytes)")
                .arg(hex(offset))
                .arg(length)
                .arg(name())
                .arg(m_part->size));
    return ChipResult::success();
}

ChipResult SpiEepromSession::readQuietly(uint32_t offset, uint32_t length, QByteArray *image,
                                         uint32_t progressBase, uint32_t progressTotal)
{
    image->clear();
    image->reserve(int(length));
    const int skip = m_part->addressBytes + 1;
    for (uint32_t done = 0; done < length;) {
        if (cancelled()) {
            line(QCoreApplication::translate("ChipEngine", "Read stopped at %1")
                     .arg(hex(offset + done)));
            return ChipResult::failure(
                ChipStatus::Interrupted,
                QCoreApplication::translate("ChipEngine", "stopped after reading %1 of %2 bytes")
                    .arg(done)
                    .arg(length));
        }
        spi::Batch batch;
        QVector<int> indexes;
        uint32_t runBytes = 0;
        while (done + runBytes < length && runBytes < readRunBytes) {
            const uint32_t n = std::min(readCommandBytes, length - done - runBytes);
            indexes << batch.command(readCommand(*m_part, offset + done + runBytes, int(n)));
            runBytes += n;
        }
        QVector<QByteArray> in;
        const ChipResult r = exchange(batch, &in);
        if (!r.ok())
            return r;
        for (int index : indexes)
            image->append(spi::Batch::reply(batch, in, index).mid(skip));
        done += runBytes;
        if (m_events.progress)
            m_events.progress(progressBase + done, progressTotal);
    }
    return ChipResult::success();
}

ChipResult SpiEepromSession::read(uint32_t offset, uint32_t length, QByteArray *image)
{
    ChipResult r = checkRange(offset, length);
    if (!r.ok())
        return r;
    line(QCoreApplication::translate("ChipEngine", "Reading %1 bytes").arg(length));
    line(QCoreApplication::translate("ChipEngine", "of the %1 from %2").arg(name(), hex(offset)));
    r = readQuietly(offset, length, image, 0, length);
    if (r.ok())
        line(QCoreApplication::translate("ChipEngine", "Read %1 bytes").arg(length));
    else
        image->clear();
    return r;
}

ChipResult SpiEepromSession::guardProtection(uint32_t end)
{
    ChipResult r = readStatus(&m_status);
    if (!r.ok())
        return r;
    const uint32_t from = protectedFrom(m_part->size, m_status);
    if (end <= from)
        return ChipResult::success();
    const QString what = QCoreApplication::translate("ChipEngine", "%1, %2 up from %3")
                             .arg(bpText(m_status), name(), hex(from));
    const bool clear =
        m_settings.unprotect || (m_events.clearProtection && m_events.clearProtection(what));
    if (!clear) {
        line(QCoreApplication::translate("ChipEngine", "The chip is write-protected (%1)")
                 .arg(bpText(m_status)));
        return ChipResult::failure(
            ChipStatus::Protected,
            QCoreApplication::translate(
                "ChipEngine",
                "the chip is write-protected (%1: %2 and up); run again with --unprotect to "
                "clear its block protection")
                .arg(bpText(m_status), hex(from)));
    }
    const uint8_t saved = m_status;
    spi::Batch batch;
    batch.command(one(opWriteEnable));
    batch.command(writeStatusCommand(uint8_t(saved & ~statusProtect & 0xF0)));
    r = runAndWait(batch, m_part->writeCycleMs / 1000.0,
                   QCoreApplication::translate("ChipEngine", "writing the status register"));
    if (r.ok())
        r = readStatus(&m_status);
    if (!r.ok())
        return r;
    if (m_status & statusProtect) {
        line(QCoreApplication::translate("ChipEngine", "The chip kept its block protection"));
        return ChipResult::failure(
            ChipStatus::Protected,
            QCoreApplication::translate(
                "ChipEngine",
                "the chip kept its block protection (%1): its WP pin (3) may be held low, or WPEN "
                "locks the status register")
                .arg(bpText(m_status)));
    }
    m_restorePending = !m_settings.keepUnprotected;
    m_savedStatus = saved;
    line(QCoreApplication::translate("ChipEngine", "Block protection cleared"));
    return ChipResult::success();
}

ChipResult SpiEepromSession::restoreProtection()
{
    if (!m_restorePending)
        return ChipResult::success();
    m_restorePending = false;
    spi::Batch batch;
    batch.command(one(opWriteEnable));
    batch.command(writeStatusCommand(uint8_t(m_savedStatus & 0xFC)));
    ChipResult r =
        runAndWait(batch, m_part->writeCycleMs / 1000.0,
                   QCoreApplication::translate("ChipEngine", "putting the block protection back"));
    if (r.ok())
        r = readStatus(&m_status);
    if (r.ok() && (m_status & statusProtect) != (m_savedStatus & statusProtect))
        r = ChipResult::failure(ChipStatus::IoFailure,
                                QCoreApplication::translate(
                                    "ChipEngine", "the block protection could not be put back (%1)")
                                    .arg(bpText(m_status)));
    if (r.ok())
        line(QCoreApplication::translate("ChipEngine", "Block protection put back"));
    return r;
}

ChipResult SpiEepromSession::writePages(uint32_t offset, const QByteArray &image, bool erasing)
{
    m_stats = ChipWriteStats();
    m_stats.unitName = QStringLiteral("page");
    const uint32_t page = m_part->page;
    const uint32_t first = offset / page * page;
    const uint32_t end = (offset + uint32_t(image.size()) + page - 1) / page * page;
    line(QCoreApplication::translate("ChipEngine", "Reading the %1").arg(name()));
    line(QCoreApplication::translate("ChipEngine", "to find what differs"));
    QByteArray current;
    ChipResult r = readQuietly(first, end - first, &current, 0, 2 * (end - first));
    if (!r.ok()) {
        if (r.status == ChipStatus::Interrupted)
            r.message = QCoreApplication::translate(
                            "ChipEngine",
                            "%1 to find what differs; nothing was written, the chip is unchanged")
                            .arg(r.message);
        return r;
    }
    QByteArray wanted = current;
    wanted.replace(int(offset - first), image.size(), image);
    QVector<uint32_t> changed;
    for (uint32_t p = first; p < end; p += page) {
        if (current.mid(int(p - first), int(page)) != wanted.mid(int(p - first), int(page)))
            changed << p;
    }
    if (changed.isEmpty()) {
        line(QCoreApplication::translate("ChipEngine", "The chip already holds the image"));
        return ChipResult::success();
    }
    r = guardProtection(changed.last() + page);
    if (r.ok())
        r = keepOldContents(m_events, first, current);
    if (!r.ok())
        return r;
    if (erasing)
        line(QCoreApplication::translate("ChipEngine", "Erasing %1 bytes").arg(image.size()));
    else
        line(QCoreApplication::translate("ChipEngine", "Writing %1 bytes").arg(image.size()));
    line(QCoreApplication::translate("ChipEngine", "to the %1 at %2").arg(name(), hex(offset)));
    const double cycle = m_part->writeCycleMs / 1000.0;
    for (uint32_t p : changed) {
        // The only place a stop is taken: a page once sent is written whole.
        if (cancelled()) {
            line(QCoreApplication::translate("ChipEngine", "Write stopped"));
            if (m_stats.unitsWritten == 0)
                return ChipResult::failure(
                    ChipStatus::Interrupted,
                    QCoreApplication::translate(
                        "ChipEngine",
                        "stopped before anything was written; the chip is unchanged"));
            return ChipResult::failure(
                ChipStatus::Interrupted,
                QCoreApplication::translate(
                    "ChipEngine",
                    "stopped before the page at %1: every page before it holds the new image, "
                    "it and those after it their old bytes; %2 pages written")
                    .arg(hex(p))
                    .arg(m_stats.unitsWritten));
        }
        const QByteArray data = wanted.mid(int(p - first), int(page));
        spi::Batch batch;
        batch.command(one(opWriteEnable));
        // Whole pages only, so the command never wraps inside its page.
        batch.command(writeCommand(*m_part, p, data));
        r = runAndWait(
            batch, cycle,
            QCoreApplication::translate("ChipEngine", "writing the page at %1").arg(hex(p)), true);
        if (!r.ok()) {
            line(QCoreApplication::translate("ChipEngine", "Write failed at the page at %1")
                     .arg(hex(p)));
            return r;
        }
        ++m_stats.unitsWritten;
        if (m_events.progress)
            m_events.progress((end - first) + (p + page - first), 2 * (end - first));
    }
    line(m_stats.unitsWritten == 1 ? QCoreApplication::translate("ChipEngine", "1 page written")
                                   : QCoreApplication::translate("ChipEngine", "%1 pages written")
                                         .arg(m_stats.unitsWritten));
    r = restoreProtection();
    if (!r.ok() || !m_settings.verifyAfterWrite)
        return r;
    if (m_events.phase)
        m_events.phase(QStringLiteral("verify"));
    uint32_t differences = 0;
    qint64 firstDiff = -1;
    for (uint32_t p : changed) {
        QByteArray back;
        r = readQuietly(p, page, &back, 0, page);
        if (!r.ok())
            return r;
        const ChipResult d = countDifferences(back, wanted.mid(int(p - first), int(page)), p);
        if (d.differences && firstDiff < 0)
            firstDiff = d.firstDifference;
        differences += d.differences;
    }
    if (differences == 0) {
        line(QCoreApplication::translate("ChipEngine", "Verified the changed pages"));
        return ChipResult::success();
    }
    line(QCoreApplication::translate("ChipEngine", "Verify failed: %1 bytes differ")
             .arg(differences));
    ChipResult bad = ChipResult::failure(
        ChipStatus::Differs,
        QCoreApplication::translate("ChipEngine", "%1 bytes differ after writing, the first at %2")
            .arg(differences)
            .arg(hex(firstDiff)));
    bad.differences = differences;
    bad.firstDifference = firstDiff;
    return bad;
}

ChipResult SpiEepromSession::write(uint32_t offset, const QByteArray &image)
{
    ChipResult r = checkRange(offset, uint32_t(image.size()));
    if (r.ok() && image.isEmpty())
        r = ChipResult::failure(ChipStatus::Usage,
                                QCoreApplication::translate("ChipEngine", "nothing to write"));
    if (r.ok())
        r = writePages(offset, image, false);
    if (!r.ok() && m_restorePending)
        restoreProtection();
    return r;
}

ChipResult SpiEepromSession::erase(uint32_t offset, uint32_t length)
{
    ChipResult r = checkRange(offset, length);
    if (r.ok() && length == 0)
        r = ChipResult::failure(ChipStatus::Usage,
                                QCoreApplication::translate("ChipEngine", "nothing to write"));
    // These chips have no erase: the range is written with 0xFF, page by page.
    if (r.ok())
        r = writePages(offset, QByteArray(int(length), erased), true);
    if (!r.ok() && m_restorePending)
        restoreProtection();
    return r;
}

ChipResult SpiEepromSession::compareWith(uint32_t offset, const QByteArray &image,
                                         const QString &what, QByteArray *wholeChip)
{
    ChipResult r = checkRange(offset, uint32_t(image.size()));
    if (!r.ok())
        return r;
    QByteArray got;
    if (wholeChip) {
        r = readQuietly(0, m_part->size, wholeChip, 0, m_part->size);
        got = wholeChip->mid(int(offset), image.size());
    } else {
        r = readQuietly(offset, uint32_t(image.size()), &got, 0, uint32_t(image.size()));
    }
    if (!r.ok())
        return r;
    ChipResult result = countDifferences(got, image, offset);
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

ChipResult SpiEepromSession::verify(uint32_t offset, const QByteArray &image, QByteArray *wholeChip)
{
    return compareWith(offset, image, QCoreApplication::translate("ChipEngine", "Verify"),
                       wholeChip);
}

ChipResult SpiEepromSession::compare(uint32_t offset, const QByteArray &image,
                                     QByteArray *wholeChip)
{
    return compareWith(offset, image,
                       QCoreApplication::translate("ChipEngine", "Compare with file"), wholeChip);
}

ChipResult SpiEepromSession::blankCheck(uint32_t offset, uint32_t length)
{
    ChipResult r = checkRange(offset, length);
    QByteArray got;
    if (r.ok())
        r = readQuietly(offset, length, &got, 0, length);
    if (!r.ok())
        return r;
    ChipResult result = countDifferences(got, QByteArray(int(length), erased), offset);
    if (result.differences == 0) {
        line(QCoreApplication::translate("ChipEngine", "The chip is blank"));
        return result;
    }
    line(QCoreApplication::translate("ChipEngine", "The chip is not blank"));
    result.status = ChipStatus::NotBlank;
    result.message =
        QCoreApplication::translate("ChipEngine", "%1 bytes are not 0xFF, the first at %2")
            .arg(result.differences)
            .arg(hex(result.firstDifference));
    return result;
}

ChipResult SpiEepromSession::readRaw(int addressBytes, const QByteArray &address, int length,
                                     QByteArray *data)
{
    // Zeros after the address: a chip that takes fewer address bytes is already sending.
    QVector<QByteArray> replies;
    const ChipResult r = commands({one(opRead) + address + QByteArray(length, char(0))}, &replies);
    if (r.ok())
        *data = replies.at(0).mid(1 + addressBytes);
    return r;
}

ChipResult SpiEepromSession::detect(SpiEepromFinding *found)
{
    *found = SpiEepromFinding();
    Presence presence = Presence::Absent;
    ChipResult r = latchToggles(&presence, &found->status);
    if (r.ok() && presence == Presence::Busy) {
        constexpr double slowestCycle = 0.010;
        r = runAndWait(
            spi::Batch(), slowestCycle,
            QCoreApplication::translate("ChipEngine", "the work it was doing when connected"));
        if (r.ok())
            r = latchToggles(&presence, &found->status);
    }
    if (!r.ok())
        return r;
    if (presence != Presence::Present) {
        found->lines << QCoreApplication::translate("ChipEngine",
                                                    "No SPI EEPROM: no write-enable latch toggled");
        return ChipResult::failure(ChipStatus::NoChip, QCoreApplication::translate(
                                                           "ChipEngine", "no SPI EEPROM answered"));
    }
    found->present = true;
    found->lines << QCoreApplication::translate(
                        "ChipEngine",
                        "A 25xx SPI EEPROM: its write-enable latch toggles (status %1)")
                        .arg(hex(found->status, 2));
    // The address width: a read whose j-th address byte is 1 starts one byte later than a read
    // at 0 only on a chip that takes j address bytes; on one that takes fewer the 1 falls in
    // the data phase and changes nothing.
    constexpr int probe = 64;
    QByteArray atZero;
    r = readRaw(3, QByteArray(3, char(0)), probe + 1, &atZero);
    for (int j = 3; r.ok() && j >= 1 && found->addressBytes == 0; --j) {
        QByteArray address(3, char(0));
        address[j - 1] = char(1);
        QByteArray shifted;
        r = readRaw(3, address, probe + 1, &shifted);
        if (r.ok() && shifted.left(probe) != atZero.left(probe) &&
            shifted.left(probe) == atZero.mid(1, probe))
            found->addressBytes = j;
    }
    if (!r.ok())
        return r;
    if (found->addressBytes == 0) {
        found->lines << QCoreApplication::translate(
            "ChipEngine", "Its address width cannot be told: the contents read alike");
        found->lines << QCoreApplication::translate("ChipEngine",
                                                    "Choose the part printed on the chip");
        return ChipResult::success();
    }
    // The size: a sequential read wraps from the top address to 0.
    QVector<uint32_t> sizes;
    for (int i = 0; i < partCount(); ++i) {
        const Part &p = parts()[i];
        if (p.addressBytes == found->addressBytes && !sizes.contains(p.size))
            sizes << p.size;
    }
    qint64 size = 0;
    if (found->addressBytes == 1) {
        // A8 rides in the opcode, so 256 cannot be addressed: a sequential read runs past it.
        const uint32_t largest = *std::max_element(sizes.begin(), sizes.end());
        QByteArray fromZero;
        r = readRaw(1, QByteArray(1, char(0)), int(2 * largest), &fromZero);
        if (!r.ok())
            return r;
        size = sizeFromWrap(fromZero, sizes);
    } else if (atZero.count(atZero.at(0)) == atZero.size()) {
        size = -1;
    } else {
        // Address bits above the array are ignored: the smallest size whose address reads
        // what address 0 holds is the chip's.
        std::sort(sizes.begin(), sizes.end());
        // The read at 0 above took three address bytes: its data starts 3 - n bytes in.
        const int lead = 3 - found->addressBytes;
        const QByteArray first = atZero.left(probe - 2);
        for (int i = 0; i < sizes.size() && size == 0; ++i) {
            QByteArray address;
            for (int b = found->addressBytes - 1; b >= 0; --b)
                address.append(char((sizes.at(i) >> (8 * b)) & 0xFF));
            QByteArray there;
            r = readRaw(found->addressBytes, address, probe, &there);
            if (!r.ok())
                return r;
            if (there.mid(lead, first.size()) == first)
                size = sizes.at(i);
        }
    }
    if (size <= 0) {
        found->lines << QCoreApplication::translate(
                            "ChipEngine",
                            "%1 address bytes; its size cannot be told: the contents do not "
                            "repeat where a known size would wrap")
                            .arg(found->addressBytes);
        found->lines << QCoreApplication::translate("ChipEngine",
                                                    "Choose the part printed on the chip");
        return ChipResult::success();
    }
    found->size = uint32_t(size);
    for (int i = 0; i < partCount(); ++i) {
        const Part &p = parts()[i];
        if (p.size == found->size && p.addressBytes == found->addressBytes &&
            (!found->part || p.page < found->part->page))
            found->part = &p;
    }
    found->lines << QCoreApplication::translate("ChipEngine",
                                                "%1 address bytes; a read wraps after %2 bytes")
                        .arg(found->addressBytes)
                        .arg(found->size);
    found->lines << QCoreApplication::translate(
                        "ChipEngine",
                        "Its page size cannot be told without writing: writes are cut at %1 "
                        "bytes (as %2), safe on every part of this size")
                        .arg(found->part->page)
                        .arg(QLatin1String(found->part->number));
    return ChipResult::success();
}
