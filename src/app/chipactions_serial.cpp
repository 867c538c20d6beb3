// The chip actions on a 25xx / 95xx or 93Cxx EEPROM: the same status window, questions and
// editor hand-over as for a 24Cxx, through the one interface of the chip families.
#include "app/chipactions.h"

#include "app/counter.h"
#include "app/mainwindow.h"
#include "app/programmer.h"
#include "hexedit/qhexedit.h"
#include "programmer/chipfamily.h"

#include <QMessageBox>

// Runs one of six works (read, write, verify, compare, erase or blank check) on a 25xx/95xx or
// 93Cxx EEPROM, where serialChip tells whether the chosen chip is one of these kinds. serialWork
// works in two passes. First it asks the user's question or builds the byte image for the work,
// and records the work's first step in m_firstStep. Then it hands runOnFamily a lambda that calls
// the matching ChipFamily method. After the run it logs a compare file's size note, marks
// differing bytes in the editor and moves the cursor to the first difference. It returns 0 on
// success and -1 on an invalid chip, a Cancel or a failed run.
bool ChipActions::serialChip() const
{
    const ChipKind kind = m_window->chosenChip().kind;
    return kind == ChipKind::SpiEeprom || kind == ChipKind::Microwire;
}

int ChipActions::serialWork(FlashWork work)
{
    // chipname and chipsize are set from this choice before any question, so they hold this chip
    // even when the user cancels below.
    const ChosenChip chip = m_window->chosenChip();
    if (!chip.isValid())
        return -1;
    const QString name = chip.name();
    const uint32_t size = chip.size();
    QHexEdit *editor = m_window->editor();
    chipname = name;
    chipsize = size;

    QByteArray image;
    QString sizeNote;
    // First pass, before anything reaches the chip: each case asks its question or fills image,
    // then names its first step. A No or Cancel returns -1 with nothing sent.
    switch (work) {
    case FlashWork::Read:
        m_firstStep = QStringLiteral("read");
        break;
    case FlashWork::Write: {
        if (!m_window->checkSourceForChipWrite())
            return -1;
        m_status->show();
        pr_error.clear();
        // A short editor leaves zeros in the rest of the chip, as for a 24Cxx.
        const qint64 editorSize = editor->size();
        // The padding question is asked only when the editor is shorter than the chip. A No logs
        // the line and returns -1.
        if (editorSize < size && !confirmPadding(editorSize)) {
            line(tr("Write cancelled: nothing written"));
            return -1;
        }
        // The image is cut at the chip size and padded with zero bytes up to it. Example: 100
        // editor bytes on a 256-byte chip gives 156 appended zeros.
        image = editor->dataAt(0, size);
        image.append(QByteArray(int(size) - image.size(), '\0'));
        m_firstStep = QStringLiteral("write");
        break;
    }
    case FlashWork::Verify:
        // A verify's image is not padded, so a short editor checks only the bytes it holds.
        image = editor->dataAt(0, size);
        m_firstStep = QStringLiteral("verify");
        break;
    case FlashWork::Compare:
        // askCompareFile fills image and may leave a note about the file's size against the chip.
        // A false return cancels.
        if (!askCompareFile(size, &image, &sizeNote))
            return -1;
        m_firstStep = QStringLiteral("compare");
        break;
    case FlashWork::Erase:
        // The erase question defaults to No, and any answer but Yes returns -1.
        if (QMessageBox::question(
                m_window, tr("Erase"),
                tr("Erase the whole %1? Every byte becomes 0xFF and its contents are lost.")
                    .arg(name),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return -1;
        m_firstStep = QStringLiteral("erase");
        break;
    case FlashWork::Blank:
        m_firstStep = QStringLiteral("blank");
        break;
    }

    const qint64 editorSize = editor->size();
    QByteArray chipBytes;
    // runOnFamily calls the lambda with the family of the chosen chip. The lambda's result is the
    // result of the whole work.
    const ChipResult result = runOnFamily([&](ChipFamily &family) {
        switch (work) {
        case FlashWork::Read: {
            QByteArray read;
            // A read covers family.size(), and only a successful read replaces buf and the
            // editor's data.
            const ChipResult r = family.read(0, family.size(), &read);
            if (r.ok()) {
                buf = read;
                editor->setData(buf);
            }
            return r;
        }
        case FlashWork::Write: {
            // These lines are logged during the run, next to the engine's own lines. Example: 100
            // editor bytes on a 256-byte chip report that the last 156 bytes are written as 0x00.
            if (editorSize < size) {
                line(tr("The editor holds %1 bytes, the %2 %3: the last %4 bytes are written as "
                        "0x00")
                         .arg(editorSize)
                         .arg(name)
                         .arg(size)
                         .arg(size - editorSize));
            } else if (editorSize > size) {
                line(tr("The editor holds %1 bytes, the %2 %3: the last %4 bytes are left out")
                         .arg(editorSize)
                         .arg(name)
                         .arg(size)
                         .arg(editorSize - size));
            }
            // When the write's read-back found a difference, the chip is read again without a
            // check into chipBytes, so the mismatches can be marked after the run.
            const ChipResult written = family.write(0, image);
            // Every byte the read-back found different gets marked in the editor.
            if (written.firstDifference >= 0)
                family.readWithoutCheck(0, size, &chipBytes);
            return written;
        }
        case FlashWork::Verify:
            return family.verify(0, image, &chipBytes);
        case FlashWork::Compare:
            return family.compare(0, image, &chipBytes);
        case FlashWork::Erase:
            return family.erase(0, family.size());
        case FlashWork::Blank:
            return family.blankCheck(0, family.size());
        }
        return ChipResult::success();
    });
    // The compare note is logged after the engine's lines, and the status window's text is then
    // set from pr_error.
    if (!sizeNote.isEmpty()) {
        line(sizeNote);
        m_status->setTxt(pr_error);
    }
    // Compare shows its own differences. Write and verify mark bytes only when a difference exists
    // and chipBytes, cut to the image's length, covers all of it.
    if (work == FlashWork::Compare) {
        showChipDifferences(chipBytes, image, result);
    } else if (work == FlashWork::Write || work == FlashWork::Verify) {
        chipBytes.truncate(image.size());
        if (chipBytes.size() == image.size() && result.firstDifference >= 0)
            editor->compareWith(chipBytes);
    }
    // The cursor counts two positions per byte, so a first difference at byte 16 puts it at 32.
    if (result.firstDifference >= 0 && work != FlashWork::Compare)
        editor->setCursorPosition(result.firstDifference * 2);
    return result.ok() ? 0 : -1;
}
