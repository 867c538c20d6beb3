#ifndef CHECKSUMDIALOG_H
#define CHECKSUMDIALOG_H

#include <QDialog>
#include <QThreadPool>

#include <memory>

class QAction;
class QHexEdit;
class QLabel;
class QMainWindow;
class QProgressBar;
class QTableWidget;
class QTimer;

// The checksums of the editor's whole image and of its selection, kept up to date with
// edits. Large documents are read block by block and hashed on a worker thread, with
// progress, so the window never freezes; the values can be selected and copied.
class ChecksumDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ChecksumDialog(QHexEdit *hexEdit, QWidget *parent = nullptr);
    ~ChecksumDialog() override;

    // The Edit menu's action, which creates the dialog when first used.
    static QAction *makeAction(QMainWindow *window, QHexEdit *hexEdit);

    // True while a computation is under way.
    bool isBusy() const;
    // The shown values as text, one "range, name, value" a line.
    QString valuesText() const;

signals:
    // Every value shown is that of the current data and selection.
    void updated();

public slots:
    void copyValues();

private:
    struct Job;
    void scheduleUpdate();
    void start();
    void nextBlock();
    void finishRange();

    QHexEdit *m_hexEdit;
    QLabel *m_ranges;
    QTableWidget *m_table;
    QProgressBar *m_progress;
    QTimer *m_restart;
    QThreadPool m_pool;
    std::shared_ptr<Job> m_job;
    qint64 m_shownSelectionBegin = -1;
    qint64 m_shownSelectionEnd = -1;
};

#endif // CHECKSUMDIALOG_H
