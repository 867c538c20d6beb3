#ifndef FLASHFAMILY_H
#define FLASHFAMILY_H

// 25-series SPI NOR flash behind the one family interface: an SpiSession, the chosen part
// (nullptr: whatever answers) and the geometry prepare() finds. A write or an erase of a
// protected chip clears the protection when the settings say so, else asks
// events.clearProtection when it is set, else refuses with Protected as the session does.

#include "programmer/chipfamily.h"

class FlashFamily : public ChipFamily
{
public:
    FlashFamily(SpiSession &session, const spi::Part *chosen, const ChipSettings &settings,
                const ChipEvents &events);

    ChipKind kind() const override { return ChipKind::SpiFlash; }
    QString name() const override;
    uint32_t size() const override { return m_geometry.size; }

    // Reads the ID, checks it against the chosen part and the 1.8 V guard.
    ChipResult prepare() override;
    ChipResult read(uint32_t offset, uint32_t length, QByteArray *image) override;
    ChipResult write(uint32_t offset, const QByteArray &image) override;
    ChipResult verify(uint32_t offset, const QByteArray &image,
                      QByteArray *wholeChip = nullptr) override;
    ChipResult compare(uint32_t offset, const QByteArray &image,
                       QByteArray *wholeChip = nullptr) override;
    // Whole sectors (and the whole chip) by the erase commands; a range that cuts a sector is
    // written with 0xFF, so the cut sector's other bytes are read, kept and programmed back.
    ChipResult erase(uint32_t offset, uint32_t length) override;
    ChipResult blankCheck(uint32_t offset, uint32_t length) override;
    ChipWriteStats lastWriteStats() const override;

    // What prepare() found: the ID, the protection, the geometry worked with.
    const SpiDetection &found() const { return m_found; }
    const spi::Geometry &geometry() const { return m_geometry; }
    SpiSession &session() { return m_session; }

private:
    // Before a write or an erase: asks events.clearProtection once when the chip is protected
    // and settings.unprotect did not already say to clear it.
    void askToClearProtection();
    // Reads [offset, offset + length) once, for a check of the range.
    ChipResult readOnce(uint32_t offset, uint32_t length, QByteArray *got);

    SpiSession &m_session;
    const spi::Part *m_chosen;
    ChipSettings m_settings;
    ChipEvents m_events;
    SpiDetection m_found;
    spi::Geometry m_geometry;
    bool m_asked = false;
};

#endif // FLASHFAMILY_H
