#include "app/statusmessage.h"

#include <QMainWindow>
#include <QSizeGrip>
#include <QStatusBar>
#include <QVariant>
#include <algorithm>

namespace {
// The bar's own margins around its message, as its style draws them.
constexpr int messageMargins = 18;
const char hiddenForMessage[] = "chipquillHiddenForMessage";
const char longMessage[] = "chipquillLongMessage";

QList<QWidget *> barWidgets(const QStatusBar *bar)
{
    QList<QWidget *> widgets;
    for (QWidget *w : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<QSizeGrip *>(w) && !w->isWindow())
            widgets << w;
    }
    return widgets;
}

void restoreWidgets(QStatusBar *bar)
{
    for (QWidget *w : barWidgets(bar)) {
        if (w->property(hiddenForMessage).toBool()) {
            w->setProperty(hiddenForMessage, QVariant());
            w->show();
        }
    }
    if (bar->property(longMessage).isValid()) {
        bar->setToolTip(QString());
        bar->setProperty(longMessage, QVariant());
    }
}
} // namespace

int statusMessageRoom(const QStatusBar *bar)
{
    int right = bar->width();
    for (QWidget *w : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->isVisibleTo(bar->window()) && !w->isWindow() &&
            w->property(hiddenForMessage).isNull())
            right = std::min(right, w->x());
    }
    return right - messageMargins;
}

void showStatusMessage(QMainWindow *window, const QString &text, int timeout)
{
    QStatusBar *bar = window->statusBar();
    if (!bar->property("chipquillWatched").toBool()) {
        bar->setProperty("chipquillWatched", true);
        // Any other message (a menu's status tip, the timeout's end) gives the labels back.
        QObject::connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString &shown) {
            if (shown != bar->property(longMessage).toString())
                restoreWidgets(bar);
        });
    }
    restoreWidgets(bar);
    const QFontMetrics metrics = bar->fontMetrics();
    const int width = metrics.horizontalAdvance(text);
    if (!bar->isVisible() || width <= statusMessageRoom(bar)) {
        bar->showMessage(text, timeout);
        return;
    }
    // The labels are there to be seen again; the message is gone once it times out.
    int whole = bar->width() - messageMargins;
    for (QWidget *w : barWidgets(bar)) {
        if (w->isVisible()) {
            w->setProperty(hiddenForMessage, true);
            w->hide();
        }
    }
    for (QSizeGrip *grip : bar->findChildren<QSizeGrip *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (grip->isVisible())
            whole -= grip->width();
    }
    QString shown = text;
    if (width > whole) {
        shown = metrics.elidedText(text, Qt::ElideRight, whole);
        bar->setToolTip(text);
    }
    bar->setProperty(longMessage, shown);
    bar->showMessage(shown, timeout);
}
