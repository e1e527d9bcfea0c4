#pragma once

#include <persistence/KeelstoneExport.h>

#include <persistence/model/FBRelationship.h>

#include <platform/core/runtime/Ref.h>

#include <QString>

#include <vector>

namespace keelstone {

class FBAttribute;
class FBEntity;

// The text operations that write names and prepared texts into FrontBase SQL. Quoted
// names are delimited identifiers: the name without any double quote of its own, enclosed
// in double quotes, its case kept. Nothing here raises.
class KEELSTONE_EXPORT FBSQLFormatting
{
public:
    FBSQLFormatting() = delete;

    // The one preparation of a text for a character literal: every single quote doubled.
    // Row values get it from the database channel, condition values from the qualifier
    // renderer; the literal writer never doubles again.
    [[nodiscard]] static QString preparedSQLString(const QString &text);
    // Whether a text is prepared: its single quotes stand in pairs, so that enclosing it
    // in single quotes makes one literal that nothing inside can end.
    [[nodiscard]] static bool isPreparedSQLString(const QString &text);

    // "NAME", or "SCHEMA"."NAME" for a name with a schema part or a given schema (a null
    // or empty schema is none). Parts after the second are dropped.
    [[nodiscard]] static QString fullyQualifiedNameForTableSchema(const QString &name,
                                                                  const QString &schema);
    [[nodiscard]] static QString fullyQualifiedNameForViewSchema(const QString &name,
                                                                 const QString &schema);
    // The qualified table name, ".", and the column in double quotes.
    [[nodiscard]] static QString fullyQualifiedNameForColumnTableSchema(const QString &column,
                                                                        const QString &table,
                                                                        const QString &schema);
    // The bare upper-case table name of an external name; a null text when the name's
    // schema part and the given schema differ.
    [[nodiscard]] static QString tableNameForExternalNameSchema(const QString &externalName,
                                                                const QString &schema);
    [[nodiscard]] static QString viewNameForExternalNameSchema(const QString &externalName,
                                                               const QString &schema);

    // A copy without the search text, searched again after each removal until none is
    // left ("aabb" without "ab" is empty). An empty search text removes nothing.
    [[nodiscard]] static QString stringAfterRemovingAllOccurancesOf(const QString &text,
                                                                    const QString &search);
    // The name enclosed in double quotes, its own double quotes removed.
    [[nodiscard]] static QString quotedName(const QString &name);

    // The nested condition that selects, along a path of relationships, the destination
    // rows reached from the key of the first relationship's source row. Brackets are
    // left open; the counter (when given) grows by the number left open.
    [[nodiscard]] static QString
    whereClauseForPathKeyBracketCounter(const std::vector<core::Ref<FBRelationship>> &path, int key,
                                        int *bracketCounter);
};

// Questions the SQL generation asks of an entity.
// Whether the attributes are exactly the entity's key attributes (by name, in any order).
[[nodiscard]] KEELSTONE_EXPORT bool
isPrimaryKeyAttributes(const FBEntity &entity,
                       const std::vector<core::Ref<FBAttribute>> &attributes);
// Whether the external name holds a schema part.
[[nodiscard]] KEELSTONE_EXPORT bool externalNameHasSchema(const FBEntity &entity);
// The quoted table name of the entity's external name.
[[nodiscard]] KEELSTONE_EXPORT QString tableNameOfEntity(const FBEntity &entity);

} // namespace keelstone
