/*
 * Links an owning entity to a destination in one of two ways: by joins that pair attributes or,
 * when flattened, by a dotted path through other relationships. The destination follows from the
 * last join added or from walking the path, and the inverse search uses the same data in the
 * opposite direction. The owner is a plain pointer while the destination is a counted reference,
 * so entities can hold one another in a cycle. The property list refers to the destination by
 * name; the coded form stores the object.
 */
#include "FBRelationship.h"

#include "FBAttribute.h"
#include "FBEntity.h"
#include "FBJoin.h"
#include "FBModel.h"
#include "ModelCoding_p.h"
#include "ModelResources_p.h"
#include "PropertyListValues_p.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>

#include <algorithm>

namespace keelstone {

CORE_DEFINE_CLASS(FBRelationship, core::Object, "FBRelationship") {}

// The last join added decides the destination: a join whose destination attribute is nil clears
// it, whatever earlier joins had set.
void FBRelationship::addJoin(const core::Ref<FBJoin> &join)
{
    CORE_ASSERT(join);
    _joins.push_back(join);
    const auto &dest = join->destinationAttribute();
    _destination = dest ? core::Ref<FBEntity>(dest->entity()) : nullptr;
}

// Removes the first match and ignores a join that is not in the list. The destination stays as it
// was, even when the last join goes.
void FBRelationship::removeJoin(const core::Ref<FBJoin> &join)
{
    auto it = std::find(_joins.begin(), _joins.end(), join);
    if (it != _joins.end())
        _joins.erase(it);
}

// Follows the order of the joins, as destinationAttributes does, so position i in both lists comes
// from the same join. Without joins the list is empty.
std::vector<core::Ref<FBAttribute>> FBRelationship::sourceAttributes() const
{
    std::vector<core::Ref<FBAttribute>> out;
    out.reserve(_joins.size());
    for (const auto &j : _joins)
        out.push_back(j->sourceAttribute());
    return out;
}

std::vector<core::Ref<FBAttribute>> FBRelationship::destinationAttributes() const
{
    std::vector<core::Ref<FBAttribute>> out;
    out.reserve(_joins.size());
    for (const auto &j : _joins)
        out.push_back(j->destinationAttribute());
    return out;
}

// Takes the first join, which is the whole answer for a single-column link; a compound one needs
// sourceAttributes. Nil without joins.
core::Ref<FBAttribute> FBRelationship::sourceAttribute() const
{
    return _joins.empty() ? nullptr : _joins.front()->sourceAttribute();
}

core::Ref<FBAttribute> FBRelationship::destinationAttribute() const
{
    return _joins.empty() ? nullptr : _joins.front()->destinationAttribute();
}

// Takes a path such as "lines.product", whose steps are relationship names followed from the
// owning entity. Fewer than two steps make no path: the relationship becomes unflattened and keeps
// its destination and to-many flag. That case returns before the owner is tested, so it works on a
// relationship not yet added to an entity.
void FBRelationship::setDefinition(const QString &definition)
{
    QStringList path = definition.split(u'.');
    if (path.size() < 2) {
        _definitionArray.clear();
        _isFlattened = false;
        return;
    }
    if (!_entity)
        core::Exception::raise(core::InternalInconsistencyException,
                               QStringLiteral("relationship must have been added to an entity "
                                              "before setDefinition: can be called"));
    FBEntity *e = _entity;
    bool toMany = false;
    // One to-many step makes the whole path to-many: with lines to-many and product to-one, the
    // result is to-many and ends at product's destination. An unknown step sets e to null, so the
    // later steps resolve to nothing and the destination becomes nil, yet the path is still
    // stored.
    for (const QString &step : path) {
        core::Ref<FBRelationship> r = e ? e->relationshipNamed(step) : nullptr;
        if (r && r->isToMany())
            toMany = true;
        e = r ? r->destinationEntity().get() : nullptr;
    }
    _destination = e;
    _isToMany = toMany;
    _definitionArray = path;
    _isFlattened = true;
}

core::Ref<FBRelationship> FBRelationship::inverseRelationship() const
{
    if (!_destination)
        return {};
    // A flattened relationship's inverse walks the same steps backwards: its path is the
    // inverses of the steps in reverse order. Any looser match could pick an unrelated
    // relationship that merely leads back to the source entity.
    QStringList reversedPath;
    if (_isFlattened) {
        // If the steps of "lines.product" have the inverses order and soldLines, prepending gives
        // soldLines, order, and a flattened relationship of the destination must have just that
        // path. A step without an inverse ends the search.
        FBEntity *e = _entity;
        for (const QString &step : _definitionArray) {
            core::Ref<FBRelationship> r = e ? e->relationshipNamed(step) : nullptr;
            core::Ref<FBRelationship> back = r ? r->inverseRelationship() : nullptr;
            if (!back)
                return {};
            reversedPath.prepend(back->name());
            e = r->destinationEntity().get();
        }
    }
    for (const auto &candidate : _destination->relationships()) {
        if (_isFlattened) {
            if (candidate->_isFlattened && candidate->_definitionArray == reversedPath)
                return candidate;
            continue;
        }
        // Joins must agree in number and position, with source and destination swapped. The joins
        // (a, x), (b, y) are matched by (x, a), (y, b) but not by (y, b), (x, a).
        const auto &theirs = candidate->_joins;
        if (theirs.size() != _joins.size())
            continue;
        bool matches = true;
        for (size_t i = 0; i < _joins.size() && matches; ++i)
            matches = _joins[i]->sourceAttribute() == theirs[i]->destinationAttribute() &&
                      _joins[i]->destinationAttribute() == theirs[i]->sourceAttribute();
        if (matches)
            return candidate;
    }
    return {};
}

// Can change the model: an inverse that is not found is made and added to the destination entity.
// Its joins are this relationship's with the sides swapped, which is what inverseRelationship
// looks for, so a repeated call finds it and adds no other.
core::Ref<FBRelationship> FBRelationship::anyInverseRelationship()
{
    if (auto inverse = inverseRelationship())
        return inverse;
    // Without a destination there is no entity to hold a generated inverse.
    if (_isFlattened || !_destination)
        return {};
    auto inverse = core::make<FBRelationship>();
    // A relationship customer of the entity Order gets the inverse backTo_Order_customer.
    inverse->setName(QStringLiteral("backTo_%1_%2")
                         .arg(detail::textOrNil(_entity ? _entity->name() : QString()),
                              detail::textOrNil(_name)));
    inverse->setDeleteRule(FBDeleteRuleNullify);
    inverse->setJoinSemantic(_joinSemantic);
    inverse->setIsMandatory(false);
    // A to-one relationship gets a to-many way back, and a to-many one gets a to-one.
    inverse->setToMany(!_isToMany);
    inverse->setOwnsDestination(false);
    // Going through addJoin also sets the inverse's destination, to the entity of this side's
    // source attribute.
    for (const auto &j : _joins)
        inverse->addJoin(FBJoin::initWithSourceAttributeDestinationAttribute(
            j->destinationAttribute(), j->sourceAttribute()));
    _destination->addRelationship(inverse);
    return inverse;
}

QString FBRelationship::description() const
{
    return core::Object::description() + u' ' +
           detail::textOrNil(_entity ? _entity->name() : QString()) + QStringLiteral("::") +
           detail::textOrNil(_name);
}

// Either joins or a definition is written, and initializeFromPropertyList picks the pass that
// rebuilds the relationship by whether joins are there. For a flattened one the destination name
// is informative: reading works the destination out again from the path.
core::Ref<core::Dictionary> FBRelationship::propertyList() const
{
    using namespace detail;
    auto pl = core::make<core::MutableDictionary>();
    plSetText(*pl, "name", _name);
    if (_destination)
        plSetText(*pl, "destination", textOrNil(_destination->name()));
    pl->setObjectForKey(plYesNo(_isToMany), QStringLiteral("isToMany"));
    pl->setObjectForKey(plYesNo(_isMandatory), QStringLiteral("isMandatory"));
    pl->setObjectForKey(plYesNo(_ownsDestination), QStringLiteral("ownsDestination"));
    pl->setObjectForKey(plYesNo(_propagatesPrimaryKey), QStringLiteral("propagatesPrimaryKey"));
    // A value outside the tables (only a damaged archive makes one) is written as the default.
    auto stringFor = [](const core::Ref<core::Array> &table, int value) {
        // Position 0 is also what reading falls back to, so a delete rule of 7 is written as
        // "EODeleteRuleNullify" and read back as that rule.
        return table->objectAtIndex(value >= 0 && value < table->count() ? value : 0);
    };
    pl->setObjectForKey(stringFor(FBModel::deleteRuleStrings(), _deleteRule),
                        QStringLiteral("deleteRule"));
    pl->setObjectForKey(stringFor(FBModel::joinSemanticStrings(), _joinSemantic),
                        QStringLiteral("joinSemantic"));
    if (!_joins.empty())
        pl->setObjectForKey(joinsPropertyList(), QStringLiteral("joins"));
    else
        pl->setObjectForKey(core::str(definition()), QStringLiteral("definition"));
    return pl;
}

core::Ref<core::Array> FBRelationship::joinsPropertyList() const
{
    std::vector<core::Id> joins;
    for (const auto &j : _joins)
        joins.push_back(j->propertyList());
    return core::Array::with(std::move(joins));
}

// The fields carry no keys, so their order and types are the format: initWithCoder has to read
// them in the same sequence, and a change in one method needs the same change in the other.
void FBRelationship::encodeWithCoder(core::Coder &coder) const
{
    coder.encodeString(_name);
    coder.encodeObject(core::Id(_entity));
    coder.encodeObject(_destination);
    detail::encodeStringList(coder, _definitionArray);
    coder.encodeBool(_isFlattened);
    coder.encodeBool(_isToMany);
    coder.encodeObject(core::MutableArray::withRefs(_joins));
    coder.encodeObject(_userInfo);
    coder.encodeInt(_joinSemantic);
    coder.encodeInt(_deleteRule);
    coder.encodeBool(_isMandatory);
    coder.encodeBool(_propagatesPrimaryKey);
    coder.encodeBool(_ownsDestination);
}

void FBRelationship::initWithCoder(core::Coder &coder)
{
    using namespace detail;
    // Registered before the first read, since a later one can raise: a model read that fails then
    // still finds this relationship and clears its destination. Outside a model read the call
    // records nothing.
    noteDecodedRelationship(this);
    _name = coder.decodeString();
    _entity = decodeBackReference<FBEntity>(coder);
    _destination = coder.decodeObjectOfClass<FBEntity>();
    _definitionArray = decodeStringList(coder);
    _isFlattened = decodeFlag(coder);
    _isToMany = decodeFlag(coder);
    // The joins go straight into the list. addJoin would set the destination anew from the join's
    // attribute, which may be unfinished while a cycle is being read, and so overwrite the one
    // just decoded.
    _joins.clear();
    if (auto joins = coder.decodeObjectOfClass<core::Array>()) {
        for (const core::Id &j : *joins) {
            auto join = core::cast<FBJoin>(j);
            if (!join)
                raiseDamagedModel(QStringLiteral("a relationship's join is no join"));
            _joins.push_back(join);
        }
    }
    _userInfo = coder.decodeObjectOfClass<core::Dictionary>();
    // Both numbers are read in the order they were written and tested before the casts, so a value
    // outside its enumeration does not reach the fields.
    int semantic = coder.decodeInt();
    int rule = coder.decodeInt();
    // Switches over these enumerations list their values only.
    if (semantic < FBInnerJoin || semantic > FBRightOuterJoin || rule < FBDeleteRuleNullify ||
        rule > FBDeleteRuleNoAction)
        raiseDamagedModel(
            QStringLiteral("join semantic %1 or delete rule %2").arg(semantic).arg(rule));
    _joinSemantic = FBJoinSemantic(semantic);
    _deleteRule = FBDeleteRule(rule);
    _isMandatory = decodeFlag(coder);
    _propagatesPrimaryKey = decodeFlag(coder);
    _ownsDestination = decodeFlag(coder);
}

} // namespace keelstone
