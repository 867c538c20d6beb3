// The chip choice of the main window and its chip actions, which ChipActions carries out.
#include "app/chipactions.h"
#include "app/chipchoice.h"
#include "app/eepromsize.h"
#include "app/mainwindow.h"
#include "app/programmer.h"
#include "hexedit/qhexedit.h"
#include "programmer/eeprom.h"
#include "programmer/microwireparts.h"
#include "programmer/spieepromparts.h"
#include "programmer/spiparts.h"

#include <QAction>
#include <QLabel>

namespace {
constexpr char erasedByte = static_cast<char>(0xFF);
} // namespace

QString MainWindow::chipTypeLabel() const
{
    return lbChipType->text();
}

const EEPROM *MainWindow::labelChip() const
{
    return chosen.kind == ChipKind::I2cEeprom ? &chosen.eeprom : nullptr;
}

namespace {
// A name of the Select list: a flash part or one of the generic EEPROM types.
ChosenChip listedChip(const QString &name)
{
    ChosenChip chip;
    if (const spi::Part *part = spi::findPart(name)) {
        chip.kind = ChipKind::SpiFlash;
        chip.flash = part;
    } else if (const EEPROM *row = selectableChip(name)) {
        chip.kind = ChipKind::I2cEeprom;
        chip.eeprom = *row;
    }
    return chip;
}
} // namespace

void MainWindow::selectActBt()
{
    chipChoice()->show();
}

void MainWindow::setChipType(QString ch_type)
{
    // Choosing the type already chosen must not throw away what the editor holds.
    const bool sameChip = chosen.isValid() && ch_type == chosen.name();
    // Only the erased image replacing the editor's document can lose edits.
    if (!file.exists() && !sameChip && !maybeSave())
        return;
    chipTypeFromFile = false;
    // One value holds the choice; the label, chipname and chipsize are copies of it.
    chosen = listedChip(ch_type);
    lbChipType->setText(ch_type);
    chipname = lbChipType->text();
    chipsize = chosen.size();
    showChipTips(chosen.kind == ChipKind::SpiFlash);
    setSize(chipsize);
    buf.resize(static_cast<int>(chipsize));
    // An opened file stays in the editor; otherwise the editor shows an erased chip.
    if (!file.exists() && !sameChip) {
        buf.fill(erasedByte);
        hexEdit->setData(buf);
    }
}

void MainWindow::showChipTips(bool flash)
{
    readAct->setStatusTip(flash ? tr("Read from flash") : tr("Read from EEPROM"));
    writeAct->setStatusTip(flash ? tr("Write to flash") : tr("Write to EEPROM"));
    verifyAct->setStatusTip(flash ? tr("Compare the flash with the editor")
                                  : tr("Compare the EEPROM with the editor"));
    compareAct->setStatusTip(flash ? tr("Compare the flash with a file")
                                   : tr("Compare the EEPROM with a file"));
    eraseAct->setStatusTip(flash ? tr("Fill the flash with 0xFF")
                                 : tr("Fill the EEPROM with 0xFF"));
    blankAct->setStatusTip(flash ? tr("Check that every byte of the flash is 0xFF")
                                 : tr("Check that every byte of the EEPROM is 0xFF"));
}

void MainWindow::setChipPart(const QString &number)
{
    EEPROM chip{};
    if (!chipForLabel(number, &chip))
        return;
    const QString name = QString::fromLatin1(chip.name);
    const bool sameChip = chosen.isValid() && name == chosen.name();
    setChipType(name);
    // The question before losing edits was answered with Cancel.
    if (lbChipType->text() != name)
        return;
    chosen = ChosenChip();
    chosen.kind = ChipKind::I2cEeprom;
    chosen.eeprom = chip;
    chipsize = chosen.size();
    setSize(chipsize);
    buf.resize(static_cast<int>(chipsize));
    if (!file.exists() && !sameChip) {
        buf.fill(erasedByte);
        hexEdit->setData(buf);
    }
}

void MainWindow::setSerialPart(const QString &number)
{
    ChosenChip chip;
    if (const spieeprom::Part *part = spieeprom::findPart(number)) {
        chip.kind = ChipKind::SpiEeprom;
        chip.spiEeprom = part;
    } else if (const microwire::Part *wire = microwire::findPart(number)) {
        // The ORG pin's level cannot be read from the chip, and a wrong guess reads garbage.
        int orgBits = 0;
        if (wire->org == microwire::OrgKind::OrgPin) {
            orgBits = askOrganisation(this, QString::fromLatin1(wire->number));
            if (orgBits == 0)
                return;
        }
        chip.kind = ChipKind::Microwire;
        if (microwire::resolveChip(number, orgBits, &chip.microwire) != microwire::Resolve::Ok)
            return;
    }
    if (chip.isValid())
        useChip(chip);
}

bool MainWindow::useChip(const ChosenChip &chip)
{
    const bool sameChip = chosen.isValid() && chip == chosen;
    if (!file.exists() && !sameChip && !maybeSave())
        return false;
    chipTypeFromFile = false;
    chosen = chip;
    lbChipType->setText(chip.name());
    chipname = lbChipType->text();
    chipsize = chosen.size();
    showChipTips(chosen.kind == ChipKind::SpiFlash);
    setSize(chipsize);
    buf.resize(static_cast<int>(chipsize));
    if (!file.exists() && !sameChip) {
        buf.fill(erasedByte);
        hexEdit->setData(buf);
    }
    return true;
}

void MainWindow::setValue(int value)
{
    chipActions->statusWindow()->setValue(value);
}

void MainWindow::programmerActBt()
{
    chipActions->testAdapter();
}
int MainWindow::readActBt()
{
    return chipActions->read();
}
int MainWindow::writeActBt()
{
    return chipActions->write();
}
int MainWindow::verifyActBt()
{
    return chipActions->verify();
}
int MainWindow::compareActBt()
{
    return chipActions->compare();
}
int MainWindow::eraseActBt()
{
    return chipActions->erase();
}
int MainWindow::blankActBt()
{
    return chipActions->blank();
}
int MainWindow::detectActBt()
{
    return chipActions->detect();
}
