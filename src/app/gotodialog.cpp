#include "app/gotodialog.h"

#include "app/gotoaddress.h"
#include "qhexedit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString hex(qint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

} // namespace

GoToDialog::GoToDialog(QHexEdit *hexEdit, QWidget *parent) : QDialog(parent), m_hexEdit(hexEdit)
{
    setObjectName(QStringLiteral("GoToDialog"));
    setWindowTitle(tr("Go to Address"));
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(tr("Hex as the address column shows it: 1F0, 0x1F0 or 1F0h.\n"
                               "Decimal with a leading #: #496.\n"
                               "From the cursor: +10, -0x10 or +#16."),
                            this);
    hint->setObjectName(QStringLiteral("lbHint"));
    layout->addWidget(hint);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("leAddress"));
    m_address->setMaxLength(40);
    layout->addWidget(m_address);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lbMessage"));
    m_message->setWordWrap(true);
    // Room for the longest message from the start: the dialog does not grow while typing,
    // and a wrapped message must not squeeze the hint.
    m_message->setMinimumHeight(2 * m_message->fontMetrics().lineSpacing());
    hint->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(m_message);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Go"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("pbGo"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &GoToDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GoToDialog::reject);
    connect(m_address, &QLineEdit::textChanged, this, &GoToDialog::explain);
}

void GoToDialog::present()
{
    m_address->selectAll();
    m_address->setFocus();
    explain();
    open();
}

void GoToDialog::explain()
{
    using GoToAddress::Error;
    const qint64 size = m_hexEdit->size();
    const GoToAddress::Target target =
        GoToAddress::parse(m_address->text(), m_hexEdit->cursorPosition() / 2, size);
    QString text;
    switch (target.error) {
    case Error::None:
        text = tr("Goes to %1 (%2).").arg(hex(target.address)).arg(target.address);
        break;
    case Error::Empty:
        text = tr("The cursor is at %1; the last address is %2.")
                   .arg(hex(m_hexEdit->cursorPosition() / 2), hex(std::max<qint64>(size - 1, 0)));
        break;
    case Error::NotANumber:
        text = tr("Not an address: type hex digits (1F0, 0x1F0, 1F0h) or # and decimal digits "
                  "(#496).");
        break;
    case Error::TooLarge:
        text = tr("The number is too large for an address.");
        break;
    case Error::BeforeStart:
        text = tr("That is before the start of the document: the cursor is at %1.")
                   .arg(hex(m_hexEdit->cursorPosition() / 2));
        break;
    case Error::PastEnd:
        text = tr("%1 is past the end of the document: the last address is %2.")
                   .arg(hex(target.address), hex(size - 1));
        break;
    case Error::EmptyDocument:
        text = tr("The document is empty.");
        break;
    }
    const bool fine = target.error == Error::None || target.error == Error::Empty;
    m_message->setText(text);
    m_message->setStyleSheet(fine ? QString() : QStringLiteral("color: #b00020;"));
}

void GoToDialog::accept()
{
    const GoToAddress::Target target =
        GoToAddress::parse(m_address->text(), m_hexEdit->cursorPosition() / 2, m_hexEdit->size());
    if (target.error != GoToAddress::Error::None) {
        explain();
        if (target.error == GoToAddress::Error::Empty)
            m_message->setText(tr("Type an address first."));
        m_message->setStyleSheet(QStringLiteral("color: #b00020;"));
        m_address->setFocus();
        return;
    }
    m_hexEdit->setCursorPosition(target.address * 2);
    QDialog::accept();
    m_hexEdit->setFocus();
}
