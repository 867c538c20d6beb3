#ifndef I2CEEPROMFAMILY_H
#define I2CEEPROMFAMILY_H

// The 24Cxx EEPROMs behind the one family interface: a ChipSession and the chosen row. The
// session's own operations check that the chip answers (and, with chipCheck, that it is the
// chosen type) before any data moves, so prepare() sends nothing.

#include "programmer/chipfamily.h"

class I2cEepromFamily : public ChipFamily
{
public:
    // chipCheck: whether the session compares the socket with the chosen type, as set.
    I2cEepromFamily(ChipSession &session, const EEPROM &chip, bool chipCheck,
                    const ChipEvents &events);

    ChipKind kind() const override { return ChipKind::I2cEeprom; }
    QString name() const override;
    uint32_t size() const override { return m_chip.size; }

    ChipResult prepare() override;
    ChipResult read(uint32_t offset, uint32_t length, QByteArray *image) override;
    ChipResult readWithoutCheck(uint32_t offset, uint32_t length, QByteArray *image) override;
    ChipResult write(uint32_t offset, const QByteArray &image) override;
    ChipResult verify(uint32_t offset, const QByteArray &image,
                      QByteArray *wholeChip = nullptr) override;
    ChipResult compare(uint32_t offset, const QByteArray &image,
                       QByteArray *wholeChip = nullptr) override;
    // The whole chip by the session's erase; a range is written with 0xFF (an EEPROM has no
    // erase command) and read back.
    ChipResult erase(uint32_t offset, uint32_t length) override;
    ChipResult blankCheck(uint32_t offset, uint32_t length) override;

    ChipSession &session() { return m_session; }

private:
    ChipSession &m_session;
    EEPROM m_chip;
    bool m_chipCheck;
    ChipEvents m_events;
};

#endif // I2CEEPROMFAMILY_H
