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
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <cstdio>

// Runs the chip works on a 25-series SPI NOR flash and adapts the engine's callbacks and texts for
// the window. events builds the callbacks the engine reports through. flashLine, serialLine and
// windowWords hide or reword engine lines, which engineText recognises by matching them against
// the engine's translated source texts. detectFlash probes the SPI socket and reports its JEDEC ID
// and geometry. flashWork asks the 1.8 V and erase questions and builds the image, then runs the
// work in an SpiSession, where the block-protection question waits until the chip's protection is
// known. A write's progress is split into a read half and a program half through m_splitCount and
// m_programming, which flashLine switches when the engine announces programming.
ChipEvents ChipActions::events()
{
    ChipEvents events;
    events.line = [this](const QString &text) { line(text); };
    // The bar hears of progress this one way; the global counter is a copy for what reads it.
    events.progress = [this](uint32_t done, uint32_t total) {
        // During a split write the engine's total spans both halves, and each half is shown as its
        // own bar. Example: with total 2000 the half is 1000. While reading, done 600 shows
        // 600/1000 and done 1200 shows 1000/1000. While programming, done 1600 shows 600/1000 and
        // done 900 shows 0/1000.
        if (m_splitCount && total >= 2) {
            const uint32_t half = total / 2;
            done = m_programming ? (done > half ? done - half : 0) : std::min(done, half);
            total = half;
        }
        // The last shown counts are kept so flashLine can fill the bar at the end of programming.
        m_done = done;
        m_total = total;
        emit progress(done, total);
        // The percentage is computed in 64 bits so done*100 cannot overflow, and a zero total
        // skips it rather than dividing by zero.
        if (total != 0)
            a.setValue(static_cast<int>(uint64_t(done) * 100 / total));
    };
    // Each phase starts its counts and the counter at zero and opens a status step under its shown
    // name.
    events.phase = [this](const QString &name) {
        m_done = m_total = 0;
        a.setValue(0);
        m_status->beginStep(stepName(name));
    };
    events.diagnostic = [](const QString &text) { std::fputs(qPrintable(text), stderr); };
    // processEvents lets a Cancel click run and set m_stopRequested before the engine reads the
    // answer.
    events.cancelled = [this] {
        QCoreApplication::processEvents();
        return m_stopRequested;
    };
    return events;
}

// QT_TR_NOOP only marks the names for translation, and tr translates the one found. A phase not in
// the table is shown as the engine named it.
QString ChipActions::stepName(const QString &phase)
{
    static const struct
    {
        const char *phase;
        const char *name;
    } names[] = {
        {"read", QT_TR_NOOP("Reading")},
        {"second read", QT_TR_NOOP("Reading again")},
        {"backup", QT_TR_NOOP("Reading the old contents")},
        {"write", QT_TR_NOOP("Writing")},
        {"program", QT_TR_NOOP("Programming")},
        {"erase", QT_TR_NOOP("Erasing")},
        {"verify", QT_TR_NOOP("Verifying")},
        {"compare", QT_TR_NOOP("Comparing")},
        {"blank", QT_TR_NOOP("Checking it is blank")},
    };
    for (const auto &n : names) {
        if (phase == QLatin1String(n.phase))
            return tr(n.name);
    }
    return phase;
}

namespace {
// Matches a line against one of the engine's texts as the engine translates it, its %1, %2 …
// standing for anything; the frame starts a result's message with a capital.
bool engineText(const QString &text, const char *source, QStringList *args = nullptr)
{
    // The source text is translated in the engine's context, so the match follows the language the
    // engine writes in.
    const QString pattern = QCoreApplication::translate("ChipEngine", source);
    QString regex = QStringLiteral("^");
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    int from = 0;
    // Each %N becomes a (.*) group and the text between is escaped. Example: "%1 sectors erased,"
    // turns into ^, a group, the escaped " sectors erased," and $.
    for (auto it = placeholder.globalMatch(pattern); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        regex += QRegularExpression::escape(pattern.mid(from, m.capturedStart() - from)) +
                 QStringLiteral("(.*)");
        from = m.capturedEnd();
    }
    regex += QRegularExpression::escape(pattern.mid(from)) + QLatin1Char('$');
    const QRegularExpression re(regex);
    QRegularExpressionMatch m = re.match(text);
    // A result's message gets a capital first letter, so a failed match is tried again with that
    // letter lowered. An empty text is not retried.
    if (!m.hasMatch() && !text.isEmpty())
        m = re.match(text.at(0).toLower() + text.mid(1));
    if (!m.hasMatch())
        return false;
    // args gets the captured groups in placeholder order, without the whole match.
    if (args)
        *args = m.capturedTexts().mid(1);
    return true;
}

QString sectorCount(int n)
{
    // Only 1 takes the singular, so 0 reads "0 sectors".
    return n == 1 ? ChipActions::tr("1 sector") : ChipActions::tr("%1 sectors").arg(n);
}

QString pageCount(int n)
{
    return n == 1 ? ChipActions::tr("1 page") : ChipActions::tr("%1 pages").arg(n);
}
} // namespace

// Examples: (0, 5) gives "Programmed 5 pages", (3, 0) gives "Erased 3 sectors", and (2, 1) gives
// "Erased 2 sectors, programmed 1 page". (0, 0) gives "Programmed 0 pages".
QString ChipActions::writeCounts(int sectorsErased, int pagesProgrammed)
{
    // What did not happen is left out: a blank chip is only programmed.
    if (sectorsErased == 0)
        return tr("Programmed %1").arg(pageCount(pagesProgrammed));
    if (pagesProgrammed == 0)
        return eraseCount(sectorsErased);
    return tr("Erased %1, programmed %2")
        .arg(sectorCount(sectorsErased), pageCount(pagesProgrammed));
}

QString ChipActions::eraseCount(int sectorsErased)
{
    return tr("Erased %1").arg(sectorCount(sectorsErased));
}

// Each piece of advice naming an option is replaced by the window's wording, keeping the first
// placeholder's value (the register value or the part name). Any other text is returned unchanged.
QString ChipActions::windowWords(const QString &text)
{
    // The engine's advice names the command line's options; the window asks instead.
    QStringList args;
    if (engineText(text,
                   "the chip is write-protected (block-protection register = %1); run again with "
                   "--unprotect to clear its block protection",
                   &args))
        return tr("The chip is write-protected (block-protection register = %1); to clear its "
                  "block protection, choose Write or Erase again and answer Yes to the question")
            .arg(args.value(0));
    if (engineText(text,
                   "the chip is write-protected (status register 1 = %1); run again with "
                   "--unprotect to clear its block protection",
                   &args))
        return tr("The chip is write-protected (status register 1 = %1); to clear its block "
                  "protection, choose Write or Erase again and answer Yes to the question")
            .arg(args.value(0));
    if (engineText(text,
                   "%1 is a 1.8 V part: a 3.3 V adapter can destroy or misread it. Use a 1.8 V "
                   "adapter, then confirm with --allow-1v8",
                   &args))
        return tr("%1 is a 1.8 V part: a 3.3 V adapter can destroy or misread it. Use a 1.8 V "
                  "adapter, then answer Yes to the 1.8 V question")
            .arg(args.value(0));
    return text;
}

bool ChipActions::serialLine(const QString &text)
{
    // False hides the I2C bus speed line, and every other line is shown.
    return !engineText(text, "Set i2c bus speed to %1KHz");
}

// False hides the line, and true shows *text, which may have been reworded.
bool ChipActions::flashLine(QString *text)
{
    QStringList args;
    // The I2C bus speed is the EEPROM's: the flash is clocked on its own.
    if (engineText(*text, "Set i2c bus speed to %1KHz"))
        return false;
    // A write's counts come as two lines, "N sectors erased," and "M pages programmed".
    if (engineText(*text, "1 sector erased") || engineText(*text, "1 sector erased,")) {
        m_sectorsErased = 1;
        return false;
    }
    if (engineText(*text, "%1 sectors erased,", &args) ||
        engineText(*text, "%1 sectors erased", &args)) {
        m_sectorsErased = args.value(0).toInt();
        return false;
    }
    // In a split write, the engine's "Writing" line ends the reading half. The bar moves to the
    // program half under a new Programming step, and the line itself is still shown.
    if (m_splitCount && !m_programming && engineText(*text, "Writing %1 bytes")) {
        m_programming = true;
        m_done = 0;
        m_status->beginStep(stepName(QStringLiteral("program")));
        return true;
    }
    int pages = -1;
    if (engineText(*text, "1 page programmed"))
        pages = 1;
    else if (engineText(*text, "%1 pages programmed", &args))
        pages = args.value(0).toInt();
    // Both "1 page" and "%1 pages" set pages, so 0 pages is counted as well.
    if (pages >= 0) {
        // Pages left as they were are counted as done: the step ends at its total. The
        // read-back of the changed sectors follows with counts of its own.
        if (m_splitCount && m_programming) {
            // Fills the program bar even when unchanged pages were skipped.
            if (m_total != 0)
                emit progress(m_total, m_total);
            m_splitCount = false;
            // The verify step opens only when verify-after-write is on and something was erased or
            // programmed.
            if (m_verifyAfter && (pages > 0 || m_sectorsErased > 0))
                m_status->beginStep(stepName(QStringLiteral("verify")));
        }
        *text = writeCounts(std::max(0, m_sectorsErased), pages);
        m_sectorsErased = -1;
        return true;
    }
    // A plain erase's own count line is reworded through eraseCount.
    if (engineText(*text, "Erased %1 sectors", &args))
        *text = eraseCount(args.value(0).toInt());
    return true;
}

const spi::Part *ChipActions::chosenFlash() const
{
    const ChosenChip &chip = m_window->chosenChip();
    // Null unless the chosen chip is an SPI flash.
    return chip.kind == ChipKind::SpiFlash ? chip.flash : nullptr;
}

// Returns false only when the socket holds no chip, so the caller can try the I2C bus. It returns
// true whenever something was reported, including an adapter failure.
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
            // detect's result is kept apart and the lambda reports success, so the frame itself
            // never reports a detection failure.
            result = session.detect(&found);
            return ChipResult::success();
        },
        &connected);
    // The status image shows whether the adapter was connected, whatever the outcome.
    m_status->setImg(connected);
    if (!framed.ok())
        return true; // the frame said what went wrong with the adapter
    // Nothing in the 25xx socket: the caller looks on the I2C bus next.
    if (result.status == ChipStatus::NoChip)
        return false;
    line(QString());
    // The ID is shown on success and also on a Usage status. Any other failure shows only its
    // message, if it has one.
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
    // m_foundFlash is set only for a successful detection of a part in the table, not for geometry
    // from SFDP.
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
    // A 1.8 V part is asked about before any other question, with No as the default.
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
    // Compare reads its image from a file, write and verify from the editor. Read, erase and blank
    // check need none.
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
    // The 1.8 V question above already had its Yes, so the engine is not asked to refuse.
    settings.allowLowVoltage = true; // asked above
    const bool singleRead =
        !readEditorSetting(QSettings(), editorSetting("DoubleRead"), QPalette()).toBool();
    // Only write and erase change the chip, so only they can raise the protection question.
    const bool changes = work == FlashWork::Write || work == FlashWork::Erase;
    // A write reads the chip first, to find what differs.
    m_splitCount = work == FlashWork::Write;
    m_programming = false;
    m_verifyAfter = settings.verifyAfterWrite;
    switch (work) {
    case FlashWork::Read:
    case FlashWork::Write:
        // A write starts with the read step because it reads the chip first.
        m_firstStep = QStringLiteral("read");
        break;
    case FlashWork::Verify:
        m_firstStep = QStringLiteral("verify");
        break;
    case FlashWork::Compare:
        m_firstStep = QStringLiteral("compare");
        break;
    case FlashWork::Erase:
        m_firstStep = QStringLiteral("erase");
        break;
    case FlashWork::Blank:
        m_firstStep = QStringLiteral("blank");
        break;
    }
    const ChipResult result = runFlash(
        [&](SpiSession &session) {
            session.setSingleRead(singleRead);
            spi::Geometry g;
            SpiDetection found;
            // prepareChip fills the geometry and detection used by every case below, and its
            // failure ends the run.
            const ChipResult prepared = session.prepareChip(part, &g, &found);
            if (!prepared.ok())
                return prepared;
            // The question is asked only for changing works, when blocks are protected or the
            // part's quirks name global or power-up protection. The answer goes to setUnprotect.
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
                // A read covers g.size from the prepared geometry, and only a successful read
                // replaces buf and the editor's data.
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
    // The compare note is logged after the engine's lines, and the status text is then set from
    // pr_error.
    if (!sizeNote.isEmpty()) {
        line(sizeNote);
        m_status->setTxt(pr_error);
    }
    // The cursor counts two positions per byte and moves for any work that reports a difference,
    // compare included.
    if (result.firstDifference >= 0)
        editor->setCursorPosition(result.firstDifference * 2);
    if (work == FlashWork::Compare)
        showChipDifferences(chipBytes, image, result);
    return result.ok() ? 0 : -1;
}
