/*
 * Lays out a radical sign around its argument and optional degree, and adds or removes the degree
 * slot. The number of slots alone decides whether there is a degree; layout, LaTeX and the
 * qualifier list all follow it. The size method also stores the alignment lines, so they are
 * current only after a layout.
 */
#include "RootPart.h"

#include "SchemeClass_p.h"

#include <platform/ui/graphics/BezierPath.h>

#include <algorithm>

namespace tessaline {

CORE_DEFINE_CLASS(RootPart, SchemePart, "RootPart")
{
    registerSchemeClass(c);
}

namespace {

int rootSlot(QStringView name)
{
    return name == u"degree" ? 1 : -1;
}

} // namespace

const SchemeClass &RootPart::classDescription()
{
    // The last value keeps slots in place: a degree read without an argument stays in slot 1, with
    // an empty row put in slot 0.
    static const SchemeClass description{
        1, {QStringLiteral("degree")}, QStringLiteral("root"), &rootSlot, true};
    return description;
}

RootPart::RootPart(const core::Ref<core::Array> &plain,
                   const core::Ref<core::Dictionary> &qualified)
{
    buildSlots(classDescription(), plain, qualified);
    RootPart::setLevel(level());
}

QStringList RootPart::qualifiers() const
{
    if (numberOfParts() == 2)
        return {QStringLiteral("degree")};
    return {};
}

Part *RootPart::degree() const
{
    return hasDegree() ? &slot(1) : nullptr;
}

void RootPart::upgrade()
{
    if (hasDegree())
        return;
    appendPart(newRow());
    // Levels are spread again so that the new row gets the degree's level.
    setLevel(level());
    partModified(true);
}

void RootPart::downgrade()
{
    if (!hasDegree())
        return;
    while (numberOfParts() > 1)
        removeLastPart();
    partModified(true);
}

void RootPart::setLevel(int16_t level)
{
    for (qsizetype i = 0; i < numberOfParts(); ++i)
        slot(i).setLevel(int16_t(i == 1 ? level + 1 : level));
    Part::setLevel(level);
}

FloatSize RootPart::size()
{
    if (isSizeValid())
        return Part::size();
    const float fs = defaultFontSize();
    const float w = 0.7f * fs;
    const float t = 0.2f * fs;
    const FloatSize as = argument().size();
    auto path = ui::BezierPath::bezierPath();
    FloatRect argumentRect;
    FloatSize size;
    if (!hasDegree()) {
        // With fs 20, w is 14 and t is 4. An argument of 30 by 20 sits at (14, 4), the part is 44
        // by 24, and the sign runs (0, 14), (3.5, 14), (7, 23), (14, 2), (43, 2).
        argumentRect = {w, t, as.width, as.height};
        size = {w + as.width, t + as.height};
        setRects({argumentRect});
        path->moveToPoint({0, double(t + 0.5f * as.height)});
        path->lineToPoint({double(0.25f * w), double(t + 0.5f * as.height)});
        path->lineToPoint({double(0.5f * w), double(size.height - 1.0f)});
        path->lineToPoint({double(w), double(0.5f * t)});
        path->lineToPoint({double(w + as.width - 1.0f), double(0.5f * t)});
    } else {
        const FloatSize ds = degree()->size();
        // How far the degree is taller than the room above the argument's middle. Either way its
        // bottom edge meets that middle: with t 4 and an argument 20 high the room is 14, so a
        // degree of 18 pushes the argument down to 8, while one of 10 starts at 4.
        const float d = ds.height - (0.5f * as.height + t);
        FloatRect degreeRect;
        FloatRect bounds;
        if (d > 0) {
            degreeRect = {0, 0, ds.width, ds.height};
            argumentRect = {ds.width + 0.5f * w, ds.height - 0.5f * as.height, as.width, as.height};
            bounds = degreeRect.unionRect(argumentRect);
        } else {
            degreeRect = {0, 0.5f * as.height + t - ds.height, ds.width, ds.height};
            argumentRect = {ds.width + 0.5f * w, t, as.width, as.height};
            bounds =
                degreeRect.unionRect(argumentRect).unionRect({ds.width + 0.5f * w, 0, as.width, t});
        }
        size = {bounds.maxX(), bounds.maxY()};
        // In slot order, argument first, because drawing pairs rectangles with children by index.
        setRects({argumentRect, degreeRect});
        // The hook reaches back under the degree by at most half its width. With w 14 and a degree
        // 6 wide, k is 3 and the start would be -0.5, so it is held at 0.
        const float k = std::min(0.5f * w, 0.5f * ds.width);
        const float y0 = degreeRect.maxY();
        const float top = argumentRect.origin.y - 0.5f * t;
        path->moveToPoint({double(std::max(0.0f, ds.width - k - 0.25f * w)), double(y0)});
        path->lineToPoint({double(ds.width - k), double(y0)});
        path->lineToPoint({double(ds.width), double(size.height - 1.0f)});
        path->lineToPoint({double(ds.width + 0.25f * w), double(top)});
        path->lineToPoint({double(argumentRect.maxX()), double(top)});
    }
    setPath(path);
    // Read after the argument's own layout and moved by its place in this part.
    _ascender = argumentRect.origin.y + argument().ascender();
    _middleline = argumentRect.origin.y + argument().middleline();
    _hasAscender = argument().hasAscender();
    setSize(size);
    validateSize();
    return Part::size();
}

QString RootPart::latexRepresentation()
{
    if (hasDegree())
        return QStringLiteral("\\sqrt[") + degree()->latexRepresentation() + QStringLiteral("]{") +
               argument().latexRepresentation() + u'}';
    return QStringLiteral("\\sqrt{") + argument().latexRepresentation() + u'}';
}

} // namespace tessaline
