#include "cli/climessages.h"

#include <climits>
#include <cstdio>

namespace {
// Longest piece of a rejected argument repeated in a message.
constexpr int quotedMax = 64;
} // namespace

void printErr(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    std::fprintf(stderr, "chipquill-cli: %s\n", qPrintable(line));
}

QString quoted(const QString &text)
{
    QString shown =
        text.size() > quotedMax ? text.left(quotedMax - 3) + QStringLiteral("...") : text;
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return QLatin1Char('\'') + shown + QLatin1Char('\'');
}

int fail(const ChipResult &result)
{
    printErr(result.message);
    return exitCode(result.status);
}

int refuse(const QString &text)
{
    return fail(ChipResult::failure(ChipStatus::Usage, text));
}

std::optional<uint32_t> parseNumber(const QString &text, bool *tooLarge)
{
    *tooLarge = false;
    const bool isHex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const QString digits = isHex ? text.mid(2) : text;
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool hexLetter = (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!digit && !(isHex && hexLetter))
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, isHex ? 16 : 10);
    if (!ok || value > UINT32_MAX) {
        *tooLarge = true; // only digits: too many of them
        return std::nullopt;
    }
    return uint32_t(value);
}

QString hex(uint32_t value, int width)
{
    return QStringLiteral("0x%1").arg(value, width, 16, QLatin1Char('0'));
}
