#ifndef SOURCEWATCHER_H
#define SOURCEWATCHER_H

#include <QObject>
#include <QString>

class QFileSystemWatcher;

// Notices when another program changes the file a document was loaded from. The state to
// compare with (device, inode, size and nanosecond modification time) is taken at load and
// again after each of the program's own saves, so those never count as changes. A file
// watcher reports changes at once, also those too quick for the modification time to show;
// check() compares on demand, for file systems whose changes the watcher does not see.
// Nothing here runs per byte read.
class SourceWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SourceWatcher(QObject *parent = nullptr);

    // Watches path; the file that fd has open (the one just loaded) is the baseline.
    void watch(const QString &path, int fd);
    void stop();
    QString path() const { return m_path; }
    // The file's present state is the program's own doing: the new baseline. Watcher events
    // still pending from the program's own writes are dropped.
    void acknowledge();
    // The watcher saw the loaded file itself (not a file renamed over its name) being
    // written or its attributes changed since the load.
    bool sourceTouched() const { return m_touched; }
    // Whether the file differs from the baseline now; emits changed() once for each
    // differing state found.
    bool check();

signals:
    void changed();

private:
    struct State
    {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 mtimeSec = 0;
        qint64 mtimeNsec = 0;
        bool operator==(const State &o) const;
        bool operator!=(const State &o) const { return !(*this == o); }
    };
    static State stateOf(const QString &path);
    static State stateOf(int fd);
    void rearm();
    void startWatcher();
    void fileEvent();

    QFileSystemWatcher *m_watcher = nullptr;
    QString m_path;
    State m_baseline;
    State m_reported;
    State m_source; // the loaded file as opened
    bool m_touched = false;
};

#endif // SOURCEWATCHER_H
