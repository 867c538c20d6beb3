/*
 * Adapts an SpiSession to the ChipFamily operations for SPI NOR flash. Most calls pass straight to
 * the session with the geometry that prepare() fills in, so prepare() must run before any read,
 * write or check. Writes and erases may first ask events.clearProtection once and hand the answer
 * to the session as its unprotect setting. Checks of part of the chip read it once through
 * readOnce, count differing bytes locally and report through events.line. An erase that does not
 * fall on sector borders becomes a write of 0xFF.
 */
#include "programmer/flashfamily.h"

#include "programmer/spiparts.h"

#include <QCoreApplication>

namespace {

// The value of every byte of erased NOR flash; blank checks compare with it and partial erases
// write it.
constexpr char erased = char(0xFF);

// Pads to width hex digits with zeros: 416 gives 0x0001a0.
QString hex(qint64 v, int width = 6)
{
    return QStringLiteral("0x%1").arg(v, width, 16, QLatin1Char('0'));
}

// events.line may be unset, and the line is then dropped.
void report(const ChipEvents &events, const QString &line)
{
    if (events.line)
        events.line(line);
}

// The bytes of got that differ from want (at chip address offset), as a verify reports them.
ChipResult differencesFrom(const QByteArray &got, const QByteArray &want, uint32_t offset)
{
    ChipResult result;
    for (int i = 0; i < want.size(); ++i) {
        if (got.at(i) == want.at(i))
            continue;
        // The post-increment makes this true only for the first differing byte.
        if (result.differences++ == 0)
            result.firstDifference = offset + uint32_t(i);
    }
    return result;
}

} // namespace

FlashFamily::FlashFamily(SpiSession &session, const spi::Part *chosen, const ChipSettings &settings,
                         const ChipEvents &events)
    : m_session(session), m_chosen(chosen), m_settings(settings), m_events(events)
{
    // Without a chosen part the geometry stays default-constructed until prepare() passes it to
    // the session.
    if (m_chosen)
        m_geometry = spi::Geometry::fromPart(*m_chosen);
}

QString FlashFamily::name() const
{
    return m_geometry.name;
}

ChipResult FlashFamily::prepare()
{
    return m_session.prepareChip(m_chosen, &m_geometry, &m_found);
}

ChipResult FlashFamily::read(uint32_t offset, uint32_t length, QByteArray *image)
{
    return m_session.read(m_geometry, offset, length, image);
}

void FlashFamily::askToClearProtection()
{
    // Asks at most once per family object, and not at all when the settings already unprotect or
    // no handler is set.
    if (m_asked || m_settings.unprotect || !m_events.clearProtection)
        return;
    // A chip whose quirks lock it at power-up is asked about even when its status shows no
    // protected blocks.
    const bool lockedAtPowerUp =
        (m_geometry.quirks & (spi::GlobalProtect | spi::ProtectedAtPowerUp)) != 0;
    if (!m_found.protectedBlocks() && !lockedAtPowerUp)
        return;
    m_asked = true;
    const QString what =
        m_found.protectedBlocks()
            ? m_found.protectionText()
            : QCoreApplication::translate("ChipEngine", "its sectors come up protected at "
                                                        "power-up");
    m_session.setUnprotect(m_events.clearProtection(what));
}

ChipResult FlashFamily::write(uint32_t offset, const QByteArray &image)
{
    askToClearProtection();
    return m_session.write(m_geometry, offset, image);
}

ChipResult FlashFamily::readOnce(uint32_t offset, uint32_t length, QByteArray *got)
{
    // A check compares with what it expects; the contact check of a second read is the
    // read's own business.
    m_session.setSingleRead(true);
    const ChipResult r = m_session.read(m_geometry, offset, length, got);
    m_session.setSingleRead(m_settings.singleRead);
    return r;
}

ChipResult FlashFamily::verify(uint32_t offset, const QByteArray &image, QByteArray *wholeChip)
{
    // With wholeChip the whole chip is read into it for the caller, and only the image's range is
    // compared.
    if (!wholeChip)
        return m_session.verify(m_geometry, offset, image);
    // The range is checked first, so a bad offset fails without the long read.
    ChipResult r = SpiSession::checkRange(m_geometry, offset, uint32_t(image.size()));
    if (r.ok())
        r = readOnce(0, m_geometry.size, wholeChip);
    if (!r.ok())
        return r;
    const QString what = QCoreApplication::translate("ChipEngine", "Verify");
    ChipResult result = differencesFrom(wholeChip->mid(int(offset), image.size()), image, offset);
    if (result.differences == 0) {
        report(m_events,
               QCoreApplication::translate("ChipEngine", "%1: the chip matches").arg(what));
        return result;
    }
    report(m_events, QCoreApplication::translate("ChipEngine", "%1: %2 bytes differ")
                         .arg(what)
                         .arg(result.differences));
    result.status = ChipStatus::Differs;
    result.message = QCoreApplication::translate("ChipEngine", "%1 bytes differ, the first at %2")
                         .arg(result.differences)
                         .arg(hex(result.firstDifference));
    return result;
}

ChipResult FlashFamily::compare(uint32_t offset, const QByteArray &image, QByteArray *wholeChip)
{
    return m_session.compare(m_geometry, offset, image, wholeChip);
}

ChipResult FlashFamily::erase(uint32_t offset, uint32_t length)
{
    const ChipResult inside = SpiSession::checkRange(m_geometry, offset, length);
    if (!inside.ok())
        return inside;
    askToClearProtection();
    const uint32_t sector = m_geometry.sector();
    const uint32_t end = offset + length;
    // With 4096-byte sectors, offset 8192 and length 4096 end on a border and use the erase
    // commands; length 100 does not. end == size admits a final sector shorter than the sector
    // size.
    if (offset % sector == 0 && (end % sector == 0 || end == m_geometry.size))
        return m_session.erase(m_geometry, offset, length);
    return m_session.write(m_geometry, offset, QByteArray(int(length), erased));
}

ChipResult FlashFamily::blankCheck(uint32_t offset, uint32_t length)
{
    // The whole chip goes to the session's own blank check; any other range is read once and
    // compared with 0xFF here.
    if (offset == 0 && length == m_geometry.size)
        return m_session.blankCheck(m_geometry);
    QByteArray got;
    ChipResult result = SpiSession::checkRange(m_geometry, offset, length);
    if (result.ok())
        result = readOnce(offset, length, &got);
    if (!result.ok())
        return result;
    result = differencesFrom(got, QByteArray(got.size(), erased), offset);
    if (result.differences == 0) {
        report(m_events, QCoreApplication::translate("ChipEngine", "The range is blank"));
        return result;
    }
    report(m_events, QCoreApplication::translate("ChipEngine", "The range is not blank"));
    result.status = ChipStatus::NotBlank;
    result.message =
        QCoreApplication::translate("ChipEngine", "%1 bytes are not 0xFF, the first at %2")
            .arg(result.differences)
            .arg(hex(result.firstDifference));
    return result;
}

ChipWriteStats FlashFamily::lastWriteStats() const
{
    const SpiWriteStats &s = m_session.lastWriteStats();
    ChipWriteStats stats;
    // Maps the session's counts onto the family's unit names: sectors erased, pages programmed.
    stats.unitsErased = s.sectorsErased;
    stats.unitsWritten = s.pagesProgrammed;
    stats.unitName = QStringLiteral("page");
    stats.erasedUnitName = QStringLiteral("sector");
    return stats;
}
