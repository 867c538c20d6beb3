#include "programmer/chipsession.h"

#include "programmer/ch341a.h"
#include "programmer/chipcommands.h"
#include "programmer/chipread.h"
#include "programmer/chipwrite.h"

#include <QStringList>

#include <cstring>

namespace {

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
    m_staging = std::make_unique<StagingBuffer>();
    if (!m_staging->allocate()) {
        if (m_events.line)
            m_events.line(QStringLiteral("Couldnt malloc space needed for EEPROM image"));
        return ChipResult::failure(ChipStatus::IoFailure,
                                   QStringLiteral("out of memory for the chip image"));
    }
    return ChipResult::success();
}

ChipResult ChipSession::open()
{
    ConnectOutcome outcome = ConnectOutcome::Failed;
    AccessProblem problem = AccessProblem::None;
    const answer ans = init_ch341(m_device, &outcome, &problem);
    m_open = true; // a failed set-up may still hold a handle: close() ends it
    QString text = ans.ans_txt;
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QString advice = accessAdvice(problem);
    if (m_events.line) {
        for (const QString &line : lines)
            m_events.line(line);
        if (!advice.isEmpty())
            m_events.line(advice);
    }
    const QString where = m_device.isEmpty() ? QString() : QStringLiteral(" at ") + m_device;
    switch (outcome) {
    case ConnectOutcome::Ready:
        break;
    case ConnectOutcome::NotFound:
        return ChipResult::failure(
            ChipStatus::AdapterNotFound,
            QStringLiteral("no CH341A adapter found%1; plug it in (chipquill-cli info lists "
                           "the adapters on the bus)")
                .arg(where));
    case ConnectOutcome::NotAccessible:
        return ChipResult::failure(
            ChipStatus::AdapterNotAccessible,
            QStringLiteral("the CH341A adapter%1 cannot be used (%2); check the permissions of "
                           "its device node (see the udev rule in the README) or close the "
                           "program that holds it")
                .arg(where, lines.last()));
    case ConnectOutcome::Failed:
        return ChipResult::failure(ChipStatus::IoFailure,
                                   QStringLiteral("setting up the CH341A adapter%1 failed (%2); "
                                                  "unplug it, plug it in again and retry")
                                       .arg(where, lines.last()));
    }

    if (m_speedKHz != defaultBusSpeedKHz) {
        const int code = speedCode(m_speedKHz);
        if (ch341setstream(devHandle, static_cast<uint32_t>(code)) == -1) {
            if (m_events.line)
                m_events.line(QStringLiteral("Couldnt set i2c bus speed"));
            return ChipResult::failure(ChipStatus::IoFailure,
                                       QStringLiteral("the adapter refused the bus speed of "
                                                      "%1 kHz")
                                           .arg(m_speedKHz));
        }
        if (m_events.line)
            m_events.line(QStringLiteral("Set i2c bus speed to %1KHz").arg(speed_table[code]));
    }
    return ChipResult::success();
}

void ChipSession::close()
{
    QString text = close_ch341a(devHandle).ans_txt;
    m_open = false;
    if (!m_events.line)
        return;
    m_events.line(QString());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.isEmpty())
        return;
    for (const QString &line : text.split(QLatin1Char('\n')))
        m_events.line(line);
}

ChipResult ChipSession::checkRange(const EEPROM &chip, uint32_t offset, uint32_t length)
{
    if (chip.size == 0 || chip.page_size == 0 || chip.size > readbufSize)
        return ChipResult::failure(ChipStatus::Usage, QStringLiteral("no chip type chosen"));
    if (offset >= chip.size || length > chip.size - offset) {
        return ChipResult::failure(
            ChipStatus::Usage,
            QStringLiteral("the range 0x%1 + %2 bytes does not fit the %3 (%4 bytes)")
                .arg(offset, 0, 16)
                .arg(length)
                .arg(QLatin1String(chip.name))
                .arg(chip.size));
    }
    return ChipResult::success();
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
    // Whole blocks only: a block never starts inside another, so no read crosses a
    // 256-byte block of the small chips.
    const uint32_t start = offset / readBlockBytes * readBlockBytes;
    const uint32_t end = (offset + length + readBlockBytes - 1) / readBlockBytes * readBlockBytes;
    result = readIntoStaging(chip, start, end - start, m_events);
    if (result.ok())
        *image = QByteArray(reinterpret_cast<const char *>(readbuf) + (offset - start),
                            static_cast<int>(length));
    return result;
}

ChipResult ChipSession::write(const EEPROM &chip, uint32_t offset, const QByteArray &image)
{
    const auto length = static_cast<uint32_t>(image.size());
    if (length != 0) {
        const ChipResult range = checkRange(chip, offset, length);
        if (!range.ok())
            return range;
        std::memcpy(readbuf, image.constData(), length);
    }
    return writeFromStaging(chip, offset, length, m_events);
}
