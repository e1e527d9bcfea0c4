#pragma once

// What the tests of the scheme parts share: slot contents made of text parts, and a look at
// the rectangles and glyphs of a layout.
#include "PartTesting.h"

#include <formula/parts/SchemePart.h>
#include <formula/parts/TextPart.h>

#include <platform/core/values/Array.h>

#include <initializer_list>

inline core::Ref<tessaline::TextPart> text(tessaline::PARTKIND kind, const QString &contents)
{
    return core::make<tessaline::TextPart>(kind, contents);
}

inline core::Ref<tessaline::TextPart> letter(const QString &contents)
{
    return text(tessaline::PKIDENTIFIER, contents);
}

inline core::Ref<tessaline::TextPart> number(const QString &contents)
{
    return text(tessaline::PKNUMBER, contents);
}

// An array of parts: one slot content.
inline core::Ref<core::Array> partsOf(std::initializer_list<core::Ref<tessaline::Part>> parts)
{
    std::vector<core::Id> items(parts.begin(), parts.end());
    return core::Array::with(std::move(items));
}

// An array of slot contents.
inline core::Ref<core::Array> slotsOf(std::initializer_list<core::Ref<core::Array>> contents)
{
    std::vector<core::Id> items(contents.begin(), contents.end());
    return core::Array::with(std::move(items));
}

// A slot row holding the parts.
inline core::Ref<tessaline::ParentPart>
rowOf(std::initializer_list<core::Ref<tessaline::Part>> parts)
{
    core::Ref<tessaline::ParentPart> row = tessaline::SchemePart::newRow();
    row->setParts(partsOf(parts));
    return row;
}

inline tessaline::FloatRect rectOf(const tessaline::SchemePart &part, size_t index)
{
    return part.rects().at(index)->rect();
}

// The ink of every glyph object, y upward from the part's bottom edge.
inline std::vector<tessaline::FloatRect> inkOf(const tessaline::SchemePart &part)
{
    std::vector<tessaline::FloatRect> ink;
    for (const core::Ref<tessaline::GlyphObject> &glyph : part.glyphObjects())
        ink.push_back(glyph->placementRect());
    return ink;
}
