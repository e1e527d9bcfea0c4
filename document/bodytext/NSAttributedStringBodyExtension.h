#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace tessaline {

class Body;
class CountCenter;
class ObjectUnarchiverProtocol;
class PropertyObserver;

// The reader of tagged body text: a body's stored text woken into an attributed string.
//
// The stored text is plain characters with inline elements of seven names ("theorem",
// "emphasis", "formula", "enumerate", "figure", "wrapper", "link"): "<", the name, either ">"
// or one blank, the attributes and ">", the contents, "</", the name, ">"; or "<", the name,
// "/>". Everything else is text as typed: a "<" that does not begin a complete element of
// one of the names (an unclosed one is logged, "closing tag missing") stays an ordinary
// character. The woken text carries the plain-text font and the body on every character;
// each element whose carrier class the library has becomes that carrier, each link element
// whose link is found becomes the link (the others disappear), and label placeholders are
// numbered by the count centre ("???" without one).
//
// The stored text is outside input (other users, archives, the pasteboard): the reader
// answers a text for every input and never reads outside it. A link element is resolved by
// the unarchiver when there is one, else by primary key in the body's editing context; a link
// that belongs to another body is left out (and logged), so that typed characters never move
// another body's link into this one.

// Reads the body's "text" (nil body or text: the empty text) and wakes it.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::MutableAttributedString>
attributedStringForBodyCountCenterUnarchiverPropertyObserver(const core::Ref<Body> &body,
                                                             CountCenter *countCenter,
                                                             ObjectUnarchiverProtocol *unarchiver,
                                                             PropertyObserver *observer);
// Wakes the text as the body's text. The one entry point of the reader.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::MutableAttributedString>
attributedStringForBodyTextCountCenterUnarchiverPropertyObserver(
    const core::Ref<Body> &body, const QString &text, CountCenter *countCenter,
    ObjectUnarchiverProtocol *unarchiver, PropertyObserver *observer);

// A copy without the characters that exist only to show labels ("QYLabelSpaceAttributeName").
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::MutableAttributedString>
attributedStringAfterRemovingLabels(const core::AttributedString &s);

} // namespace tessaline
