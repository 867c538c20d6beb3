/*
 * Ranks part names by closeness for suggestions. closest scores each distinct candidate by
 * case-insensitive edit distance from the trimmed name, sorts by that score and keeps the first
 * count. dashOrSlashSuffix is one SuffixRule for the header's longestPrefix.
 */
#include "programmer/partnumbers.h"

#include <QPair>

#include <algorithm>

namespace partnumbers {

namespace {

// Edits (insert, delete, replace) that turn a into b.
int editDistance(const QString &a, const QString &b)
{
    // Only one row of the table is kept: row[j] is the distance from a's first i characters to b's
    // first j, and diagonal carries the previous row's row[j-1]; e.g. 25C against 25X ends at 1.
    QVector<int> row(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

bool dashOrSlashSuffix(const QString &rest, const QString &)
{
    return rest.isEmpty() || rest.startsWith(QLatin1Char('-')) || rest.startsWith(QLatin1Char('/'));
}

QStringList closest(const QString &name, const QStringList &candidates, int count)
{
    const QString wanted = name.trimmed().toUpper();
    QVector<QPair<int, QString>> ranked;
    for (const QString &candidate : candidates) {
        // A name already ranked (case ignored) is skipped, so the spelling listed first is the one
        // returned.
        if (std::none_of(ranked.cbegin(), ranked.cend(), [&](const QPair<int, QString> &r) {
                return r.second.compare(candidate, Qt::CaseInsensitive) == 0;
            }))
            ranked.append({editDistance(wanted, candidate.toUpper()), candidate});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList names;
    for (int i = 0; i < ranked.size() && names.size() < count; ++i)
        names << ranked.at(i).second;
    return names;
}

} // namespace partnumbers
