#include "mainwindow.h"

#include "app/bookmarkactions.h"
#include "app/checksumdialog.h"
#include "app/chipactions.h"
#include "app/counter.h"
#include "app/differenceactions.h"
#include "app/eepromsize.h"
#include "app/gotodialog.h"
#include "app/imagefileio.h"
#include "app/optionsdialog.h"
#include "app/pictures.h"
#include "app/programmer.h"
#include "app/recentfiles.h"
#include "app/regionspane.h"
#include "app/searchdialog.h"
#include "app/settingsvalues.h"
#include "app/startup.h"
#include "app/statusmessage.h"
#include "app/statusregistersdialog.h"
#include "files/safesave.h"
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
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

QByteArray buf(0x10000, char(0xFF));
QString chipname;
uint32_t chipsize = 0;
QString pr_error;
Counter a;

namespace {

constexpr int valueLabelMinWidth = 50;

} // namespace

MainWindow::MainWindow() : QMainWindow(nullptr)
{
    // Before anything opens the settings: a store that is no plain file is never touched.
    const QString settingsProblem = guardSettingsStore();
    setAcceptDrops(true);
    init();
    setCurrentFile(QString());
    if (!settingsProblem.isEmpty()) {
        // The path may be longer than the bar is wide: the tooltip holds the whole line.
        statusBar()->showMessage(settingsProblem);
        statusBar()->setToolTip(settingsProblem);
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // During a chip operation the user says whether to stop it (after its block, page or
    // sector, as Cancel does; the window closes once it has) or to let it run on.
    if (chipActions->busy()) {
        event->ignore();
        chipActions->askStopForClose();
        return;
    }
    if (!maybeSave()) {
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
    event->accept();
    if (maybeSave())
        loadFile(urls.first().toLocalFile());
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
    search()->findNext();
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

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        showStatusMessage(this, static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void MainWindow::setSize(qint64 size)
{
    lbSize->setText(QString::number(size));
}

void MainWindow::showOptionsDialog()
{
    options()->show();
}

void MainWindow::showSearchDialog()
{
    search()->present();
}

void MainWindow::showGoToDialog()
{
    if (goToDialog == nullptr)
        goToDialog = new GoToDialog(hexEdit, this);
    goToDialog->present();
}

// ---- assembly -------------------------------------------------------------------------

void MainWindow::init()
{
    setAttribute(Qt::WA_DeleteOnClose);

    // The options, find and chip choice dialogs are built when first asked for: their forms
    // cost a visible part of the start and load fonts of their own, and most runs open none.
    // The store gets every editor key now, as the options dialog's construction gives it.
    seedEditorSettings();

    isUntitled = true;

    hexEdit = new QHexEdit;
    hexEdit->setObjectName(QStringLiteral("hexEdit"));
    setCentralWidget(hexEdit);
    connect(hexEdit, SIGNAL(overwriteModeChanged(bool)), this, SLOT(setOverwriteMode(bool)));
    connect(hexEdit, SIGNAL(dataChanged()), this, SLOT(dataChanged()));
    connect(hexEdit, SIGNAL(sourceFileChanged()), this, SLOT(sourceFileChanged()));

    // The chip actions drive the status window's bar themselves; the counter a is a copy.
    chipActions = new ChipActions(this);

    createActions();
    createMenus();
    createToolBars();
    createSourceChangedBar();
    createStatusBar();

    // A flash image's regions beside the editor; its label comes after the status bar's own.
    auto *viewMenu = new QMenu(tr("&View"), this);
    viewMenu->setObjectName(QStringLiteral("viewMenu"));
    menuBar()->insertMenu(chipMenu->menuAction(), viewMenu);
    new RegionsPane(this, hexEdit, viewMenu);

    readSettings();

    setUnifiedTitleAndToolBarOnMac(true);

    hexEdit->setData(buf);
}

OptionsDialog *MainWindow::options()
{
    if (optionsDialog == nullptr) {
        optionsDialog = new OptionsDialog(this);
        connect(optionsDialog, SIGNAL(accepted()), this, SLOT(optionsAccepted()));
    }
    return optionsDialog;
}

SearchDialog *MainWindow::search()
{
    if (searchDialog == nullptr)
        searchDialog = new SearchDialog(hexEdit, this);
    return searchDialog;
}

EepromSize *MainWindow::chipChoice()
{
    if (eepromSize == nullptr) {
        eepromSize = new EepromSize(this);
        connect(eepromSize, &EepromSize::chipTypeChosen, this, &MainWindow::setChipType);
        connect(eepromSize, &EepromSize::partChosen, this, &MainWindow::setChipPart);
        connect(eepromSize, &EepromSize::serialPartChosen, this, &MainWindow::setSerialPart);
        connect(eepromSize, &EepromSize::detectRequested, this, &MainWindow::detectActBt);
    }
    return eepromSize;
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
    // Through the window's close, so that a running chip operation is asked about first.
    connect(exitAct, &QAction::triggered, this, &QWidget::close);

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
    // Ctrl+G, one of the usual Find Next keys, is Go to Address here.
    QList<QKeySequence> findNextKeys = QKeySequence::keyBindings(QKeySequence::FindNext);
    findNextKeys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_G));
    findNextAct->setShortcuts(findNextKeys);
    findNextAct->setStatusTip(tr("Find next occurrence of the searched pattern"));
    connect(findNextAct, SIGNAL(triggered()), this, SLOT(findNext()));

    goToAct = makeAction(this, "goToAct", QString(), tr("&Go to Address..."));
    goToAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    goToAct->setStatusTip(tr("Move the cursor to an address"));
    connect(goToAct, &QAction::triggered, this, &MainWindow::showGoToDialog);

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

    detectAct = makeAction(this, "detectAct", QString(), tr("&Detect"));
    detectAct->setStatusTip(tr("Tell which chip is in the socket, without writing"));
    connect(detectAct, &QAction::triggered, this, &MainWindow::detectActBt);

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
    recentFiles = new RecentFiles(fileMenu, saveAct, this);
    connect(recentFiles, &RecentFiles::openRequested, this, &MainWindow::openFile);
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
    editMenu->addAction(goToAct);
    bookmarkActions = new BookmarkActions(this, hexEdit, editMenu);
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
    chipMenu->addAction(detectAct);
    chipMenu->addSeparator();
    chipMenu->addAction(StatusRegistersDialog::makeAction(this));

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
    chosen.kind = ChipKind::I2cEeprom;
    chosen.eeprom = *selectableChip(lbChipType->text());
    statusBar()->addPermanentWidget(lbChipType);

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
            setting.apply(*hexEdit, readEditorSetting(settings, setting, dialogPalette()));
    }
}

void MainWindow::writeSettings()
{
    QSettings settings;
    settings.setValue(QStringLiteral("pos"), pos());
    settings.setValue(QStringLiteral("size"), size());
}
