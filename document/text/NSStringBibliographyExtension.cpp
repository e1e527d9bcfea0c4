/*
 * Compares a style name with fixed ones, exactly and with regard to case; no name passes both
 * tests.
 */
#include "NSStringBibliographyExtension.h"

#include <QStringList>

namespace tessaline {

bool isApaciteStyle(const QString &style)
{
    return style == QLatin1String("apacite");
}

bool isNaturalStyle(const QString &style)
{
    // Built once, on the first call.
    static const QStringList natural = {QStringLiteral("plainnat"), QStringLiteral("unsrtnat"),
                                        QStringLiteral("abbrvnat"), QStringLiteral("natbib")};
    return natural.contains(style);
}

} // namespace tessaline
