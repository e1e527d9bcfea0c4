/*
 * Turns parts into plain text in three forms: a one-line shape, a detailed record of one part, and
 * an indented layout of a whole tree. shapeOf and shapeOfChildren call each other to go down a
 * tree, while layoutOf hands an empty list to addLayout, which appends to it as it recurses. Text
 * parts and parent parts are told apart by dynamic_cast, and a part that is neither gets its class
 * name or the common fields alone. Nothing is kept between calls.
 */
#include "PartDescription.h"

#include <formula/parts/ParentPart.h>
#include <formula/parts/TextPart.h>

#include <platform/core/values/Array.h>

namespace tessaline {

namespace {

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// The switch has no default, so a compiler can warn when a kind is added without a mark. A value
// outside the enumeration gets no mark, like an identifier.
QString kindMark(PARTKIND kind)
{
    switch (kind) {
    case PKIDENTIFIER:
        return {};
    case PKNUMBER:
        return QStringLiteral("#");
    case PKFUNCTION:
        return QStringLiteral("()");
    case PKOPERATOR:
        return QStringLiteral("'");
    case PKNAME:
        return QStringLiteral("~");
    case PKUNKNOWN:
        return QStringLiteral("?");
    }
    return {};
}

// Writes the part's own line before those of its children, so a parent stands above its subtree.
// The frame is in the coordinates of the outermost frame, not of the parent.
void addLayout(Part &part, const FloatRect &frame, int depth, QStringList &lines)
{
    QString line = QString(depth * 2, u' ') + part.className() + QStringLiteral(" kind=") +
                   kindName(part.kind());
    if (auto *text = dynamic_cast<TextPart *>(&part))
        line += QStringLiteral(" contents=") + quoted(text->contents());
    if (part.status() != DEACTIVATED)
        line += QStringLiteral(" status=") + statusName(part.status());
    line += QStringLiteral(" frame=") + frame.toString() + QStringLiteral(" middleline=") +
            floatText(part.middleline());
    if (part.hasAscender())
        line += QStringLiteral(" ascender=") + floatText(part.ascender());
    lines << line;
    auto *parent = dynamic_cast<ParentPart *>(&part);
    if (!parent)
        return;
    const auto &rects = parent->rects();
    for (int i = 0; i < parent->numberOfParts(); ++i) {
        auto *child = static_cast<Part *>(parent->parts()->objectAtIndex(i).get());
        // A child's rect is relative to its parent: with the parent at (10, 5) and a rect at (3,
        // 2), the child's frame starts at (13, 7). A child without a rect is put at the parent's
        // origin with its own size, which also keeps the index inside rects.
        const FloatRect childFrame =
            size_t(i) < rects.size()
                ? rects[size_t(i)]->rect().offsetBy(frame.origin.x, frame.origin.y)
                : FloatRect({frame.origin}, child->size());
        addLayout(*child, childFrame, depth + 1, lines);
    }
}

} // namespace

QString kindName(PARTKIND kind)
{
    switch (kind) {
    case PKUNKNOWN:
        return QStringLiteral("PKUNKNOWN");
    case PKIDENTIFIER:
        return QStringLiteral("PKIDENTIFIER");
    case PKNUMBER:
        return QStringLiteral("PKNUMBER");
    case PKFUNCTION:
        return QStringLiteral("PKFUNCTION");
    case PKOPERATOR:
        return QStringLiteral("PKOPERATOR");
    case PKNAME:
        return QStringLiteral("PKNAME");
    }
    return QString::number(int(kind));
}

QString statusName(SELSTATUS status)
{
    switch (status) {
    case DEACTIVATED:
        return QStringLiteral("DEACTIVATED");
    case CACTIVATED:
        return QStringLiteral("CACTIVATED");
    case PACTIVATED:
        return QStringLiteral("PACTIVATED");
    case SACTIVATED:
        return QStringLiteral("SACTIVATED");
    case LFOCUSED:
        return QStringLiteral("LFOCUSED");
    case RFOCUSED:
        return QStringLiteral("RFOCUSED");
    }
    return QString::number(int(status));
}

QString shapeOf(const Part &part)
{
    if (const auto *text = dynamic_cast<const TextPart *>(&part)) {
        // An empty text still leaves a trace: an empty number reads ''#.
        QString shape = text->isEmpty() ? QStringLiteral("''") : text->contents();
        shape += kindMark(text->kind());
        if (text->isVector())
            shape += u'*';
        if (text->isPresentation())
            shape.prepend(u'^');
        return shape;
    }
    if (const auto *parent = dynamic_cast<const ParentPart *>(&part)) {
        // A row keeps only its brackets, so x + 1 reads [x +' 1#] and a row with an empty array
        // reads [].
        const QString name =
            part.className() == QLatin1String("ExpressionPart") ? QString() : part.className();
        return name + u'[' + shapeOfChildren(*parent) + u']';
    }
    return part.className();
}

QString shapeOf(const core::Array *parts)
{
    // A null array reads nil, which keeps it apart from an empty one, whose shape is an empty
    // string.
    if (!parts)
        return QStringLiteral("nil");
    QStringList shapes;
    for (const core::Id &part : *parts)
        shapes << shapeOf(*static_cast<const Part *>(part.get()));
    return shapes.join(u' ');
}

QString shapeOfChildren(const ParentPart &parent)
{
    return shapeOf(parent.parts().get());
}

QStringList detailsOf(Part &part)
{
    // The size is asked for before the ascender and the middle line, the same order sheetFrames
    // keeps.
    const FloatSize size = part.size();
    QString line = part.className() + QStringLiteral(" kind=") + kindName(part.kind());
    QStringList glyphs;
    if (auto *text = dynamic_cast<TextPart *>(&part)) {
        QStringList flags;
        if (text->isVector())
            flags << QStringLiteral("vector");
        if (text->isPresentation())
            flags << QStringLiteral("presentation");
        line += QStringLiteral(" flags=") +
                (flags.isEmpty() ? QStringLiteral("none") : flags.join(u','));
        line += QStringLiteral(" contents=") + quoted(text->contents());
        for (const core::Ref<GlyphObject> &glyph : text->glyphObjects())
            glyphs << glyph->location().toString();
    }
    line += QStringLiteral(" size=") + size.toString();
    if (part.hasAscender())
        line += QStringLiteral(" ascender=") + floatText(part.ascender());
    line += QStringLiteral(" middleline=") + floatText(part.middleline());
    if (!glyphs.isEmpty())
        line += QStringLiteral(" glyphs=") + glyphs.join(u' ');
    return {line, QStringLiteral("  mathml: ") + part.mathml(),
            QStringLiteral("  latex: ") + part.latexRepresentation()};
}

QStringList layoutOf(Part &part, const FloatRect &frame)
{
    QStringList lines;
    addLayout(part, frame, 0, lines);
    return lines;
}

} // namespace tessaline
