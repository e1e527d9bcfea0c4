#pragma once

#include <platform/core/runtime/Ref.h>

#include <QString>
#include <QStringView>

namespace core {
class MutableDictionary;
}

namespace tessaline::mathml {

// One element cut out of a text by the element scanner: its name, the text of its
// attributes, its contents and where the scan stopped. The contents are a view into the
// scanned text, or into `joined` when blanks dropped between two scanned pieces split them;
// an element must not outlive the text it was cut from, and must not be copied while its
// contents are joined.
struct Element
{
    QString name;
    QStringView text;              // what was scanned
    qsizetype attributesStart = 0; // the text between the blank after the name and ">"
    qsizetype attributesEnd = 0;
    qsizetype contentsStart = 0; // the contents in `text`, unless joined
    qsizetype contentsEnd = 0;
    bool isJoined = false;
    QString joined;
    qsizetype stop = 0; // just behind the element

    Element() = default;
    Element(const Element &) = delete;
    Element &operator=(const Element &) = delete;
    // A moved QString keeps its characters where they are, so views into `joined` stay
    // valid when an element moves.
    Element(Element &&other) noexcept = default;
    Element &operator=(Element &&other) noexcept = default;

    [[nodiscard]] QStringView contents() const
    {
        return isJoined ? QStringView(joined)
                        : text.mid(contentsStart, contentsEnd - contentsStart);
    }
    [[nodiscard]] QStringView attributesText() const
    {
        return text.mid(attributesStart, attributesEnd - attributesStart);
    }
    // The attributes, split at single blanks; a piece without "=" is no attribute, a value
    // loses its double quotes.
    [[nodiscard]] core::Ref<core::MutableDictionary> attributes() const;
    // The value of one attribute; a null text when there is none.
    [[nodiscard]] QString attribute(QStringView name) const;
};

enum class Skipped
{
    Dropped, // blanks and line ends before each scanned piece are left out of the contents
    Kept     // every character between the tags is in the contents
};

enum class ScanResult
{
    Found,
    NoElement,        // no element starts there, or its start tag is ill-formed
    ClosingTagMissing // the end was reached without the closing tag
};

// Cuts the element that starts at `start` (blanks and line ends skipped first) out of the
// text. The contents end at the closing tag of the same name; nested elements of the same
// name are counted, others are carried along as text. Raises NSRangeException for a start
// outside the text.
ScanResult scanElement(QStringView text, qsizetype start, Element &element, Skipped skipped);

// How deep the elements of the text nest, counted in one pass as the scanner cuts them (never
// less); the count stops once it passes `limit`.
qsizetype nestingDepth(QStringView text, qsizetype limit);

} // namespace tessaline::mathml
