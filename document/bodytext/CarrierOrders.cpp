/*
 * Holds the two lists that the reader and the save path loop over. One names classes to look up,
 * the other attributes to search the text for, so neither can stand in for the other, even
 * reordered.
 */
#include "CarrierOrders.h"

#include <document/text/TextAttributeNames.h>

namespace tessaline {

const QStringList &propertyCarrierWakeUpOrder()
{
    static const QStringList order = {
        QStringLiteral("TheoremCarrier"), QStringLiteral("EmphasisCarrier"),
        QStringLiteral("FormulaCarrier"), QStringLiteral("EnumerateCarrier"),
        QStringLiteral("FigureCarrier"),  QStringLiteral("WrapperCarrier")};
    return order;
}

const QStringList &propertyCarrierShutdownOrder()
{
    static const QStringList order = {QYEmphasisAttributeName, QYTheoremAttributeName,
                                      QYFormulaAttributeName,  QYEnumerateAttributeName,
                                      QYFigureAttributeName,   QYWrapperAttributeName};
    return order;
}

} // namespace tessaline
