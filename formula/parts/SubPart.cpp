/*
 * Builds a part of two text slots and sets the second at the lower right of the first. The
 * constructor fills the slots in the order that base() and subscript() rely on for their casts,
 * and levels, rectangles and written forms go through those two accessors.
 */
#include "SubPart.h"

#include "SchemeClass_p.h"
#include "TextPart.h"

namespace tessaline {

CORE_DEFINE_CLASS(SubPart, SchemePart, "SubPart")
{
    registerSchemeClass(c);
}

SubPart::SubPart()
{
    for (PARTKIND kind : {PKIDENTIFIER, PKNAME}) {
        auto text = core::make<TextPart>();
        text->setKind(kind);
        text->setPresentation(true);
        appendPart(text);
    }
    // Needs both slots filled, as setLevel reaches the children through them.
    SubPart::setLevel(level());
    setKind(PKIDENTIFIER);
}

TextPart &SubPart::base() const
{
    return static_cast<TextPart &>(slot(0));
}

TextPart &SubPart::subscript() const
{
    return static_cast<TextPart &>(slot(1));
}

void SubPart::setLevel(int16_t level)
{
    base().setLevel(level);
    subscript().setLevel(int16_t(level + 1));
    Part::setLevel(level);
}

FloatSize SubPart::size()
{
    if (isSizeValid())
        return Part::size();
    const FloatSize b = base().size();
    const FloatSize s = subscript().size();
    const FloatRect baseRect{0, 0, b.width, b.height};
    // A 10 x 12 base and a 6 x 8 subscript put this at (10, 6), so the union is 16 x 14.
    const FloatRect subRect{b.width, 0.5f * b.height, s.width, s.height};
    setRects({baseRect, subRect});
    setSize(baseRect.unionRect(subRect).size);
    validateSize();
    return Part::size();
}

float SubPart::middleline()
{
    // Until rectangles are set, the base's own value is used without an offset.
    return _rects.empty() ? base().middleline() : _rects[0]->rect().origin.y + base().middleline();
}

float SubPart::ascender()
{
    return _rects.empty() ? base().ascender() : _rects[0]->rect().origin.y + base().ascender();
}

QString SubPart::mathml()
{
    return QStringLiteral("<ci><msub>") + base().mathml() + subscript().mathml() +
           QStringLiteral("</msub></ci>");
}

QString SubPart::latexRepresentation()
{
    return u'{' + base().latexRepresentation() + QStringLiteral("}_{") +
           subscript().latexRepresentation() + u'}';
}

} // namespace tessaline
