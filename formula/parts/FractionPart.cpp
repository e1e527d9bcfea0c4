/*
 * Lays out and writes a fraction. The constructor builds two slots and passes the level down to
 * them; size() then measures both, centres the narrower one, stores their rectangles and the
 * rule's path, and marks the result valid so that later calls return the stored size. middleline()
 * reads the stored numerator rectangle, so it relies on size() having run.
 */
#include "FractionPart.h"

#include "SchemeClass_p.h"

#include <platform/ui/graphics/BezierPath.h>

#include <algorithm>
#include <cmath>

namespace tessaline {

CORE_DEFINE_CLASS(FractionPart, SchemePart, "FractionPart")
{
    registerSchemeClass(c);
}

const SchemeClass &FractionPart::classDescription()
{
    static const SchemeClass description{2, {}, QStringLiteral("divide")};
    return description;
}

FractionPart::FractionPart(const core::Ref<core::Array> &plain,
                           const core::Ref<core::Dictionary> &qualified)
{
    buildSlots(classDescription(), plain, qualified);
    // The slots must exist by now for the level to reach them.
    FractionPart::setLevel(level());
}

void FractionPart::setLevel(int16_t level)
{
    for (qsizetype i = 0; i < numberOfParts(); ++i)
        slot(i).setLevel(level);
    Part::setLevel(level);
}

FloatSize FractionPart::size()
{
    if (isSizeValid())
        return Part::size();
    const FloatSize n = enumerator().size();
    const FloatSize d = denominator().size();
    const float g = 0.4f * defaultFontSize();
    const float w = std::max(n.width, d.width);
    const FloatRect numeratorRect{(w - n.width) * 0.5f, 0, n.width, n.height};
    const FloatRect denominatorRect{(w - d.width) * 0.5f, n.height + g, d.width, d.height};
    setRects({numeratorRect, denominatorRect});
    // With fs 10 and a numerator 12.5 high the rule lies at ceil(12.5 + 2) = 15, while
    // middleline() gives the unrounded 14.5.
    const float y = std::ceil(n.height + 0.5f * g);
    auto rule = ui::BezierPath::bezierPath();
    rule->moveToPoint({0, double(y)});
    rule->lineToPoint({double(w), double(y)});
    setPath(rule);
    setSize({w, n.height + g + d.height});
    validateSize();
    return Part::size();
}

float FractionPart::middleline()
{
    if (_rects.empty())
        return 0;
    const FloatRect &numerator = _rects[0]->rect();
    return numerator.maxY() + 0.2f * defaultFontSize();
}

QString FractionPart::latexRepresentation()
{
    return QStringLiteral("\\frac{") + enumerator().latexRepresentation() + QStringLiteral("}{") +
           denominator().latexRepresentation() + u'}';
}

} // namespace tessaline
