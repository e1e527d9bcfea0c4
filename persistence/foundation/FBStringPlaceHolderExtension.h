#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace keelstone {

// Document formats of templates; any other value means raw (no conversion).
enum FBDocumentFormat
{
    FBLaTeXDocumentFormat = 1,
    FBHTMLDocumentFormat = 2
};

// Placeholder templates filled from one object. "<CKEY:path>" and "<KEY:path>" take the
// object's value for the key path, converted for the format (CKEY) or raw (KEY);
// "<ENUMERATOR:path>body</ENUMERATOR>" repeats its body once per element of the object's
// collection at path, filling "<CITEM:path>" (converted) and "<ITEM:path>" (raw) from the
// element. Key paths reach registered accessors only, through valueForKeyPath.
//
// Every placeholder is filled once, from the template's own text: a value is never read
// as a placeholder or as a block tag, whatever it holds. A text value is converted with
// latexRepresentation (format 1) or htmlRepresentation (format 2); a number is written in
// decimal, a date as "dd.mm.yyyy"; anything else, and no value, is the empty text.

// The template with every placeholder of that one tag ("CKEY", "KEY", "CITEM", "ITEM")
// filled from the object.
[[nodiscard]] KEELSTONE_EXPORT QString replacePlaceHolders(const QString &tpl, const QString &tag,
                                                           const core::Id &object, int format);
// The whole template filled. A block whose collection is empty vanishes together with the
// rest of the line of its closing tag (and the start of that line when the block stands on
// one line). An unterminated placeholder or block loses its opening tag.
[[nodiscard]] KEELSTONE_EXPORT QString
stringAfterFillingPlaceHoldersFromObject(const QString &tpl, const core::Id &object, int format);

// The text one placeholder receives for a value.
[[nodiscard]] QString placeHolderText(const core::Id &value, int format);

} // namespace keelstone
