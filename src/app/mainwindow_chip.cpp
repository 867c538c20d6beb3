// The chip actions of the main window: chip choice, read, write, verify, compare, erase, blank
// check and the adapter test. Each takes the chip label, runs the chip engine and shows what
// it reports in the Programmer dialog; the progress goes through the counter a. While an
// operation runs the window keeps painting but takes no input, and the dialog's Cancel stops
// the operation after the current block or page.
#include "app/counter.h"
#include "app/eepromsize.h"
#include "app/mainwindow.h"
#include "app/programmer.h"
#include "app/settingsvalues.h"
#include "hexedit/qhexedit.h"
#include "programmer/chipread.h"
#include "programmer/chipsession.h"
#include "programmer/eeprom.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {
constexpr char erasedByte = static_cast<char>(0xFF);
// The bus speed of the Options dialog's fast bus.
constexpr int fastBusKHz = 400;

// Bytes done of the running step, as last reported, for the line of a stop.
uint32_t lastDone = 0;
uint32_t lastTotal = 0;

// Progress as a percentage in the unsigned 32-bit arithmetic the bar has always used.
void relayProgress(uint32_t done, uint32_t total)
{
    lastDone = done;
    lastTotal = total;
    if (total != 0)
        a.setValue(static_cast<int>(done * 100 / total));
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// The lines that end a stopped operation, before the close lines.
void reportCancel(const ChipResult &result, const ChipEvents &events)
{
    if (result.status != ChipStatus::Interrupted || !events.line)
        return;
    events.line(QStringLiteral("Cancelled after"));
    events.line(QStringLiteral("%1 of %2 bytes").arg(lastDone).arg(lastTotal));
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
    // Between blocks and pages: the place to paint and to take the dialog's Cancel.
    events.cancelled = [this] {
        QCoreApplication::processEvents();
        return cancelRequested;
    };
    return events;
}

void MainWindow::configureSession(ChipSession &session)
{
    const QSettings settings;
    const auto flag = [&settings](const char *key) {
        return readEditorSetting(settings, editorSetting(key), QPalette()).toBool();
    };
    session.setVerifyAfterWrite(flag("VerifyAfterWrite"));
    session.setFastWrite(flag("FastWrite"));
    session.setBusSpeed(flag("FastBus") ? fastBusKHz : ChipSession::defaultBusSpeedKHz);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (!chipBusy || !isUserInput(event->type()))
        return QMainWindow::eventFilter(watched, event);
    // Only the status window (its Cancel) takes input while the chip is busy.
    if (auto *widget = qobject_cast<QWidget *>(watched))
        return widget->window() != programmer;
    if (auto *window = qobject_cast<QWindow *>(watched))
        return window != programmer->windowHandle();
    return false;
}

void MainWindow::beginChipWork()
{
    chipBusy = true;
    cancelRequested = false;
    qApp->installEventFilter(this);
    programmer->setBusy(true);
    programmer->setTxt(pr_error);
    // The status window is painted before the first transfer.
    QCoreApplication::processEvents();
}

void MainWindow::endChipWork()
{
    qApp->removeEventFilter(this);
    programmer->setBusy(false);
    chipBusy = false;
    if (closeAfterChipWork) {
        closeAfterChipWork = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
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
    if (chipBusy)
        return;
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
    if (chipBusy)
        return -1;
    chipname = lbChipType->text();
    const QByteArray name = chipname.toUtf8();
    chipsize = selectableChipSize(chipname);
    setSize(chipsize);
    buf.resize(static_cast<int>(chipsize));

    programmer->show();
    programmer->barShowing();
    pr_error.clear();

    const ChipEvents events = chipEvents();
    ChipSession session(events);
    configureSession(session);
    EEPROM eeprom_info{};
    if (!session.prepare().ok() || !lookUpChip(name, &eeprom_info)) {
        programmer->setTxt(pr_error);
        return -1;
    }

    ChipResult outcome;
    const bool opened = runOnAdapter(session, events, &outcome, [&](ChipSession &onAdapter) {
        QByteArray image;
        const ChipResult read = onAdapter.read(eeprom_info, 0, eeprom_info.size, &image);
        if (read.ok()) {
            // Only the empty label (size 0) leaves buf shorter than the bytes read.
            if (buf.size() < image.size())
                buf.resize(image.size());
            buf.replace(0, image.size(), image);
            hexEdit->setData(buf);
        }
        return read;
    });
    // An adapter that was not ready ends the action normally: its lines say what happened.
    return !opened || outcome.ok() ? 0 : -1;
}

int MainWindow::writeActBt()
{
    if (chipBusy)
        return -1;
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

    const ChipEvents events = chipEvents();
    ChipSession session(events);
    configureSession(session);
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
    if (!row) {
        // Without a chip type there is nothing to write into: say so rather than open the
        // adapter and report a write of no pages.
        events.line(QStringLiteral("No EEPROM type chosen - nothing written; choose the chip "
                                   "with Select"));
        return -1;
    }
    QByteArray image = buf.left(static_cast<int>(chipsize));
    const qint64 editorSize = hexEdit->size();
    if (editorSize < chipsize) {
        events.line(QStringLiteral("The editor holds %1 bytes, the %2 %3: the last %4 bytes are "
                                   "written as 0x00")
                        .arg(editorSize)
                        .arg(chipname)
                        .arg(chipsize)
                        .arg(chipsize - editorSize));
    } else if (editorSize > chipsize) {
        events.line(QStringLiteral("The editor holds %1 bytes, the %2 %3: the last %4 bytes are "
                                   "left out")
                        .arg(editorSize)
                        .arg(chipname)
                        .arg(chipsize)
                        .arg(editorSize - chipsize));
    }
    image.append(QByteArray(static_cast<int>(chipsize) - image.size(), '\0'));

    ChipResult outcome;
    QByteArray chipBytes;
    const bool opened = runOnAdapter(session, events, &outcome, [&](ChipSession &onAdapter) {
        ChipResult written = onAdapter.write(*row, 0, image);
        // Every byte the read-back found different gets marked in the editor.
        if (written.firstDifference >= 0)
            onAdapter.read(*row, 0, uint32_t(image.size()), &chipBytes);
        return written;
    });
    if (chipBytes.size() == image.size())
        hexEdit->compareWith(chipBytes);
    if (outcome.firstDifference >= 0)
        hexEdit->setCursorPosition(outcome.firstDifference * 2);
    return !opened || outcome.ok() ? 0 : -1;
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

const EEPROM *MainWindow::chosenChip()
{
    const EEPROM *chip = selectableChip(lbChipType->text());
    if (!chip) {
        programmer->show();
        pr_error = QStringLiteral("No EEPROM type chosen; choose the chip with Select\n");
        programmer->setTxt(pr_error);
    }
    return chip;
}

ChipResult MainWindow::runChipAction(const std::function<ChipResult(ChipSession &)> &op)
{
    programmer->show();
    programmer->barShowing();
    pr_error.clear();
    a.setValue(0);
    const ChipEvents events = chipEvents();
    ChipSession session(events);
    configureSession(session);
    ChipResult result = session.prepare();
    if (!result.ok()) {
        programmer->setTxt(pr_error);
        return result;
    }
    runOnAdapter(session, events, &result, op);
    return result;
}

bool MainWindow::runOnAdapter(ChipSession &session, const ChipEvents &events, ChipResult *result,
                              const std::function<ChipResult(ChipSession &)> &op)
{
    beginChipWork();
    *result = session.open();
    const bool opened = result->ok();
    if (!opened) {
        programmer->setImg(false);
        programmer->barNotshowing();
    } else {
        programmer->setImg(true);
        *result = op(session);
        reportCancel(*result, events);
    }
    session.close();
    programmer->setTxt(pr_error);
    endChipWork();
    return opened;
}

int MainWindow::verifyActBt()
{
    if (chipBusy)
        return -1;
    const EEPROM *chip = chosenChip();
    if (!chip)
        return -1;
    // The editor's bytes up to the chip's size; a shorter editor compares only what it holds.
    const QByteArray image = hexEdit->data().left(static_cast<int>(chip->size));
    QByteArray chipBytes;
    const ChipResult result = runChipAction([&](ChipSession &session) {
        ChipResult verified = session.verify(*chip, 0, image);
        // Every differing byte gets marked in the editor: the chip is read once more for them.
        if (verified.status == ChipStatus::Differs)
            session.read(*chip, 0, uint32_t(image.size()), &chipBytes);
        return verified;
    });
    if (chipBytes.size() == image.size())
        hexEdit->compareWith(chipBytes);
    if (result.firstDifference >= 0)
        hexEdit->setCursorPosition(result.firstDifference * 2);
    return result.ok() ? 0 : -1;
}

int MainWindow::compareActBt()
{
    if (chipBusy)
        return -1;
    const EEPROM *chip = chosenChip();
    if (!chip)
        return -1;
    const QString path = QFileDialog::getOpenFileName(this, tr("Compare with File"));
    if (path.isEmpty())
        return -1;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, tr("Compare with File"),
                             tr("Cannot read file %1:\n%2.").arg(path, source.errorString()));
        return -1;
    }
    const QByteArray image = source.read(chip->size);
    const ChipResult result =
        runChipAction([&](ChipSession &session) { return session.compare(*chip, 0, image); });
    return result.ok() ? 0 : -1;
}

int MainWindow::eraseActBt()
{
    if (chipBusy)
        return -1;
    const EEPROM *chip = chosenChip();
    if (!chip)
        return -1;
    const auto answer = QMessageBox::question(
        this, tr("Erase"),
        tr("Erase the whole %1? Every byte becomes 0xFF and its contents are lost.")
            .arg(QLatin1String(chip->name)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return -1;
    const ChipResult result =
        runChipAction([&](ChipSession &session) { return session.erase(*chip); });
    return result.ok() ? 0 : -1;
}

int MainWindow::blankActBt()
{
    if (chipBusy)
        return -1;
    const EEPROM *chip = chosenChip();
    if (!chip)
        return -1;
    const ChipResult result =
        runChipAction([&](ChipSession &session) { return session.blankCheck(*chip); });
    return result.ok() ? 0 : -1;
}
