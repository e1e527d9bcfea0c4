#include "SchemePart.h"

#include "ExpressionPart.h"
#include "SchemeClass_p.h"

#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/Color.h>

#include <platform/core/runtime/Log.h>

#include <algorithm>
#include <unordered_set>

namespace tessaline {

CORE_DEFINE_CLASS(SchemePart, ParentPart, "SchemePart")
{
    registerSchemeClass(c);
    fillPartFactory();
}

SchemePart::SchemePart() = default;

SchemePart::~SchemePart() = default;

const SchemeClass &SchemePart::classDescription()
{
    static const SchemeClass description;
    return description;
}

core::Ref<ParentPart> SchemePart::newRow()
{
    return core::make<ExpressionPart>();
}

int SchemePart::indexForQualifier(QStringView name) const
{
    const SchemeClass &description = schemeClass();
    return description.slotForQualifier ? description.slotForQualifier(name) : -1;
}

void SchemePart::buildSlots(const SchemeClass &description, const core::Ref<core::Array> &plain,
                            const core::Ref<core::Dictionary> &qualified)
{
    // (slot, row) in the order recorded; sorted stably by slot below. A vector read from a
    // long element has a slot per row, so the slots taken are looked up, not searched.
    std::vector<std::pair<int, core::Ref<ParentPart>>> recorded;
    std::unordered_set<int> taken;
    auto isTaken = [&](int index) { return taken.contains(index); };
    auto record = [&](int index, const core::Id &parts) {
        core::Ref<ParentPart> row = newRow();
        row->setParts(core::cast<core::Array>(parts));
        recorded.emplace_back(index, std::move(row));
        taken.insert(index);
    };
    if (qualified && description.slotForQualifier) {
        for (const QString &name : description.acceptedQualifiers) {
            const core::Id parts = qualified->objectForKey(name);
            const int index = description.slotForQualifier(name);
            if (parts && index >= 0 && !isTaken(index))
                record(index, parts);
        }
    }
    if (plain) {
        int next = 0;
        for (const core::Id &parts : *plain) {
            while (isTaken(next))
                ++next;
            record(next, parts);
        }
    }
    std::stable_sort(recorded.begin(), recorded.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    auto rows = core::MutableArray::with();
    int expected = 0;
    for (auto &[index, row] : recorded) {
        // Integrals and roots keep each qualifier at its own slot: the gaps below it become
        // empty rows instead of closing up.
        for (; description.keepsSlotsInPlace && expected < index; ++expected)
            rows->addObject(newRow());
        rows->addObject(row);
        expected = index + 1;
    }
    setParts(rows);
    while (numberOfParts() < description.numberOfChildren)
        appendPart(newRow());
    _pathObjects.clear();
    _glyphObjects.clear();
}

void SchemePart::clearDrawing()
{
    _rects.clear();
    _pathObjects.clear();
    _glyphObjects.clear();
}

void SchemePart::setPath(const core::Ref<ui::BezierPath> &path)
{
    _pathObjects.clear();
    _pathObjects.push_back(core::make<PathObject>(path));
}

void SchemePart::setFontSize(float fontSize)
{
    if (fontSize != Part::fontSize())
        invalidateSize();
    ParentPart::setFontSize(fontSize);
}

void SchemePart::drawWithFrameInView(const FloatRect &frame)
{
    if (isFocused())
        drawBackgroundInView(frame);
    ui::Color::blackColor()->set();
    drawGlyphObjects(_glyphObjects, frame);
    // Only the slots the layout placed.
    const qsizetype placed = std::min<qsizetype>(qsizetype(_rects.size()), _parts->count());
    for (qsizetype i = 0; i < placed; ++i)
        childAt(i)->drawWithFrameInView(
            _rects[size_t(i)]->rect().offsetBy(frame.origin.x, frame.origin.y));
    for (const core::Ref<PathObject> &path : _pathObjects)
        path->drawWithFrameInView(frame);
}

void SchemePart::translateXByYBy(float dx, float dy)
{
    for (const core::Ref<GlyphObject> &glyph : _glyphObjects) {
        const FloatPoint at = glyph->location();
        glyph->setLocation({at.x + dx, at.y + dy});
    }
    for (const core::Ref<RectObject> &rect : _rects) {
        rect->setXOrigin(rect->rect().origin.x + dx);
        rect->setYOrigin(rect->rect().origin.y + dy);
    }
    for (const core::Ref<PathObject> &path : _pathObjects)
        path->translateXByYBy(dx, dy);
}

namespace {

// Each slot's MathML in slot order. The only frame on the path of a deep nesting: it keeps
// nothing but the list it fills, so that formulas nested hundreds deep are written.
[[gnu::noinline]] void writeSlots(const core::MutableArray &children, std::vector<QString> &texts)
{
    texts.reserve(size_t(children.count()));
    for (const core::Id &child : children)
        texts.push_back(static_cast<Part *>(child.get())->mathml());
}

} // namespace

QString SchemePart::mathml()
{
    std::vector<QString> texts;
    writeSlots(*_parts, texts);
    return assembleMathml(texts);
}

QString SchemePart::assembleMathml(const std::vector<QString> &texts)
{
    QString written;
    std::vector<bool> claimed(texts.size(), false);
    for (const QString &name : qualifiers()) {
        const int index = indexForQualifier(name);
        if (index < 0 || size_t(index) >= texts.size()) {
            core::Log::warning(
                QStringLiteral("indexForQualifier %1 should not return nil").arg(name));
            continue;
        }
        claimed[size_t(index)] = true;
        const QString &text = texts[size_t(index)];
        if (!text.isEmpty())
            written += u'<' + name + u'>' + text + QStringLiteral("</") + name + u'>';
    }
    // An empty plain slot writes the empty identifier when content follows it, so that the
    // reader puts the later content back in its own slot.
    std::vector<const QString *> plain;
    qsizetype lastWritten = -1;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (claimed[i])
            continue;
        plain.push_back(&texts[i]);
        if (!texts[i].isEmpty())
            lastWritten = qsizetype(plain.size()) - 1;
    }
    for (qsizetype i = 0; i <= lastWritten; ++i)
        written += plain[size_t(i)]->isEmpty() ? QStringLiteral("<ci></ci>") : *plain[size_t(i)];
    return QStringLiteral("<apply><") + tag() + QStringLiteral("/>") + written +
           QStringLiteral("</apply>");
}

} // namespace tessaline
