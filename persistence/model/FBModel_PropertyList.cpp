/*
 * Converts a model to nested dictionaries and arrays and builds one from them. Building runs in
 * passes over the same entity entries because later steps look up what earlier ones made: joins
 * need the columns of both entities, and definitions need the relationships they lead through.
 * Links between objects are expressed by name, and a property whose name the entity already has is
 * passed over. A false return or an exception leaves a partly filled model, which
 * initWithPropertyList drops.
 */
#include "FBModel.h"

#include "FBAttribute.h"
#include "FBEntity.h"
#include "FBJoin.h"
#include "FBRelationship.h"
#include "PropertyListValues_p.h"

#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>

// The in-memory property-list form of a whole model and the building of a model from it.

namespace keelstone {

using namespace detail;

// The position of a string is the numeric value of its delete rule: indexIn turns the position
// into the enumeration on reading, and FBRelationship::propertyList picks the string by value on
// writing. "EODeleteRuleDeny" at position 2 gives rule value 2, so reordering the table would map
// stored names to other rules.
core::Ref<core::Array> FBModel::deleteRuleStrings()
{
    static const core::Ref<core::Array> strings =
        plTexts({QStringLiteral("EODeleteRuleNullify"), QStringLiteral("EODeleteRuleCascade"),
                 QStringLiteral("EODeleteRuleDeny"), QStringLiteral("EODeleteRuleNoAction")});
    return strings;
}

// The same pairing of position and value holds for join semantics; "EOLeftOuterJoin" gives 2.
core::Ref<core::Array> FBModel::joinSemanticStrings()
{
    static const core::Ref<core::Array> strings =
        plTexts({QStringLiteral("EOInnerJoin"), QStringLiteral("EOFullOuterJoin"),
                 QStringLiteral("EOLeftOuterJoin"), QStringLiteral("EORightOuterJoin")});
    return strings;
}

// Holds the two things initializeFromPropertyList reads, entities and connection; the model's
// path, name, adaptor name and userInfo are not part of it. The connection is taken whole, without
// the removals made for the index file.
core::Ref<core::Dictionary> FBModel::propertyList() const
{
    std::vector<core::Id> entities;
    for (const auto &e : this->entities())
        entities.push_back(e->propertyList());
    auto pl = core::make<core::MutableDictionary>();
    pl->setObjectForKey(core::Array::with(std::move(entities)), QStringLiteral("entities"));
    pl->setObjectForKey(_connectionDic->copy(), QStringLiteral("connectionDictionary"));
    return pl;
}

// A null class name or name is stored as empty text so that both keys are there. On reading, the
// folder code uses the name to find the entity's file; the class name is then taken from that
// file.
core::Ref<core::Array> FBModel::entitiesForIndexFile() const
{
    std::vector<core::Id> entries;
    for (const auto &e : entities()) {
        auto entry = core::make<core::MutableDictionary>();
        entry->setObjectForKey(
            core::str(e->className().isNull() ? QStringLiteral("") : e->className()),
            QStringLiteral("className"));
        entry->setObjectForKey(core::str(e->name().isNull() ? QStringLiteral("") : e->name()),
                               QStringLiteral("name"));
        entries.push_back(entry);
    }
    return core::Array::with(std::move(entries));
}

core::Ref<core::Dictionary> FBModel::indexFileProperties() const
{
    // Folders are files others may read: the passwords stay out.
    auto connection = core::cast<core::MutableDictionary>(_connectionDic->mutableCopy());
    // The removal works on a mutable copy, so the model itself keeps both entries.
    connection->removeObjectForKey(u"password");
    connection->removeObjectForKey(u"databasePassword");
    auto pl = core::make<core::MutableDictionary>();
    pl->setObjectForKey(core::str(QStringLiteral("2.1")), QStringLiteral("EOModelVersion"));
    pl->setObjectForKey(core::str(QStringLiteral("FrontBase")), QStringLiteral("adaptorName"));
    pl->setObjectForKey(entitiesForIndexFile(), QStringLiteral("entities"));
    pl->setObjectForKey(connection, QStringLiteral("connectionDictionary"));
    return pl;
}

// A nil list, a failed build and a raised exception end alike: an error is logged and nil is
// returned.
core::Ref<FBModel> FBModel::initWithPropertyList(const core::Ref<core::Dictionary> &propertyList)
{
    auto model = core::make<FBModel>();
    try {
        if (propertyList && model->initializeFromPropertyList(propertyList))
            return model;
    } catch (const core::Exception &e) {
        // A property defined twice: a fault of the list like any other.
        core::Log::error(e.reason());
    }
    core::Log::error(QStringLiteral("Model could not be created from propertyList!"));
    return {};
}

namespace {

// Items that are no dictionaries are dropped without a log entry and the rest keep their order. A
// nil array gives an empty result, so callers can loop without a test.
std::vector<core::Ref<core::Dictionary>> dictionariesIn(const core::Ref<core::Array> &array)
{
    std::vector<core::Ref<core::Dictionary>> out;
    if (array)
        for (const core::Id &item : *array)
            if (auto d = core::cast<core::Dictionary>(item))
                out.push_back(std::move(d));
    return out;
}

// Missing and unknown texts both give the fallback. "EODeleteRuleCascade" is found at 1 and
// becomes T(1), which is right only while the table is in enumeration order.
template <class T> T indexIn(const core::Ref<core::Array> &table, const QString &text, T fallback)
{
    if (text.isNull())
        return fallback;
    qsizetype i = table->indexOfObject(core::str(text));
    return i < 0 ? fallback : T(i);
}

// The column pass reads column name, scale, precision and userInfo as well; for a flattened
// attribute, which is described by its definition instead, they are left untouched.
void readAttributeKeys(FBAttribute &a, const core::Dictionary &entry, bool columnPass)
{
    a.setName(plText(entry, "name"));
    a.setExternalType(plText(entry, "externalType"));
    a.setValueClassName(plText(entry, "valueClassName"));
    a.setValueType(plText(entry, "valueType"));
    a.setValueFactoryMethodName(plText(entry, "valueFactoryMethodName"));
    a.setAdaptorValueConversionMethodName(plText(entry, "adaptorValueConversionMethodName"));
    a.setAllowsNull(plFlag(entry, "allowsNull"));
    // Read as 64 bits before narrowing, so a width in the upper half of the unsigned range, such
    // as 3000000000, survives where toInt would give 0. Text that is no number gives 0.
    a.setWidth(std::uint32_t(plText(entry, "width").toLongLong()));
    if (!columnPass)
        return;
    a.setColumnName(plText(entry, "columnName"));
    a.setScale(plText(entry, "scale").toInt());
    a.setPrecision(std::uint32_t(plText(entry, "precision").toLongLong()));
    a.setUserInfo(plDictionary(entry, "userInfo"));
}

// The join semantic is read for relationships with joins; a flattened one keeps the semantic it
// was made with. Its to-many flag is provisional here, since setDefinition works it out again from
// the steps of the path.
void readRelationshipKeys(FBRelationship &r, const core::Dictionary &entry, bool joinPass)
{
    r.setName(plText(entry, "name"));
    r.setToMany(plFlag(entry, "isToMany"));
    r.setIsMandatory(plFlag(entry, "isMandatory"));
    r.setOwnsDestination(plFlag(entry, "ownsDestination"));
    r.setPropagatesPrimaryKey(plFlag(entry, "propagatesPrimaryKey"));
    r.setDeleteRule(
        indexIn(FBModel::deleteRuleStrings(), plText(entry, "deleteRule"), FBDeleteRuleNullify));
    if (joinPass)
        r.setJoinSemantic(
            indexIn(FBModel::joinSemanticStrings(), plText(entry, "joinSemantic"), FBInnerJoin));
}

} // namespace

// Adds to whatever entities the model already has but replaces the connection dictionary. The list
// must not be nil.
bool FBModel::initializeFromPropertyList(const core::Ref<core::Dictionary> &propertyList)
{
    CORE_ASSERT(propertyList);
    auto connection = plDictionary(*propertyList, "connectionDictionary");
    _connectionDic = connection ? core::cast<core::MutableDictionary>(connection->mutableCopy())
                                : core::make<core::MutableDictionary>();
    const auto entries = dictionariesIn(plArray(*propertyList, "entities"));

    // 1: entities and column attributes. Parents are linked only in pass 2, so a
    // sub-entity may hold a column named like one of its parent's.
    for (const auto &entry : entries) {
        QString name = plText(*entry, "name");
        // A second entry for a name finds the entity of the first: the class name stays, a given
        // externalName or userInfo replaces the earlier one, and new attributes are added.
        core::Ref<FBEntity> entity = entityNamed(name);
        if (!entity) {
            entity = core::make<FBEntity>();
            entity->setName(name);
            entity->setClassName(plText(*entry, "className"));
            addEntity(entity);
        }
        if (entry->objectForKey("externalName"))
            entity->setExternalName(plText(*entry, "externalName"));
        if (auto info = plDictionary(*entry, "userInfo"))
            entity->setUserInfo(info);
        auto keyNames = plArray(*entry, "primaryKeyAttributes");
        // Starting from the present keys keeps those of an earlier entry when the list is set
        // again below.
        const core::Ref<core::Array> earlierKeys = entity->primaryKeyAttributes();
        std::vector<core::Id> keys(earlierKeys->begin(), earlierKeys->end());
        for (const auto &attributeEntry : dictionariesIn(plArray(*entry, "attributes"))) {
            QString attributeName = plText(*attributeEntry, "name");
            // An entry without a column name waits for pass 3. The name test lets the first
            // definition win.
            if (plText(*attributeEntry, "columnName").isEmpty() ||
                entity->attributeNamed(attributeName))
                continue;
            auto attribute = core::make<FBAttribute>();
            readAttributeKeys(*attribute, *attributeEntry, true);
            entity->addAttribute(attribute);
            // Keys are gathered as their columns are made, so they follow the order of the
            // attributes: with attributes id, code and key names [code, id] the keys are id, code.
            if (keyNames && keyNames->containsObject(core::str(attributeName)))
                keys.push_back(attribute);
        }
        entity->setPrimaryKeyAttributes(core::Array::with(std::move(keys)));
    }

    // 2: relationships with joins, then the parent link.
    for (const auto &entry : entries) {
        core::Ref<FBEntity> entity = entityNamed(plText(*entry, "name"));
        for (const auto &relationshipEntry : dictionariesIn(plArray(*entry, "relationships"))) {
            auto joins = dictionariesIn(plArray(*relationshipEntry, "joins"));
            // Entries without joins are left for pass 4.
            if (joins.empty() || entity->relationshipNamed(plText(*relationshipEntry, "name")))
                continue;
            auto relationship = core::make<FBRelationship>();
            readRelationshipKeys(*relationship, *relationshipEntry, true);
            // The destination may stand later in the list than this entity, which works because
            // pass 1 has already made the entities and their columns for the whole list.
            core::Ref<FBEntity> destination =
                entityNamed(plText(*relationshipEntry, "destination"));
            for (const auto &joinEntry : joins) {
                auto join = FBJoin::initWithSourceAttributeDestinationAttribute(
                    entity->attributeNamed(plText(*joinEntry, "sourceAttribute")),
                    destination
                        ? destination->attributeNamed(plText(*joinEntry, "destinationAttribute"))
                        : nullptr);
                // One join that cannot be made fails the whole model, as a relationship with part
                // of its joins would match on fewer columns than described.
                if (!join) {
                    core::Log::error(
                        QStringLiteral("Error while creating relationship %1 for %2")
                            .arg(relationshipEntry->description(), entity->description()));
                    return false;
                }
                // The destination named in the entry serves the attribute lookup; the
                // relationship's own destination is set by addJoin from the join's destination
                // attribute.
                relationship->addJoin(join);
            }
            entity->addRelationship(relationship);
        }
        // The first parent found wins, and a parent name without an entity is ignored.
        if (!entity->parentEntity()) {
            QString parentName = plText(*entry, "parent");
            core::Ref<FBEntity> parent = parentName.isNull() ? nullptr : entityNamed(parentName);
            if (parent)
                parent->addSubEntity(entity);
        }
    }

    // 3: flattened attributes, now that every column, join and parent is there.
    for (const auto &entry : entries) {
        core::Ref<FBEntity> entity = entityNamed(plText(*entry, "name"));
        for (const auto &attributeEntry : dictionariesIn(plArray(*entry, "attributes"))) {
            QString definition = plText(*attributeEntry, "definition");
            // An entry with both a column name and a definition became a column attribute in pass
            // 1 and is skipped by the name test.
            if (definition.isEmpty() || entity->attributeNamed(plText(*attributeEntry, "name")))
                continue;
            auto attribute = core::make<FBAttribute>();
            readAttributeKeys(*attribute, *attributeEntry, false);
            entity->addAttribute(attribute);
            attribute->setDefinition(definition);
        }
    }

    // 4: flattened relationships.
    for (const auto &entry : entries) {
        core::Ref<FBEntity> entity = entityNamed(plText(*entry, "name"));
        for (const auto &relationshipEntry : dictionariesIn(plArray(*entry, "relationships"))) {
            // The test is for the key, not for text in it: FBRelationship::propertyList writes a
            // definition whenever there are no joins, so a relationship with neither joins nor a
            // path still comes back, unflattened. One made in pass 2 is skipped by name.
            if (!relationshipEntry->objectForKey("definition") ||
                entity->relationshipNamed(plText(*relationshipEntry, "name")))
                continue;
            auto relationship = core::make<FBRelationship>();
            readRelationshipKeys(*relationship, *relationshipEntry, false);
            // Adding comes first because setDefinition walks the path from the owning entity and
            // raises an exception when there is none.
            entity->addRelationship(relationship);
            relationship->setDefinition(plText(*relationshipEntry, "definition"));
        }
    }
    return true;
}

} // namespace keelstone
