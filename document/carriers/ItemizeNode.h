#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>

namespace core {
class Array;
class AttributedString;
class Dictionary;
} // namespace core

namespace tessaline {

class HTMLGeneratorProtocol;
class LaTeXGeneratorProtocol;

// One item of a list while a list wakes or is exported: the item's own text behind its marker
// (up to and including the line break before the next marker or its nested list), the list
// nested in it (nil for none), the kind of its list (0 itemize, 1 enumerate), the list's depth
// and how many lists of the same kind enclose that list.
class TESSALINE_EXPORT ItemizeNode : public core::Object
{
    CORE_OBJECT(ItemizeNode)
public:
    ItemizeNode();
    ~ItemizeNode() override;

    [[nodiscard]] const core::Ref<core::AttributedString> &attributedString() const
    {
        return _attrString;
    }
    void setAttributedString(const core::Ref<core::AttributedString> &string);
    [[nodiscard]] const core::Ref<core::Array> &children() const { return _children; }
    void setChildren(const core::Ref<core::Array> &children);
    [[nodiscard]] int kind() const { return _kind; }
    void setKind(int kind) { _kind = kind; }
    [[nodiscard]] int level() const { return _level; }
    void setLevel(int level) { _level = level; }
    [[nodiscard]] int counter() const { return _counter; }
    void setCounter(int counter) { _counter = counter; }

    // The marker shown for the item at that index of its list, with its tab.
    [[nodiscard]] QString displayMarkerForIndex(qsizetype index) const;
    // The shown form of the item and its nested list: the marker (under
    // "QYEnumerateMarkerAttributeName") before the item's text, each paragraph indented.
    [[nodiscard]] core::Ref<core::AttributedString> attributedStringForIndex(qsizetype index) const;
    // The same with the attributes added to every character (nil: none), piece by piece, so
    // that a long list is not walked again.
    [[nodiscard]] core::Ref<core::AttributedString>
    attributedStringForIndexAttributes(qsizetype index,
                                       const core::Ref<core::Dictionary> &attributes) const;
    // " \item <text>" (" <li> <text>" in HTML) followed by the nested list.
    [[nodiscard]] QString latexWithGenerator(LaTeXGeneratorProtocol &generator) const;
    [[nodiscard]] QString htmlWithGenerator(HTMLGeneratorProtocol &generator) const;

    QString description() const override;

private:
    int _kind = 0;
    int _level = 0;
    core::Ref<core::AttributedString> _attrString;
    core::Ref<core::Array> _children;
    int _counter = 0;
};

} // namespace tessaline
