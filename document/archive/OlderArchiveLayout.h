#pragma once

// Body text of the older archive layout (plain text with attachment and link characters,
// emphases kept as ranges) turned into tagged body text. Pure: it works on the reader's own
// dictionaries, keyed by archive indexes as int numbers.
#include <formula/TessalineExport.h>

#include <platform/core/runtime/Ref.h>

#include <QHash>
#include <QString>

namespace core {
class Dictionary;
class MutableDictionary;
} // namespace core

namespace tessaline {

// The reader's dictionaries the conversion reads and changes for the rest of a read.
struct OlderLayoutState
{
    core::Ref<core::MutableDictionary> emphasisDic;     // property index -> emphasis entry
    core::Ref<core::MutableDictionary> attachmentDic;   // attachment index -> entry or index
    core::Ref<core::MutableDictionary> propertyPropDic; // property index -> field dictionary
    core::Ref<core::MutableDictionary> linkPropDic;     // link index -> field dictionary
    // The tag each converted attachment became, so that a later body naming the same
    // attachment finds the converted property.
    QHash<int, QString> convertedTags;
};

// The body entry's "text" with its emphases, attachments and links of the older layout
// written as tags; a body in the current layout passes unchanged. Figure and wrapper
// attachments become new property entries under indexes from freeNumberKey; a link entry
// naming an attachment comes to name that property. The emphasis ranges must lie inside the
// text and apart (the archive check sees to it).
[[nodiscard]] TESSALINE_EXPORT QString convertOlderArchiveLayout(const core::Dictionary &body,
                                                                 OlderLayoutState &state);

} // namespace tessaline
