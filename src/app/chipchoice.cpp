#include "app/chipchoice.h"

#include "programmer/chipdetect.h"
#include "programmer/chipsession.h"
#include "programmer/eepromparts.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

bool chipForLabel(const QString &label, EEPROM *chip)
{
    return !label.isEmpty() && resolveChip(label, chip);
}

uint32_t chipSizeForLabel(const QString &label)
{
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
    box.setObjectName(QStringLiteral("chipMismatchQuestion"));
    QPushButton *goOn = box.addButton(QCoreApplication::translate("ChipChoice", "Go on anyway"),
                                      QMessageBox::AcceptRole);
    QPushButton *stop =
        box.addButton(QCoreApplication::translate("ChipChoice", "Stop"), QMessageBox::RejectRole);
    box.setDefaultButton(stop);
    box.exec();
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
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == write;
}

QStringList detectionLines(ChipSession &session, QString *type)
{
    ChipFinding finding;
    const ChipResult result = session.detect(&finding);
    if (type)
        *type = result.ok() ? finding.type : QString();
    QStringList lines{QString(), QCoreApplication::translate(
                                     "ChipChoice", "Detecting the chip (nothing is written)")};
    if (result.status == ChipStatus::IoFailure)
        return lines << result.message;
    lines << findingLines(finding);
    if (!result.ok())
        lines << result.message;
    return lines;
}
