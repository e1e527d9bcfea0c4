/*
 * Pairs two attributes and writes the pair either by name, for a model folder, or as the attribute
 * objects themselves, for an archive. Both the factory and the decoder insist on two attributes.
 */
#include "FBJoin.h"

#include "FBAttribute.h"
#include "ModelCoding_p.h"
#include "PropertyListValues_p.h"

#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBJoin, core::Object, "FBJoin") {}

core::Ref<FBJoin>
FBJoin::initWithSourceAttributeDestinationAttribute(const core::Ref<FBAttribute> &source,
                                                    const core::Ref<FBAttribute> &destination)
{
    // Half a pair is refused before anything is allocated, so callers must check for nil.
    if (!source || !destination)
        return {};
    auto join = core::make<FBJoin>();
    join->_sourceAttribute = source;
    join->_destinationAttribute = destination;
    return join;
}

core::Ref<core::Dictionary> FBJoin::propertyList() const
{
    auto pl = core::make<core::MutableDictionary>();
    // Guards a default-made join that was not yet filled; its missing sides are left out of the
    // entry.
    if (_sourceAttribute)
        detail::plSetText(*pl, "sourceAttribute", _sourceAttribute->name());
    if (_destinationAttribute)
        detail::plSetText(*pl, "destinationAttribute", _destinationAttribute->name());
    return pl;
}

void FBJoin::encodeWithCoder(core::Coder &coder) const
{
    coder.encodeObject(_sourceAttribute);
    coder.encodeObject(_destinationAttribute);
}

void FBJoin::initWithCoder(core::Coder &coder)
{
    _sourceAttribute = coder.decodeObjectOfClass<FBAttribute>();
    _destinationAttribute = coder.decodeObjectOfClass<FBAttribute>();
    // Raises only after both reads.
    if (!_sourceAttribute || !_destinationAttribute)
        detail::raiseDamagedModel(QStringLiteral("a join without attribute"));
}

} // namespace keelstone
