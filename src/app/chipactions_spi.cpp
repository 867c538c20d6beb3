// The chip actions on a 25-series SPI NOR flash: the same status window, Cancel and editor
// hand-over as for EEPROMs, over the SPI side of the chip engine. A 1.8 V part and clearing
// block protection each need the user's yes first.
#include "app/chipactions.h"

#include "app/chipchoice.h"
#include "app/counter.h"
#include "app/mainwindow.h"
#include "app/programmer.h"
#include "app/settingsvalues.h"
#include "hexedit/qhexedit.h"
#include "programmer/chipoperation.h"
#include "programmer/spiparts.h"
#include "programmer/spisession.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QSettings>

#include <cstdio>

ChipEvents ChipActions::events()
{
    ChipEvents events;
    events.line = [this](const QString &text) { line(text); };
    events.progress = [this](uint32_t done, uint32_t total) {
        m_done = done;
        m_total = total;
        emit progress(done, total);
        if (total != 0)
            a.setValue(static_cast<int>(done * 100 / total));
    };
    events.diagnostic = [](const QString &text) { std::fputs(qPrintable(text), stderr); };
    events.cancelled = [this] {
        QCoreApplication::processEvents();
        return m_stopRequested;
    };
    return events;
}

const spi::Part *ChipActions::chosenFlash() const
{
    return spi::findPart(m_window->chipTypeLabel());
}

bool ChipActions::detectFlash()
{
    SpiDetection found;
    ChipResult result;
    ChipSettings settings;
    bool connected = false;
    // Nothing to write: the detection's own outcome is looked at here, not by the frame.
    const ChipResult framed = runFlashOperation(
        settings, events(),
        [&](SpiSession &session) {
            result = session.detect(&found);
            return ChipResult::success();
        },
        &connected);
    m_status->setImg(connected);
    if (!framed.ok())
        return true; // the frame said what went wrong with the adapter
    // Nothing in the 25xx socket: the caller looks on the I2C bus next.
    if (result.status == ChipStatus::NoChip)
        return false;
    line(QString());
    if (result.ok() || result.status == ChipStatus::Usage)
        line(tr("JEDEC ID %1 (%2)").arg(found.idText(), spi::makerName(found.id[0])));
    if (result.ok()) {
        const spi::Geometry &g = found.geometry;
        line(tr("%1: %2 KiB, page %3").arg(g.name).arg(g.size / 1024).arg(g.page));
        if (g.lowVoltage)
            line(tr("1.8 V part: needs a 1.8 V adapter"));
        if (found.protectedBlocks())
            line(tr("Block protection is on"));
        if (!found.part)
            line(tr("Not in the part table; from SFDP"));
    } else if (!result.message.isEmpty()) {
        line(result.message);
    }
    if (result.ok() && found.part)
        m_foundFlash = QLatin1String(found.part->name);
    return true;
}

int ChipActions::flashWork(FlashWork work)
{
    const spi::Part *part = chosenFlash();
    if (!part)
        return -1;
    const QString name = QLatin1String(part->name);
    if (part->lowVoltage &&
        QMessageBox::warning(m_window, tr("1.8 V flash"),
                             tr("The %1 is a 1.8 V part. A 3.3 V adapter can destroy or misread "
                                "it. Go on only with a 1.8 V adapter. Go on?")
                                 .arg(name),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) != QMessageBox::Yes)
        return -1;
    QByteArray image;
    if (work == FlashWork::Erase &&
        QMessageBox::question(m_window, tr("Erase"),
                              tr("Erase the whole %1? Every byte becomes 0xFF and its contents "
                                 "are lost.")
                                  .arg(name),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return -1;
    QHexEdit *editor = m_window->editor();
    QString sizeNote;
    QByteArray chipBytes; // the whole chip, as Compare with File read it
    if (work == FlashWork::Compare) {
        if (!askCompareFile(part->size, &image, &sizeNote))
            return -1;
    } else if (work == FlashWork::Write || work == FlashWork::Verify) {
        if (work == FlashWork::Write && !m_window->checkSourceForChipWrite())
            return -1;
        image = editor->dataAt(0, part->size);
        // A short editor leaves the rest of the chip erased.
        if (work == FlashWork::Write)
            image.append(QByteArray(int(part->size) - image.size(), char(0xFF)));
    }

    ChipSettings settings;
    settings.verifyAfterWrite =
        readEditorSetting(QSettings(), editorSetting("VerifyAfterWrite"), QPalette()).toBool();
    settings.allowLowVoltage = true; // asked above
    const bool singleRead =
        !readEditorSetting(QSettings(), editorSetting("DoubleRead"), QPalette()).toBool();
    const bool changes = work == FlashWork::Write || work == FlashWork::Erase;
    const ChipResult result = runFlash(
        [&](SpiSession &session) {
            session.setSingleRead(singleRead);
            spi::Geometry g;
            SpiDetection found;
            const ChipResult prepared = session.prepareChip(part, &g, &found);
            if (!prepared.ok())
                return prepared;
            if (changes && (found.protectedBlocks() ||
                            (g.quirks & (spi::GlobalProtect | spi::ProtectedAtPowerUp)))) {
                const bool clear =
                    QMessageBox::question(
                        m_window, tr("Write protection"),
                        tr("The %1 is write-protected. Clear its block protection?").arg(name),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
                session.setUnprotect(clear);
            }
            switch (work) {
            case FlashWork::Read: {
                const ChipResult read = session.read(g, 0, g.size, &image);
                if (read.ok()) {
                    buf = image;
                    editor->setData(buf);
                }
                return read;
            }
            case FlashWork::Write:
                return session.write(g, 0, image);
            case FlashWork::Verify:
                return session.verify(g, 0, image);
            case FlashWork::Compare:
                return session.compare(g, 0, image, &chipBytes);
            case FlashWork::Erase:
                return session.erase(g, 0, g.size);
            case FlashWork::Blank:
                return session.blankCheck(g);
            }
            return ChipResult::success();
        },
        settings);
    if (!sizeNote.isEmpty()) {
        line(sizeNote);
        m_status->setTxt(pr_error);
    }
    if (result.firstDifference >= 0)
        editor->setCursorPosition(result.firstDifference * 2);
    if (work == FlashWork::Compare)
        showChipDifferences(chipBytes, image, result);
    return result.ok() ? 0 : -1;
}
