#include "programmer/microwiresession.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>

namespace {

using microwire::Op;
using microwire::UioStream;

constexpr char erased = char(0xFF);
// Bytes per READ instruction, and per run of the link: the run is where a stop is taken.
constexpr uint32_t readInstructionBytes = 128;
constexpr uint32_t readRunBytes = 512;
// The write-cycle bound's margin over the data sheet's maximum.
constexpr double margin = 1.5;
// Around the expected end of a write cycle DO is sampled this often, this many times.
constexpr int fineStepUs = 50;
constexpr int finePolls = 8;
// Once past them, runs of coarser polls.
constexpr int coarseStepUs = 100;
constexpr int coarsePolls = 10;

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString hex(qint64 v, int width = 4)
{
    return QStringLiteral("0x%1").arg(v, width, 16, QLatin1Char('0'));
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

// The first sample that shows DO high (ready), -1 when none does.
int firstReady(const QByteArray &samples)
{
    for (int i = 0; i < samples.size(); ++i) {
        if (microwire::readyFromSample(uint8_t(samples.at(i))))
            return i;
    }
    return -1;
}

} // namespace

MicrowireSession::MicrowireSession(const microwire::Chip &chip, const ChipSettings &settings,
                                   const ChipEvents &events)
    : m_chip(chip), m_settings(settings), m_events(events),
      m_clock(settings.clock ? settings.clock : Clock(steadyNs))
{}

MicrowireSession::~MicrowireSession()
{
    if (m_open)
        close();
}

void MicrowireSession::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(steadyNs);
}

ChipResult MicrowireSession::open()
{
    m_open = true; // a failed set-up may still hold a handle: close() ends it
    m_cycleUs = 0;
    return m_link.open(m_device, m_events.line);
}

void MicrowireSession::close()
{
    m_link.close(m_events.line);
    m_open = false;
}

QString MicrowireSession::name() const
{
    if (!m_chip.part)
        return QString();
    return QStringLiteral("%1 x%2").arg(QLatin1String(m_chip.part->number)).arg(m_chip.wordBits());
}

void MicrowireSession::line(const QString &text) const
{
    if (m_events.line)
        m_events.line(text);
}

bool MicrowireSession::cancelled() const
{
    return m_events.cancelled && m_events.cancelled();
}

QByteArray MicrowireSession::swapped(const QByteArray &bytes) const
{
    if (m_chip.org != microwire::Org::X16 || !m_settings.littleEndianWords)
        return bytes;
    QByteArray out = bytes;
    char *d = out.data();
    for (int i = 0; i + 1 < out.size(); i += 2)
        std::swap(d[i], d[i + 1]);
    return out;
}

ChipResult MicrowireSession::run(const UioStream &stream, QByteArray *samples)
{
    QVector<QByteArray> in;
    const ChipResult r = m_link.runAll(stream.transfers(), &in);
    if (!r.ok()) {
        line(QCoreApplication::translate("ChipEngine", "USB transfer failed"));
        return r;
    }
    if (samples) {
        samples->clear();
        for (const QByteArray &p : in)
            samples->append(p);
    }
    return r;
}

ChipResult MicrowireSession::prepare()
{
    if (!m_chip.isValid())
        return ChipResult::failure(
            ChipStatus::Usage, QCoreApplication::translate("ChipEngine", "no chip type chosen"));
    // DO with CS low, then the first word's READ: both change nothing on the chip.
    UioStream s;
    s.deselect();
    s.sample();
    s.select();
    const QVector<bool> bits = microwire::frame(m_chip, Op::Read, 0);
    for (int i = 0; i < bits.size(); ++i)
        s.clock(bits.at(i), i == bits.size() - 1);
    for (int i = 0; i < m_chip.wordBits(); ++i)
        s.clock(false, true);
    s.deselect();
    QByteArray samples;
    const ChipResult r = run(s, &samples);
    if (!r.ok())
        return r;
    if (samples.size() < 2 || !microwire::readyFromSample(uint8_t(samples.at(0)))) {
        line(QCoreApplication::translate("ChipEngine", "The 93Cxx's DO is held low"));
        return ChipResult::failure(
            ChipStatus::NoChip,
            QCoreApplication::translate(
                "ChipEngine",
                "DO reads low while the chip is not selected: check that the 93xx adapter sits "
                "the right way round in the 25xx socket and the chip in it"));
    }
    if (microwire::readyFromSample(uint8_t(samples.at(1)))) {
        line(QCoreApplication::translate("ChipEngine", "No 93Cxx answered"));
        return ChipResult::failure(
            ChipStatus::NoChip,
            QCoreApplication::translate(
                "ChipEngine",
                "no 93Cxx answered (no dummy 0 bit after READ): check the chip in the 93xx "
                "adapter, that pin 1 sits at the marked corner, and that it is organised as x%1 "
                "(its ORG pin)")
                .arg(m_chip.wordBits()));
    }
    return ChipResult::success();
}

ChipResult MicrowireSession::checkRange(uint32_t offset, uint32_t length) const
{
    if (!m_chip.isValid())
        return ChipResult::failure(
            ChipStatus::Usage, QCoreApplication::translate("ChipEngine", "no chip type chosen"));
    if (offset >= size() || length > size() - offset)
        return ChipResult::failure(
            ChipStatus::Usage,
            QCoreApplication::translate("ChipEngine",
                                        "the range %1 + %2 bytes does not fit the %3 (%4 bytes)")
                .arg(hex(offset))
                .arg(length)
                .arg(name())
                .arg(size()));
    return ChipResult::success();
}

ChipResult MicrowireSession::readWords(uint32_t firstWord, uint32_t count, QByteArray *chipOrder,
                                       uint32_t progressBase, uint32_t progressTotal)
{
    chipOrder->clear();
    const uint32_t wordBytes = uint32_t(m_chip.wordBits() / 8);
    const uint32_t perInstruction = readInstructionBytes / wordBytes;
    const uint32_t perRun = readRunBytes / wordBytes;
    for (uint32_t done = 0; done < count;) {
        if (cancelled()) {
            line(QCoreApplication::translate("ChipEngine", "Read stopped at %1")
                     .arg(hex((firstWord + done) * wordBytes)));
            return ChipResult::failure(
                ChipStatus::Interrupted,
                QCoreApplication::translate("ChipEngine", "stopped after reading %1 of %2 bytes")
                    .arg(done * wordBytes)
                    .arg(count * wordBytes));
        }
        // Several READs per run keep the link's transfers in flight; each brings its samples.
        QVector<EepromLink::Transfer> transfers;
        QVector<QPair<int, uint32_t>> parts; // samples and words of each READ
        uint32_t runWords = 0;
        while (done + runWords < count && runWords < perRun) {
            const uint32_t n = std::min(perInstruction, count - done - runWords);
            const UioStream s = microwire::read(m_chip, firstWord + done + runWords, n);
            for (const auto &t : s.transfers())
                transfers.append({t.out, t.inLengths});
            parts.append({s.samples(), n});
            runWords += n;
        }
        QVector<QByteArray> in;
        const ChipResult r = m_link.run(transfers, &in);
        if (!r.ok()) {
            line(QCoreApplication::translate("ChipEngine", "USB transfer failed"));
            return r;
        }
        QByteArray samples;
        for (const QByteArray &p : in)
            samples.append(p);
        int at = 0;
        for (const auto &part : parts) {
            const microwire::ReadResult got =
                microwire::decodeRead(m_chip, samples.mid(at, part.first), part.second);
            at += part.first;
            if (!got.dummyZero) {
                line(QCoreApplication::translate("ChipEngine", "No 93Cxx answered"));
                return ChipResult::failure(
                    ChipStatus::IoFailure,
                    QCoreApplication::translate(
                        "ChipEngine",
                        "the 93Cxx stopped answering during the read (no dummy 0 bit); check the "
                        "adapter and the clip, then read again"));
            }
            chipOrder->append(got.bytes);
        }
        done += runWords;
        if (m_events.progress)
            m_events.progress(progressBase + done * wordBytes, progressTotal);
    }
    return ChipResult::success();
}

ChipResult MicrowireSession::readQuietly(uint32_t offset, uint32_t length, QByteArray *image,
                                         uint32_t progressBase, uint32_t progressTotal)
{
    const uint32_t wordBytes = uint32_t(m_chip.wordBits() / 8);
    const uint32_t first = offset / wordBytes;
    const uint32_t end = (offset + length + wordBytes - 1) / wordBytes;
    QByteArray words;
    const ChipResult r = readWords(first, end - first, &words, progressBase, progressTotal);
    if (r.ok())
        *image = swapped(words).mid(int(offset - first * wordBytes), int(length));
    return r;
}

ChipResult MicrowireSession::read(uint32_t offset, uint32_t length, QByteArray *image)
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

ChipResult MicrowireSession::program(Op op, uint32_t word, uint16_t value)
{
    const int cycleUs = microwire::cycleMs(m_chip, op) * 1000;
    const qint64 boundNs = qint64(cycleUs * margin) * 1000;
    const qint64 start = m_clock();
    UioStream s;
    s.deselect();
    s.select();
    s.clockBits(microwire::frame(m_chip, op, word, value));
    s.deselect(); // the cycle starts as CS falls
    s.wait(1);    // CS low at least 250 ns before DO shows ready or busy
    s.select();
    const int lead = std::max(0, m_cycleUs - finePolls * fineStepUs / 2);
    s.wait(lead);
    for (int i = 0; i < finePolls; ++i) {
        if (i > 0)
            s.wait(fineStepUs);
        s.sample();
    }
    s.deselect();
    QByteArray samples;
    ChipResult r = run(s, &samples);
    if (!r.ok())
        return r;
    const int ready = firstReady(samples);
    if (ready > 0) {
        m_cycleUs = lead + ready * fineStepUs;
        return ChipResult::success();
    }
    if (ready == 0) {
        // Ready at once: the cycle was shorter, start earlier next time.
        m_cycleUs = std::max(0, lead - finePolls * fineStepUs);
        return ChipResult::success();
    }
    // The adapter's own waits since the instruction: time the chip has surely had, even where
    // the link is slower than the chip's clock (a virtual chip keeps the adapter's time).
    qint64 waitedNs = qint64(lead + (finePolls - 1) * fineStepUs) * 1000;
    for (;;) {
        // Taken before the polls: a chip busy in a poll sent after the bound has outlasted it.
        const bool overdue = m_clock() - start > boundNs && waitedNs > boundNs;
        UioStream poll;
        poll.select();
        for (int i = 0; i < coarsePolls; ++i) {
            poll.wait(coarseStepUs);
            poll.sample();
        }
        waitedNs += qint64(coarsePolls) * coarseStepUs * 1000;
        poll.deselect();
        r = run(poll, &samples);
        if (!r.ok())
            return r;
        if (firstReady(samples) >= 0) {
            m_cycleUs = std::min(cycleUs, std::max(2 * m_cycleUs, 500));
            return ChipResult::success();
        }
        if (overdue) {
            line(QCoreApplication::translate("ChipEngine",
                                             "Chip still busy after writing the word at %1")
                     .arg(hex(word)));
            return ChipResult::failure(
                ChipStatus::IoFailure,
                QCoreApplication::translate(
                    "ChipEngine",
                    "the 93Cxx was still busy %1 ms after writing the word at %2, longer than its "
                    "data sheet allows; power it off and on again and retry")
                    .arg(cycleUs * margin / 1000.0, 0, 'g', 3)
                    .arg(hex(word)));
        }
    }
}

ChipResult MicrowireSession::changeWords(uint32_t offset, const QByteArray &image, bool erasing)
{
    m_stats = ChipWriteStats();
    m_stats.unitName = QStringLiteral("word");
    const uint32_t wordBytes = uint32_t(m_chip.wordBits() / 8);
    const uint32_t firstWord = offset / wordBytes;
    const uint32_t endWord = (offset + uint32_t(image.size()) + wordBytes - 1) / wordBytes;
    const uint32_t first = firstWord * wordBytes;
    const uint32_t span = (endWord - firstWord) * wordBytes;
    line(QCoreApplication::translate("ChipEngine", "Reading the %1").arg(name()));
    line(QCoreApplication::translate("ChipEngine", "to find what differs"));
    QByteArray currentChip;
    ChipResult r = readWords(firstWord, endWord - firstWord, &currentChip, 0, 2 * span);
    if (!r.ok()) {
        if (r.status == ChipStatus::Interrupted)
            r.message = QCoreApplication::translate(
                            "ChipEngine",
                            "%1 to find what differs; nothing was written, the chip is unchanged")
                            .arg(r.message);
        return r;
    }
    const QByteArray current = swapped(currentChip);
    QByteArray wanted = current;
    wanted.replace(int(offset - first), image.size(), image);
    const QByteArray wantedChip = swapped(wanted);
    QVector<uint32_t> changed;
    for (uint32_t w = firstWord; w < endWord; ++w) {
        const uint32_t i = w - firstWord;
        if (microwire::wordAt(m_chip, currentChip, i) != microwire::wordAt(m_chip, wantedChip, i))
            changed << w;
    }
    if (changed.isEmpty()) {
        line(QCoreApplication::translate("ChipEngine", "The chip already holds the image"));
        return ChipResult::success();
    }
    r = keepOldContents(m_events, first, current);
    if (!r.ok())
        return r;
    if (erasing)
        line(QCoreApplication::translate("ChipEngine", "Erasing %1 bytes").arg(image.size()));
    else
        line(QCoreApplication::translate("ChipEngine", "Writing %1 bytes").arg(image.size()));
    line(QCoreApplication::translate("ChipEngine", "to the %1 at %2").arg(name(), hex(offset)));
    // The chip powers up write-disabled and is left so, whatever happens between.
    r = run(microwire::instruction(m_chip, Op::Ewen));
    for (int k = 0; r.ok() && k < changed.size(); ++k) {
        const uint32_t w = changed.at(k);
        // The only place a stop is taken: a word once sent is written whole.
        if (cancelled()) {
            line(QCoreApplication::translate("ChipEngine", "Write stopped"));
            r = m_stats.unitsWritten + m_stats.unitsErased == 0
                    ? ChipResult::failure(
                          ChipStatus::Interrupted,
                          QCoreApplication::translate(
                              "ChipEngine",
                              "stopped before anything was written; the chip is unchanged"))
                    : ChipResult::failure(
                          ChipStatus::Interrupted,
                          QCoreApplication::translate(
                              "ChipEngine",
                              "stopped before the word at %1: every word before it holds the new "
                              "image, it and those after it their old bytes; %2 words written")
                              .arg(hex(w * wordBytes))
                              .arg(m_stats.unitsWritten + m_stats.unitsErased));
            break;
        }
        const uint16_t value = microwire::wordAt(m_chip, wantedChip, w - firstWord);
        const uint16_t all = m_chip.org == microwire::Org::X16 ? 0xFFFF : 0xFF;
        // An erased word needs ERASE alone; any other value is written.
        if (value == all) {
            r = program(Op::Erase, w, 0);
            if (r.ok())
                ++m_stats.unitsErased;
        } else {
            r = program(Op::Write, w, value);
            if (r.ok())
                ++m_stats.unitsWritten;
        }
        if (!r.ok())
            line(QCoreApplication::translate("ChipEngine", "Write failed at the word at %1")
                     .arg(hex(w * wordBytes)));
        else if (m_events.progress)
            m_events.progress(span + (w + 1 - firstWord) * wordBytes, 2 * span);
    }
    // A chip still busy would ignore the disable: it is sent to a chip that is ready.
    const bool stuck =
        r.status == ChipStatus::IoFailure && r.message.contains(QLatin1String("busy"));
    const ChipResult disabled =
        stuck ? ChipResult::success() : run(microwire::instruction(m_chip, Op::Ewds));
    if (!r.ok())
        return r;
    if (!disabled.ok())
        return disabled;
    line(QCoreApplication::translate("ChipEngine", "%1 words written, %2 erased")
             .arg(m_stats.unitsWritten)
             .arg(m_stats.unitsErased));
    if (!m_settings.verifyAfterWrite)
        return ChipResult::success();
    if (m_events.phase)
        m_events.phase(QStringLiteral("verify"));
    QByteArray back;
    r = readWords(firstWord, endWord - firstWord, &back, 0, span);
    if (!r.ok())
        return r;
    ChipResult d = countDifferences(swapped(back), wanted, first);
    if (d.differences == 0) {
        line(QCoreApplication::translate("ChipEngine", "Verified the changed words"));
        return ChipResult::success();
    }
    line(QCoreApplication::translate("ChipEngine", "Verify failed: %1 bytes differ")
             .arg(d.differences));
    d.status = ChipStatus::Differs;
    d.message =
        QCoreApplication::translate("ChipEngine", "%1 bytes differ after writing, the first at %2")
            .arg(d.differences)
            .arg(hex(d.firstDifference));
    return d;
}

ChipResult MicrowireSession::write(uint32_t offset, const QByteArray &image)
{
    ChipResult r = checkRange(offset, uint32_t(image.size()));
    if (r.ok() && image.isEmpty())
        r = ChipResult::failure(ChipStatus::Usage,
                                QCoreApplication::translate("ChipEngine", "nothing to write"));
    return r.ok() ? changeWords(offset, image, false) : r;
}

ChipResult MicrowireSession::erase(uint32_t offset, uint32_t length)
{
    ChipResult r = checkRange(offset, length);
    if (r.ok() && length == 0)
        r = ChipResult::failure(ChipStatus::Usage,
                                QCoreApplication::translate("ChipEngine", "nothing to write"));
    return r.ok() ? changeWords(offset, QByteArray(int(length), erased), true) : r;
}

ChipResult MicrowireSession::compareWith(uint32_t offset, const QByteArray &image,
                                         const QString &what, QByteArray *wholeChip)
{
    ChipResult r = checkRange(offset, uint32_t(image.size()));
    if (!r.ok())
        return r;
    QByteArray got;
    if (wholeChip) {
        r = readQuietly(0, size(), wholeChip, 0, size());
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

ChipResult MicrowireSession::verify(uint32_t offset, const QByteArray &image, QByteArray *wholeChip)
{
    return compareWith(offset, image, QCoreApplication::translate("ChipEngine", "Verify"),
                       wholeChip);
}

ChipResult MicrowireSession::compare(uint32_t offset, const QByteArray &image,
                                     QByteArray *wholeChip)
{
    return compareWith(offset, image,
                       QCoreApplication::translate("ChipEngine", "Compare with file"), wholeChip);
}

ChipResult MicrowireSession::blankCheck(uint32_t offset, uint32_t length)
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
