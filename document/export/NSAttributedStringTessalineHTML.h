#pragma once

// An HTML fragment from a woken body text: markup characters escaped, formulas left out,
// figures as image tables, emphases, theorems, section titles, links and lists as HTML, line
// breaks as "<br>" and "<p>", Latin-1 characters as named entities. The receiver is never
// changed; characters the page cannot hold are dropped and reported once, in the error
// manager's messages.
#include <formula/TessalineExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace tessaline {

class HTMLGeneratorProtocol;

// The generator is told the images to write and the sections written.
[[nodiscard]] TESSALINE_EXPORT QString htmlRepresentationWithHTMLGenerator(
    const core::AttributedString &s, HTMLGeneratorProtocol &generator);
// Escapes the HTML markup characters in place; answers the text.
TESSALINE_EXPORT core::MutableAttributedString &
replaceControlCharactersForHTML(core::MutableAttributedString &s);

} // namespace tessaline
