/*
 * Lays out rows as a column, using a list of distances between their middle lines. size() runs
 * layout() when the stored size is invalid. layout() takes the list in _sublines or, when none is
 * set, passes the stack's own suggestion through useVectorSublines, the way a host's list comes
 * in. Row rectangles start at the left edge and are centred once the widest row is known.
 */
#include "StackPart.h"

#include "PartFactory.h"
#include "SchemeClass_p.h"

#include <platform/core/runtime/Exception.h>

#include <algorithm>

namespace tessaline {

CORE_DEFINE_CLASS(StackPart, SchemePart, "StackPart")
{
    registerSchemeClass(c);
}

const SchemeClass &StackPart::classDescription()
{
    static const SchemeClass description;
    return description;
}

StackPart::StackPart(int rows)
{
    // A negative count is checked as 0 and the loop then adds nothing, so StackPart(-1) has no
    // rows.
    CORE_ASSERT(PartFactory::allowsRowsColumns(std::max(0, rows), 1));
    for (int i = 0; i < rows; ++i)
        insertPartAtIndex(newRow(), i);
    setLevel(level());
}

StackPart::StackPart(const core::Ref<core::Array> &plain,
                     const core::Ref<core::Dictionary> &qualified)
{
    buildSlots(classDescription(), plain, qualified);
    setLevel(level());
}

VectorSublines StackPart::suggestedVectorSublines()
{
    const int n = numberOfParts();
    if (n == 0)
        return {{0, {0.0f}}};
    const float g = 0.2f * defaultFontSize();
    std::vector<float> lines;
    lines.reserve(size_t(n) + 1);
    float previous = 0, y = 0;
    // With g = 2 and two rows 10 high whose middle lines are at 5, the list becomes 5, 12, 5,
    // which adds up to the full height of 22.
    for (int i = 0; i < n; ++i) {
        Part &row = slot(i);
        const float h = row.size().height;
        const float m = row.middleline();
        y += m;
        lines.push_back(y - previous);
        previous = y;
        y = y - m + h + g;
    }
    y -= g;
    lines.push_back(y - previous);
    return {{n, std::move(lines)}};
}

void StackPart::useVectorSublines(const VectorSublines &sublines)
{
    const auto found = sublines.find(numberOfParts());
    if (found != sublines.end() && found->second.size() == size_t(numberOfParts()) + 1)
        _sublines = found->second;
    else
        _sublines.reset();
    invalidateSize();
}

FloatSize StackPart::size()
{
    if (!isSizeValid()) {
        layout();
        // Has to follow layout(), because useVectorSublines inside it invalidates the size again.
        validateSize();
    }
    return Part::size();
}

void StackPart::layout()
{
    clearDrawing();
    if (!_sublines)
        useVectorSublines(suggestedVectorSublines());
    const std::vector<float> lines = _sublines.value_or(std::vector<float>());
    const int n = numberOfParts();
    std::vector<FloatRect> rects;
    rects.reserve(size_t(n));
    float y = 0, width = 0;
    for (int i = 0; i < n && size_t(i) < lines.size(); ++i) {
        Part &row = slot(i);
        const FloatSize s = row.size();
        y += lines[size_t(i)];
        rects.push_back({0, y - row.middleline(), s.width, s.height});
        width = std::max(width, s.width);
    }
    for (FloatRect &rect : rects)
        rect.origin.x = (width - rect.width()) * 0.5f;
    setRects(rects);
    const float bottom = size_t(n) < lines.size() ? lines[size_t(n)] : 0.0f;
    setSize({width, std::max(0.0f, y + bottom)});
}

} // namespace tessaline
