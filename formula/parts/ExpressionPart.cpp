/*
 * Lays out, measures and draws a horizontal row of formula parts, and fills the row from MathML.
 * size() is the entry to the layout: while the stored size is not valid it runs layOut(), which
 * measures the children from left to right and then places them vertically. The layout leaves its
 * results in members: the children's frames relative to the row, the baseline or middle line, and
 * the margin of the equal sign. ascender(), middleline() and the drawing only read those members,
 * so size() has to be asked before them once the row has changed.
 */
#include "ExpressionPart.h"

#include "TextPart.h"

#include <formula/mathml/MathMLParser.h>
#include <formula/tables/Operator.h>

#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/Color.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>

#include <QVarLengthArray>

#include <cmath>

namespace tessaline {

CORE_DEFINE_CLASS(ExpressionPart, ParentPart, "ExpressionPart")
{
    c.method("mathml", &ExpressionPart::mathml);
    c.method("setMathml:", &ExpressionPart::setMathml);
    c.method("latexRepresentation", &ExpressionPart::latexRepresentation);
}

ExpressionPart::ExpressionPart() = default;

ExpressionPart::~ExpressionPart() = default;

void ExpressionPart::setMathml(const QString &mathml)
{
    setParts(MathMLParser::partsForSequence(mathml));
    partModified(true);
}

FloatSize ExpressionPart::size()
{
    if (!isSizeValid())
        layOut();
    return Part::size();
}

namespace {

// Text parts have no subclasses: their class object tells them apart without a cast search.
TextPart *asTextPart(Part *part)
{
    // The comparison is exact: a subclass of TextPart would give null here, although a
    // dynamic_cast would find it.
    return part->classObject() == TextPart::staticClass() ? static_cast<TextPart *>(part) : nullptr;
}

bool isEqualSign(Part *part)
{
    const TextPart *text = asTextPart(part);
    // Only a text of exactly this one character counts, whatever the part's kind; "==" does not.
    return text && text->contents().size() == 1 && text->contents().front() == u'=';
}

// Only text parts are operators.
bool isRelation(Part *part)
{
    if (part->kind() != PKOPERATOR)
        return false;
    const TextPart *text = asTextPart(part);
    return text && text->isRelation();
}

} // namespace

void ExpressionPart::layOut()
{
    const float fs = defaultFontSize();
    if (isEmpty()) {
        _rects.clear();
        // With fs = 30 the box is 20 wide and 30 high, its baseline at 27 and its middle line at
        // 15.
        const FloatSize size{2.0f * fs / 3.0f, fs};
        _ascender = fs - 3.0f;
        _middleline = size.height * 0.5f;
        _hasAscender = true;
        // A margin from an earlier layout must not outlive the children it was measured on.
        _leftMarginToCompareSymbol.reset();
        setSize(size);
        validateSize();
        return;
    }

    // Horizontal pass: the frames side by side, the tallest baseline and middle line.
    float width = 0.0f;
    float maxAscender = 0.0f;   // A: among the children with a baseline
    float maxMiddleline = 0.0f; // M: among those without
    std::optional<float> compareSymbol;
    // Each child's line, asked once: the vertical pass places by it.
    struct Line
    {
        Part *part;
        bool hasAscender;
        float line; // the ascender, else the middle line
    };
    // All children are collected before any is measured, because the gap after a child depends on
    // the kind of the next one.
    QVarLengthArray<Line, 32> lines;
    for (const core::Id &child : *_parts) {
        auto *part = static_cast<Part *>(child.get());
        lines.push_back({part, false, 0.0f});
    }
    const qsizetype count = lines.size();
    std::vector<FloatRect> rects;
    rects.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        Line &line = lines[i];
        Part *child = line.part;
        // The size comes before the lines: a child that is itself a row reports the lines of its
        // last layout, and size() is what renews them.
        const FloatSize size = child->size();
        rects.push_back(FloatRect({width, 0.0f}, size));
        if (isEqualSign(child))
            compareSymbol = width;
        line.hasAscender = child->hasAscender();
        if (line.hasAscender) {
            line.line = child->ascender();
            maxAscender = std::max(maxAscender, line.line);
        } else {
            line.line = child->middleline();
            maxMiddleline = std::max(maxMiddleline, line.line);
        }
        width += size.width;
        // The last child adds no gap. Two identifiers 10 and 12 wide at fs = 20 give 10 + 4 + 12 =
        // 26.
        if (i + 1 < count)
            width += displacementBetweenAnd(child, lines[i + 1].part);
    }
    _leftMarginToCompareSymbol = compareSymbol;

    // Vertical pass: the axis a baseline implies lies 0.2 fs above it.
    const float axis = maxAscender - 0.2f * fs;
    const bool onMiddleLines = maxMiddleline > axis;
    FloatRect bounds;
    float heightBeforeRounding = 0.0f;
    for (qsizetype i = 0; i < count; ++i) {
        const Line &line = lines[i];
        float y;
        if (onMiddleLines)
            y = line.hasAscender ? (maxMiddleline - axis) + maxAscender - line.line
                                 : maxMiddleline - line.line;
        else
            y = line.hasAscender ? maxAscender - line.line : axis - line.line;
        FloatRect &rect = rects[size_t(i)];
        rect.origin.y = y;
        bounds = bounds.unionRect(rect);
        // The rounded height goes into the next union. Heights 10.4 and 10.8, both at y = 0, give
        // 11 here after the second child, since the first was already rounded up to 11.
        heightBeforeRounding = bounds.size.height;
        bounds.size.height = std::ceil(bounds.size.height);
    }
    setRects(rects);
    // In the first case _ascender keeps its old value; _hasAscender being false makes an enclosing
    // row use the middle line instead.
    if (onMiddleLines) {
        _middleline = maxMiddleline;
        _hasAscender = false;
    } else {
        _ascender = maxAscender;
        _hasAscender = true;
        _middleline = heightBeforeRounding * 0.5f;
    }
    setSize({width, bounds.size.height});
    validateSize();
}

bool ExpressionPart::hasCapHeight()
{
    return numberOfParts() == 1 && childAt(0)->hasCapHeight();
}

float ExpressionPart::capHeight()
{
    return hasCapHeight() ? childAt(0)->capHeight() : Part::capHeight();
}

bool ExpressionPart::isSubPart() const
{
    // The class is found by its name, and the answer is false when no such class is registered.
    const core::Class *subPart = core::Class::named(QStringLiteral("SubPart"));
    return subPart && numberOfParts() == 1 && childAt(0)->classObject()->isSubclassOfClass(subPart);
}

bool ExpressionPart::isTextPart() const
{
    return isEmpty() || (numberOfParts() == 1 && asTextPart(childAt(0)));
}

float ExpressionPart::displacementBetweenAnd(Part *left, Part *right) const
{
    const PARTKIND a = left->kind();
    const PARTKIND b = right->kind();
    if (a == PKIDENTIFIER) {
        if (b == PKIDENTIFIER)
            return identifierShift();
        if (b == PKOPERATOR && isRelation(right))
            return relationShift();
        return operatorShift();
    }
    // A relation gets its wide gap on the left only after an identifier, and on the right only
    // before the four kinds listed. At fs = 20, "x = 3" has 24 on both sides, but "3 = x" has 8
    // before the sign and 24 after it.
    if (a == PKOPERATOR &&
        (b == PKUNKNOWN || b == PKIDENTIFIER || b == PKNUMBER || b == PKFUNCTION))
        return isRelation(left) ? relationShift() : operatorShift();
    return operatorShift();
}

std::optional<float> ExpressionPart::leftMarginToCompareSymbol()
{
    size();
    return _leftMarginToCompareSymbol;
}

void ExpressionPart::drawWithFrameInView(const FloatRect &frame)
{
    if (isFocused())
        drawBackgroundInView(frame);
    else if (isEmpty())
        drawDashedFrameInView(frame);
    // The children may have changed since the last layout; one that has no frame yet is not drawn.
    const size_t drawn = std::min(_rects.size(), size_t(numberOfParts()));
    for (size_t i = 0; i < drawn; ++i)
        childAt(qsizetype(i))
            ->drawWithFrameInView(_rects[i]->rect().offsetBy(frame.origin.x, frame.origin.y));
    if (status() != CACTIVATED)
        return;
    // The cursor stands in the gap, a third of the way from the left neighbour.
    float x = frame.origin.x;
    // k is the child left of the cursor, -1 at the start of the row, where the cursor stays on the
    // left edge.
    const qsizetype k = _currentIndex - 1;
    if (k >= 0 && size_t(k) < drawn) {
        // If the left neighbour ends at 30 and the next child begins at 36, the cursor is drawn at
        // 32; after the last child it stands on that child's right edge.
        x = frame.origin.x + _rects[size_t(k)]->rect().maxX();
        if (size_t(k + 1) < drawn)
            x += (frame.origin.x + _rects[size_t(k + 1)]->rect().minX() - x) / 3.0f;
    }
    ui::Color::redColor()->set();
    ui::BezierPath::strokeLineFromPointToPoint({double(x), double(frame.minY())},
                                               {double(x), double(frame.maxY())});
}

} // namespace tessaline
