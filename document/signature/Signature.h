#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>

#include <QString>

namespace tessaline {

class Author;

// The authorship signature of a document, book or folder: its authors (the first is the one
// it was made for) and its history of modifications, oldest first, each naming its author by
// position. Stored as its property list, serialized and coded with the signature password:
// the setting "signaturePassword", else the built-in password with which stored signatures
// were coded. The password is never shown or logged.
class TESSALINE_EXPORT Signature : public core::Object
{
    CORE_OBJECT(Signature)
public:
    Signature();
    // A signature of that author (of none when nil), without modifications.
    static core::Ref<Signature> initWithAuthor(const core::Ref<Author> &author);
    // From {"authors", "modifications"}; nil when no author results.
    static core::Ref<Signature> initWithPropertyList(const core::Id &plist);
    // Decodes the stored form; nil for empty or missing data, data that does not decode
    // with the password or does not read, and data that yields no author.
    static core::Ref<Signature> initWithSerializedRepresentation(const core::Ref<core::Data> &data);

    // The stored form of propertyList.
    [[nodiscard]] core::Ref<core::Data> serializedRepresentation() const;
    [[nodiscard]] core::Ref<core::Dictionary> propertyList() const;

    // The first author, or nil.
    [[nodiscard]] core::Ref<Author> author() const;
    [[nodiscard]] core::Ref<core::Array> authors() const { return _authors; }
    // One {"author", "date"} per modification, in order; an entry whose authorId names no
    // author is left out.
    [[nodiscard]] core::Ref<core::Array> modifications() const;

    // Appends, without a test for duplicates.
    void addAuthor(const core::Ref<Author> &author);
    // Every author but the first can be removed, with the modifications that name it; later
    // modifications are renumbered to keep naming their authors. An index out of range, 0,
    // or an author not in the list changes nothing. removeAuthor removes every author equal
    // to the given one.
    void removeAuthorAtIndex(qsizetype index);
    void removeAuthor(const core::Ref<Author> &author);
    // Records a modification by the author now, appending the author when it is not in the
    // list; a modification right after one by the same author replaces it. nil: nothing.
    void registerModificationByUser(const core::Ref<Author> &author);

    // The authors for LaTeX's \author{}: names joined by " \and ", each followed by
    // \thanks{}, the organisation and the address lines, all escaped for LaTeX.
    [[nodiscard]] QString authorStringForTitlePage() const;

private:
    void removeAuthorsAtIndexes(const std::vector<qsizetype> &indexes);

    core::Ref<core::MutableArray> _authors;
    core::Ref<core::MutableArray> _modifications;
};

} // namespace tessaline
