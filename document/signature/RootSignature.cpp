/*
 * Moves a signature between the owner's stored column and memory. Reads and recordings pass
 * through ensureLoaded, so one decode serves until forget clears _loaded. Together _signature and
 * _unreadable tell three states apart: a signature held, an empty column, and bytes that gave no
 * signature. A change stays in memory until store writes it to the column, which is why the owner
 * must call store before it is saved.
 */
#include "RootSignature.h"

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

RootSignature::RootSignature(QString placeholderName, QString placeholderOrganization)
    : _placeholderName(std::move(placeholderName)),
      _placeholderOrganization(std::move(placeholderOrganization))
{
}

RootSignature::~RootSignature() = default;

void RootSignature::load(keelstone::FBObject &owner)
{
    const auto stored = core::cast<core::Data>(owner.valueForKey(SignatureKey));
    _signature = Signature::initWithSerializedRepresentation(stored);
    // Forty bytes that give no signature set the flag; a missing or zero-length value leaves it
    // false, which lets store write a placeholder.
    _unreadable = !_signature && stored && stored->length() > 0;
    _loaded = true;
}

void RootSignature::ensureLoaded(keelstone::FBObject &owner)
{
    if (!_loaded)
        load(owner);
}

core::Ref<Signature> RootSignature::signature(keelstone::FBObject &owner)
{
    ensureLoaded(owner);
    return _signature;
}

bool RootSignature::hasDecodedSignature(keelstone::FBObject &owner)
{
    return bool(signature(owner));
}

void RootSignature::createSignatureWithAuthor(keelstone::FBObject &owner,
                                              const core::Ref<Author> &author)
{
    _signature = Signature::initWithAuthor(author);
    // Without this the next ensureLoaded would decode the old column over the new signature.
    _loaded = true;
    _unreadable = false;
    if (const auto &context = owner.editingContext())
        context->objectDidChangeProperty(owner, QString());
}

void RootSignature::registerModificationByUser(keelstone::FBObject &owner,
                                               const core::Ref<Author> &author)
{
    const auto &context = owner.editingContext();
    // Tested before the owner is marked changed below, since a call on an unchanged context would
    // otherwise create a change by itself.
    if (!author || !context || !context->hasChanges())
        return;
    ensureLoaded(owner);
    if (_signature) {
        _signature->registerModificationByUser(author);
        context->objectDidChangeProperty(owner, QString());
    } else if (!_unreadable) {
        createSignatureWithAuthor(owner, author);
    }
}

void RootSignature::stampCreation(keelstone::FBObject &owner)
{
    const auto now = core::CalendarDate::calendarDate();
    owner.takeValueForKey(now, QStringLiteral("created"));
    owner.takeValueForKey(now, ModifiedKey);
}

void RootSignature::store(keelstone::FBObject &owner)
{
    ensureLoaded(owner);
    if (!_signature && _unreadable) {
        core::Log::warning(QStringLiteral("Stored signature could not be read; left unchanged"));
    } else if (!_signature) {
        _signature = Signature::initWithAuthor(
            Author::authorWithNameOrganization(_placeholderName, _placeholderOrganization));
        core::Log::warning(QStringLiteral("Had to create signature. This should not happen!"));
    }
    // No signature is left here only for an unreadable column, whose bytes stay; the modified date
    // is still written.
    if (_signature)
        owner.takeValueForKey(_signature->serializedRepresentation(), SignatureKey);
    owner.takeValueForKey(core::CalendarDate::calendarDate(), ModifiedKey);
}

} // namespace tessaline
