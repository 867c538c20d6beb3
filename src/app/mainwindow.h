#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "programmer/chipfamily.h"
#include "programmer/eeprom.h"

#include <QByteArray>
#include <QFile>
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDockWidget;
class QDropEvent;
class QLabel;
class QMenu;
class QToolBar;
class QHexEdit;
class OptionsDialog;
class SearchDialog;
class EepromSize;
class Counter;
class ChipActions;
class BookmarkActions;
class GoToDialog;
class RecentFiles;

// State shared by the window and the chip code, as the application keeps it.
extern QByteArray buf;    // the EEPROM image; 65,536 bytes of 0xFF at start
extern QString chipname;  // chosen chip type, a copy of the chip label
extern uint32_t chipsize; // its size in bytes, 0 when not a selectable chip
extern QString pr_error;  // status text of the running chip action
extern Counter a;         // progress relay to the Programmer dialog

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow();

protected:
    // Status tips go through showStatusMessage, so they are read whole as well.
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    // Window, editor and dialogs
    void about();
    void dataChanged();
    void optionsAccepted();
    void findNext();
    void setAddress(qint64 address);
    void setOverwriteMode(bool mode);
    void showOptionsDialog();
    void showSearchDialog();
    void showGoToDialog();

    // Document files and readable dumps
    void open();
    bool save();
    bool saveAs();
    void saveSelectionToReadableFile();
    void saveToReadableFile();
    void sourceFileChanged();
    void reloadFile();

public slots:
    void setSize(qint64 size);

    // Chip actions (mainwindow_chip.cpp), thin over the chip engine
    void selectActBt();
    void setChipType(QString ch_type);
    // A chip found by the part search: a part number, the 24c1024 or the 24cm02.
    void setChipPart(const QString &number);
    // A 25xx / 95xx or 93Cxx part of the part search; a 93Cxx with an ORG pin asks for its
    // organisation first.
    void setSerialPart(const QString &number);
    int readActBt();
    int writeActBt();
    void programmerActBt();
    void setValue(int);
    // The Chip menu: compare the chip with the editor or a file, erase it, check it is blank.
    int verifyActBt();
    int compareActBt();
    int eraseActBt();
    int blankActBt();
    // Tells which chip is in the socket, without writing, in the status window.
    int detectActBt();

public:
    // Used by the chip actions and by tests that drive the window; every action and
    // status label also carries its member name as object name.
    QHexEdit *editor() const { return hexEdit; }
    void loadFile(const QString &fileName);
    // As File > Open does once a file is chosen: asks about unsaved edits first, and a file
    // that cannot be opened is refused with the same warning.
    void openFile(const QString &fileName);
    bool saveFile(const QString &fileName);
    // Writes the readable dump of the whole document or of the selection.
    bool saveReadableFile(const QString &fileName, bool selectionOnly);
    // For the chip write, before it takes the editor's bytes: false, after a warning, when
    // the document's file was changed by another program and its bytes are not known.
    bool checkSourceForChipWrite();
    // Before the document is replaced or the window closes: true when its edits may go (none,
    // saved or discarded), false when the user cancelled or the save failed.
    bool maybeSave();
    // The chip type as the status bar's chip label shows it.
    QString chipTypeLabel() const;
    // The chip chosen: set only by the chip choice, the part search, a file's size and
    // Detect. The label and the globals chipname and chipsize are copies of it.
    const ChosenChip &chosenChip() const { return chosen; }
    // The chosen 24Cxx row (a type of the Select list or a part number's), null for another
    // family or none.
    const EEPROM *labelChip() const;
    // Whether the opened file's size chose the type rather than the user; Write asks first.
    bool chipTypeChosenByFile() const { return chipTypeFromFile; }
    void chipTypeConfirmed() { chipTypeFromFile = false; }

private:
    static constexpr int statusTimeout = 2000;

    void init();
    // The options, find and chip choice dialogs, built when first asked for.
    OptionsDialog *options();
    SearchDialog *search();
    EepromSize *chipChoice();
    void createActions();
    void createMenus();
    void createToolBars();
    void createStatusBar();
    void readSettings();
    void writeSettings();
    void setCurrentFile(const QString &fileName);
    void exportReadable(bool selectionOnly);
    bool chipTypeFromFile = false;
    ChosenChip chosen;
    void createSourceChangedBar();
    // The chip actions' status tips name the chosen family: EEPROM or flash.
    void showChipTips(bool flash);
    // Makes chip the chosen one, after the question about the editor's edits; false when the
    // user kept them.
    bool useChip(const ChosenChip &chip);
    // Warns and returns false when the document's bytes cannot be trusted for writing target.
    bool checkSourceFor(const QString &target);

    QString curFile;
    QFile file;
    bool isUntitled = true;

    QMenu *fileMenu = nullptr;
    QMenu *editMenu = nullptr;
    QMenu *helpMenu = nullptr;

    QToolBar *fileToolBar = nullptr;
    QToolBar *editToolBar = nullptr;

    QAction *openAct = nullptr;
    QAction *readAct = nullptr;
    QAction *writeAct = nullptr;
    QAction *programmerAct = nullptr;
    QAction *selectAct = nullptr;
    QAction *saveAct = nullptr;
    QAction *saveAsAct = nullptr;
    QAction *saveReadable = nullptr;
    QAction *exitAct = nullptr;
    QAction *undoAct = nullptr;
    QAction *redoAct = nullptr;
    QAction *saveSelectionReadable = nullptr;
    QAction *aboutAct = nullptr;
    QAction *aboutQtAct = nullptr;
    QAction *optionsAct = nullptr;
    QAction *findAct = nullptr;
    QAction *findNextAct = nullptr;
    QAction *verifyAct = nullptr;
    QAction *compareAct = nullptr;
    QAction *eraseAct = nullptr;
    QAction *blankAct = nullptr;
    QAction *detectAct = nullptr;
    QMenu *chipMenu = nullptr;
    QAction *reloadAct = nullptr;
    QAction *goToAct = nullptr;
    GoToDialog *goToDialog = nullptr;
    BookmarkActions *bookmarkActions = nullptr;
    RecentFiles *recentFiles = nullptr;

    // Shown without a modal box when the loaded file changes underneath.
    QDockWidget *sourceChangedBar = nullptr;
    QLabel *lbSourceChanged = nullptr;

    QHexEdit *hexEdit = nullptr;
    OptionsDialog *optionsDialog = nullptr;
    SearchDialog *searchDialog = nullptr;
    qint64 pendingAddress = -1; // the address the label shows next, -1 when up to date
    EepromSize *eepromSize = nullptr;
    ChipActions *chipActions = nullptr;

    QLabel *lbChipType = nullptr, *lbChipTypeName = nullptr;
    QLabel *lbAddress = nullptr, *lbAddressName = nullptr;
    QLabel *lbOverwriteMode = nullptr, *lbOverwriteModeName = nullptr;
    QLabel *lbSize = nullptr, *lbSizeName = nullptr;
};

#endif // MAINWINDOW_H
