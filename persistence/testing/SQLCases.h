#pragma once

// The statements of the golden texts, shared by the text tests and the live tests that
// run them on the server.
#include "SQLTestModel.h"

#include <persistence/qualifiers/FBFalseQualifier.h>
#include <persistence/qualifiers/FBInQualifier.h>
#include <persistence/qualifiers/FBIntermediateQualifier.h>
#include <persistence/qualifiers/FBKeyArrayQualifier.h>
#include <persistence/qualifiers/FBKeyComparisonQualifier.h>
#include <persistence/qualifiers/FBKeyIsNotNullQualifier.h>
#include <persistence/qualifiers/FBKeyIsNullOrZeroQualifier.h>
#include <persistence/qualifiers/FBKeyIsNullQualifier.h>
#include <persistence/qualifiers/FBNotInQualifier.h>
#include <persistence/qualifiers/FBSQLQualifier.h>

#include <platform/dbclient/client/FBNull.h>

#include <functional>

namespace sqltest {

struct SelectCase
{
    const char *name;
    // The keys of the rows the statement answers on the live fixture, in ascending order;
    // a key of two columns is written "a/b".
    const char *keys;
    std::function<Ref<FBSQLExpression>(const Models &)> build;
};

inline const std::vector<SelectCase> &selectCases()
{
    static const std::vector<SelectCase> cases = {
        {"plain_entity", "1", [](const Models &m) { return select(m.p); }},
        // The fetch of an entity with a mandatory to-one relationship, a case-insensitive
        // like and a sort key on the joined object.
        {"joined_owner_like_and_sort", "1",
         [](const Models &m) {
             return select(m.e, kv("name", "isLike:", core::str("a*"), false),
                           sorted({{"owner.name", true}}));
         }},
        {"inheritance_two_levels", "1", [](const Models &m) { return select(m.d); }},
        {"inheritance_three_levels", "1", [](const Models &m) { return select(m.x); }},
        {"inheritance_three_levels_sorted_by_root_column", "1",
         [](const Models &m) {
             return select(m.x, {}, sorted({{"title", false}, {"extra", true}}));
         }},
        // Two sort keys on one relationship path, which the joined owner uses too.
        {"sort_keys_share_the_joined_alias", "1",
         [](const Models &m) {
             return select(m.e, {}, sorted({{"owner.name", true}, {"owner.pk", false}}));
         }},
        // A sort path back to the fetched table joins a second copy of it.
        {"sort_path_to_own_table", "2,3",
         [](const Models &m) {
             return select(m.folder, {}, sorted({{"parent.name", true}}));
         }},
        // A later sort path that no branch knows opens a branch of its own; a plain key
        // after it still names the fetched object's column.
        {"sort_paths_in_own_branches", "1",
         [](const Models &m) {
             return select(
                 m.item, {},
                 sorted({{"folder.name", true}, {"folder.parent.name", false}, {"name", true}}));
         }},
        // A condition path to the fetched table: the second copy's column, and the plain
        // key still the fetched object's.
        {"condition_path_to_own_table", "2",
         [](const Models &m) {
             return select(m.folder, all({kv("parent.name", "isEqualTo:", core::str("Root")),
                                          kv("name", "isNotEqualTo:", core::str("Root"))}));
         }},
        {"condition_path_through_one_table_twice", "3",
         [](const Models &m) {
             return select(m.folder, kv("parent.parent.name", "isEqualTo:", core::str("Root")));
         }},
        {"condition_path_back_to_fetched_table", "1",
         [](const Models &m) {
             return select(m.item, kv("folder.items.name", "isEqualTo:", core::str("x")));
         }},
        // The qualifier's paths are registered after the ordering's.
        {"condition_after_ordering", "",
         [](const Models &m) {
             return select(m.item, kv("folder.name", "isEqualTo:", core::str("A")),
                           sorted({{"folder.name", true}}));
         }},
        // A joined object in the fetched object's own tree has levels of its own: the X
        // of an S is not read from the S's B row.
        {"joined_object_in_own_tree", "2", [](const Models &m) { return select(m.s); }},
        // So has a condition path's object, however many keys of it are compared.
        {"condition_path_in_own_tree", "2",
         [](const Models &m) {
             return select(m.s, all({kv("peer.size", "isEqualTo:", core::num(5)),
                                     kv("peer.title", "isEqualTo:", core::str("t"))}));
         }},
        {"two_column_keys", "1/1,1/2,2/1", [](const Models &m) { return select(m.volume); }},
        {"condition_path_joined_on_two_columns", "1",
         [](const Models &m) {
             return select(m.note, kv("volume.name", "isEqualTo:", core::str("b")));
         }},
        // A flattened relationship in a key path joins through its definition: the same
        // text, and so the same rows, as the plain path.
        {"flattened_path", "5",
         [](const Models &m) {
             return select(m.document, kv("categories.name", "isEqualTo:", core::str("c3")));
         }},
        {"flattened_path_as_plain_path", "5",
         [](const Models &m) {
             return select(m.document, kv("toJoin.category.name", "isEqualTo:", core::str("c3")));
         }},
        {"flattened_path_of_three_steps", "5",
         [](const Models &m) {
             return select(m.document, kv("groups.name", "isEqualTo:", core::str("g")));
         }},
        {"flattened_path_joined_on_two_columns", "1/2,2/1",
         [](const Models &m) {
             return select(m.volume, kv("tags.pk", "isEqualTo:", core::num(4)));
         }},
        // Declared by the parent level, fetched with the levels below, beside conditions on
        // each level.
        {"flattened_path_of_a_parent_level", "1",
         [](const Models &m) {
             return select(m.x, all({kv("labels.pk", "isEqualTo:", core::num(3)),
                                     kv("title", "isEqualTo:", core::str("t")),
                                     kv("size", "isEqualTo:", core::num(5))}));
         }},
        {"flattened_path_of_a_parent_level_unmatched", "",
         [](const Models &m) {
             return select(m.x, all({kv("labels.pk", "isEqualTo:", core::num(4)),
                                     kv("title", "isEqualTo:", core::str("t"))}));
         }},
        {"flattened_path_inside_or", "6",
         [](const Models &m) {
             return select(m.document, any({kv("categories.name", "isEqualTo:", core::str("c4")),
                                            kv("title", "isEqualTo:", core::str("None"))}));
         }},
    };
    return cases;
}

inline Ref<core::Array> values(std::initializer_list<Id> items)
{
    return core::Array::with(std::vector<Id>(items));
}

inline Id keyed(int pk)
{
    return core::Dictionary::with({{"pk", core::num(pk)}});
}

inline Ref<FBQualifier> null(const QString &key)
{
    return FBKeyIsNullQualifier::qualifierWithKey(key);
}

struct ConditionCase
{
    const char *name;
    // As for SelectCase.
    const char *keys;
    // The fetched entity and the qualifier.
    std::function<std::pair<Ref<FBEntity>, Ref<FBQualifier>>(const Models &)> build;
};

inline const std::vector<ConditionCase> &conditionCases()
{
    static const std::vector<ConditionCase> cases = {
        {"not_equal_number", "1",
         [](const Models &m) {
             return std::pair(m.typed, kv("count", "isNotEqualTo:", core::num(3)));
         }},
        {"nil_value", "",
         [](const Models &m) { return std::pair(m.typed, kv("count", "isNotEqualTo:", nullptr)); }},
        {"nil_value_inverted", "1",
         [](const Models &m) {
             return std::pair(m.typed, kv("count", "isNotEqualTo:", nullptr, true, true));
         }},
        {"null_marker_value", "",
         [](const Models &m) {
             return std::pair(m.typed, kv("count", "isEqualTo:", dbclient::FBNull::null()));
         }},
        {"like_case_insensitive", "",
         [](const Models &m) {
             return std::pair(m.typed, kv("text", "isLike:", core::str("O'Neil*"), false));
         }},
        {"like_case_sensitive", "",
         [](const Models &m) {
             return std::pair(m.typed, kv("text", "isLike:", core::str("O'Ne?l*")));
         }},
        {"equal_case_insensitive", "",
         [](const Models &m) {
             return std::pair(m.typed, kv("text", "isEqualTo:", core::str("O'Neil*"), false));
         }},
        {"contains", "",
         [](const Models &m) {
             return std::pair(m.typed, kv("text", "doesContain:", core::str("Ne")));
         }},
        {"ordering_operators", "",
         [](const Models &m) {
             return std::pair(m.typed, all({kv("count", "isLessThan:", core::num(1)),
                                            kv("count", "isGreaterThan:", core::num(2)),
                                            kv("count", "isLessThanOrEqualTo:", core::num(3)),
                                            kv("count", "isGreaterThanOrEqualTo:", core::num(4))}));
         }},
        {"key_path_value", "",
         [](const Models &m) {
             return std::pair(m.e, kv("owner.name", "isEqualTo:", core::str("x")));
         }},
        {"conjunction_of_one", "1",
         [](const Models &m) {
             return std::pair(
                 m.typed, Ref<FBQualifier>(core::make<FBAndQualifier>(std::vector<Ref<FBQualifier>>{
                              kv("count", "isEqualTo:", core::num(1))})));
         }},
        {"disjunction_of_three", "1",
         [](const Models &m) {
             return std::pair(m.typed,
                              any({kv("count", "isEqualTo:", core::num(1)),
                                   kv("count", "isEqualTo:", core::num(2)), null("text")}));
         }},
        {"conjunction_inside_disjunction", "1",
         [](const Models &m) {
             return std::pair(m.typed, any({kv("count", "isEqualTo:", core::num(1)),
                                            all({kv("count", "isGreaterThan:", core::num(2)),
                                                 kv("text", "isNotEqualTo:", core::str("x"))})}));
         }},
        {"null_tests", "",
         [](const Models &m) {
             return std::pair(
                 m.e, all({null("name"), FBKeyIsNotNullQualifier::qualifierWithKey("ownerKey")}));
         }},
        {"null_or_zero", "",
         [](const Models &m) {
             return std::pair(m.typed, FBKeyIsNullOrZeroQualifier::qualifierWithKey("count"));
         }},
        {"false_qualifier", "",
         [](const Models &m) {
             return std::pair(m.typed,
                              Ref<FBQualifier>(FBFalseQualifier::qualifierForEntity(m.typed)));
         }},
        {"key_comparison", "1",
         [](const Models &m) {
             return std::pair(
                 m.e, Ref<FBQualifier>(
                          FBKeyComparisonQualifier::qualifierWithLeftKeyOperatorSelectorRightKey(
                              "name", op("isNotEqualTo:"), "owner.name")));
         }},
        {"in_numbers", "1",
         [](const Models &m) {
             return std::pair(m.typed,
                              Ref<FBQualifier>(core::make<FBInQualifier>(
                                  "count", values({core::num(1), core::num(2), core::num(3)}))));
         }},
        {"in_texts", "1",
         [](const Models &m) {
             return std::pair(m.typed, Ref<FBQualifier>(core::make<FBInQualifier>(
                                           "text", values({core::str("a"), core::str("it's")}))));
         }},
        {"in_nothing", "",
         [](const Models &m) {
             return std::pair(m.typed,
                              Ref<FBQualifier>(core::make<FBInQualifier>("count", values({}))));
         }},
        {"not_in_numbers", "",
         [](const Models &m) {
             return std::pair(m.typed, Ref<FBQualifier>(FBNotInQualifier::qualifierWithKeyArray(
                                           "count", values({core::num(1), core::num(2)}))));
         }},
        {"not_in_nothing", "1",
         [](const Models &m) {
             return std::pair(m.typed, Ref<FBQualifier>(FBNotInQualifier::qualifierWithKeyArray(
                                           "count", values({}))));
         }},
        {"key_array_any", "5,6",
         [](const Models &m) {
             return std::pair(m.document,
                              Ref<FBQualifier>(FBKeyArrayQualifier::qualifierWithKeyAndArray(
                                  "categories", false, values({keyed(3), keyed(4)}))));
         }},
        {"key_array_all", "",
         [](const Models &m) {
             return std::pair(m.document,
                              Ref<FBQualifier>(FBKeyArrayQualifier::qualifierWithKeyAndArray(
                                  "categories", true, values({keyed(3), keyed(4)}))));
         }},
        {"key_array_any_of_nothing", "",
         [](const Models &m) {
             return std::pair(m.document, Ref<FBQualifier>(core::make<FBKeyArrayQualifier>(
                                              "categories", false, values({}))));
         }},
        {"key_array_all_of_nothing", "5,6",
         [](const Models &m) {
             return std::pair(m.document, Ref<FBQualifier>(core::make<FBKeyArrayQualifier>(
                                              "categories", true, values({}))));
         }},
        // A key array after a path that joined the fetched table again still tests the
        // fetched object.
        {"key_array_after_path_to_own_table", "6",
         [](const Models &m) {
             return std::pair(m.document, all({kv("original.title", "isEqualTo:", core::str("Doc")),
                                               FBKeyArrayQualifier::qualifierWithKeyAndArray(
                                                   "categories", false, values({keyed(4)}))}));
         }},
        // A key array over a join of two columns compares both.
        {"key_array_two_columns", "1/1",
         [](const Models &m) {
             return std::pair(m.volume,
                              Ref<FBQualifier>(FBKeyArrayQualifier::qualifierWithKeyAndArray(
                                  "tags", false, values({keyed(3)}))));
         }},
        {"raw_sql", "",
         [](const Models &m) {
             return std::pair(
                 m.document, Ref<FBQualifier>(FBSQLQualifier::qualifierWithSQL(
                                 "t0.\"PK\" NOT IN (SELECT \"DOCUMENT_PK\" FROM \"JOIN_TABLE\")")));
         }},
        // The destinations of a flattened relationship for one source object.
        {"flattened_two_steps", "3",
         [](const Models &m) {
             return std::pair(
                 m.category,
                 Ref<FBQualifier>(FBIntermediateQualifier::initWithFlattenedRelationshipValueDic(
                     m.document->relationshipNamed("categories"),
                     core::Dictionary::with({{"pk", core::num(5)}}))));
         }},
        // The destinations of a flattened relationship are the fetched objects, also after
        // a path that joined their table again.
        {"flattened_after_path_to_own_table", "3",
         [](const Models &m) {
             return std::pair(m.category,
                              all({kv("group.members.name", "isEqualTo:", core::str("c7")),
                                   FBIntermediateQualifier::initWithFlattenedRelationshipValueDic(
                                       m.document->relationshipNamed("categories"),
                                       core::Dictionary::with({{"pk", core::num(5)}}))}));
         }},
        {"flattened_three_steps", "8",
         [](const Models &m) {
             return std::pair(
                 m.group,
                 Ref<FBQualifier>(FBIntermediateQualifier::initWithFlattenedRelationshipValueDic(
                     m.document->relationshipNamed("groups"),
                     core::Dictionary::with({{"pk", core::num(5)}}))));
         }},
    };
    return cases;
}

} // namespace sqltest
