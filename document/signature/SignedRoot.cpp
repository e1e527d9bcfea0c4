/*
 * Gives a stored class its signature handling by inheritance: access to the record goes through
 * the virtual signedObject, so the calls work only on a fully constructed derived object.
 * loadSignature fills _signature and _unreadable, the later calls decide by them, and
 * storeSignature writes the result back. Between forgetSignature and the next ensureLoaded the old
 * pointer is still held but not handed out.
 */
#include "SignedRoot.h"

#include "Author.h"
#include "Signature.h"

#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/runtime/Log.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>

namespace tessaline {

namespace {
const QString SignatureKey = QStringLiteral("signature");
const QString ModifiedKey = QStringLiteral("modified");
} // namespace

SignedRoot::SignedRoot(QString placeholderName, QString placeholderOrganization)
    : _placeholderName(std::move(placeholderName)),
      _placeholderOrganization(std::move(placeholderOrganization))
{
}

SignedRoot::~SignedRoot() = default;

void SignedRoot::loadSignature()
{
    const auto stored = core::cast<core::Data>(signedObject().valueForKey(SignatureKey));
    _signature = Signature::initWithSerializedRepresentation(stored);
    // Length decides between the two ways of having no signature: with bytes, saving must leave
    // the column; without, it may fill it.
    _unreadable = !_signature && stored && stored->length() > 0;
    // Set even when nothing was decoded, so a failed decode is not repeated at every access.
    _loaded = true;
}

void SignedRoot::ensureLoaded()
{
    if (!_loaded)
        loadSignature();
}

core::Ref<Signature> SignedRoot::signatureObject()
{
    ensureLoaded();
    return _signature;
}

bool SignedRoot::hasDecodedSignature()
{
    return bool(signatureObject());
}

void SignedRoot::createSignatureWithAuthor(const core::Ref<Author> &author)
{
    _signature = Signature::initWithAuthor(author);
    _loaded = true;
    _unreadable = false;
    keelstone::FBObject &owner = signedObject();
    if (const auto &context = owner.editingContext())
        context->objectDidChangeProperty(owner, QString());
}

void SignedRoot::registerModificationByUser(const core::Ref<Author> &author)
{
    keelstone::FBObject &owner = signedObject();
    const auto &context = owner.editingContext();
    if (!author || !context || !context->hasChanges())
        return;
    // The column must be decoded before the test below, or a signature not yet loaded would be
    // taken for a missing one and replaced.
    ensureLoaded();
    if (_signature) {
        _signature->registerModificationByUser(author);
        context->objectDidChangeProperty(owner, QString());
    } else if (!_unreadable) {
        createSignatureWithAuthor(author);
    }
}

void SignedRoot::stampCreation()
{
    // One value serves both keys, so a new object's two dates are equal.
    const auto now = core::CalendarDate::calendarDate();
    signedObject().takeValueForKey(now, QStringLiteral("created"));
    signedObject().takeValueForKey(now, ModifiedKey);
}

void SignedRoot::storeSignature()
{
    ensureLoaded();
    if (!_signature && _unreadable) {
        core::Log::warning(QStringLiteral("Stored signature could not be read; left unchanged"));
    } else if (!_signature) {
        _signature = Signature::initWithAuthor(
            Author::authorWithNameOrganization(_placeholderName, _placeholderOrganization));
        core::Log::warning(QStringLiteral("Had to create signature. This should not happen!"));
    }
    if (_signature)
        signedObject().takeValueForKey(_signature->serializedRepresentation(), SignatureKey);
    signedObject().takeValueForKey(core::CalendarDate::calendarDate(), ModifiedKey);
}

} // namespace tessaline
