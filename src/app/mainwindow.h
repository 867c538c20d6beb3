#ifndef MAINWINDOW_H
#define MAINWINDOW_H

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
class Programmer;
class Counter;
class ChipSession;
struct ChipEvents;
struct ChipResult;
struct EEPROM;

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
    bool eventFilter(QObject *watched, QEvent *event) override;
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
    int readActBt();
    int writeActBt();
    void programmerActBt();
    void setValue(int);
    // The Chip menu: compare the chip with the editor or a file, erase it, check it is blank.
    int verifyActBt();
    int compareActBt();
    int eraseActBt();
    int blankActBt();
    // SPI flash (mainwindow_spi.cpp): reads the chip's ID and chooses its part.
    void spiDetectActBt();

public:
    // Used by the chip actions and by tests that drive the window; every action and
    // status label also carries its member name as object name.
    QHexEdit *editor() const { return hexEdit; }
    void loadFile(const QString &fileName);
    bool saveFile(const QString &fileName);
    // Writes the readable dump of the whole document or of the selection.
    bool saveReadableFile(const QString &fileName, bool selectionOnly);
    // For the chip write, before it takes the editor's bytes: false, after a warning, when
    // the document's file was changed by another program and its bytes are not known.
    bool checkSourceForChipWrite();

private:
    void init();
    void createActions();
    void createMenus();
    void createToolBars();
    void createStatusBar();
    void readSettings();
    void writeSettings();
    void setCurrentFile(const QString &fileName);
    void exportReadable(bool selectionOnly);
    // The chip engine's events wired to pr_error, the Programmer dialog and a.
    ChipEvents chipEvents();
    // The chip named by the label, or false with the reason in pr_error.
    bool lookUpChip(const QByteArray &name, EEPROM *eeprom_info);
    // The chip options of the settings (verify, fast write, bus speed) applied to a session.
    static void configureSession(ChipSession &session);
    // While a chip operation runs the window repaints but takes no input; the status
    // window's Cancel and closing the window ask the operation to stop.
    void beginChipWork();
    void endChipWork();
    // The frame of the Chip menu's actions: status window, connection, op, close.
    ChipResult runChipAction(const std::function<ChipResult(ChipSession &)> &op);
    // Its second half, shared with Read and Write: opens the prepared session's adapter and
    // runs op on it with the window held still, then closes and shows the lines gathered.
    // False when the adapter could not be opened; result holds why, or op's outcome.
    bool runOnAdapter(ChipSession &session, const ChipEvents &events, ChipResult *result,
                      const std::function<ChipResult(ChipSession &)> &op);
    // The selectable chip of the label, or null with the reason in the status window.
    const EEPROM *chosenChip();
    // SPI flash (mainwindow_spi.cpp): whether the label names an SPI part, and the chip
    // actions on it.
    enum class SpiWork
    {
        Read,
        Write,
        Verify,
        Compare,
        Erase,
        Blank
    };
    bool spiChosen() const;
    int spiAction(SpiWork work);

    bool chipBusy = false;
    bool cancelRequested = false;
    bool closeAfterChipWork = false;
    void createSourceChangedBar();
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
    QMenu *chipMenu = nullptr;
    QAction *reloadAct = nullptr;

    // Shown without a modal box when the loaded file changes underneath.
    QDockWidget *sourceChangedBar = nullptr;
    QLabel *lbSourceChanged = nullptr;

    QHexEdit *hexEdit = nullptr;
    OptionsDialog *optionsDialog = nullptr;
    SearchDialog *searchDialog = nullptr;
    qint64 pendingAddress = -1; // the address the label shows next, -1 when up to date
    EepromSize *eepromSize = nullptr;
    Programmer *programmer = nullptr;

    QLabel *lbChipType = nullptr, *lbChipTypeName = nullptr;
    QLabel *lbAddress = nullptr, *lbAddressName = nullptr;
    QLabel *lbOverwriteMode = nullptr, *lbOverwriteModeName = nullptr;
    QLabel *lbSize = nullptr, *lbSizeName = nullptr;
};

#endif // MAINWINDOW_H
