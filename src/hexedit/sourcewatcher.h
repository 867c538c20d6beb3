#ifndef SOURCEWATCHER_H
#define SOURCEWATCHER_H

#include <QObject>
#include <QString>

class QFileSystemWatcher;

// Notices when another program changes the file a document was loaded from. The state to
// compare with (device, inode, size and nanosecond modification time) is taken at load and
// again after each of the program's own saves, so those never count as changes. A file
// watcher reports changes at once; check() compares on demand, for file systems whose
// changes the watcher does not see. Nothing here runs per byte read.
class SourceWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SourceWatcher(QObject *parent = nullptr);

    // Watches path; the file that fd has open (the one just loaded) is the baseline.
    void watch(const QString &path, int fd);
    void stop();
    QString path() const { return m_path; }
    // The file's present state is the program's own doing: the new baseline.
    void acknowledge();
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

    QFileSystemWatcher *m_watcher = nullptr;
    QString m_path;
    State m_baseline;
    State m_reported;
};

#endif // SOURCEWATCHER_H
