/*
 * Helpers for the window's chip choice: resolving a type label to an EEPROM description, three
 * modal questions, and lines for Detect. Each question builds its own QMessageBox with a fixed
 * object name and explicit buttons, makes the refusing button the default, and reads the answer
 * from the clicked button. Only a click on an accepting button counts as yes. detectionLines runs
 * the session's detect, puts each finding into the window's language through windowFinding, and
 * adds the failure message when there is one.
 */
#include "app/chipchoice.h"

#include "programmer/chipdetect.h"
#include "programmer/chipsession.h"
#include "programmer/eepromparts.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

bool chipForLabel(const QString &label, EEPROM *chip)
{
    // An empty label names no chip and never reaches resolveChip.
    return !label.isEmpty() && resolveChip(label, chip);
}

uint32_t chipSizeForLabel(const QString &label)
{
    // The chip starts zeroed, and 0 is returned when the label does not resolve.
    EEPROM chip{};
    return chipForLabel(label, &chip) ? chip.size : 0;
}

bool confirmChipMismatch(QWidget *parent, const QString &found)
{
    QMessageBox box(
        QMessageBox::Warning,
        QCoreApplication::translate("ChipChoice", "The chip does not match the chosen type"),
        QCoreApplication::translate(
            "ChipChoice", "Nothing has been read or written yet: %1.\n\nGo on with the chosen type "
                          "anyway?")
            .arg(found),
        QMessageBox::NoButton, parent);
    // The box is found by its object name, which stays the same whatever the translated texts say.
    box.setObjectName(QStringLiteral("chipMismatchQuestion"));
    QPushButton *goOn = box.addButton(QCoreApplication::translate("ChipChoice", "Go on anyway"),
                                      QMessageBox::AcceptRole);
    QPushButton *stop =
        box.addButton(QCoreApplication::translate("ChipChoice", "Stop"), QMessageBox::RejectRole);
    // Stop is the default button, so Enter alone does not go on.
    box.setDefaultButton(stop);
    box.exec();
    // Stop, Escape or closing the box all return false.
    return box.clickedButton() == goOn;
}

bool confirmTypeFromFile(QWidget *parent, const QString &type, qint64 fileSize)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("ChipChoice", "Write"),
                    QCoreApplication::translate(
                        "ChipChoice",
                        "The chip type %1 was chosen by the size of the opened file (%2 bytes), "
                        "not by you. Writing a chip of another type with it can overwrite that "
                        "chip's contents.\n\nWrite as a %1?")
                        .arg(type)
                        .arg(fileSize),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("typeFromFileQuestion"));
    QPushButton *write =
        box.addButton(QCoreApplication::translate("ChipChoice", "Write as %1").arg(type),
                      QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    // Cancel is the default, and any answer but the Write button returns false.
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == write;
}

int askOrganisation(QWidget *parent, const QString &part)
{
    QMessageBox box(
        QMessageBox::Question, QCoreApplication::translate("ChipChoice", "Organisation"),
        QCoreApplication::translate(
            "ChipChoice", "The %1 stores 8-bit or 16-bit words, as its ORG pin is wired on the "
                          "board (ORG to ground: x8, to the supply or open: x16).\n\nWhich "
                          "organisation does the chip use?")
            .arg(part),
        QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("organisationQuestion"));
    QPushButton *x8 = box.addButton(QCoreApplication::translate("ChipChoice", "x8 (bytes)"),
                                    QMessageBox::AcceptRole);
    x8->setObjectName(QStringLiteral("x8Button"));
    QPushButton *x16 = box.addButton(QCoreApplication::translate("ChipChoice", "x16 (words)"),
                                     QMessageBox::AcceptRole);
    x16->setObjectName(QStringLiteral("x16Button"));
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.exec();
    // Cancel or closing the box returns 0.
    if (box.clickedButton() == x8)
        return 8;
    return box.clickedButton() == x16 ? 16 : 0;
}

namespace {
// The findings' keys stay English for scripts of the command line; the window shows them in
// its own language.
QString windowFinding(const QString &line)
{
    // The keys are the fixed English prefixes of the finding lines, and each shown text puts the
    // value after its key into a translated pattern.
    static const struct
    {
        const char *key;
        const char *shown;
    } keys[] = {
        {"answers at: ", QT_TRANSLATE_NOOP("ChipChoice", "answers at: %1")},
        {"address bytes: ", QT_TRANSLATE_NOOP("ChipChoice", "address bytes: %1")},
        {"size: ", QT_TRANSLATE_NOOP("ChipChoice", "size: %1")},
        {"type: ", QT_TRANSLATE_NOOP("ChipChoice", "type: %1")},
        {"maker code: 0x29 (Microchip), density code: ",
         QT_TRANSLATE_NOOP("ChipChoice", "maker code: 0x29 (Microchip), density code: %1")},
        {"how: ", QT_TRANSLATE_NOOP("ChipChoice", "how: %1")},
    };
    // The first key the line starts with wins. Example: "size: 256" becomes the translated "size:
    // %1" with 256. The values "unknown" and "none" are translated, any other value is kept as it
    // is.
    for (const auto &k : keys) {
        const QLatin1String key(k.key);
        if (!line.startsWith(key))
            continue;
        QString value = line.mid(key.size());
        if (value == QLatin1String("unknown"))
            value = QCoreApplication::translate("ChipChoice", "unknown");
        else if (value == QLatin1String("none"))
            value = QCoreApplication::translate("ChipChoice", "none");
        return QCoreApplication::translate("ChipChoice", k.shown).arg(value);
    }
    // A line with no known key is shown unchanged.
    return line;
}
} // namespace

QStringList detectionLines(ChipSession &session, QString *type)
{
    ChipFinding finding;
    const ChipResult result = session.detect(&finding);
    // *type is cleared when detection fails, so a stale type is never kept.
    if (type)
        *type = result.ok() ? finding.type : QString();
    // The lines always start with an empty separator line and the header.
    QStringList lines{QString(), QCoreApplication::translate(
                                     "ChipChoice", "Detecting the chip (nothing is written)")};
    // On an I/O failure only the message follows the header, with no findings.
    if (result.status == ChipStatus::IoFailure)
        return lines << result.message;
    for (const QString &found : findingLines(finding))
        lines << windowFinding(found);
    // Any other failure shows the findings first, then the message.
    if (!result.ok())
        lines << result.message;
    return lines;
}
