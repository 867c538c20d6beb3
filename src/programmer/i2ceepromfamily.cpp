#include "programmer/i2ceepromfamily.h"

#include <QCoreApplication>

namespace {

constexpr char erased = char(0xFF);

QString hexAddress(qint64 at)
{
    return QStringLiteral("0x%1").arg(at, 4, 16, QLatin1Char('0'));
}

void report(const ChipEvents &events, const QString &line)
{
    if (events.line)
        events.line(line);
}

} // namespace

I2cEepromFamily::I2cEepromFamily(ChipSession &session, const EEPROM &chip, bool chipCheck,
                                 const ChipEvents &events)
    : m_session(session), m_chip(chip), m_chipCheck(chipCheck), m_events(events)
{}

QString I2cEepromFamily::name() const
{
    return QString::fromLatin1(m_chip.name);
}

ChipResult I2cEepromFamily::prepare()
{
    // Every operation below probes (and checks the type) before its data moves: a probe here
    // would only send the same bytes twice.
    return ChipSession::checkRange(m_chip, 0, m_chip.size);
}

ChipResult I2cEepromFamily::read(uint32_t offset, uint32_t length, QByteArray *image)
{
    return m_session.read(m_chip, offset, length, image);
}

ChipResult I2cEepromFamily::readWithoutCheck(uint32_t offset, uint32_t length, QByteArray *image)
{
    m_session.setChipCheck(false);
    const ChipResult result = m_session.read(m_chip, offset, length, image);
    m_session.setChipCheck(m_chipCheck);
    return result;
}

ChipResult I2cEepromFamily::write(uint32_t offset, const QByteArray &image)
{
    return m_session.write(m_chip, offset, image);
}

ChipResult I2cEepromFamily::verify(uint32_t offset, const QByteArray &image, QByteArray *wholeChip)
{
    return m_session.verify(m_chip, offset, image, wholeChip);
}

ChipResult I2cEepromFamily::compare(uint32_t offset, const QByteArray &image, QByteArray *wholeChip)
{
    return m_session.compare(m_chip, offset, image, wholeChip);
}

ChipResult I2cEepromFamily::erase(uint32_t offset, uint32_t length)
{
    if (offset == 0 && length == m_chip.size)
        return m_session.erase(m_chip);
    const ChipResult inside = ChipSession::checkRange(m_chip, offset, length);
    if (!inside.ok())
        return inside;
    return m_session.write(m_chip, offset, QByteArray(int(length), erased));
}

ChipResult I2cEepromFamily::blankCheck(uint32_t offset, uint32_t length)
{
    if (offset == 0 && length == m_chip.size)
        return m_session.blankCheck(m_chip);
    QByteArray got;
    ChipResult result = m_session.read(m_chip, offset, length, &got);
    if (!result.ok())
        return result;
    for (int i = 0; i < got.size(); ++i) {
        if (got.at(i) == erased)
            continue;
        if (result.differences++ == 0)
            result.firstDifference = offset + uint32_t(i);
    }
    if (result.differences == 0) {
        report(
            m_events,
            QCoreApplication::translate("ChipEngine", "Blank: all %1 bytes are 0xFF").arg(length));
        return result;
    }
    report(m_events, QCoreApplication::translate("ChipEngine", "Not blank:"));
    report(m_events, QCoreApplication::translate("ChipEngine", "%1 of %2 bytes are not 0xFF")
                         .arg(result.differences)
                         .arg(length));
    report(m_events, QCoreApplication::translate("ChipEngine", "first at %1")
                         .arg(hexAddress(result.firstDifference)));
    result.status = ChipStatus::NotBlank;
    result.message =
        QCoreApplication::translate("ChipEngine",
                                    "the chip is not blank: %1 of %2 bytes are not 0xFF, the first "
                                    "at %3")
            .arg(result.differences)
            .arg(length)
            .arg(hexAddress(result.firstDifference));
    return result;
}
