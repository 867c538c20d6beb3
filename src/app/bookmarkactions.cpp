#include "app/bookmarkactions.h"
#include "app/statusmessage.h"

#include "app/settingsvalues.h"
#include "bookmarks.h"
#include "qhexedit.h"

#include <QAction>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>

namespace {

constexpr int messageTimeout = 5000;

QString hex(qint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

// A menu entry's text: the address, then the name; an & in the name stays an &.
QString entryText(qint64 address, const QString &name)
{
    QString text = hex(address);
    if (!name.isEmpty())
        text +=
            QStringLiteral("   ") + QString(name).replace(QLatin1Char('&'), QLatin1String("&&"));
    return text;
}

QAction *makeAction(QObject *parent, const char *objectName, const QString &text)
{
    auto *action = new QAction(text, parent);
    action->setObjectName(QLatin1String(objectName));
    return action;
}

} // namespace

BookmarkActions::BookmarkActions(QMainWindow *window, QHexEdit *hexEdit, QMenu *menu)
    : QObject(window), m_window(window), m_hexEdit(hexEdit)
{
    m_menu = menu->addMenu(tr("&Bookmarks"));
    m_menu->setObjectName(QStringLiteral("bookmarksMenu"));
    m_menu->menuAction()->setObjectName(QStringLiteral("bookmarksMenuAct"));

    auto *toggleAct = makeAction(window, "toggleBookmarkAct", tr("&Toggle Bookmark"));
    toggleAct->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_B), QKeySequence(Qt::CTRL | Qt::Key_F2)});
    toggleAct->setStatusTip(tr("Set a bookmark at the cursor, or remove the one there"));
    connect(toggleAct, &QAction::triggered, this, &BookmarkActions::toggle);

    auto *nameAct = makeAction(window, "nameBookmarkAct", tr("&Name Bookmark..."));
    nameAct->setStatusTip(tr("Name the bookmark at the cursor, setting one if there is none"));
    connect(nameAct, &QAction::triggered, this, &BookmarkActions::name);

    auto *nextAct = makeAction(window, "nextBookmarkAct", tr("Ne&xt Bookmark"));
    nextAct->setShortcut(QKeySequence(Qt::Key_F2));
    nextAct->setStatusTip(tr("Move the cursor to the next bookmark"));
    connect(nextAct, &QAction::triggered, this, [this] { step(true); });

    auto *previousAct = makeAction(window, "previousBookmarkAct", tr("Pre&vious Bookmark"));
    previousAct->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F2));
    previousAct->setStatusTip(tr("Move the cursor to the previous bookmark"));
    connect(previousAct, &QAction::triggered, this, [this] { step(false); });

    m_removeAct = makeAction(window, "removeBookmarkAct", tr("&Remove Bookmark"));
    m_removeAct->setStatusTip(tr("Remove the bookmark at the cursor"));
    connect(m_removeAct, &QAction::triggered, this, &BookmarkActions::removeAtCursor);

    m_clearAct = makeAction(window, "clearBookmarksAct", tr("&Clear Bookmarks..."));
    m_clearAct->setStatusTip(tr("Remove every bookmark of the document"));
    connect(m_clearAct, &QAction::triggered, this, &BookmarkActions::clearAll);

    m_menu->addAction(toggleAct);
    m_menu->addAction(nameAct);
    m_menu->addAction(nextAct);
    m_menu->addAction(previousAct);
    m_listStart = m_menu->addSeparator();
    m_listEnd = m_menu->addSeparator();
    m_menu->addAction(m_removeAct);
    m_menu->addAction(m_clearAct);
    connect(m_menu, &QMenu::aboutToShow, this, &BookmarkActions::fillMenu);

    // The editor empties the bookmarks right after it announces a new document: by then
    // they belong to no file, so the stored ones stay.
    connect(hexEdit, &QHexEdit::documentReplaced, this, [this] { m_path.clear(); });
    connect(hexEdit->bookmarks(), &Bookmarks::changed, this, &BookmarkActions::store);
}

void BookmarkActions::fileOpened(const QString &path)
{
    m_path = path;
    QSettings settings;
    m_restoring = true;
    m_hexEdit->bookmarks()->setMarks(readBookmarks(settings, path));
    m_restoring = false;
}

void BookmarkActions::fileSaved(const QString &path)
{
    m_path = path;
    store();
}

void BookmarkActions::store()
{
    if (m_path.isEmpty() || m_restoring)
        return;
    QSettings settings;
    writeBookmarks(settings, m_path, m_hexEdit->bookmarks()->marks());
}

qint64 BookmarkActions::cursorByte() const
{
    return m_hexEdit->cursorPosition() / 2;
}

void BookmarkActions::report(const QString &text)
{
    showStatusMessage(m_window, text, messageTimeout);
}

void BookmarkActions::toggle()
{
    const qint64 at = cursorByte();
    if (at >= m_hexEdit->size()) {
        report(tr("A bookmark needs a byte: the cursor is past the end"));
        return;
    }
    Bookmarks *bookmarks = m_hexEdit->bookmarks();
    if (bookmarks->contains(at)) {
        bookmarks->remove(at);
        report(tr("Bookmark at %1 removed").arg(hex(at)));
    } else if (bookmarks->set(at)) {
        report(tr("Bookmark set at %1").arg(hex(at)));
    } else {
        report(tr("No bookmark set: a document holds at most %1").arg(Bookmarks::MaxCount));
    }
}

void BookmarkActions::step(bool forward)
{
    const Bookmarks *bookmarks = m_hexEdit->bookmarks();
    const qint64 at = cursorByte();
    const qint64 size = m_hexEdit->size();
    const qint64 target = forward ? bookmarks->next(at, size) : bookmarks->previous(at, size);
    if (target < 0) {
        report(tr("The document has no bookmarks"));
        return;
    }
    m_hexEdit->setCursorPosition(target * 2);
    const QString name = bookmarks->name(target);
    report(name.isEmpty() ? tr("Bookmark at %1").arg(hex(target))
                          : tr("Bookmark at %1: %2").arg(hex(target), name));
}

void BookmarkActions::name()
{
    const qint64 at = cursorByte();
    if (at >= m_hexEdit->size()) {
        report(tr("A bookmark needs a byte: the cursor is past the end"));
        return;
    }
    Bookmarks *bookmarks = m_hexEdit->bookmarks();
    if (!bookmarks->contains(at) && bookmarks->count() >= Bookmarks::MaxCount) {
        report(tr("No bookmark set: a document holds at most %1").arg(Bookmarks::MaxCount));
        return;
    }
    bool ok = false;
    const QString text = QInputDialog::getText(m_window, tr("Name Bookmark"),
                                               tr("Name of the bookmark at %1:").arg(hex(at)),
                                               QLineEdit::Normal, bookmarks->name(at), &ok);
    if (ok)
        bookmarks->set(at, text.simplified());
}

void BookmarkActions::removeAtCursor()
{
    const qint64 at = cursorByte();
    if (!m_hexEdit->bookmarks()->contains(at)) {
        report(tr("No bookmark at the cursor"));
        return;
    }
    m_hexEdit->bookmarks()->remove(at);
    report(tr("Bookmark at %1 removed").arg(hex(at)));
}

void BookmarkActions::clearAll()
{
    Bookmarks *bookmarks = m_hexEdit->bookmarks();
    if (bookmarks->isEmpty())
        return;
    const auto answer =
        QMessageBox::question(m_window, tr("Clear Bookmarks"),
                              tr("Remove the document's bookmarks (%1)?").arg(bookmarks->count()),
                              QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        bookmarks->clear();
}

void BookmarkActions::fillMenu()
{
    // The entries between the two separators are the list, made anew each time it opens.
    const QList<QAction *> all = m_menu->actions();
    for (int i = all.indexOf(m_listStart) + 1; i < all.indexOf(m_listEnd); ++i)
        delete all.at(i);
    const Bookmarks *bookmarks = m_hexEdit->bookmarks();
    const qint64 size = m_hexEdit->size();
    const qint64 at = cursorByte();
    if (bookmarks->isEmpty()) {
        auto *none = new QAction(tr("No bookmarks"), m_menu);
        none->setEnabled(false);
        m_menu->insertAction(m_listEnd, none);
    }
    for (const Bookmarks::Mark &mark : bookmarks->marks()) {
        auto *entry = new QAction(entryText(mark.address, mark.name), m_menu);
        // A bookmark past the end (the document shrank) stays, but leads nowhere.
        entry->setEnabled(mark.address < size);
        const qint64 address = mark.address;
        connect(entry, &QAction::triggered, this, [this, address] {
            m_hexEdit->setCursorPosition(address * 2);
            m_hexEdit->setFocus();
        });
        m_menu->insertAction(m_listEnd, entry);
    }
    m_removeAct->setEnabled(bookmarks->contains(at));
    m_clearAct->setEnabled(!bookmarks->isEmpty());
}
