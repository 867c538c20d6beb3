#include "mainwindow.h"

#include "app/checksumdialog.h"
#include "app/counter.h"
#include "app/differenceactions.h"
#include "app/eepromsize.h"
#include "app/imagefileio.h"
#include "app/optionsdialog.h"
#include "app/pictures.h"
#include "app/programmer.h"
#include "app/safesave.h"
#include "app/searchdialog.h"
#include "app/settingsvalues.h"
#include "programmer/eeprom.h"
#include "qhexedit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray buf(0x10000, char(0xFF));
QString chipname;
uint32_t chipsize = 0;
QString pr_error;
Counter a;

namespace {

constexpr int statusTimeout = 2000;
constexpr int valueLabelMinWidth = 50;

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

MainWindow::MainWindow() : QMainWindow(nullptr)
{
    setAcceptDrops(true);
    init();
    setCurrentFile(QString());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A chip operation stops first (after its block or page) and closes the adapter; the
    // window closes once it has.
    if (chipBusy) {
        cancelRequested = true;
        closeAfterChipWork = true;
        event->ignore();
        return;
    }
    writeSettings();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->accept();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    loadFile(urls.first().toLocalFile());
    event->accept();
}

// ---- window, editor and dialogs ---------------------------------------------------------

void MainWindow::about()
{
    QMessageBox::about(this, tr("About QHexEdit"),
                       tr("The QHexEdit example is a short Demo of the QHexEdit Widget."));
}

void MainWindow::dataChanged()
{
    // Setting the marker re-sets the title on the window system, at every edit otherwise.
    const bool modified = hexEdit->isModified();
    if (modified != isWindowModified())
        setWindowModified(modified);
    // The document no longer comes from the changed file (a chip was read, say).
    if (sourceChangedBar && sourceChangedBar->isVisible() && hexEdit->sourceFileName().isEmpty())
        sourceChangedBar->hide();
}

void MainWindow::optionsAccepted()
{
    writeSettings();
    readSettings();
}

void MainWindow::findNext()
{
    searchDialog->findNext();
}

void MainWindow::setAddress(qint64 address)
{
    // Replace All moves the cursor a million times within one event loop turn; the label
    // takes the last address once that turn ends instead of relaying out the status bar
    // each time.
    const bool queued = pendingAddress >= 0;
    pendingAddress = address;
    if (queued)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            lbAddress->setText(QString::number(pendingAddress, 16));
            pendingAddress = -1;
        },
        Qt::QueuedConnection);
}

void MainWindow::setOverwriteMode(bool mode)
{
    // Every start announces the stored mode twice; writing it back unchanged would sync the
    // store to disk each time.
    QSettings settings;
    const QString key = QStringLiteral("OverwriteMode");
    if (!settings.contains(key) || settings.value(key).toBool() != mode)
        settings.setValue(key, mode);
    lbOverwriteMode->setText(mode ? tr("Overwrite") : tr("Insert"));
}

void MainWindow::setSize(qint64 size)
{
    lbSize->setText(QString::number(size));
}

void MainWindow::showOptionsDialog()
{
    optionsDialog->show();
}

void MainWindow::showSearchDialog()
{
    searchDialog->present();
}

// ---- document files -------------------------------------------------------------------

void MainWindow::open()
{
    const QString fileName =
        QFileDialog::getOpenFileName(this, QString(), QString(), ImageFileIo::openFilters());
    if (!fileName.isEmpty())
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
    statusBar()->showMessage(note.isEmpty() ? tr("File loaded") : note, statusTimeout);

    const qint64 fileSize = hexEdit->size();
    for (int i = 0; i < selectableChipCount; ++i) {
        if (eepromlist[i].size == fileSize) {
            chipname = QString::fromLatin1(eepromlist[i].name);
            chipsize = eepromlist[i].size;
        }
    }
    QMessageBox::about(this, QStringLiteral("Title"), chipname);
    setSize(chipsize);
    setChipType(chipname);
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
    statusBar()->showMessage(tr("File saved"), statusTimeout);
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
    statusBar()->showMessage(tr("File saved"), statusTimeout);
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
    if (!fileName.isEmpty())
        loadFile(fileName);
}

// ---- assembly -------------------------------------------------------------------------

void MainWindow::init()
{
    setAttribute(Qt::WA_DeleteOnClose);

    optionsDialog = new OptionsDialog(this);
    connect(optionsDialog, SIGNAL(accepted()), this, SLOT(optionsAccepted()));

    isUntitled = true;

    hexEdit = new QHexEdit;
    hexEdit->setObjectName(QStringLiteral("hexEdit"));
    setCentralWidget(hexEdit);
    connect(hexEdit, SIGNAL(overwriteModeChanged(bool)), this, SLOT(setOverwriteMode(bool)));
    connect(hexEdit, SIGNAL(dataChanged()), this, SLOT(dataChanged()));
    connect(hexEdit, SIGNAL(sourceFileChanged()), this, SLOT(sourceFileChanged()));

    searchDialog = new SearchDialog(hexEdit, this);
    eepromSize = new EepromSize(this);
    programmer = new Programmer(this);
    connect(&a, SIGNAL(valueChanged(int)), this, SLOT(setValue(int)));
    connect(programmer, &Programmer::cancelRequested, this, [this] { cancelRequested = true; });

    createActions();
    createMenus();
    createToolBars();
    createSourceChangedBar();
    createStatusBar();

    readSettings();

    setUnifiedTitleAndToolBarOnMac(true);

    hexEdit->setData(buf);
}

namespace {

QAction *makeAction(QMainWindow *window, const char *name, const QString &icon, const QString &text)
{
    auto *action =
        icon.isEmpty() ? new QAction(text, window) : new QAction(builtInIcon(icon), text, window);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

void MainWindow::createActions()
{
    openAct = makeAction(this, "openAct", QStringLiteral(":/images/open.png"), tr("&Open..."));
    openAct->setShortcuts(QKeySequence::Open);
    openAct->setStatusTip(tr("Open an existing file"));
    connect(openAct, SIGNAL(triggered()), this, SLOT(open()));

    readAct = makeAction(this, "readAct", QStringLiteral(":/images/read.png"), tr("&Read..."));
    readAct->setStatusTip(tr("Read from EEPROM"));
    connect(readAct, SIGNAL(triggered()), this, SLOT(readActBt()));

    writeAct = makeAction(this, "writeAct", QStringLiteral(":/images/write.png"), tr("&Write..."));
    writeAct->setStatusTip(tr("Write to EEPROM"));
    connect(writeAct, SIGNAL(triggered()), this, SLOT(writeActBt()));

    selectAct =
        makeAction(this, "selectAct", QStringLiteral(":/images/chip_type.png"), tr("&Select..."));
    selectAct->setStatusTip(tr("Select EEPROM type"));
    connect(selectAct, SIGNAL(triggered()), this, SLOT(selectActBt()));

    saveAct = makeAction(this, "saveAct", QStringLiteral(":/images/save.png"), tr("&Save"));
    saveAct->setShortcuts(QKeySequence::Save);
    saveAct->setStatusTip(tr("Save the document to disk"));
    connect(saveAct, SIGNAL(triggered()), this, SLOT(save()));

    saveAsAct = makeAction(this, "saveAsAct", QString(), tr("Save &As..."));
    saveAsAct->setShortcuts(QKeySequence::SaveAs);
    saveAsAct->setStatusTip(tr("Save the document under a new name"));
    connect(saveAsAct, SIGNAL(triggered()), this, SLOT(saveAs()));

    saveReadable = makeAction(this, "saveReadable", QString(), tr("Save &Readable..."));
    saveReadable->setStatusTip(tr("Save document in readable form"));
    connect(saveReadable, SIGNAL(triggered()), this, SLOT(saveToReadableFile()));

    exitAct = makeAction(this, "exitAct", QString(), tr("E&xit"));
    exitAct->setShortcuts(QKeySequence::Quit);
    exitAct->setStatusTip(tr("Exit the application"));
    connect(exitAct, SIGNAL(triggered()), qApp, SLOT(closeAllWindows()));

    undoAct = makeAction(this, "undoAct", QStringLiteral(":/images/undo.png"), tr("&Undo"));
    undoAct->setShortcuts(QKeySequence::Undo);
    connect(undoAct, SIGNAL(triggered()), hexEdit, SLOT(undo()));

    redoAct = makeAction(this, "redoAct", QStringLiteral(":/images/redo.png"), tr("&Redo"));
    redoAct->setShortcuts(QKeySequence::Redo);
    connect(redoAct, SIGNAL(triggered()), hexEdit, SLOT(redo()));

    saveSelectionReadable =
        makeAction(this, "saveSelectionReadable", QString(), tr("&Save Selection Readable..."));
    saveSelectionReadable->setStatusTip(tr("Save selection in readable form"));
    connect(saveSelectionReadable, SIGNAL(triggered()), this, SLOT(saveSelectionToReadableFile()));

    aboutAct = makeAction(this, "aboutAct", QString(), tr("&About"));
    aboutAct->setStatusTip(tr("Show the application's About box"));
    connect(aboutAct, SIGNAL(triggered()), this, SLOT(about()));

    aboutQtAct = makeAction(this, "aboutQtAct", QString(), tr("About &Qt"));
    aboutQtAct->setStatusTip(tr("Show the Qt library's About box"));
    connect(aboutQtAct, SIGNAL(triggered()), qApp, SLOT(aboutQt()));

    findAct = makeAction(this, "findAct", QStringLiteral(":/images/find.png"), tr("&Find/Replace"));
    findAct->setShortcuts(QKeySequence::Find);
    findAct->setStatusTip(tr("Show the Dialog for finding and replacing"));
    connect(findAct, SIGNAL(triggered()), this, SLOT(showSearchDialog()));

    findNextAct = makeAction(this, "findNextAct", QString(), tr("Find &next"));
    findNextAct->setShortcuts(QKeySequence::FindNext);
    findNextAct->setStatusTip(tr("Find next occurrence of the searched pattern"));
    connect(findNextAct, SIGNAL(triggered()), this, SLOT(findNext()));

    optionsAct = makeAction(this, "optionsAct", QString(), tr("&Options"));
    optionsAct->setStatusTip(tr("Show the Dialog to select applications options"));
    connect(optionsAct, SIGNAL(triggered()), this, SLOT(showOptionsDialog()));

    verifyAct = makeAction(this, "verifyAct", QString(), tr("&Verify"));
    verifyAct->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    verifyAct->setStatusTip(tr("Compare the EEPROM with the editor"));
    connect(verifyAct, &QAction::triggered, this, &MainWindow::verifyActBt);

    compareAct = makeAction(this, "compareAct", QString(), tr("&Compare with File..."));
    compareAct->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    compareAct->setStatusTip(tr("Compare the EEPROM with a file"));
    connect(compareAct, &QAction::triggered, this, &MainWindow::compareActBt);

    eraseAct = makeAction(this, "eraseAct", QString(), tr("&Erase..."));
    eraseAct->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    eraseAct->setStatusTip(tr("Fill the EEPROM with 0xFF"));
    connect(eraseAct, &QAction::triggered, this, &MainWindow::eraseActBt);

    blankAct = makeAction(this, "blankAct", QString(), tr("&Blank Check"));
    blankAct->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    blankAct->setStatusTip(tr("Check that every byte of the EEPROM is 0xFF"));
    connect(blankAct, &QAction::triggered, this, &MainWindow::blankActBt);

    programmerAct = makeAction(this, "programmerAct", QString(), tr("&Programmer"));
    programmerAct->setStatusTip(tr("Progmammer connecting info"));
    connect(programmerAct, SIGNAL(triggered()), this, SLOT(programmerActBt()));
}

void MainWindow::createMenus()
{
    fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    fileMenu->addAction(openAct);
    fileMenu->addAction(saveAct);
    fileMenu->addAction(saveAsAct);
    fileMenu->addAction(saveReadable);
    fileMenu->addSeparator();
    fileMenu->addAction(selectAct);
    fileMenu->addAction(readAct);
    fileMenu->addAction(writeAct);
    fileMenu->addSeparator();
    fileMenu->addAction(exitAct);

    editMenu = menuBar()->addMenu(tr("&Edit"));
    editMenu->setObjectName(QStringLiteral("editMenu"));
    editMenu->addAction(undoAct);
    editMenu->addAction(redoAct);
    editMenu->addAction(saveSelectionReadable);
    editMenu->addSeparator();
    editMenu->addAction(findAct);
    editMenu->addAction(findNextAct);
    editMenu->addAction(ChecksumDialog::makeAction(this, hexEdit));
    editMenu->addSeparator();
    DifferenceActions::install(this, hexEdit, editMenu);
    editMenu->addSeparator();
    editMenu->addAction(optionsAct);
    editMenu->addAction(programmerAct);

    chipMenu = menuBar()->addMenu(tr("&Chip"));
    chipMenu->setObjectName(QStringLiteral("chipMenu"));
    chipMenu->addAction(verifyAct);
    chipMenu->addAction(compareAct);
    chipMenu->addSeparator();
    chipMenu->addAction(eraseAct);
    chipMenu->addAction(blankAct);

    helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    helpMenu->addAction(aboutAct);
    helpMenu->addAction(aboutQtAct);
}

void MainWindow::createToolBars()
{
    fileToolBar = addToolBar(tr("File"));
    fileToolBar->setObjectName(QStringLiteral("fileToolBar"));
    fileToolBar->addAction(openAct);
    fileToolBar->addAction(saveAct);

    editToolBar = addToolBar(tr("Edit"));
    editToolBar->setObjectName(QStringLiteral("editToolBar"));
    editToolBar->addAction(undoAct);
    editToolBar->addAction(redoAct);
    editToolBar->addAction(findAct);

    QToolBar *chipToolBar = addToolBar(tr("Chip"));
    chipToolBar->setObjectName(QStringLiteral("chipToolBar"));
    chipToolBar->addAction(selectAct);
    chipToolBar->addAction(readAct);
    chipToolBar->addAction(writeAct);
}

void MainWindow::createSourceChangedBar()
{
    // A strip above the editor: it informs without stopping the user's work.
    sourceChangedBar = new QDockWidget(this);
    sourceChangedBar->setObjectName(QStringLiteral("sourceChangedBar"));
    sourceChangedBar->setWindowTitle(tr("File changed"));
    sourceChangedBar->setFeatures(QDockWidget::NoDockWidgetFeatures);
    sourceChangedBar->setTitleBarWidget(new QWidget(sourceChangedBar));
    auto *strip = new QFrame(sourceChangedBar);
    strip->setFrameShape(QFrame::StyledPanel);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, QColor(0xff, 0xf0, 0xb3));
    palette.setColor(QPalette::WindowText, Qt::black);
    strip->setPalette(palette);
    auto *layout = new QHBoxLayout(strip);
    lbSourceChanged = new QLabel(strip);
    lbSourceChanged->setObjectName(QStringLiteral("lbSourceChanged"));
    lbSourceChanged->setWordWrap(true);
    layout->addWidget(lbSourceChanged, 1);
    reloadAct = makeAction(this, "reloadAct", QString(), tr("&Reload"));
    reloadAct->setStatusTip(tr("Load the changed file again"));
    connect(reloadAct, SIGNAL(triggered()), this, SLOT(reloadFile()));
    auto *reloadButton = new QToolButton(strip);
    reloadButton->setObjectName(QStringLiteral("pbReload"));
    reloadButton->setDefaultAction(reloadAct);
    reloadButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(reloadButton);
    sourceChangedBar->setWidget(strip);
    addDockWidget(Qt::TopDockWidgetArea, sourceChangedBar);
    sourceChangedBar->hide();
}

namespace {

QLabel *makeLabel(const char *name, const QString &text, bool framed)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    if (framed) {
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMinimumWidth(valueLabelMinWidth);
    }
    return label;
}

} // namespace

void MainWindow::createStatusBar()
{
    lbChipTypeName = makeLabel("lbChipTypeName", tr("Chip:"), false);
    statusBar()->addPermanentWidget(lbChipTypeName);
    lbChipType = makeLabel("lbChipType", QStringLiteral("24c01"), true);
    statusBar()->addPermanentWidget(lbChipType);
    connect(eepromSize, SIGNAL(on_listWidget_click(QString)), this, SLOT(setChipType(QString)));

    lbAddressName = makeLabel("lbAddressName", tr("Address:"), false);
    statusBar()->addPermanentWidget(lbAddressName);
    lbAddress = makeLabel("lbAddress", QString(), true);
    statusBar()->addPermanentWidget(lbAddress);
    connect(hexEdit, SIGNAL(currentAddressChanged(qint64)), this, SLOT(setAddress(qint64)));

    lbSizeName = makeLabel("lbSizeName", tr("Size:"), false);
    statusBar()->addPermanentWidget(lbSizeName);
    lbSize = makeLabel("lbSize", QString(), true);
    statusBar()->addPermanentWidget(lbSize);
    connect(hexEdit, SIGNAL(currentSizeChanged(qint64)), this, SLOT(setSize(qint64)));

    lbOverwriteModeName = makeLabel("lbOverwriteModeName", tr("Mode:"), false);
    statusBar()->addPermanentWidget(lbOverwriteModeName);
    lbOverwriteMode = makeLabel("lbOverwriteMode", QString(), true);
    statusBar()->addPermanentWidget(lbOverwriteMode);

    setOverwriteMode(hexEdit->overwriteMode());

    statusBar()->showMessage(tr("Ready"), statusTimeout);
}

// ---- settings -------------------------------------------------------------------------

void MainWindow::readSettings()
{
    QSettings settings;
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QRect geometry =
        storedWindowGeometry(settings, screens, QPoint(200, 200), QSize(610, 460));
    move(geometry.topLeft());
    resize(geometry.size());

    for (const EditorSetting &setting : editorSettings()) {
        if (setting.apply)
            setting.apply(*hexEdit, readEditorSetting(settings, setting, optionsDialog->palette()));
    }
}

void MainWindow::writeSettings()
{
    QSettings settings;
    settings.setValue(QStringLiteral("pos"), pos());
    settings.setValue(QStringLiteral("size"), size());
}
