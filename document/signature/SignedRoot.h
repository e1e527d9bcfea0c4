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

// What a signed root object (a document, a book, a folder) adds to its stored "signature"
// column: the decoded signature in memory, and the rules by which it is loaded, recorded and
// stored. The stored class derives from it and calls its hooks from its own.
//
// The column is decoded when the signature is first needed after a fetch or an invalidation.
// A column that is empty gives no signature, and the next save stores a placeholder one made
// for the class's placeholder author. A column that holds data giving no signature (coded
// with another password, damaged, or without authors) is unreadable: the object then has no
// signature, records no modification, and its saves leave the column as it is, so that a
// changed password setting or a damaged row never replaces the real authors and history.
// Only createSignatureWithAuthor, the user's explicit act, replaces such a column.
class TESSALINE_EXPORT SignedRoot
{
public:
    virtual ~SignedRoot();
    SignedRoot(const SignedRoot &) = delete;
    SignedRoot &operator=(const SignedRoot &) = delete;

    // A new signature for the author, and the object marked changed.
    void createSignatureWithAuthor(const core::Ref<Author> &author);
    // Only while the object's editing context holds changes: records a modification by the
    // author and marks the object changed, or, without a signature, creates one for the
    // author. Nothing for a nil author or an unreadable column.
    void registerModificationByUser(const core::Ref<Author> &author);
    [[nodiscard]] bool hasDecodedSignature();
    [[nodiscard]] core::Ref<Signature> signatureObject();
    // Decodes "signature" now, replacing the signature held.
    void loadSignature();

protected:
    SignedRoot(QString placeholderName, QString placeholderOrganization);
    // The stored object that carries the column: the deriving object itself.
    [[nodiscard]] virtual keelstone::FBObject &signedObject() = 0;

    // From awakeFromInsertionInEditingContext: "created" and "modified" become now.
    void stampCreation();
    // From awakeFromFetchInEditingContext and invalidate: the column is decoded again when
    // the signature is next needed.
    void forgetSignature() { _loaded = false; }
    // From validateForSave: the signature's stored form into "signature" (a placeholder
    // signature first when there is none and the column is empty), and "modified" becomes
    // now.
    void storeSignature();

private:
    void ensureLoaded();

    QString _placeholderName;
    QString _placeholderOrganization;
    core::Ref<Signature> _signature;
    bool _loaded = false;
    bool _unreadable = false;
};

} // namespace tessaline
