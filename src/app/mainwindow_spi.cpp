// The chip actions of the main window on a 25-series SPI NOR flash: the same status window,
// Cancel and editor hand-over as for EEPROMs, over the SPI side of the chip engine. A 1.8 V
// part and clearing block protection each need the user's yes first.
#include "app/counter.h"
#include "app/mainwindow.h"
#include "app/programmer.h"
#include "app/settingsvalues.h"
#include "hexedit/qhexedit.h"
#include "programmer/spiparts.h"
#include "programmer/spisession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>

namespace {
// The status window does not wrap: a long message goes out in short lines.
void reportWrapped(const ChipEvents &events, const QString &text)
{
    constexpr int width = 30;
    QString current;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        // A line goes out when the space and the next word would pass 30 characters. With "Block
        // protection is on after power up", "Block protection is on after" is 28 characters, so
        // "power" would make 34 and starts the next line. The empty check keeps a word longer than
        // 30 from flushing an empty line; such a word then stands alone.
        if (!current.isEmpty() && current.size() + 1 + word.size() > width) {
            events.line(current);
            current.clear();
        }
        current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!current.isEmpty())
        events.line(current);
}
// SPI work takes minutes: the bar also shows the rate and the time left.
QString rateText(uint32_t done, uint32_t total, qint64 elapsedMs)
{
    // With nothing done or no time gone the rate would divide by zero, so only "%p%" is returned,
    // which QProgressBar shows as its percentage.
    if (done == 0 || elapsedMs <= 0)
        return QStringLiteral("%p%");
    // Example: 262144 bytes in 2000 ms is 131072 bytes/s, shown as 128.0 KiB/s. With a total of
    // 1048576, the 786432 bytes left take 6 s, shown as "0:06 left".
    const double perSecond = done * 1000.0 / elapsedMs;
    const int left = int((total - done) / perSecond);
    return QStringLiteral("%p%  %1 KiB/s  %2:%3 left")
        .arg(perSecond / 1024, 0, 'f', 1)
        .arg(left / 60)
        .arg(left % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

bool MainWindow::spiChosen() const
{
    // Only a label naming a part in the SPI table counts; EEPROM names give false.
    return spi::findPart(lbChipType->text()) != nullptr;
}

void MainWindow::spiDetectActBt()
{
    // A second chip job is not started while chipBusy is set.
    if (chipBusy)
        return;
    programmer->show();
    // Detection has no byte count, so the bar stays hidden.
    programmer->barNotshowing();
    pr_error.clear();
    const ChipEvents events = chipEvents();
    SpiSession session(events);
    SpiDetection found;
    beginChipWork();
    ChipResult result = session.open();
    // When opening fails, setImg(false) shows the not-found picture and hides the bar.
    programmer->setImg(result.ok());
    if (result.ok())
        result = session.detect(&found);
    session.close();
    // On a Usage status the ID read is still shown, followed by the wrapped message.
    if (result.ok() || result.status == ChipStatus::Usage) {
        events.line(QString());
        events.line(tr("JEDEC ID %1 (%2)").arg(found.idText(), spi::makerName(found.id[0])));
    }
    if (result.ok()) {
        const spi::Geometry &g = found.geometry;
        events.line(tr("%1: %2 KiB, page %3").arg(g.name).arg(g.size / 1024).arg(g.page));
        if (g.lowVoltage)
            events.line(tr("1.8 V part: needs a 1.8 V adapter"));
        if (found.protectedBlocks())
            events.line(tr("Block protection is on"));
        if (!found.part)
            events.line(tr("Not in the part table; from SFDP"));
    } else if (!result.message.isEmpty()) {
        reportWrapped(events, result.message);
    }
    programmer->setTxt(pr_error);
    endChipWork();
    // Only a part found in the table becomes the chosen type, so a chip known only from SFDP
    // leaves the label unchanged; setChipType may first ask to save edits.
    if (result.ok() && found.part)
        setChipType(QLatin1String(found.part->name));
}

// Returns 0 on success and -1 when the label names no SPI part, the user declines or cancels, or
// the job fails. Every question up to the session's opening comes first, so a No there leaves the
// chip untouched.
int MainWindow::spiAction(SpiWork work)
{
    const spi::Part *part = spi::findPart(lbChipType->text());
    if (!part)
        return -1;
    const QString name = QLatin1String(part->name);
    if (part->lowVoltage &&
        QMessageBox::warning(this, tr("1.8 V flash"),
                             tr("The %1 is a 1.8 V part. A 3.3 V adapter can destroy or misread "
                                "it. Go on only with a 1.8 V adapter. Go on?")
                                 .arg(name),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) != QMessageBox::Yes)
        return -1;
    QByteArray image;
    if (work == SpiWork::Erase &&
        QMessageBox::question(this, tr("Erase"),
                              tr("Erase the whole %1? Every byte becomes 0xFF and its contents "
                                 "are lost.")
                                  .arg(name),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return -1;
    if (work == SpiWork::Compare) {
        const QString path = QFileDialog::getOpenFileName(this, tr("Compare with File"));
        if (path.isEmpty())
            return -1;
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly)) {
            QMessageBox::warning(this, tr("Compare with File"),
                                 tr("Cannot read file %1:\n%2.").arg(path, source.errorString()));
            return -1;
        }
        // At most the chip's size is read, so a shorter file gives a shorter image.
        image = source.read(part->size);
    } else if (work == SpiWork::Write || work == SpiWork::Verify) {
        // Writing is refused while the editor's source file has been changed by another program.
        if (work == SpiWork::Write && !checkSourceForChipWrite())
            return -1;
        image = hexEdit->dataAt(0, part->size);
        // A short editor leaves the rest of the chip erased.
        if (work == SpiWork::Write)
            image.append(QByteArray(int(part->size) - image.size(), char(0xFF)));
    }

    programmer->show();
    programmer->barShowing();
    pr_error.clear();
    a.setValue(0);
    ChipEvents events = chipEvents();
    // The bar is looked up by object name and may be null, so each use checks it.
    auto *bar = programmer->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QElapsedTimer clock;
    clock.start();
    uint32_t lastTotal = 0;
    // The wrapper holds clock and lastTotal by reference. That holds only because the session that
    // calls it lives and ends inside this function. A changed total is taken as a new step and
    // restarts its rate; the count is then passed on to the original handler.
    events.progress = [relay = events.progress, bar, &clock, &lastTotal](uint32_t done,
                                                                         uint32_t total) {
        if (total != lastTotal) { // a new step: its own rate
            lastTotal = total;
            clock.restart();
        }
        if (bar)
            bar->setFormat(rateText(done, total, clock.elapsed()));
        relay(done, total);
    };
    SpiSession session(events);
    const QSettings settings;
    // The verify-after-write option is read from the store on each run, through the same reader
    // the options dialog uses.
    session.setVerifyAfterWrite(
        readEditorSetting(settings, editorSetting("VerifyAfterWrite"), QPalette()).toBool());
    session.setAllowLowVoltage(true); // asked above
    beginChipWork();
    spi::Geometry g;
    SpiDetection found;
    ChipResult result = session.open();
    programmer->setImg(result.ok());
    if (result.ok())
        result = session.prepareChip(part, &g, &found);
    const bool changes = work == SpiWork::Write || work == SpiWork::Erase;
    if (result.ok() && changes &&
        (found.protectedBlocks() || (g.quirks & (spi::GlobalProtect | spi::ProtectedAtPowerUp)))) {
        const bool clear =
            QMessageBox::question(
                this, tr("Write protection"),
                tr("The %1 is write-protected. Clear its block protection?").arg(name),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
        session.setUnprotect(clear);
    }
    if (result.ok()) {
        switch (work) {
        case SpiWork::Read:
            result = session.read(g, 0, g.size, &image);
            // The editor's document is replaced only by a read that succeeded; a failed read
            // leaves it as it was.
            if (result.ok()) {
                buf = image;
                hexEdit->setData(buf);
            }
            break;
        case SpiWork::Write:
            result = session.write(g, 0, image);
            break;
        case SpiWork::Verify:
            result = session.verify(g, 0, image);
            break;
        case SpiWork::Compare:
            result = session.compare(g, 0, image);
            break;
        case SpiWork::Erase:
            result = session.erase(g, 0, g.size);
            break;
        case SpiWork::Blank:
            result = session.blankCheck(g);
            break;
        }
    }
    if (!result.ok() && !result.message.isEmpty())
        reportWrapped(events, result.message);
    session.close();
    if (bar)
        bar->setFormat(QStringLiteral("%p%"));
    programmer->setTxt(pr_error);
    endChipWork();
    if (result.firstDifference >= 0)
        hexEdit->setCursorPosition(result.firstDifference * 2);
    return result.ok() ? 0 : -1;
}
