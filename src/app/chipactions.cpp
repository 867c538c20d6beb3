/*
 * Carries out the window's chip actions on the adapter. Each action first refuses while another
 * runs, then hands an SPI flash or a serial EEPROM to its own work function, and otherwise takes
 * the EEPROM from the chip label and runs one engine operation through run() or runOnChosen(). All
 * of these go through framed(), which shows the status window, calls begin() to install an
 * application-wide input filter, runs the engine's frame, reports a stop, and calls end() to
 * remove the filter and close the window if that was asked for. The status text pr_error collects
 * each line() until the next action clears it, and buf holds the image that read and compare hand
 * to the editor.
 */
#include "app/chipactions.h"

#include "app/chipchoice.h"
#include "app/counter.h"
#include "app/differenceactions.h"
#include "app/imagefileio.h"
#include "app/mainwindow.h"
#include "app/programmer.h"
#include "app/settingsvalues.h"
#include "files/chipbackup.h"
#include "files/imageformats.h"
#include "hexedit/qhexedit.h"
#include "programmer/chipoperation.h"
#include "programmer/chipread.h"
#include "programmer/chipsession.h"
#include "programmer/eeprom.h"
#include "programmer/eepromparts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <type_traits>

namespace {
// The bus speed of the Options dialog's fast bus.
constexpr int fastBusKHz = 400;

// The events the busy filter swallows. Paint, timer and resize events fall to the default case and
// pass, so the window keeps redrawing during a transfer.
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

// A label outside the table gives no size to move; nothing to open the adapter for.
bool knownChip(const QString &name, EEPROM *eeprom_info)
{
    // parseEEPsize fills eeprom_info from the name. A size of zero or below means the name is
    // unknown, and a size above readbufSize would not fit the buffer, so both give false.
    const QByteArray latin = name.toUtf8();
    const int32_t size = parseEEPsize(latin.constData(), eeprom_info);
    return size > 0 && static_cast<uint32_t>(size) <= readbufSize;
}

// The engine's frame for the session's chip family.
ChipResult runOperation(const ChipSettings &settings, const ChipEvents &events,
                        const std::function<ChipResult(ChipSession &)> &op, bool *connected)
{
    return runChipOperation(settings, events, op, connected);
}

// The SpiSession overload: the parameter type of op picks between this and the ChipSession
// overload when framed() calls runOperation.
ChipResult runOperation(const ChipSettings &settings, const ChipEvents &events,
                        const std::function<ChipResult(SpiSession &)> &op, bool *connected)
{
    return runFlashOperation(settings, events, op, connected);
}
} // namespace

// The status window is a child of the main window. Its Cancel stops without closing, and each
// progress() is forwarded to its bar.
ChipActions::ChipActions(MainWindow *window)
    : QObject(window), m_window(window), m_status(new Programmer(window))
{
    connect(m_status, &Programmer::cancelRequested, this, [this] { requestStop(false); });
    connect(this, &ChipActions::progress, m_status, &Programmer::setProgress);
}

void ChipActions::requestStop(bool closeAfter)
{
    m_stopRequested = true;
    // The close request sticks: a later plain Cancel cannot withdraw it. Only end() clears it.
    m_closeAfter = m_closeAfter || closeAfter;
}

void ChipActions::askStopForClose()
{
    // Nothing to ask when idle or when the question is already open. Once a close is decided, a
    // second close attempt adds no second dialog.
    if (!m_busy || m_askingClose || m_closeAfter)
        return;
    m_askingClose = true;
    // Asked from the operation's own event polling, between two pages or blocks: the
    // operation waits at that border while the question is open.
    QMessageBox box(QMessageBox::Question, tr("Chip operation running"),
                    tr("The chip operation is still running. Stop it after the current page, "
                       "block or sector and close the window, or go on with it and keep the "
                       "window open?"),
                    QMessageBox::Abort | QMessageBox::Cancel, m_window);
    box.setObjectName(QStringLiteral("stopForCloseQuestion"));
    box.button(QMessageBox::Abort)->setText(tr("Stop and Close"));
    box.button(QMessageBox::Cancel)->setText(tr("Go On"));
    box.setDefaultButton(QMessageBox::Cancel);
    // Cancel is the default button, so Enter or Escape keeps the operation running with the window
    // open.
    const bool stop = box.exec() == QMessageBox::Abort;
    m_askingClose = false;
    if (stop)
        requestStop(true);
}

ChipSettings ChipActions::settings(const EEPROM *part)
{
    // A default QSettings reads the application's store. chipCheck is set on for every action
    // here; write clears it on its session only for the read that marks differences.
    const QSettings store;
    const auto flag = [&store](const char *key) {
        return readEditorSetting(store, editorSetting(key), QPalette()).toBool();
    };
    ChipSettings settings;
    settings.verifyAfterWrite = flag("VerifyAfterWrite");
    settings.chipCheck = true;
    settings.littleEndianWords = flag("LittleEndianWords");
    settings.part = part;
    // A part number brings its own speed and polling; the options decide for the generic types.
    if (!part || adapterSpeedKHz(*part) == 0) {
        settings.fastWrite = flag("FastWrite");
        settings.busSpeedKHz = flag("FastBus") ? fastBusKHz : ChipSession::defaultBusSpeedKHz;
    }
    return settings;
}

void ChipActions::line(const QString &engineText)
{
    // A flash or serial job can drop the line, and flashLine can also reword text in place. The
    // whole accumulated text is then pushed to the status window again.
    QString text = windowWords(engineText);
    if (m_flashJob && !flashLine(&text))
        return;
    if (m_serialJob && !serialLine(text))
        return;
    pr_error += text + QLatin1Char('\n');
    m_status->setTxt(pr_error);
}

bool ChipActions::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the event. When idle, and for non-input events, the base class
    // decides.
    if (!m_busy || !isUserInput(event->type()))
        return QObject::eventFilter(watched, event);
    // Only the status window (its Cancel) takes input while the chip is busy, and a question
    // the operation itself asks (the chip does not match the chosen type).
    const QWidget *question = QApplication::activeModalWidget();
    // Input is let through only when it is aimed at the status window or at the modal question the
    // operation asked. Widgets are matched by their top-level window, and QWindow objects by their
    // handles, since input reaches the QWindow before its widgets.
    if (auto *widget = qobject_cast<QWidget *>(watched))
        return widget->window() != m_status && (!question || widget->window() != question);
    if (auto *window = qobject_cast<QWindow *>(watched))
        return window != m_status->windowHandle() &&
               (!question || window != question->windowHandle());
    return false;
}

void ChipActions::begin()
{
    // m_sectorsErased of -1 means no erase count has been seen yet. The busy flag is set before
    // the filter goes in, so the filter blocks input from its first event.
    m_busy = true;
    m_stopRequested = false;
    m_done = m_total = 0;
    m_sectorsErased = -1;
    qApp->installEventFilter(this);
    m_status->setBusy(true);
    m_status->setTxt(pr_error);
    // The status window is painted before the first transfer.
    QCoreApplication::processEvents();
}

void ChipActions::end()
{
    // The job flags are reset here so that the next action's lines are not reworded as flash or
    // serial lines.
    qApp->removeEventFilter(this);
    m_status->setBusy(false);
    m_busy = false;
    m_flashJob = m_serialJob = false;
    m_splitCount = m_programming = false;
    m_firstStep.clear();
    if (m_closeAfter) {
        m_closeAfter = false;
        // The close is queued for the event loop, so it happens after the action that called end()
        // has returned, not in the middle of it.
        QTimer::singleShot(0, m_window, &QWidget::close);
    }
}

ChipResult ChipActions::run(const std::function<ChipResult(ChipSession &)> &op, bool showBar,
                            bool *opened, const EEPROM *part)
{
    return framed(op, settings(part), showBar, opened);
}

ChipResult ChipActions::runFlash(const std::function<ChipResult(SpiSession &)> &op,
                                 const ChipSettings &settings)
{
    // The text is cleared and m_flashJob is set before framed(), so every line of the job, from
    // begin() on, goes through flashLine.
    pr_error.clear();
    a.setValue(0);
    m_flashJob = true;
    return framed(op, settings, true, nullptr);
}

ChipResult ChipActions::runOnFamily(const std::function<ChipResult(ChipFamily &)> &op)
{
    pr_error.clear();
    a.setValue(0);
    // The chip is captured now: framed() passes m_runChip to runOnChip, and later changes of the
    // window's choice do not affect the running job.
    m_runChip = m_window->chosenChip();
    m_serialJob = true;
    return framed(op, settings(), true, nullptr);
}

template <typename Session>
ChipResult ChipActions::framed(const std::function<ChipResult(Session &)> &op,
                               const ChipSettings &settings, bool showBar, bool *opened)
{
    ChipEvents events = this->events();
    // The engine asks through this when the chip found differs from the chosen type. eventFilter
    // lets this question's window through.
    events.mismatch = [this](const QString &found) { return confirmChipMismatch(m_window, found); };
    if (readEditorSetting(QSettings(), editorSetting("KeepBackups"), QPalette()).toBool()) {
        const QString chipName = m_window->chipTypeLabel();
        // The chip name is captured when the operation is set up. The backup hook returns an empty
        // string when the old bytes were saved, and otherwise the error text with a hint on how to
        // go on without it.
        events.backup = [this, chipName](uint32_t offset, const QByteArray &old) {
            const ChipBackup::Saved saved =
                ChipBackup::save(ChipBackup::defaultFolder(), chipName, offset, old);
            if (!saved.ok)
                return tr("%1; to write without it, turn off keeping the old contents in the "
                          "Options")
                    .arg(saved.error);
            // Folder and name on lines of their own: the status text does not wrap.
            const QFileInfo file(saved.path);
            line(tr("Old contents kept in"));
            line(file.path() + QLatin1Char('/'));
            line(file.fileName());
            return QString();
        };
    }

    // Only ChipFamily sessions get the protection question. Its default is No, so the protection
    // stays unless the user says Yes.
    if constexpr (std::is_same_v<Session, ChipFamily>) {
        events.clearProtection = [this](const QString &what) {
            return QMessageBox::question(
                       m_window, tr("Write protection"),
                       tr("The chip is write-protected (%1). Clear its block protection?")
                           .arg(what),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
        };
    }
    // Order matters: the window and bar are shown, begin() installs the filter and paints, and
    // then the first step is named.
    m_status->show();
    if (showBar)
        m_status->barShowing();
    begin();
    m_status->beginStep(stepName(m_firstStep));
    bool connected = false;
    // The wrapper runs inside the engine frame. When showBar is false, the bar is hidden once the
    // session exists.
    const auto body = std::function<ChipResult(Session &)>([&](Session &session) {
        m_status->setImg(true);
        if (!showBar)
            m_status->barNotshowing();
        const ChipResult outcome = op(session);
        // For an EEPROM the counters give the position of the stop, for example "2048 of 8192
        // bytes" when progress last reported 2048 of 8192.
        if (outcome.status == ChipStatus::Interrupted) {
            m_status->showStopped();
            // A flash write's bar spans its read and its programming, so
            // the engine's own words say how far it got.
            if constexpr (std::is_same_v<Session, SpiSession>) {
                line(tr("Cancelled: %1").arg(outcome.message));
            } else {
                line(tr("Cancelled after"));
                line(tr("%1 of %2 bytes").arg(m_done).arg(m_total));
            }
        }
        return outcome;
    });
    ChipResult result;
    if constexpr (std::is_same_v<Session, ChipFamily>)
        result = runOnChip(m_runChip, settings, events, body, &connected);
    else
        result = runOperation(settings, events, body, &connected);
    // The adapter never answered, so the status window drops its connected image and bar.
    if (!connected) {
        m_status->setImg(false);
        m_status->barNotshowing();
    }
    // The final text is set before end(), which may queue the window's close.
    m_status->setTxt(pr_error);
    end();
    if (opened)
        *opened = connected;
    return result;
}

void ChipActions::testAdapter()
{
    if (m_busy)
        return;
    pr_error.clear();
    m_status->setTxt(pr_error);
    m_status->setImg(false);
    m_firstStep.clear();
    // The operation does nothing, so a successful frame only shows that the adapter opened. No bar
    // is shown.
    run([](ChipSession &) { return ChipResult::success(); }, false);
}

int ChipActions::read()
{
    if (m_busy)
        return -1;
    if (chosenFlash())
        return flashWork(FlashWork::Read);
    if (serialChip())
        return serialWork(FlashWork::Read);
    // Without a label row, chipsize is 0, buf is emptied, and the chip comes from parsing the name
    // below.
    m_firstStep = QStringLiteral("read");
    chipname = m_window->chipTypeLabel();
    const EEPROM *labelled = m_window->labelChip();
    chipsize = labelled ? labelled->size : 0;
    m_window->setSize(chipsize);
    buf.resize(static_cast<int>(chipsize));

    m_status->show();
    m_status->barShowing();
    pr_error.clear();
    EEPROM eeprom_info{};
    if (labelled)
        eeprom_info = *labelled;
    else if (!knownChip(chipname, &eeprom_info)) {
        line(tr("Unknown EEPROM type"));
        return -1;
    }

    QHexEdit *editor = m_window->editor();
    bool opened = false;
    const ChipResult result = run(
        [&](ChipSession &session) {
            QByteArray image;
            // Reads the whole chip from address 0. The editor gets the bytes only when the read
            // succeeded.
            const ChipResult read = session.read(eeprom_info, 0, eeprom_info.size, &image);
            if (read.ok()) {
                // Only the empty label (size 0) leaves buf shorter than the bytes read.
                if (buf.size() < image.size())
                    buf.resize(image.size());
                buf.replace(0, image.size(), image);
                editor->setData(buf);
            }
            return read;
        },
        true, &opened, labelled);
    // An adapter that was not ready ends the action normally: its lines say what happened.
    return !opened || result.ok() ? 0 : -1;
}

bool ChipActions::confirmPadding(qint64 editorSize)
{
    // For example, an editor of 6000 bytes and a chip of 8192 gives 2192 padded bytes, shown as
    // 0x1770-0x1fff. The width 4 pads shorter hex values with zeros.
    const qint64 padded = qint64(chipsize) - editorSize;
    QMessageBox box(QMessageBox::Question, tr("Write"),
                    tr("The editor holds %1 bytes, the %2 %3. Its bytes 0x%4-0x%5 (%6 bytes) "
                       "would be written as 0x00, replacing what the chip holds there.\n\n"
                       "Write them as 0x00?")
                        .arg(editorSize)
                        .arg(chipname)
                        .arg(chipsize)
                        .arg(editorSize, 4, 16, QLatin1Char('0'))
                        .arg(qint64(chipsize) - 1, 4, 16, QLatin1Char('0'))
                        .arg(padded),
                    QMessageBox::Ok | QMessageBox::Cancel, m_window);
    box.setObjectName(QStringLiteral("paddingQuestion"));
    box.button(QMessageBox::Ok)->setText(tr("Write with 0x00"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

int ChipActions::write()
{
    if (m_busy)
        return -1;
    if (chosenFlash())
        return flashWork(FlashWork::Write);
    if (serialChip())
        return serialWork(FlashWork::Write);
    // Bytes read on demand from a file that another program changed are no longer known.
    if (!m_window->checkSourceForChipWrite())
        return -1;
    chipname = m_window->chipTypeLabel();
    const EEPROM *row = m_window->labelChip();
    chipsize = row ? row->size : 0;
    m_window->setSize(chipsize);

    m_status->show();
    m_status->barShowing();
    pr_error.clear();
    EEPROM eeprom_info{};
    // The name must parse even when the label has a row, and an unknown name stops the write here.
    if (!knownChip(chipname, &eeprom_info)) {
        line(tr("Unknown EEPROM type"));
        return -1;
    }
    m_status->setTxt(pr_error);
    a.setValue(0);
    m_firstStep = QStringLiteral("write");

    // A short editor leaves zeros in the rest of the chip; bytes past the chip are dropped.
    // A document too large for one array still gives the chip its first bytes.
    QHexEdit *editor = m_window->editor();
    // Past QHexEdit::MaxDataSize, only the first chipsize bytes are fetched rather than the whole
    // document.
    buf = editor->size() > QHexEdit::MaxDataSize ? editor->dataAt(0, chipsize) : editor->data();
    if (!row) {
        // Without a chip type there is nothing to write into: say so rather than open the
        // adapter and report a write of no pages.
        line(tr("No EEPROM type chosen - nothing written; choose the chip with Select"));
        return -1;
    }
    // A type picked from the file's size must be confirmed before the first write.
    // chipTypeConfirmed then records that it was.
    if (m_window->chipTypeChosenByFile() &&
        !confirmTypeFromFile(m_window, chipname, editor->size())) {
        line(tr("Write cancelled: the type %1 came from the file's size").arg(chipname));
        return -1;
    }
    m_window->chipTypeConfirmed();
    QByteArray image = buf.left(static_cast<int>(chipsize));
    const qint64 editorSize = editor->size();
    if (editorSize < chipsize && !confirmPadding(editorSize)) {
        line(tr("Write cancelled: nothing written"));
        return -1;
    }
    if (editorSize < chipsize) {
        line(tr("The editor holds %1 bytes, the %2 %3: the last %4 bytes are written as 0x00")
                 .arg(editorSize)
                 .arg(chipname)
                 .arg(chipsize)
                 .arg(chipsize - editorSize));
    } else if (editorSize > chipsize) {
        line(tr("The editor holds %1 bytes, the %2 %3: the last %4 bytes are left out")
                 .arg(editorSize)
                 .arg(chipname)
                 .arg(chipsize)
                 .arg(editorSize - chipsize));
    }
    // Pads the image to the chip's size: 6000 editor bytes on an 8192-byte chip get 2192 zeros. A
    // full image gets none.
    image.append(QByteArray(static_cast<int>(chipsize) - image.size(), '\0'));

    bool opened = false;
    QByteArray chipBytes;
    const ChipResult result = run(
        [&](ChipSession &session) {
            ChipResult written = session.write(*row, 0, image);
            // Every byte the read-back found different gets marked in the editor.
            if (written.firstDifference >= 0) {
                // A read for the marks only: the check of the socket, and its question, is no part
                // of it.
                session.setChipCheck(false);
                session.read(*row, 0, uint32_t(image.size()), &chipBytes);
            }
            return written;
        },
        true, &opened, row);
    // The editor is marked only when the read-back covered the whole image.
    if (chipBytes.size() == image.size())
        editor->compareWith(chipBytes);
    if (result.firstDifference >= 0)
        editor->setCursorPosition(result.firstDifference * 2);
    return !opened || result.ok() ? 0 : -1;
}

const EEPROM *ChipActions::chosenChip()
{
    // With no row, the status text is replaced, not appended, so only the reason shows.
    const EEPROM *chip = m_window->labelChip();
    if (!chip) {
        m_status->show();
        pr_error = tr("No EEPROM type chosen; choose the chip with Select") + QLatin1Char('\n');
        m_status->setTxt(pr_error);
    }
    return chip;
}

ChipResult ChipActions::runOnChosen(const std::function<ChipResult(ChipSession &)> &op)
{
    pr_error.clear();
    a.setValue(0);
    return run(op);
}

int ChipActions::verify()
{
    // While busy, every branch is skipped, chip stays null and -1 is returned, so one busy check
    // serves all three paths.
    if (!m_busy && chosenFlash())
        return flashWork(FlashWork::Verify);
    if (!m_busy && serialChip())
        return serialWork(FlashWork::Verify);
    const EEPROM *chip = m_busy ? nullptr : chosenChip();
    if (!chip)
        return -1;
    // The editor's bytes up to the chip's size; a shorter editor compares only what it holds.
    const QByteArray image = m_window->editor()->data().left(static_cast<int>(chip->size));
    QByteArray chipBytes;
    m_firstStep = QStringLiteral("verify");
    // Every differing byte gets marked in the editor, from the verify's own read.
    const ChipResult result = runOnChosen(
        [&](ChipSession &session) { return session.verify(*chip, 0, image, &chipBytes); });
    // The read is cut to the image's length, so compareWith gets arrays of equal size.
    chipBytes.truncate(image.size());
    if (result.status == ChipStatus::Differs && chipBytes.size() == image.size())
        m_window->editor()->compareWith(chipBytes);
    if (result.firstDifference >= 0)
        m_window->editor()->setCursorPosition(result.firstDifference * 2);
    return result.ok() ? 0 : -1;
}

int ChipActions::compare()
{
    if (!m_busy && chosenFlash())
        return flashWork(FlashWork::Compare);
    if (!m_busy && serialChip())
        return serialWork(FlashWork::Compare);
    const EEPROM *chip = m_busy ? nullptr : chosenChip();
    if (!chip)
        return -1;
    QByteArray image;
    QString sizeNote;
    if (!askCompareFile(chip->size, &image, &sizeNote))
        return -1;
    QByteArray chipBytes;
    m_firstStep = QStringLiteral("compare");
    const ChipResult result = runOnChosen(
        [&](ChipSession &session) { return session.compare(*chip, 0, image, &chipBytes); });
    // The size note is added after the frame, so it follows the adapter's close report.
    if (!sizeNote.isEmpty())
        line(sizeNote);
    showChipDifferences(chipBytes, image, result);
    return result.ok() ? 0 : -1;
}

void ChipActions::showChipDifferences(const QByteArray &chipBytes, const QByteArray &fileImage,
                                      const ChipResult &result)
{
    // Nothing to show unless the chip differs and the position of a difference is known.
    if (result.status != ChipStatus::Differs || result.firstDifference < 0)
        return;
    QHexEdit *editor = m_window->editor();
    // Just read, say: the document already shows the chip, and nothing needs replacing.
    const bool holdsChip =
        editor->size() == chipBytes.size() && editor->dataAt(0, chipBytes.size()) == chipBytes;
    if (!holdsChip) {
        const QString found =
            result.differences == 1
                ? tr("1 byte of the chip differs from the file.")
                : tr("%1 bytes of the chip differ from the file.").arg(result.differences);
        const auto answer = QMessageBox::question(
            m_window, tr("Compare with File"),
            found + QLatin1Char(' ') +
                tr("Show the chip's contents in the editor, with these bytes marked?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // No, or a refused save of the current edits, leaves the document untouched.
        if (answer != QMessageBox::Yes || !m_window->maybeSave())
            return;
        // buf takes the chip's bytes before the editor loads them, keeping both the same.
        buf = chipBytes;
        editor->setData(buf);
    }
    DifferenceActions::markDifferences(m_window, editor, fileImage);
    editor->setCursorPosition(result.firstDifference * 2);
}

int ChipActions::erase()
{
    if (!m_busy && chosenFlash())
        return flashWork(FlashWork::Erase);
    if (!m_busy && serialChip())
        return serialWork(FlashWork::Erase);
    const EEPROM *chip = m_busy ? nullptr : chosenChip();
    if (!chip)
        return -1;
    // No is the default, so a stray Enter erases nothing.
    const auto answer = QMessageBox::question(
        m_window, tr("Erase"),
        tr("Erase the whole %1? Every byte becomes 0xFF and its contents are lost.")
            .arg(QLatin1String(chip->name)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return -1;
    m_firstStep = QStringLiteral("erase");
    const ChipResult result =
        runOnChosen([&](ChipSession &session) { return session.erase(*chip); });
    return result.ok() ? 0 : -1;
}

int ChipActions::blank()
{
    if (!m_busy && chosenFlash())
        return flashWork(FlashWork::Blank);
    if (!m_busy && serialChip())
        return serialWork(FlashWork::Blank);
    const EEPROM *chip = m_busy ? nullptr : chosenChip();
    if (!chip)
        return -1;
    m_firstStep = QStringLiteral("blank");
    const ChipResult result =
        runOnChosen([&](ChipSession &session) { return session.blankCheck(*chip); });
    return result.ok() ? 0 : -1;
}

int ChipActions::detect()
{
    if (m_busy)
        return -1;
    pr_error.clear();
    m_status->show();
    m_status->barNotshowing();
    m_foundFlash.clear();
    begin();
    // Flash detection runs in its own begin/end, without the engine frame. A flash that answers
    // with an unknown ID gives -1 and leaves the chip type as it is.
    const bool flash = detectFlash();
    end();
    if (flash) {
        if (!m_foundFlash.isEmpty())
            m_window->setChipType(m_foundFlash);
        return m_foundFlash.isEmpty() ? -1 : 0;
    }
    QStringList lines;
    QString type;
    // No flash answered, so the socket is tried for an EEPROM inside the normal frame, without a
    // bar.
    run(
        [&](ChipSession &session) {
            lines = detectionLines(session, &type);
            return ChipResult::success();
        },
        false);
    // The findings stay the last lines, after the adapter's close report.
    for (const QString &text : lines)
        line(text);
    // As for a flash, the type found becomes the choice (asking first when edits would go).
    if (!type.isEmpty() && type != m_window->chipTypeLabel())
        m_window->setChipType(type);
    // No findings means nothing was detected.
    return lines.isEmpty() ? -1 : 0;
}

bool ChipActions::askCompareFile(uint32_t size, QByteArray *image, QString *sizeNote)
{
    const QString path = QFileDialog::getOpenFileName(m_window, tr("Compare with File"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return false;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(m_window, tr("Compare with File"),
                             tr("Cannot read file %1:\n%2.").arg(path, source.errorString()));
        return false;
    }
    // A hex file compares by the image it describes (its gaps 0xFF), read as Open reads it;
    // of a raw file only the bytes the chip can hold are read.
    qint64 fileSize = source.size();
    ImageFileIo::ImageFile read;
    ImageFileIo::runAside([&] { read = ImageFileIo::readImageFile(path, size); });
    if (!read.ok) {
        QMessageBox::warning(m_window, tr("Compare with File"),
                             tr("Cannot read file %1:\n%2").arg(path, read.reason));
        return false;
    }
    if (read.format == ImageFormats::Format::Binary) {
        *image = source.read(size);
    } else {
        *image = read.decoded.image();
        // For a hex file, the note uses the decoded image's length.
        fileSize = image->size();
    }
    // Only the overlap is compared: say so when the file and the chip differ in size.
    sizeNote->clear();
    // For example, a 6000-byte file against an 8192-byte chip gives "2192 fewer". The chip compare
    // then covers only those 6000 bytes.
    if (fileSize < size) {
        *sizeNote = tr("The file holds %1 bytes, %2 fewer than the chip's %3: only its %1 bytes "
                       "were compared")
                        .arg(fileSize)
                        .arg(size - fileSize)
                        .arg(size);
    } else if (fileSize > size) {
        *sizeNote = tr("The file holds %1 bytes, %2 more than the chip's %3: its last %2 bytes "
                       "were not compared")
                        .arg(fileSize)
                        .arg(fileSize - size)
                        .arg(size);
    }
    return true;
}
