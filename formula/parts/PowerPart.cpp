/*
 * Lays out a base with a raised exponent and answers the lines by which the whole part is aligned.
 * The size method places both rows and keeps their rectangles, and the middle line and ascender
 * are read from those, so layout must come first.
 */
#include "PowerPart.h"

#include "SchemeClass_p.h"
#include "SubPart.h"
#include "TextPart.h"

namespace tessaline {

CORE_DEFINE_CLASS(PowerPart, SchemePart, "PowerPart")
{
    registerSchemeClass(c);
}

namespace {

// Where a part lines up: its baseline, or its middle line without one.
float referenceLine(Part &part)
{
    return part.hasAscender() ? part.ascender() : part.middleline();
}

// False for a row of several parts or none; a subclass of the class asked for counts too.
bool holdsOnly(const Part &row, const core::Class *partClass)
{
    const auto *parent = dynamic_cast<const ParentPart *>(&row);
    if (!parent || parent->numberOfParts() != 1)
        return false;
    return parent->partAtIndex(0)->classObject()->isSubclassOfClass(partClass);
}

} // namespace

const SchemeClass &PowerPart::classDescription()
{
    static const SchemeClass description{2, {}, QStringLiteral("power")};
    return description;
}

PowerPart::PowerPart(const core::Ref<core::Array> &plain,
                     const core::Ref<core::Dictionary> &qualified)
{
    buildSlots(classDescription(), plain, qualified);
    // The rows must exist before the exponent can get its own level.
    PowerPart::setLevel(level());
}

void PowerPart::setLevel(int16_t level)
{
    // Each slot once: levelling every child first and the slots again would redo each
    // nested level over and over.
    for (qsizetype i = 0; i < numberOfParts(); ++i)
        slot(i).setLevel(int16_t(i == 1 ? level + 1 : level));
    Part::setLevel(level);
}

FloatSize PowerPart::size()
{
    if (isSizeValid())
        return Part::size();
    Part &b = base();
    Part &e = superscript();
    // Both sizes come before the reference lines, because a nested power or root knows its lines
    // only after its own layout.
    const FloatSize bs = b.size();
    const FloatSize es = e.size();
    const float a = referenceLine(b);
    const float c = b.hasCapHeight() ? b.capHeight() : a;
    const float fs = defaultFontSize();
    const float shift = holdsOnly(b, SubPart::staticClass()) ? -0.2f : 0.0f;
    float baseY = 0.7f * c + referenceLine(e) - a;
    float exponentY = 0;
    // A base taller than its exponent would start above the top edge: both move down.
    if (baseY < 0) {
        // With a and c 30 and an exponent line at 6, the base would start at -3. The exponent
        // moves to 3 instead and the distance stays 21.
        exponentY = -baseY;
        baseY = 0;
    }
    const FloatRect baseRect{0, baseY, bs.width, bs.height};
    const FloatRect exponentRect{bs.width + shift * fs, exponentY, es.width, es.height};
    std::vector<FloatRect> rects{baseRect, exponentRect};
    setRects(rects);
    setSize(baseRect.unionRect(exponentRect).size);
    validateSize();
    return Part::size();
}

float PowerPart::middleline()
{
    // No rectangles means no layout yet, and the answer is 0.
    if (_rects.empty())
        return 0;
    const FloatRect &rect = _rects[0]->rect();
    return rect.origin.y + 0.5f * rect.size.height;
}

float PowerPart::ascender()
{
    return _rects.empty() ? 0 : _rects[0]->rect().origin.y + base().ascender();
}

bool PowerPart::hasAscender()
{
    return holdsOnly(base(), TextPart::staticClass());
}

QString PowerPart::latexRepresentation()
{
    return u'{' + base().latexRepresentation() + QStringLiteral("}^{") +
           superscript().latexRepresentation() + u'}';
}

} // namespace tessaline
