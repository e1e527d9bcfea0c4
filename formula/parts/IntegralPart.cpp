/*
 * Lays out and draws an integral whose sign grows with its content. size() measures the slots and
 * the separate differential part, derives the sign's height and the reference line, stores the
 * rectangles, and has placeSign() stack the glyph pieces. middleline(), ascender() and drawing
 * read what it stored, so they depend on it having run. The differential part is not a slot, so
 * level, font size and the text formula flag are handed to it separately, and it is drawn after
 * the slots.
 */
#include "IntegralPart.h"

#include "SchemeClass_p.h"
#include "TextPart.h"

#include <algorithm>
#include <cmath>

namespace tessaline {

CORE_DEFINE_CLASS(IntegralPart, SchemePart, "IntegralPart")
{
    registerSchemeClass(c);
}

namespace {

constexpr ui::Glyph upperPiece = 71;
constexpr ui::Glyph lowerPiece = 72;
constexpr ui::Glyph extensionPiece = 147;

// The indices must agree with bvar(), lowlimit() and uplimit() and with the slots setLevel()
// treats as limits; an unknown name gives -1.
int integralSlot(QStringView name)
{
    if (name == u"bvar")
        return 1;
    if (name == u"lowlimit")
        return 2;
    if (name == u"uplimit")
        return 3;
    return -1;
}

// For an integral nested in a slot both values are set by its size(), so the part has to be
// measured before this is called.
float referenceLine(Part &part)
{
    return part.hasAscender() ? part.ascender() : part.middleline();
}

} // namespace

const SchemeClass &IntegralPart::classDescription()
{
    static const SchemeClass description{
        2,
        {QStringLiteral("bvar"), QStringLiteral("lowlimit"), QStringLiteral("uplimit")},
        QStringLiteral("int"),
        &integralSlot,
        true};
    return description;
}

IntegralPart::IntegralPart(const core::Ref<core::Array> &plain,
                           const core::Ref<core::Dictionary> &qualified)
    : _diffPart(core::make<TextPart>(PKUNKNOWN, QStringLiteral("d")))
{
    buildSlots(classDescription(), plain, qualified);
    // One limit read alone: the other becomes an empty row, so there are two or four slots.
    if (numberOfParts() == 3)
        appendPart(newRow());
    IntegralPart::setLevel(level());
}

IntegralPart::~IntegralPart() = default;

QStringList IntegralPart::qualifiers() const
{
    switch (numberOfParts()) {
    case 2:
        return {QStringLiteral("bvar")};
    case 4:
        return classDescription().acceptedQualifiers;
    default:
        return {};
    }
}

Part *IntegralPart::lowlimit() const
{
    return numberOfParts() > 2 ? &slot(2) : nullptr;
}

Part *IntegralPart::uplimit() const
{
    return numberOfParts() > 3 ? &slot(3) : nullptr;
}

void IntegralPart::upgrade()
{
    if (hasLimits())
        return;
    appendPart(newRow());
    appendPart(newRow());
    // Repeated after the rows are appended, since this is what puts the new limits one level down.
    setLevel(level());
    partModified(true);
}

void IntegralPart::downgrade()
{
    if (!hasLimits())
        return;
    while (numberOfParts() > 2)
        removeLastPart();
    partModified(true);
}

void IntegralPart::setLevel(int16_t level)
{
    for (qsizetype i = 0; i < numberOfParts(); ++i)
        slot(i).setLevel(int16_t(i == 2 || i == 3 ? level + 1 : level));
    _diffPart->setLevel(level);
    _diffPart->updateAttributes();
    Part::setLevel(level);
}

void IntegralPart::setFontSize(float fontSize)
{
    SchemePart::setFontSize(fontSize);
    _diffPart->setFontSize(fontSize);
    _diffPart->updateAttributes();
}

void IntegralPart::setTextFormula(bool flag)
{
    SchemePart::setTextFormula(flag);
    _diffPart->setTextFormula(flag);
}

FloatSize IntegralPart::size()
{
    if (isSizeValid())
        return Part::size();
    const float fs = defaultFontSize();
    const float signWidth = 1.5f * fs;
    float above = 0, below = 0, aboveMiddle = 0, belowMiddle = 0;
    // Extents are collected in two groups, by ascender and by middleline. An ascender of 9.3 in a
    // height of 14 counts as 10 above and 4 below.
    for (Part *part : {&integrand(), static_cast<Part *>(_diffPart.get()), &bvar()}) {
        const float h = part->size().height;
        if (part->hasAscender()) {
            const float a = std::ceil(part->ascender());
            above = std::max(above, a);
            below = std::max(below, h - a);
        } else {
            const float m = std::ceil(part->middleline());
            aboveMiddle = std::max(aboveMiddle, m);
            belowMiddle = std::max(belowMiddle, h - m);
        }
    }
    // The sign is symmetric about the reference line, so the largest extent on either side counts
    // twice: fs 10 and an extent of 20 give max(30, 40) = 40, half 20.
    const float extent = std::max({above, below, aboveMiddle, belowMiddle});
    const float signHeight = std::max(3.0f * fs, 2.0f * extent);
    const float half = signHeight / 2;
    // Limits are laid out only as a pair; below four slots both pointers stay null and their terms
    // drop to zero.
    Part *lower = numberOfParts() >= 4 ? lowlimit() : nullptr;
    Part *upper = numberOfParts() >= 4 ? uplimit() : nullptr;
    const FloatSize lowerSize = lower ? lower->size() : FloatSize();
    const FloatSize upperSize = upper ? upper->size() : FloatSize();
    // With half 20, fs 10 and limits 8 high, r and d are 33 each, 66 together.
    const float r = half + (upper ? 0.5f * fs + upperSize.height : 0.0f);
    const float d = half + (lower ? 0.5f * fs + lowerSize.height : 0.0f);

    const FloatSize is = integrand().size();
    const FloatSize bs = bvar().size();
    std::vector<FloatRect> rects{
        {signWidth, r - referenceLine(integrand()), is.width, is.height},
        {signWidth + is.width + fs, r - referenceLine(bvar()), bs.width, bs.height}};
    _diffPart->size();
    _diffOrigin = r - _diffPart->ascender();
    // The limits stand above and below the sign, centred on x = fs; one wider than the room
    // left of that moves the whole part right, so that nothing lies left of its box.
    float shift = 0;
    if (lower && upper) {
        rects.push_back(
            {fs - lowerSize.width / 2, r + half + 0.5f * fs, lowerSize.width, lowerSize.height});
        rects.push_back({fs - upperSize.width / 2, 0, upperSize.width, upperSize.height});
        // A limit 30 wide at fs 10 would start at 10 - 15 = -5, so everything shifts by 5.
        shift = std::max(0.0f, std::max(lowerSize.width, upperSize.width) / 2 - fs);
    }
    FloatRect bounds{shift, 0, signWidth, r + d};
    for (FloatRect &rect : rects) {
        rect.origin.x += shift;
        bounds = bounds.unionRect(rect);
    }
    setRects(rects);
    setSize({bounds.maxX(), bounds.maxY()});
    _ascender = _middleline = r;
    // An ascender is reported only when the parts aligned by ascender reach strictly higher than
    // those aligned by middleline; both lines have the same value r.
    _hasAscender = above > aboveMiddle;
    // The sign spans its own height about the reference line, between the limits.
    placeSign(bounds.maxY(), r - half, r + half, 0.5f * fs + shift);
    validateSize();
    return Part::size();
}

// The pieces in the glyph objects' convention (y upward from the bottom edge): the upper
// piece hangs from the ascender below the sign's top, the lower one stands on the descender
// above the sign's bottom (without limits the sign's edges are the part's), and extension
// pieces fill the gap from below, the last one moved down to meet the upper piece.
void IntegralPart::placeSign(float height, float signTop, float signBottom, float x)
{
    // size() can run again after a change, and old pieces would otherwise pile up.
    _glyphObjects.clear();
    _pathObjects.clear();
    const core::Ref<ui::Font> font = symbolFont();
    auto top = core::make<GlyphObject>(font, upperPiece);
    // signTop counts down from the top edge and the location up from the bottom: height 66,
    // signTop 13 and ascender 7 give 46.
    top->setLocation({x, height - signTop - (font ? float(font->ascender()) : 0.0f)});
    auto bottom = core::make<GlyphObject>(font, lowerPiece);
    bottom->setLocation({x, height - signBottom - (font ? float(font->descender()) : 0.0f)});
    addGlyphObject(top);
    addGlyphObject(bottom);
    const FloatRect ink = GlyphObject(font, extensionPiece).boundingRect();
    // A piece without ink would never close the gap.
    if (ink.height() <= 0)
        return;
    const float limit = top->placementRect().minY();
    float current = bottom->placementRect().maxY();
    while (current < limit) {
        auto piece = core::make<GlyphObject>(font, extensionPiece);
        float y = current - ink.minY();
        // For ink from 0 to 10, a gap from 0 to 25 gets pieces at 0, 10 and 15, the last
        // overlapping its neighbour instead of passing the limit.
        if (y + ink.maxY() > limit)
            y = limit - ink.maxY();
        piece->setLocation({x, y});
        current = y + ink.maxY();
        addGlyphObject(piece);
    }
}

void IntegralPart::drawWithFrameInView(const FloatRect &frame)
{
    SchemePart::drawWithFrameInView(frame);
    if (_rects.size() < 2)
        return;
    const FloatSize d = _diffPart->size();
    const FloatRect &bound = _rects[1]->rect();
    // The d ends where the bound variable starts, taking its room from the space of fs that size()
    // left after the integrand.
    _diffPart->drawWithFrameInView({frame.origin.x + bound.origin.x - d.width,
                                    frame.origin.y + _diffOrigin, d.width, d.height});
}

QString IntegralPart::latexRepresentation()
{
    const QString integrandText = integrand().latexRepresentation();
    const QString boundText = bvar().latexRepresentation();
    if (numberOfParts() >= 4)
        return QStringLiteral("\\int\\limits_{") + lowlimit()->latexRepresentation() +
               QStringLiteral("}^{") + uplimit()->latexRepresentation() + QStringLiteral("} ") +
               integrandText + QStringLiteral("\\,\\,d") + boundText;
    return QStringLiteral("\\int ") + integrandText + QStringLiteral("\\,\\,d") + boundText;
}

} // namespace tessaline
