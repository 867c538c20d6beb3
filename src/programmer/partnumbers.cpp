#include "programmer/partnumbers.h"

namespace partnumbers {

bool dashOrSlashSuffix(const QString &rest, const QString &)
{
    return rest.isEmpty() || rest.startsWith(QLatin1Char('-')) || rest.startsWith(QLatin1Char('/'));
}

} // namespace partnumbers
