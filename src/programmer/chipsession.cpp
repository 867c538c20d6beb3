#include "programmer/chipsession.h"

#include "programmer/ch341a.h"
#include "programmer/chipack.h"
#include "programmer/chipcommands.h"
#include "programmer/chipdetect.h"
#include "programmer/chipread.h"
#include "programmer/chipwrite.h"
#include "programmer/eepromparts.h"

#include <QCoreApplication>
#include <QStringList>

#include <libusb.h>

#include <cstring>

namespace {

// Device select of address 0 in write direction: the chip's I2C address 0x50.
constexpr uint8_t probeSelect = 0xA0;
constexpr int probeAddress = probeSelect >> 1;
// Differences named in a report line; the count says how many there are in all.
constexpr int listedDifferences = 3;
constexpr char erased = static_cast<char>(0xFF);

void report(const ChipEvents &events, const QString &line)
{
    if (events.line)
        events.line(line);
}

QString hexAddress(qint64 at)
{
    return QStringLiteral("0x%1").arg(at, 4, 16, QLatin1Char('0'));
}

// Counts the bytes of got that differ from want; lists the first few addresses into *where.
uint32_t countDifferences(const QByteArray &got, const QByteArray &want, uint32_t offset,
                          ChipResult *result, QStringList *where)
{
    uint32_t count = 0;
    for (int i = 0; i < want.size(); ++i) {
        if (got.at(i) == want.at(i))
            continue;
        if (count == 0)
            result->firstDifference = offset + static_cast<uint32_t>(i);
        if (where->size() < listedDifferences)
            *where << hexAddress(offset + static_cast<uint32_t>(i));
        ++count;
    }
    result->differences = count;
    return count;
}

// A check's read runs without the read's own lines; a failure still needs one.
ChipResult readBackFailed(const ChipEvents &events, const ChipResult &result)
{
    if (result.status != ChipStatus::Interrupted)
        report(events, QCoreApplication::translate("ChipEngine", "Failed to read from EEPROM"));
    return result;
}

int speedCode(int kHz)
{
    for (int code = 0; code < 4; ++code) {
        if (speed_table[code] == kHz)
            return code;
    }
    return -1;
}

} // namespace

ChipSession::ChipSession(ChipEvents events) : m_events(std::move(events)) {}

ChipSession::~ChipSession()
{
    if (m_open)
        close();
}

bool ChipSession::setBusSpeed(int kHz)
{
    if (speedCode(kHz) < 0)
        return false;
    m_speedKHz = kHz;
    return true;
}

ChipResult ChipSession::prepare()
{
    if (!m_connection.allocateStaging()) {
        if (m_events.line)
            m_events.line(QCoreApplication::translate(
                "ChipEngine", "Couldnt malloc space needed for EEPROM image"));
        return ChipResult::failure(
            ChipStatus::IoFailure,
            QCoreApplication::translate("ChipEngine", "out of memory for the chip image"));
    }
    return ChipResult::success();
}

ChipResult ChipSession::open()
{
    m_open = true; // a failed set-up may still hold a handle: close() ends it
    const ChipResult connected = m_connection.connect(m_device, m_events.line);
    if (!connected.ok())
        return connected;

    if (m_speedKHz != defaultBusSpeedKHz) {
        const int code = speedCode(m_speedKHz);
        if (ch341setstream(m_connection.handle(), static_cast<uint32_t>(code)) == -1) {
            if (m_events.line)
                m_events.line(
                    QCoreApplication::translate("ChipEngine", "Couldnt set i2c bus speed"));
            return ChipResult::failure(
                ChipStatus::IoFailure,
                QCoreApplication::translate("ChipEngine", "the adapter refused the bus speed of "
                                                          "%1 kHz")
                    .arg(m_speedKHz));
        }
        if (m_events.line)
            m_events.line(QCoreApplication::translate("ChipEngine", "Set i2c bus speed to %1KHz")
                              .arg(speed_table[code]));
    }
    return ChipResult::success();
}

void ChipSession::close()
{
    m_connection.disconnect(m_events.line);
    m_open = false;
}

AckWait ChipSession::probeWait(const EEPROM &chip) const
{
    AckWait wait;
    if (m_clock)
        wait.clock = m_clock;
    wait.sinceNs = wait.clock();
    wait.chipMs = chip.write_cycle_ms;
    wait.firstAtOnce = true;
    return wait;
}

ChipResult ChipSession::checkRange(const EEPROM &chip, uint32_t offset, uint32_t length)
{
    if (chip.size == 0 || chip.page_size == 0 || chip.size > readbufSize)
        return ChipResult::failure(
            ChipStatus::Usage, QCoreApplication::translate("ChipEngine", "no chip type chosen"));
    if (offset >= chip.size || length > chip.size - offset) {
        return ChipResult::failure(
            ChipStatus::Usage,
            QCoreApplication::translate("ChipEngine",
                                        "the range 0x%1 + %2 bytes does not fit the %3 (%4 bytes)")
                .arg(offset, 0, 16)
                .arg(length)
                .arg(QLatin1String(chip.name))
                .arg(chip.size));
    }
    return ChipResult::success();
}

ChipResult ChipSession::probe(const EEPROM &chip)
{
    if (chip.size == 0)
        return ChipResult::failure(
            ChipStatus::Usage, QCoreApplication::translate("ChipEngine", "no chip type chosen"));
    int rc = 0;
    switch (pollAck(m_connection, probeSelect, probeWait(chip), &rc)) {
    case AckAnswer::Acknowledged:
        return ChipResult::success();
    case AckAnswer::Silent:
        // Short lines: the status window is narrow and does not wrap.
        report(m_events, QCoreApplication::translate("ChipEngine", "No EEPROM answered at"));
        report(m_events, QCoreApplication::translate("ChipEngine", "address 0x%1 - check the chip,")
                             .arg(probeAddress, 2, 16, QLatin1Char('0')));
        report(m_events, QCoreApplication::translate("ChipEngine", "its orientation and the clip"));
        return ChipResult::failure(
            ChipStatus::NoChip,
            QCoreApplication::translate(
                "ChipEngine", "no EEPROM answered at address 0x%1; check the chip, its orientation "
                              "and the clip")
                .arg(probeAddress, 2, 16, QLatin1Char('0')));
    case AckAnswer::TransferFailed:
        break;
    }
    report(m_events, QCoreApplication::translate("ChipEngine", "Failed to probe EEPROM at 0x%1")
                         .arg(probeAddress, 2, 16, QLatin1Char('0')));
    if (rc == LIBUSB_ERROR_NO_DEVICE) {
        report(m_events, QCoreApplication::translate("ChipEngine", "The adapter was disconnected"));
        return ChipResult::failure(
            ChipStatus::IoFailure,
            QCoreApplication::translate(
                "ChipEngine", "the adapter was disconnected; plug it in again and try again"));
    }
    return ChipResult::failure(ChipStatus::IoFailure,
                               QCoreApplication::translate(
                                   "ChipEngine", "asking the chip for its acknowledge failed (%1); "
                                                 "check the USB cable, then try again")
                                   .arg(QString::fromUtf8(libusb_strerror(rc))));
}

ChipResult keepOldContents(const ChipEvents &events, uint32_t offset, const QByteArray &old)
{
    if (!events.backup)
        return ChipResult::success();
    const QString why = events.backup(offset, old);
    if (why.isEmpty())
        return ChipResult::success();
    if (events.line)
        events.line(QCoreApplication::translate("ChipEngine", "Could not keep the old contents"));
    return ChipResult::failure(
        ChipStatus::FileError,
        QCoreApplication::translate("ChipEngine", "the chip's old contents could not be kept "
                                                  "(%1); nothing was written, the chip is "
                                                  "unchanged")
            .arg(why));
}

ChipResult ChipSession::read(const EEPROM &chip, uint32_t offset, uint32_t length,
                             QByteArray *image)
{
    if (length == 0) {
        image->clear();
        return ChipResult::success();
    }
    ChipResult result = checkRange(chip, offset, length);
    if (!result.ok())
        return result;
    result = probeAndCheck(chip);
    if (!result.ok())
        return result;
    return readBlocks(chip, offset, length, image, m_events);
}

ChipResult ChipSession::readQuietly(const EEPROM &chip, uint32_t offset, uint32_t length,
                                    QByteArray *image)
{
    ChipEvents quiet = m_events;
    quiet.line = nullptr;
    return readBlocks(chip, offset, length, image, quiet);
}

ChipResult ChipSession::keepOldContents(const EEPROM &chip, uint32_t offset,
                                        const QByteArray &wanted, const QString &phaseAfter)
{
    if (!m_events.backup)
        return ChipResult::success();
    report(m_events, QString());
    report(m_events, QCoreApplication::translate("ChipEngine", "Reading the old contents"));
    if (m_events.phase)
        m_events.phase(QStringLiteral("backup"));
    QByteArray old;
    ChipResult result = readQuietly(chip, offset, static_cast<uint32_t>(wanted.size()), &old);
    if (result.ok() && old != wanted)
        result = ::keepOldContents(m_events, offset, old);
    if (result.ok() && m_events.phase)
        m_events.phase(phaseAfter);
    return result;
}

ChipResult ChipSession::readBlocks(const EEPROM &chip, uint32_t offset, uint32_t length,
                                   QByteArray *image, const ChipEvents &events)
{
    // Whole blocks only: a block never starts inside another, so no read crosses a
    // 256-byte block of the small chips.
    const uint32_t start = offset / readBlockBytes * readBlockBytes;
    const uint32_t end = (offset + length + readBlockBytes - 1) / readBlockBytes * readBlockBytes;
    const ChipResult result = readIntoStaging(m_connection, chip, start, end - start, events);
    if (result.ok())
        *image = QByteArray(reinterpret_cast<const char *>(m_connection.staging()->data()) +
                                (offset - start),
                            static_cast<int>(length));
    return result;
}

ChipResult ChipSession::write(const EEPROM &chip, uint32_t offset, const QByteArray &image)
{
    if (image.isEmpty())
        return writeFromStaging(m_connection, chip, offset, 0, m_events);
    ChipResult result = checkRange(chip, offset, static_cast<uint32_t>(image.size()));
    if (result.ok())
        result = probeAndCheck(chip);
    if (result.ok())
        result = keepOldContents(chip, offset, image, QStringLiteral("write"));
    if (result.ok())
        result =
            writePages(chip, offset, image, QT_TRANSLATE_NOOP("ChipEngine", "Writting to EEPROM"));
    if (result.ok() && m_verifyAfterWrite)
        result = compareWith(chip, offset, image, true, QString());
    return result;
}

ChipResult ChipSession::writePages(const EEPROM &chip, uint32_t offset, const QByteArray &image,
                                   const char *title)
{
    const auto length = static_cast<uint32_t>(image.size());
    std::memcpy(m_connection.staging()->data(), image.constData(), length);
    WriteMode mode;
    mode.fast = m_fastWrite;
    mode.clock = m_clock;
    mode.title = title;
    if (m_alike >= 0) {
        mode.eachPage = [&](uint32_t page, uint32_t chunk, bool stored, bool *skip) {
            return checkLanding(chip, offset, image, page, chunk, stored, skip);
        };
    }
    return writeFromStaging(m_connection, chip, offset, length, m_events, mode);
}

ChipResult ChipSession::verify(const EEPROM &chip, uint32_t offset, const QByteArray &image,
                               QByteArray *wholeChip)
{
    return compareWith(chip, offset, image, false,
                       QCoreApplication::translate("ChipEngine", "Verifying EEPROM"), wholeChip);
}

ChipResult ChipSession::compare(const EEPROM &chip, uint32_t offset, const QByteArray &image,
                                QByteArray *wholeChip)
{
    return compareWith(chip, offset, image, false,
                       QCoreApplication::translate("ChipEngine", "Comparing EEPROM with file"),
                       wholeChip);
}

ChipResult ChipSession::compareWith(const EEPROM &chip, uint32_t offset, const QByteArray &image,
                                    bool afterWrite, const QString &what, QByteArray *wholeChip)
{
    const auto length = static_cast<uint32_t>(image.size());
    ChipResult result = checkRange(chip, offset, length);
    if (!result.ok())
        return result;
    if (!afterWrite) {
        report(m_events, QString());
        report(m_events, what);
        result = probe(chip);
        if (!result.ok())
            return result;
    } else {
        // A stop during the read-back must not read as a stop of the write.
        report(m_events, QCoreApplication::translate("ChipEngine", "Verifying after write"));
        if (m_events.phase)
            m_events.phase(QStringLiteral("verify"));
    }
    QByteArray back;
    if (wholeChip) {
        result = readQuietly(chip, 0, chip.size, wholeChip);
        back = wholeChip->mid(int(offset), int(length));
    } else {
        result = readQuietly(chip, offset, length, &back);
    }
    if (!result.ok())
        return readBackFailed(m_events, result);
    QStringList where;
    const uint32_t count = countDifferences(back, image, offset, &result, &where);
    if (count == 0) {
        report(m_events,
               QCoreApplication::translate("ChipEngine", "Verified %1 bytes").arg(length));
        return result;
    }
    report(m_events, afterWrite
                         ? QCoreApplication::translate("ChipEngine", "Verify after write failed:")
                         : QCoreApplication::translate("ChipEngine", "Differences found:"));
    report(
        m_events,
        QCoreApplication::translate("ChipEngine", "%1 of %2 bytes differ").arg(count).arg(length));
    report(
        m_events,
        QCoreApplication::translate("ChipEngine", "first at %1").arg(where.join(QLatin1Char(' '))));
    result.status = ChipStatus::Differs;
    result.message =
        afterWrite ? QCoreApplication::translate("ChipEngine",
                                                 "verify after write failed: %1 of %2 bytes differ "
                                                 "from the image, the first at %3; check the chip "
                                                 "type, the write protection and the clip")
                   : QCoreApplication::translate("ChipEngine",
                                                 "%1 of %2 bytes differ from the image, the first "
                                                 "at %3");
    result.message = result.message.arg(count).arg(length).arg(hexAddress(result.firstDifference));
    if (afterWrite)
        result.status = ChipStatus::IoFailure;
    return result;
}

ChipResult ChipSession::erase(const EEPROM &chip)
{
    const QByteArray blank(static_cast<int>(chip.size), erased);
    ChipResult result = checkRange(chip, 0, chip.size);
    if (result.ok())
        result = probeAndCheck(chip);
    if (result.ok())
        result = keepOldContents(chip, 0, blank, QStringLiteral("erase"));
    if (result.ok())
        result = writePages(chip, 0, blank, QT_TRANSLATE_NOOP("ChipEngine", "Erasing EEPROM"));
    if (result.ok() && m_verifyAfterWrite)
        result = compareWith(chip, 0, blank, true, QString());
    return result;
}

ChipResult ChipSession::blankCheck(const EEPROM &chip)
{
    ChipResult result = checkRange(chip, 0, chip.size);
    if (!result.ok())
        return result;
    report(m_events, QString());
    report(m_events, QCoreApplication::translate("ChipEngine", "Blank check"));
    result = probe(chip);
    if (!result.ok())
        return result;
    QByteArray back;
    result = readQuietly(chip, 0, chip.size, &back);
    if (!result.ok())
        return readBackFailed(m_events, result);
    QStringList where;
    const uint32_t count =
        countDifferences(back, QByteArray(back.size(), erased), 0, &result, &where);
    if (count == 0) {
        report(m_events, QCoreApplication::translate("ChipEngine", "Blank: all %1 bytes are 0xFF")
                             .arg(chip.size));
        return result;
    }
    report(m_events, QCoreApplication::translate("ChipEngine", "Not blank:"));
    report(m_events, QCoreApplication::translate("ChipEngine", "%1 of %2 bytes are not 0xFF")
                         .arg(count)
                         .arg(chip.size));
    report(
        m_events,
        QCoreApplication::translate("ChipEngine", "first at %1").arg(where.join(QLatin1Char(' '))));
    result.status = ChipStatus::NotBlank;
    result.message =
        QCoreApplication::translate("ChipEngine",
                                    "the chip is not blank: %1 of %2 bytes are not 0xFF, the first "
                                    "at %3")
            .arg(count)
            .arg(chip.size)
            .arg(hexAddress(result.firstDifference));
    return result;
}

void ChipSession::useChipDefaults(const EEPROM &chip)
{
    const int kHz = adapterSpeedKHz(chip);
    if (kHz == 0)
        return;
    m_fastWrite = true;
    setBusSpeed(kHz);
}

ChipResult ChipSession::probeAndCheck(const EEPROM &chip)
{
    m_alike = -1;
    ChipResult result = probe(chip);
    if (!result.ok() || !m_chipCheck)
        return result;
    bool failed = false;
    const QString found = chipMismatch(m_connection, chip, &failed, &m_alike);
    if (failed) {
        report(m_events, QCoreApplication::translate("ChipEngine", "Failed to read from EEPROM"));
        // The check reads more of a chip that starts alike: an adapter pulled out meanwhile
        // is named as such.
        int rc = 0;
        pollAck(m_connection, probeSelect, probeWait(chip), &rc);
        if (rc == LIBUSB_ERROR_NO_DEVICE) {
            report(m_events,
                   QCoreApplication::translate("ChipEngine", "The adapter was disconnected"));
            return ChipResult::failure(
                ChipStatus::IoFailure,
                QCoreApplication::translate(
                    "ChipEngine", "the adapter was disconnected; plug it in again and try again"));
        }
        return ChipResult::failure(
            ChipStatus::IoFailure,
            QCoreApplication::translate("ChipEngine",
                                        "checking the chip failed: the adapter stopped "
                                        "answering; check the USB cable and the clip, "
                                        "then try again"));
    }
    if (found.isEmpty())
        return result;
    report(m_events,
           QCoreApplication::translate("ChipEngine", "The chip does not match the chosen type:"));
    report(m_events, found);
    if (m_events.mismatch && m_events.mismatch(found)) {
        report(m_events, QCoreApplication::translate("ChipEngine", "Going on as asked"));
        return result;
    }
    return ChipResult::failure(
        ChipStatus::ChipMismatch,
        QCoreApplication::translate("ChipEngine", "%1; stopped before reading or writing "
                                                  "(chipquill-cli detect tells which chip it is)")
            .arg(found));
}

ChipResult ChipSession::detect(ChipFinding *finding)
{
    *finding = detectChip(m_connection);
    if (finding->transferFailed) {
        return ChipResult::failure(ChipStatus::IoFailure,
                                   QCoreApplication::translate(
                                       "ChipEngine", "a transfer failed while looking at the chip; "
                                                     "check the USB cable and the clip"));
    }
    bool any = false;
    for (int a : finding->answers)
        any = any || a <= 0x57;
    if (!any) {
        return ChipResult::failure(
            ChipStatus::NoChip,
            QCoreApplication::translate("ChipEngine", "no EEPROM answered at 0x50-0x57; check the "
                                                      "chip, its orientation and the clip"));
    }
    return ChipResult::success();
}

ChipResult ChipSession::checkLanding(const EEPROM &chip, uint32_t offset, const QByteArray &image,
                                     uint32_t page, uint32_t length, bool stored, bool *skip)
{
    if (m_alike < 0)
        return ChipResult::success();
    const QByteArray data = image.mid(int(page - offset), int(length));
    uint8_t *const staged = m_connection.staging()->data();
    const auto look = [&](const EEPROM &form, uint32_t at, uint32_t bytes, QByteArray *out) {
        const uint32_t start = at / readBlockBytes * readBlockBytes;
        const uint32_t end = (at + bytes + readBlockBytes - 1) / readBlockBytes * readBlockBytes;
        const ChipResult r = readIntoStaging(m_connection, form, start, end - start, ChipEvents());
        if (r.ok())
            *out = QByteArray(reinterpret_cast<const char *>(staged) + (at - start), int(bytes));
        return r;
    };
    const auto put = [&](const EEPROM &form, uint32_t at, const QByteArray &bytes) {
        std::memcpy(staged, bytes.constData(), size_t(bytes.size()));
        return writeFromStaging(m_connection, form, at, uint32_t(bytes.size()), ChipEvents());
    };
    // The looks use the staging buffer: the write reads the image from there.
    struct PutBack
    {
        uint8_t *staged;
        const QByteArray &image;
        ~PutBack() { std::memcpy(staged, image.constData(), size_t(image.size())); }
    } putBack{staged, image};
    const auto mismatch = [&](const QString &how, uint32_t at) {
        report(m_events, QCoreApplication::translate("ChipEngine",
                                                     "The chip does not match the chosen type:"));
        report(m_events, how);
        return ChipResult::failure(
            ChipStatus::ChipMismatch,
            QCoreApplication::translate("ChipEngine",
                                        "%1, not the chosen %2: what was written at %3 did not "
                                        "read back there; %4")
                .arg(how, QLatin1String(chip.name), hexAddress(at),
                     chip.addr_size == 1
                         ? QCoreApplication::translate("ChipEngine", "nothing was stored")
                         : QCoreApplication::translate("ChipEngine",
                                                       "the bytes it landed on were put back")));
    };

    if (!stored) {
        QByteArray before;
        ChipResult r = look(chip, page, length, &before);
        if (!r.ok())
            return readBackFailed(m_events, r);
        int first = 0;
        while (first < data.size() && data.at(first) == before.at(first))
            ++first;
        if (first == data.size()) {
            *skip = true; // nothing to change here, and nothing to learn
            return r;
        }
        if (chip.addr_size == 2)
            return r;
        // One byte on its own: the chosen chip stores it, one with two address bytes takes
        // it as the low address byte and stores nothing.
        const uint32_t at = page + uint32_t(first);
        r = put(chip, at, data.mid(first, 1));
        QByteArray back;
        if (r.ok())
            r = look(chip, at, 1, &back);
        if (!r.ok())
            return readBackFailed(m_events, r);
        if (back != data.mid(first, 1)) {
            return mismatch(QCoreApplication::translate(
                                "ChipEngine", "the socket seems to hold a chip with two address "
                                              "bytes (24c32 or larger)"),
                            at);
        }
        m_alike = -1;
        return r;
    }
    if (chip.addr_size == 1)
        return ChipResult::success();
    QByteArray back;
    ChipResult r = look(chip, page, length, &back);
    if (!r.ok())
        return readBackFailed(m_events, r);
    // A chip with one address byte reads from one past the high address byte: a read with
    // the high byte one more reads the same bytes one further on. Anything else is for the
    // verify to report (a page that rolled over, a protected chip).
    const uint32_t next = page + 0x100 + length <= chip.size ? page + 0x100 : page - 0x100;
    QByteArray shifted;
    if (back != data)
        r = look(chip, next, length, &shifted);
    if (!r.ok())
        return readBackFailed(m_events, r);
    // A page that did not stick at all (a protected chip) leaves all alike: that is no sign.
    const bool oneByte = back.count(char(m_alike)) != back.size() &&
                         (next > page ? shifted.left(int(length) - 1) == back.mid(1)
                                      : back.left(int(length) - 1) == shifted.mid(1));
    if (back == data || !oneByte) {
        m_alike = -1;
        return r;
    }
    // A chip with one address byte took the high address byte as its address and the rest as
    // data, within the page there: put its pages at that place back to what the check saw.
    const EEPROM small{"one address byte", 256, 8, 1, 0};
    const uint32_t at = ((page >> 8) & 0xFF) & ~uint32_t(15);
    QByteArray landed;
    r = look(small, at, 16, &landed);
    const QByteArray was(8, char(m_alike));
    for (int i = 0; i < landed.size() && r.ok(); i += 8) {
        if (landed.mid(i, 8) != was)
            r = put(small, at + uint32_t(i), was);
    }
    if (!r.ok())
        return readBackFailed(m_events, r);
    return mismatch(QCoreApplication::translate("ChipEngine",
                                                "the socket seems to hold a chip with one address "
                                                "byte (24c01 … 24c16)"),
                    page);
}
