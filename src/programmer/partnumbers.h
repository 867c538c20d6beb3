#ifndef PARTNUMBERS_H
#define PARTNUMBERS_H

// Looking up part tables by the number printed on a chip, for every table whose rows carry
// that number as `number`. Packages add a suffix (temperature, package, tape), so the row is
// the longest number the printed name starts with; what may follow it is each table's own rule.

#include <QString>
#include <QStringList>
#include <QVector>

namespace partnumbers {

// rest: what follows the number in the (trimmed, upper-case) name; number: the row's number.
using SuffixRule = bool (*)(const QString &rest, const QString &number);

// A suffix after '-' or '/', or none.
bool dashOrSlashSuffix(const QString &rest, const QString &number);

template <typename Part>
const Part *longestPrefix(const Part *table, int count, const QString &printed, SuffixRule allowed)
{
    const QString wanted = printed.trimmed().toUpper();
    const Part *best = nullptr;
    int bestLength = 0;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::fromLatin1(table[i].number);
        if (n.size() <= bestLength || !wanted.startsWith(n))
            continue;
        if (allowed(wanted.mid(n.size()), n)) {
            best = &table[i];
            bestLength = n.size();
        }
    }
    return best;
}

// Up to count of candidates closest to an unknown name by edit distance (case ignored), closest
// first and in the candidates' order among equals; a name listed twice counts once.
QStringList closest(const QString &name, const QStringList &candidates, int count);

// Rows whose number contains text (case ignored), in table order.
template <typename Part>
QVector<const Part *> containing(const Part *table, int count, const QString &text)
{
    QVector<const Part *> found;
    const QString wanted = text.trimmed();
    for (int i = 0; i < count; ++i) {
        if (QLatin1String(table[i].number).contains(wanted, Qt::CaseInsensitive))
            found << &table[i];
    }
    return found;
}

} // namespace partnumbers

#endif // PARTNUMBERS_H
