#include "deferrediconstyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

#include <memory>

namespace {

// Stands for a standard icon of the wrapped style and asks for it on first real use. Every
// copy of the icon shares what was looked up.
class DeferredIconEngine : public QIconEngine
{
public:
    DeferredIconEngine(QStyle *style, QStyle::StandardPixmap which, const QStyleOption *option)
        : m_lookup(std::make_shared<Lookup>())
    {
        m_lookup->style = style;
        m_lookup->which = which;
        // The option's common part (layout direction, palette) is all a standard icon reads;
        // the widget may be gone by the time of the lookup.
        if (option != nullptr)
            m_lookup->option = *option;
        m_lookup->hasOption = option != nullptr;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) const override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() const override { return icon().name(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }

    void virtual_hook(int id, void *data) override
    {
        // Asking whether the icon is empty must not look it up: the wrapped style has a
        // picture of its own for every deferred icon.
        if (id == IsNullHook) {
            *static_cast<bool *>(data) =
                (m_lookup->done || m_lookup->style.isNull()) && m_lookup->icon.isNull();
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }

private:
    struct Lookup
    {
        // Gone once the application changes its style; the icon is empty then.
        QPointer<QStyle> style;
        QStyle::StandardPixmap which = QStyle::SP_CustomBase;
        QStyleOption option;
        bool hasOption = false;
        QIcon icon;
        bool done = false;
    };

    const QIcon &icon() const
    {
        if (!m_lookup->done && m_lookup->style) {
            m_lookup->icon = m_lookup->style->standardIcon(
                m_lookup->which, m_lookup->hasOption ? &m_lookup->option : nullptr);
            m_lookup->done = true;
        }
        return m_lookup->icon;
    }

    std::shared_ptr<Lookup> m_lookup;
};

} // namespace

DeferredIconStyle::DeferredIconStyle(QStyle *base) : QProxyStyle(base) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap which, const QStyleOption *option,
                                      const QWidget *widget) const
{
    if (!isDeferred(which))
        return QProxyStyle::standardIcon(which, option, widget);
    return QIcon(new DeferredIconEngine(baseStyle(), which, option));
}

bool DeferredIconStyle::isDeferred(StandardPixmap which)
{
    switch (which) {
    case SP_DialogOkButton:
    case SP_DialogCancelButton:
    case SP_DialogHelpButton:
    case SP_DialogOpenButton:
    case SP_DialogSaveButton:
    case SP_DialogCloseButton:
    case SP_DialogApplyButton:
    case SP_DialogResetButton:
    case SP_DialogDiscardButton:
    case SP_DialogYesButton:
    case SP_DialogNoButton:
    case SP_ToolBarHorizontalExtensionButton:
    case SP_ToolBarVerticalExtensionButton:
        return true;
    default:
        return false;
    }
}
