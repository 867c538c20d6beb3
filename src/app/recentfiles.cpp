#include "app/recentfiles.h"

#include "app/settingsvalues.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

#include <algorithm>

RecentFiles::RecentFiles(QMenu *menu, QAction *before, QObject *parent) : QObject(parent)
{
    m_menu = new QMenu(tr("Open Rece&nt"), menu);
    m_menu->setObjectName(QStringLiteral("recentFilesMenu"));
    m_menu->setToolTipsVisible(true);
    m_menu->menuAction()->setObjectName(QStringLiteral("recentFilesMenuAct"));
    menu->insertMenu(before, m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &RecentFiles::fillMenu);
    updateEnabled();
}

void RecentFiles::add(const QString &path)
{
    if (path.isEmpty())
        return;
    QSettings settings;
    const QStringList before = readRecentFiles(settings);
    const QStringList after = withRecentFile(before, path);
    if (after != before)
        writeRecentFiles(settings, after);
    updateEnabled();
}

void RecentFiles::clear()
{
    QSettings settings;
    writeRecentFiles(settings, {});
    updateEnabled();
}

void RecentFiles::updateEnabled()
{
    m_menu->menuAction()->setEnabled(!readRecentFiles(QSettings()).isEmpty());
}

void RecentFiles::fillMenu()
{
    m_menu->clear();
    const QStringList files = readRecentFiles(QSettings());
    for (int i = 0; i < files.size(); ++i) {
        const QString &path = files.at(i);
        const QFileInfo info(path);
        // The name says enough, unless another file of the list has the same one.
        const bool sameName = std::count_if(files.begin(), files.end(), [&](const QString &f) {
                                  return QFileInfo(f).fileName() == info.fileName();
                              }) > 1;
        QString shown = sameName ? QDir::toNativeSeparators(path) : info.fileName();
        // &1 … &9, then &0 for the tenth.
        const QString number = QString::number((i + 1) % 10);
        auto *entry = new QAction(QLatin1Char('&') + number + QLatin1Char(' ') +
                                      shown.replace(QLatin1Char('&'), QLatin1String("&&")),
                                  m_menu);
        entry->setObjectName(QStringLiteral("recentFile") + QString::number(i + 1));
        entry->setStatusTip(QDir::toNativeSeparators(path));
        entry->setToolTip(QDir::toNativeSeparators(path));
        // A file that is gone, or is no file, stays listed but greyed: it may come back (a
        // removable disk).
        entry->setEnabled(info.isFile());
        connect(entry, &QAction::triggered, this, [this, path] { emit openRequested(path); });
        m_menu->addAction(entry);
    }
    m_menu->addSeparator();
    QAction *clearAct = m_menu->addAction(tr("&Clear List"), this, &RecentFiles::clear);
    clearAct->setObjectName(QStringLiteral("clearRecentFilesAct"));
    clearAct->setStatusTip(tr("Forget the files opened and saved recently"));
    clearAct->setEnabled(!files.isEmpty());
}
