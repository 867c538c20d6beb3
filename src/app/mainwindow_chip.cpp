// The chip actions of the main window: chip choice, read, write and the adapter test. Each
// takes the chip label, runs the chip engine and shows what it reports in the Programmer
// dialog; the progress goes through the counter a.
#include "app/counter.h"
#include "app/eepromsize.h"
#include "app/mainwindow.h"
#include "app/programmer.h"
#include "hexedit/qhexedit.h"
#include "programmer/chipread.h"
#include "programmer/chipsession.h"
#include "programmer/eeprom.h"

#include <QLabel>

#include <cstdio>

namespace {
constexpr char erasedByte = static_cast<char>(0xFF);

// Progress as a percentage in the unsigned 32-bit arithmetic the bar has always used.
void relayProgress(uint32_t done, uint32_t total)
{
    if (total != 0)
        a.setValue(static_cast<int>(done * 100 / total));
}
} // namespace

ChipEvents MainWindow::chipEvents()
{
    ChipEvents events;
    events.line = [this](const QString &line) {
        pr_error += line + QLatin1Char('\n');
        programmer->setTxt(pr_error);
    };
    events.progress = relayProgress;
    events.diagnostic = [](const QString &text) { std::fputs(qPrintable(text), stderr); };
    return events;
}

void MainWindow::selectActBt()
{
    eepromSize->show();
}

void MainWindow::setChipType(QString ch_type)
{
    // Choosing the type already chosen must not throw away what the editor holds.
    const bool sameChip = ch_type == chipname;
    // The label holds the choice; chipname and chipsize are copies taken from it.
    lbChipType->setText(ch_type);
    chipname = lbChipType->text();
    chipsize = selectableChipSize(chipname);
    setSize(chipsize);
    buf.resize(static_cast<int>(chipsize));
    // An opened file stays in the editor; otherwise the editor shows an erased chip.
    if (!file.exists() && !sameChip) {
        buf.fill(erasedByte);
        hexEdit->setData(buf);
    }
}

void MainWindow::programmerActBt()
{
    programmer->show();
    pr_error.clear();
    programmer->setTxt(pr_error);
    programmer->setImg(false);

    ChipSession session(chipEvents());
    programmer->setImg(session.open().ok());
    session.close();
    programmer->barNotshowing();
}

void MainWindow::setValue(int value)
{
    programmer->setValue(value);
}

int MainWindow::readActBt()
{
    chipname = lbChipType->text();
    const QByteArray name = chipname.toUtf8();
    chipsize = selectableChipSize(chipname);
    setSize(chipsize);
    buf.resize(static_cast<int>(chipsize));

    programmer->show();
    programmer->barShowing();
    pr_error.clear();

    ChipSession session(chipEvents());
    EEPROM eeprom_info{};
    if (!session.prepare().ok() || !lookUpChip(name, &eeprom_info)) {
        programmer->setTxt(pr_error);
        return -1;
    }

    int result = 0;
    if (!session.open().ok()) {
        programmer->setImg(false);
        programmer->barNotshowing();
    } else {
        QByteArray image;
        result = session.read(eeprom_info, 0, eeprom_info.size, &image).ok() ? 0 : -1;
        if (result == 0) {
            // Only the empty label (size 0) leaves buf shorter than the bytes read.
            if (buf.size() < image.size())
                buf.resize(image.size());
            buf.replace(0, image.size(), image);
            hexEdit->setData(buf);
        }
    }

    session.close();
    programmer->setTxt(pr_error);
    return result;
}

int MainWindow::writeActBt()
{
    // Bytes read on demand from a file that another program changed are no longer known.
    if (!checkSourceForChipWrite())
        return -1;
    chipname = lbChipType->text();
    const QByteArray name = chipname.toUtf8();
    const EEPROM *row = selectableChip(chipname);
    chipsize = row ? row->size : 0;
    setSize(chipsize);

    programmer->show();
    programmer->barShowing();
    pr_error.clear();

    ChipSession session(chipEvents());
    EEPROM eeprom_info{};
    if (!session.prepare().ok() || !lookUpChip(name, &eeprom_info)) {
        programmer->setTxt(pr_error);
        return -1;
    }
    programmer->setTxt(pr_error);
    a.setValue(0);

    // A short editor leaves zeros in the rest of the chip; bytes past the chip are dropped.
    // A document too large for one array still gives the chip its first bytes.
    buf = hexEdit->size() > QHexEdit::MaxDataSize ? hexEdit->dataAt(0, chipsize) : hexEdit->data();
    QByteArray image = buf.left(static_cast<int>(chipsize));
    image.append(QByteArray(static_cast<int>(chipsize) - image.size(), '\0'));

    int result = 0;
    if (!session.open().ok()) {
        programmer->setImg(false);
        programmer->barNotshowing();
    } else {
        // No selectable chip (the empty label): nothing to write, as always.
        const EEPROM target = row ? *row : EEPROM{};
        result = session.write(target, 0, image).ok() ? 0 : -1;
    }

    session.close();
    programmer->setTxt(pr_error);
    return result;
}

bool MainWindow::lookUpChip(const QByteArray &name, EEPROM *eeprom_info)
{
    // A label outside the table gives no size to move; nothing to open the adapter for.
    const int32_t size = parseEEPsize(name.constData(), eeprom_info);
    if (size <= 0 || static_cast<uint32_t>(size) > readbufSize) {
        pr_error += QStringLiteral("Unknown EEPROM type\n");
        return false;
    }
    return true;
}
