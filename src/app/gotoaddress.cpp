#include "app/gotoaddress.h"

namespace GoToAddress {

namespace {

// Far beyond any document, and small enough that cursor ± value never overflows.
constexpr qint64 Limit = qint64(1) << 62;

int digitValue(QChar c, int base)
{
    const ushort u = c.toLower().unicode();
    int value = -1;
    if (u >= '0' && u <= '9')
        value = u - '0';
    else if (u >= 'a' && u <= 'f')
        value = u - 'a' + 10;
    return value < base ? value : -1;
}

// The value of digits in base, -1 when they are not all digits of it, -2 when too large.
qint64 number(QStringView digits, int base)
{
    if (digits.isEmpty())
        return -1;
    qint64 value = 0;
    for (const QChar c : digits) {
        const int d = digitValue(c, base);
        if (d < 0)
            return -1;
        if (value > (Limit - 1 - d) / base)
            return -2;
        value = value * base + d;
    }
    return value;
}

} // namespace

Target parse(const QString &text, qint64 cursor, qint64 size)
{
    QStringView rest = QStringView(text).trimmed();
    if (rest.isEmpty())
        return {Error::Empty};
    int sign = 0;
    if (rest.front() == QLatin1Char('+') || rest.front() == QLatin1Char('-')) {
        sign = rest.front() == QLatin1Char('+') ? 1 : -1;
        rest = rest.mid(1).trimmed();
    }
    qint64 value = -1;
    if (rest.startsWith(QLatin1Char('#')))
        value = number(rest.mid(1), 10);
    else if (rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = number(rest.mid(2), 16);
    else if (rest.endsWith(QLatin1Char('h'), Qt::CaseInsensitive))
        value = number(rest.chopped(1), 16);
    else
        value = number(rest, 16);
    if (value == -2)
        return {Error::TooLarge};
    if (value < 0)
        return {Error::NotANumber};

    const qint64 address = sign == 0 ? value : cursor + sign * value;
    if (size <= 0)
        return {Error::EmptyDocument, address};
    if (address < 0)
        return {Error::BeforeStart, address};
    if (address >= size)
        return {Error::PastEnd, address};
    return {Error::None, address};
}

} // namespace GoToAddress
