#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Ref.h>

#include <QString>

namespace keelstone {
class FBObject;
}

namespace tessaline {

class Author;
class Signature;

// The signature a signed root object (a document, a book, a folder) holds in memory beside
// its stored "signature" column, with the rules by which the owner loads, records and stores
// it. The owner passes itself to every call; the holder keeps no reference to it.
//
// The column is decoded when the signature is first needed after a fetch or an invalidation.
// A column that is empty gives no signature, and the next save stores a placeholder one made
// for the owner's placeholder author. A column that holds data giving no signature (coded
// with another password, damaged, or without authors) is unreadable: the owner then has no
// signature, records no modification, and its saves leave the column as it is, so that a
// changed password setting or a damaged row never replaces the real authors and history.
// Only createSignatureWithAuthor, the user's explicit act, replaces such a column.
class TESSALINE_EXPORT RootSignature
{
public:
    RootSignature(QString placeholderName, QString placeholderOrganization);
    ~RootSignature();
    RootSignature(const RootSignature &) = delete;
    RootSignature &operator=(const RootSignature &) = delete;

    // Decodes the owner's "signature" now, replacing the signature held.
    void load(keelstone::FBObject &owner);
    // The column is decoded again when the signature is next needed.
    void forget() { _loaded = false; }

    [[nodiscard]] core::Ref<Signature> signature(keelstone::FBObject &owner);
    [[nodiscard]] bool hasDecodedSignature(keelstone::FBObject &owner);

    // A new signature for the author, and the owner marked changed.
    void createSignatureWithAuthor(keelstone::FBObject &owner, const core::Ref<Author> &author);
    // Only while the owner's editing context holds changes: records a modification by the
    // author and marks the owner changed, or, without a signature, creates one for the
    // author. Nothing for a nil author or an unreadable column.
    void registerModificationByUser(keelstone::FBObject &owner, const core::Ref<Author> &author);

    // "created" and "modified" become now (a new owner).
    static void stampCreation(keelstone::FBObject &owner);
    // Before a save: the signature's stored form into "signature" (a placeholder signature
    // first when there is none and the column is empty), and "modified" becomes now.
    void store(keelstone::FBObject &owner);

private:
    void ensureLoaded(keelstone::FBObject &owner);

    QString _placeholderName;
    QString _placeholderOrganization;
    core::Ref<Signature> _signature;
    bool _loaded = false;
    bool _unreadable = false;
};

} // namespace tessaline
