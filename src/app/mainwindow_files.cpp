// The main window's documents: probing a file before it is opened, loading, saving through a
// temporary file, the readable dumps, the question before edits are lost, and the reaction to
// the document's file being changed by another program.
#include "app/bookmarkactions.h"
#include "app/imagefileio.h"
#include "app/mainwindow.h"
#include "app/recentfiles.h"
#include "app/statusmessage.h"

#include "files/safesave.h"
#include "programmer/eeprom.h"
#include "qhexedit.h"

#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString appTitle = QStringLiteral("QHexEdit");

// Whether a file can be a document, found without ever blocking, with the reason when it
// cannot: only a regular file that can be read and whose size tells how many bytes it holds.
bool isDocumentFile(const QString &fileName, QString *reason)
{
    const QByteArray name = QFile::encodeName(fileName);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat st
        {};
        // A socket, for one, cannot be opened at all.
        if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            *reason = MainWindow::tr("Not a regular file");
        else
            *reason = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    struct stat st
    {};
    char probe = 0;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *reason = MainWindow::tr("Not a regular file");
    } else if (st.st_size == 0 && ::pread(fd, &probe, 1, 0) > 0) {
        // Kernel files such as /proc/cpuinfo report no size but have content.
        *reason = MainWindow::tr("The file does not report its size");
    } else {
        ::close(fd);
        return true;
    }
    ::close(fd);
    return false;
}

} // namespace

bool MainWindow::maybeSave()
{
    if (!hexEdit->isModified())
        return true;
    const QString name = isUntitled ? tr("The document") : QFileInfo(curFile).fileName();
    const auto answer = QMessageBox::warning(
        this, appTitle, tr("%1 has unsaved changes.\nDo you want to save them?").arg(name),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return save();
    return answer == QMessageBox::Discard;
}

// ---- document files -------------------------------------------------------------------

void MainWindow::open()
{
    if (!maybeSave())
        return;
    const QString fileName =
        QFileDialog::getOpenFileName(this, QString(), QString(), ImageFileIo::openFilters());
    if (!fileName.isEmpty())
        loadFile(fileName);
}

void MainWindow::openFile(const QString &fileName)
{
    if (maybeSave())
        loadFile(fileName);
}

bool MainWindow::save()
{
    if (isUntitled)
        return saveAs();
    return saveFile(curFile);
}

bool MainWindow::saveAs()
{
    const QString fileName =
        QFileDialog::getSaveFileName(this, tr("Save As"), curFile, ImageFileIo::saveFilters());
    if (fileName.isEmpty())
        return false;
    return saveFile(fileName);
}

void MainWindow::loadFile(const QString &fileName)
{
    file.setFileName(fileName);
    // Everything that can fail is checked before the editor lets go of its document, so a
    // failed load changes nothing.
    // The editor opens the file again without blocking and refuses anything but a regular file,
    // so a file swapped in between can only make the load fail.
    QString reason;
    QString note;
    bool loaded = isDocumentFile(fileName, &reason);
    if (loaded)
        loaded = ImageFileIo::load(*hexEdit, file, &reason, &note);
    if (!loaded) {
        QMessageBox::warning(this, appTitle, tr("Cannot read file %1:\n%2.").arg(fileName, reason));
        return;
    }
    sourceChangedBar->hide();
    setCurrentFile(fileName);
    bookmarkActions->fileOpened(curFile);
    recentFiles->add(curFile);
    showStatusMessage(this, note.isEmpty() ? tr("File loaded") : note, statusTimeout);

    const qint64 fileSize = hexEdit->size();
    for (int i = 0; i < selectableChipCount; ++i) {
        if (eepromlist[i].size == fileSize) {
            chipname = QString::fromLatin1(eepromlist[i].name);
            chipsize = eepromlist[i].size;
        }
    }
    QMessageBox::about(this, QStringLiteral("Title"), chipname);
    const QString typeBefore = lbChipType->text();
    setSize(chipsize);
    setChipType(chipname);
    chipTypeFromFile = chipname != typeBefore;
}

bool MainWindow::checkSourceFor(const QString &target)
{
    if (hexEdit->isSourceTrusted())
        return true;
    sourceFileChanged();
    QMessageBox::warning(this, appTitle,
                         tr("Cannot write file %1:\nThe document's file %2 was changed by another "
                            "program, so its unchanged bytes are no longer known. Reload it "
                            "first.")
                             .arg(target, hexEdit->sourceFileName()));
    return false;
}

bool MainWindow::checkSourceForChipWrite()
{
    if (hexEdit->isSourceTrusted())
        return true;
    sourceFileChanged();
    QMessageBox::warning(this, appTitle,
                         tr("Cannot write to the chip:\nThe document's file %1 was changed by "
                            "another program, so its unchanged bytes are no longer known. Reload "
                            "it first.")
                             .arg(hexEdit->sourceFileName()));
    return false;
}

bool MainWindow::saveFile(const QString &fileName)
{
    if (!checkSourceFor(fileName))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString written;
    const bool saved = saveThroughTemporary(
        fileName,
        [this, &fileName](QFile &tmp) { return ImageFileIo::write(*hexEdit, tmp, fileName); },
        &written);
    QApplication::restoreOverrideCursor();

    if (!saved) {
        QMessageBox::warning(this, appTitle, tr("Cannot write file %1.").arg(fileName));
        return false;
    }
    hexEdit->sourceSaved(written);
    // The file now holds this state: undoing away from it is a change again.
    hexEdit->setModified(false);
    setCurrentFile(fileName);
    bookmarkActions->fileSaved(curFile);
    recentFiles->add(curFile);
    showStatusMessage(this, tr("File saved"), statusTimeout);
    return true;
}

void MainWindow::setCurrentFile(const QString &fileName)
{
    curFile = fileName.isEmpty() ? QString() : QFileInfo(fileName).canonicalFilePath();
    isUntitled = fileName.isEmpty();
    setWindowModified(false);
    if (fileName.isEmpty())
        setWindowFilePath(appTitle);
    else
        setWindowFilePath(curFile + QStringLiteral(" - ") + appTitle);
}

// ---- readable dumps -------------------------------------------------------------------

void MainWindow::saveSelectionToReadableFile()
{
    exportReadable(true);
}

void MainWindow::saveToReadableFile()
{
    exportReadable(false);
}

void MainWindow::exportReadable(bool selectionOnly)
{
    const QString fileName = QFileDialog::getSaveFileName(this, tr("Save To Readable File"));
    if (!fileName.isEmpty())
        saveReadableFile(fileName, selectionOnly);
}

bool MainWindow::saveReadableFile(const QString &fileName, bool selectionOnly)
{
    if (!checkSourceFor(fileName))
        return false;
    const qint64 pos = selectionOnly ? hexEdit->selectionBegin() : 0;
    const qint64 count =
        selectionOnly ? hexEdit->selectionEnd() - hexEdit->selectionBegin() : hexEdit->size();

    // Streamed block by block into a temporary file that replaces the old dump only when
    // complete, like a save: no size limit, and a failure leaves the old dump whole.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString reason;
    const bool written = saveThroughTemporary(
        fileName, [&](QFile &tmp) { return hexEdit->writeReadable(tmp, pos, count); }, nullptr,
        &reason);
    QApplication::restoreOverrideCursor();

    if (!written) {
        QMessageBox::warning(this, appTitle,
                             tr("Cannot write file %1:\n%2.").arg(fileName, reason));
        return false;
    }
    showStatusMessage(this, tr("File saved"), statusTimeout);
    return true;
}

void MainWindow::sourceFileChanged()
{
    const QString name = QFileInfo(hexEdit->sourceFileName()).fileName();
    if (name.isEmpty())
        return;
    QString text = tr("%1 was changed by another program.").arg(name);
    if (!hexEdit->isSourceTrusted())
        text += QLatin1Char(' ') +
                tr("Its unchanged bytes are no longer known: saving, exporting, copying and "
                   "writing to the chip are refused until it is reloaded.");
    lbSourceChanged->setText(text);
    sourceChangedBar->show();
}

void MainWindow::reloadFile()
{
    const QString fileName = hexEdit->sourceFileName();
    if (fileName.isEmpty())
        return;
    // Saving is no way out here: it would overwrite what the other program wrote.
    if (hexEdit->isModified() &&
        QMessageBox::warning(this, appTitle,
                             tr("%1 has unsaved changes.\nReloading the file loses them.")
                                 .arg(QFileInfo(fileName).fileName()),
                             QMessageBox::Discard | QMessageBox::Cancel,
                             QMessageBox::Cancel) != QMessageBox::Discard)
        return;
    loadFile(fileName);
}
