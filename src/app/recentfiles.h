#ifndef RECENTFILES_H
#define RECENTFILES_H

#include <QObject>
#include <QString>

class QAction;
class QMenu;

// File > Open Recent: the last files opened or saved, newest first, kept in the settings.
// Files that are gone are shown greyed; Clear List empties it.
class RecentFiles : public QObject
{
    Q_OBJECT

public:
    // Adds the Open Recent menu to menu, before the entry before (at the end when null).
    RecentFiles(QMenu *menu, QAction *before, QObject *parent);

    // path (canonical) was opened or saved: it goes first.
    void add(const QString &path);

    QMenu *menu() const { return m_menu; }

signals:
    void openRequested(const QString &path);

private:
    void fillMenu();
    void clear();
    void updateEnabled();

    QMenu *m_menu;
};

#endif // RECENTFILES_H
