#ifndef BOOKMARKACTIONS_H
#define BOOKMARKACTIONS_H

#include <QObject>
#include <QString>

class QAction;
class QHexEdit;
class QMainWindow;
class QMenu;

// Edit > Bookmarks: set and remove bookmarks at the cursor, step through them, name them and
// go to one from the list. A file's bookmarks are kept in the settings under its canonical
// path as they change and come back when it is opened again; a document that is no file yet
// (a chip read) keeps its bookmarks only in memory until it is saved.
class BookmarkActions : public QObject
{
    Q_OBJECT

public:
    // Adds the Bookmarks menu to menu.
    BookmarkActions(QMainWindow *window, QHexEdit *hexEdit, QMenu *menu);

    // The document was loaded from path (canonical): its stored bookmarks are shown.
    void fileOpened(const QString &path);
    // The document was saved as path (canonical): its bookmarks are kept for that file.
    void fileSaved(const QString &path);

    QMenu *menu() const { return m_menu; }

private:
    void store();
    void toggle();
    void step(bool forward);
    void name();
    void removeAtCursor();
    void clearAll();
    void fillMenu();
    qint64 cursorByte() const;
    void report(const QString &text);

    QMainWindow *m_window;
    QHexEdit *m_hexEdit;
    QMenu *m_menu;
    QAction *m_listStart; // the separator above the list
    QAction *m_listEnd;   // the separator below it
    QAction *m_removeAct;
    QAction *m_clearAct;
    QString m_path; // the file these bookmarks belong to; empty when none
    bool m_restoring = false;
};

#endif // BOOKMARKACTIONS_H
