#include "app/differenceactions.h"
#include "app/statusmessage.h"

#include "app/imagefileio.h"
#include "files/imageformats.h"
#include "qhexedit.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>

namespace {

QString translated(const char *source)
{
    return QCoreApplication::translate("DifferenceActions", source);
}

// The file's image: a hex file decoded as Open reads it (its gaps 0xFF), a raw one as its
// bytes.
bool readImage(const QString &path, QByteArray *image, QString *reason)
{
    const ImageFileIo::ImageFile read =
        ImageFileIo::readImageFile(path, ImageFileIo::largestImage());
    if (!read.ok) {
        *reason = read.reason;
        return false;
    }
    if (read.format != ImageFormats::Format::Binary) {
        *image = read.decoded.image();
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return false;
    }
    const ImageFormats::Decoded decoded =
        ImageFormats::decode(ImageFormats::Format::Binary, file.readAll(), QHexEdit::MaxDataSize);
    if (!decoded.ok) {
        *reason = decoded.error;
        return false;
    }
    *image = decoded.image();
    return true;
}

void step(QMainWindow *window, QHexEdit *hexEdit, bool forward)
{
    const int runs = hexEdit->differenceRangeCount();
    if (runs == 0) {
        showStatusMessage(
            window, translated(QT_TRANSLATE_NOOP("DifferenceActions", "No differences are marked")),
            5000);
        return;
    }
    const int number = forward ? hexEdit->nextDifference() : hexEdit->previousDifference();
    if (number == 0) {
        showStatusMessage(window,
                          forward ? translated(QT_TRANSLATE_NOOP("DifferenceActions",
                                                                 "No difference after the cursor"))
                                  : translated(QT_TRANSLATE_NOOP(
                                        "DifferenceActions", "No difference before the cursor")),
                          5000);
        return;
    }
    showStatusMessage(window,
                      translated(QT_TRANSLATE_NOOP("DifferenceActions", "Difference %1 of %2"))
                          .arg(number)
                          .arg(runs),
                      5000);
}

} // namespace

namespace DifferenceActions {

QString compare(QHexEdit *hexEdit, const QByteArray &image)
{
    const qint64 differing = hexEdit->compareWith(image);
    QString report;
    if (differing == 0)
        report = translated(QT_TRANSLATE_NOOP("DifferenceActions", "No byte differs"));
    else if (differing == 1)
        report = translated(QT_TRANSLATE_NOOP("DifferenceActions", "1 byte differs"));
    else if (hexEdit->differenceRangeCount() == 1)
        report = translated(QT_TRANSLATE_NOOP("DifferenceActions", "%1 bytes differ in one place"))
                     .arg(differing);
    else
        report = translated(QT_TRANSLATE_NOOP("DifferenceActions", "%1 bytes differ in %2 places"))
                     .arg(differing)
                     .arg(hexEdit->differenceRangeCount());
    const qint64 extra = qint64(image.size()) - hexEdit->size();
    if (extra > 0) {
        report += translated(QT_TRANSLATE_NOOP(
                                 "DifferenceActions",
                                 "; the file is %1 bytes longer than the document, its last %1 "
                                 "bytes were not compared"))
                      .arg(extra);
    } else if (extra < 0) {
        report += translated(QT_TRANSLATE_NOOP(
                                 "DifferenceActions",
                                 "; the file is %1 bytes shorter than the document, whose last %1 "
                                 "bytes were not compared"))
                      .arg(-extra);
    }
    return report;
}

void markDifferences(QMainWindow *window, QHexEdit *hexEdit, const QByteArray &image)
{
    showStatusMessage(window, compare(hexEdit, image));
}

void install(QMainWindow *window, QHexEdit *hexEdit, QMenu *menu)
{
    auto *compareAct = new QAction(
        translated(QT_TRANSLATE_NOOP("DifferenceActions", "Compare Document with &File...")),
        window);
    compareAct->setObjectName(QStringLiteral("compareDocumentAct"));
    compareAct->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    compareAct->setStatusTip(translated(QT_TRANSLATE_NOOP(
        "DifferenceActions", "Mark the bytes where the document differs from a file")));
    QObject::connect(compareAct, &QAction::triggered, window, [window, hexEdit] {
        const QString path = QFileDialog::getOpenFileName(
            window,
            translated(QT_TRANSLATE_NOOP("DifferenceActions", "Compare Document with File")));
        if (path.isEmpty())
            return;
        QByteArray image;
        QString reason;
        bool read = false;
        ImageFileIo::runAside([&] { read = readImage(path, &image, &reason); });
        if (!read) {
            QMessageBox::warning(
                window,
                translated(QT_TRANSLATE_NOOP("DifferenceActions", "Compare Document with File")),
                translated(QT_TRANSLATE_NOOP("DifferenceActions", "Cannot read file %1:\n%2"))
                    .arg(path, reason));
            return;
        }
        markDifferences(window, hexEdit, image);
    });

    auto *nextAct =
        new QAction(translated(QT_TRANSLATE_NOOP("DifferenceActions", "&Next Difference")), window);
    nextAct->setObjectName(QStringLiteral("nextDifferenceAct"));
    nextAct->setShortcut(QKeySequence(Qt::Key_F8));
    QObject::connect(nextAct, &QAction::triggered, window,
                     [window, hexEdit] { step(window, hexEdit, true); });
    auto *previousAct = new QAction(
        translated(QT_TRANSLATE_NOOP("DifferenceActions", "&Previous Difference")), window);
    previousAct->setObjectName(QStringLiteral("previousDifferenceAct"));
    previousAct->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
    QObject::connect(previousAct, &QAction::triggered, window,
                     [window, hexEdit] { step(window, hexEdit, false); });

    menu->addAction(compareAct);
    menu->addAction(nextAct);
    menu->addAction(previousAct);
}

} // namespace DifferenceActions
