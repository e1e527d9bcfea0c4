#pragma once

// The models the SQL tests generate statements for, the qualifier shorthands, and the
// golden texts under data/<unit>/<case>.expected.
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/qualifiers/FBAndQualifier.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/qualifiers/FBOrQualifier.h>
#include <persistence/testing/ModelBuilders.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <tests/support/Raised.h>
#include <tests/support/Printers.h>

namespace sqltest {

using namespace keelstone;
using core::Id;
using core::Ref;

inline Ref<FBAttribute> attribute(const Ref<FBEntity> &e, const QString &name,
                                  const QString &column,
                                  const QString &type = QStringLiteral("INTEGER"),
                                  unsigned width = 0)
{
    return testkit::attribute(name, column, type, width, e.get());
}

// An entity with a key attribute "pk" in column PK.
inline Ref<FBEntity> entity(const Ref<FBModel> &model, const QString &name, const QString &table)
{
    auto e = testkit::entity(name, table, name);
    auto key = attribute(e, QStringLiteral("pk"), QStringLiteral("PK"));
    key->setAllowsNull(false);
    e->setPrimaryKeyAttributes(core::Array::with({key}));
    if (model)
        model->addEntity(e);
    return e;
}

inline Ref<FBRelationship> relate(const Ref<FBEntity> &from, const QString &name,
                                  const Ref<FBEntity> &to, const QString &source,
                                  const QString &destination, bool toMany, bool mandatory = false,
                                  FBDeleteRule rule = FBDeleteRuleNullify)
{
    auto r = testkit::relationship(from, name, to, {{source, destination}}, toMany);
    r->setIsMandatory(mandatory);
    r->setDeleteRule(rule);
    return r;
}

using testkit::flattened;

// An entity without a key, as a join table is.
inline Ref<FBEntity> keyless(const Ref<FBModel> &model, const QString &name, const QString &table)
{
    auto e = core::make<FBEntity>();
    e->setName(name);
    e->setExternalName(table);
    model->addEntity(e);
    return e;
}

inline void inherit(const Ref<FBEntity> &child, const Ref<FBEntity> &parent)
{
    parent->addSubEntity(child);
}

// The test models. Tables and columns are upper case, as the object-model converter
// names them.
struct Models
{
    Ref<FBModel> model = core::make<FBModel>();
    // E (pk, name, ownerKey) with the mandatory to-one owner to P (pk, name).
    Ref<FBEntity> e, p;
    // B (pk, title) <- D (pk, size) <- X (pk, extra); S (pk, note) another child of B.
    Ref<FBEntity> b, d, x, s;
    // Folder (pk, name, parentKey) with parent (to-one, Folder), children (Cascade);
    // items (Cascade) to Item (pk, name, folderKey), pages (Cascade) to Page (pk, itemKey).
    Ref<FBEntity> folder, item, page;
    // Document (pk, title) and Category (pk, name, groupKey) through JoinRow (table
    // JOIN_TABLE: documentKey, categoryKey); Category's group to Group (pk, name).
    Ref<FBEntity> document, category, joinRow, group;
    // Typed (pk and one attribute of every column type).
    Ref<FBEntity> typed;
    // Volume, keyed by two columns (series, number), with a name; its tags through
    // VolumeTag (VOLUME_TAG: volumeSeries, volumeNumber, tagKey) to Tag (pk, name); Note
    // (pk, volumeSeries, volumeNumber) with the to-one volume joined on both columns.
    Ref<FBEntity> volume, volumeTag, tag, note;
    // B's labels through BTag (B_TAG: bKey, tagKey) to Tag: a flattened relationship that a
    // parent level declares.
    Ref<FBEntity> bTag;

    Models()
    {
        e = entity(model, "E", "E");
        attribute(e, "name", "NAME", "VARCHAR", 40);
        attribute(e, "ownerKey", "OWNER_PK");
        p = entity(model, "P", "P");
        attribute(p, "name", "NAME", "VARCHAR", 40);
        relate(e, "owner", p, "ownerKey", "pk", false, true);

        b = entity(model, "B", "B");
        attribute(b, "title", "TITLE", "VARCHAR", 80);
        d = entity(model, "D", "D");
        attribute(d, "size", "SIZE");
        inherit(d, b);
        x = entity(model, "X", "X");
        attribute(x, "extra", "EXTRA", "VARCHAR", 20);
        inherit(x, d);
        s = entity(model, "S", "S");
        attribute(s, "note", "NOTE", "VARCHAR", 20);
        inherit(s, b);
        // Paths from S that stay in the tree of B: to an X (joined with every S) and to a D.
        attribute(s, "partnerKey", "PARTNER_PK");
        attribute(s, "peerKey", "PEER_PK");
        relate(s, "partner", x, "partnerKey", "pk", false, true);
        relate(s, "peer", d, "peerKey", "pk", false);

        folder = entity(model, "Folder", "FOLDER");
        attribute(folder, "name", "NAME", "VARCHAR", 40);
        attribute(folder, "parentKey", "PARENT_PK");
        item = entity(model, "Item", "ITEM");
        attribute(item, "name", "NAME", "VARCHAR", 40);
        attribute(item, "folderKey", "FOLDER_PK");
        page = entity(model, "Page", "PAGE");
        attribute(page, "itemKey", "ITEM_PK");
        relate(folder, "parent", folder, "parentKey", "pk", false);
        relate(folder, "children", folder, "pk", "parentKey", true, false, FBDeleteRuleCascade);
        relate(folder, "items", item, "pk", "folderKey", true, false, FBDeleteRuleCascade);
        relate(item, "folder", folder, "folderKey", "pk", false);
        relate(item, "pages", page, "pk", "itemKey", true, false, FBDeleteRuleCascade);

        document = entity(model, "Document", "DOCUMENT");
        attribute(document, "title", "TITLE", "VARCHAR", 80);
        category = entity(model, "Category", "CATEGORY");
        attribute(category, "name", "NAME", "VARCHAR", 40);
        attribute(category, "groupKey", "GROUP_PK");
        group = entity(model, "Group", "CATGROUP");
        attribute(group, "name", "NAME", "VARCHAR", 40);
        joinRow = keyless(model, "JoinRow", "JOIN_TABLE");
        attribute(joinRow, "documentKey", "DOCUMENT_PK");
        attribute(joinRow, "categoryKey", "CATEGORY_PK");
        relate(document, "toJoin", joinRow, "pk", "documentKey", true);
        relate(joinRow, "category", category, "categoryKey", "pk", false);
        relate(category, "group", group, "groupKey", "pk", false);
        relate(group, "members", category, "pk", "groupKey", true);
        attribute(document, "originalKey", "ORIGINAL_PK");
        relate(document, "original", document, "originalKey", "pk", false);
        flattened(document, "categories", "toJoin.category");
        flattened(document, "groups", "toJoin.category.group");

        typed = entity(model, "Typed", "TYPED");
        const char *types[][2] = {{"flag", "BOOLEAN"},
                                  {"count", "INTEGER"},
                                  {"small", "SMALLINT"},
                                  {"ratio", "FLOAT"},
                                  {"real", "REAL"},
                                  {"precise", "DOUBLE PRECISION"},
                                  {"amount", "NUMERIC"},
                                  {"code", "CHAR"},
                                  {"text", "VARCHAR"},
                                  {"bits", "BIT"},
                                  {"bytes", "BYTE VARYING"},
                                  {"day", "DATE"},
                                  {"time", "TIME"},
                                  {"zonedTime", "TIME WITH TIME ZONE"},
                                  {"stamp", "TIMESTAMP"},
                                  {"zoned", "TIMESTAMP WITH TIME ZONE"},
                                  {"months", "INTERVAL YEAR TO MONTH"},
                                  {"span", "INTERVAL DAY TO SECOND"},
                                  {"clob", "CLOB"},
                                  {"blob", "BLOB"}};
        for (const auto &t : types)
            attribute(typed, t[0], QString::fromLatin1(t[0]).toUpper(), t[1]);
        typed->attributeNamed("amount")->setPrecision(10);
        typed->attributeNamed("amount")->setScale(2);
        typed->attributeNamed("text")->setWidth(80);
        typed->attributeNamed("span")->setPrecision(1);

        volume = core::make<FBEntity>();
        volume->setName("Volume");
        volume->setExternalName("VOLUME");
        model->addEntity(volume);
        auto series = attribute(volume, "series", "SERIES");
        auto number = attribute(volume, "number", "NUMBER");
        series->setAllowsNull(false);
        number->setAllowsNull(false);
        volume->setPrimaryKeyAttributes(core::Array::with({series, number}));
        attribute(volume, "name", "NAME", "VARCHAR", 40);
        tag = entity(model, "Tag", "TAG");
        attribute(tag, "name", "NAME", "VARCHAR", 40);
        volumeTag = keyless(model, "VolumeTag", "VOLUME_TAG");
        attribute(volumeTag, "volumeSeries", "VOLUME_SERIES");
        attribute(volumeTag, "volumeNumber", "VOLUME_NUMBER");
        attribute(volumeTag, "tagKey", "TAG_PK");
        auto toTags = relate(volume, "toTags", volumeTag, "series", "volumeSeries", true);
        toTags->addJoin(FBJoin::initWithSourceAttributeDestinationAttribute(
            number, volumeTag->findAttributeNamed("volumeNumber")));
        relate(volumeTag, "tag", tag, "tagKey", "pk", false);
        flattened(volume, "tags", "toTags.tag");
        note = entity(model, "Note", "NOTE");
        attribute(note, "volumeSeries", "VOLUME_SERIES");
        attribute(note, "volumeNumber", "VOLUME_NUMBER");
        auto onVolume = relate(note, "volume", volume, "volumeSeries", "series", false);
        onVolume->addJoin(FBJoin::initWithSourceAttributeDestinationAttribute(
            note->findAttributeNamed("volumeNumber"), number));

        bTag = keyless(model, "BTag", "B_TAG");
        attribute(bTag, "bKey", "B_PK");
        attribute(bTag, "tagKey", "TAG_PK");
        relate(b, "toLabels", bTag, "pk", "bKey", true);
        relate(bTag, "tag", tag, "tagKey", "pk", false);
        flattened(b, "labels", "toLabels.tag");
    }
};

inline core::Selector op(const char *name)
{
    return core::Selector(name);
}

inline Ref<FBKeyValueQualifier> kv(const QString &key, const char *selector, const Id &value,
                                   bool casesensitive = true, bool invert = false)
{
    return FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValueCasesensitiveInvert(
        key, op(selector), value, casesensitive, invert);
}

inline Ref<FBQualifier> all(std::vector<Ref<FBQualifier>> members)
{
    return FBAndQualifier::qualifierWithQualifierArray(members);
}

inline Ref<FBQualifier> any(std::vector<Ref<FBQualifier>> members)
{
    return FBOrQualifier::qualifierWithQualifierArray(members);
}

inline Ref<core::Array> sorted(std::initializer_list<std::pair<QString, bool>> keys)
{
    std::vector<Id> out;
    for (const auto &[key, ascending] : keys)
        out.push_back(FBSortOrdering::sortOrderingWithKey(key, ascending));
    return core::Array::with(out);
}

inline Ref<FBSQLExpression> select(const Ref<FBEntity> &entity,
                                   const Ref<FBQualifier> &qualifier = {},
                                   const Ref<core::Array> &orderings = {})
{
    return FBSQLExpression::selectStatementForFetchSpecificationEntity(
        FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
            entity->name(), qualifier, orderings),
        entity);
}

// The statements, one per line.
inline QString lines(const std::vector<Ref<FBSQLExpression>> &statements)
{
    QStringList out;
    for (const auto &s : statements)
        out << s->statement();
    return out.join(u'\n');
}

// The golden text of a case, without the final line feed of the file.
inline QString golden(const QString &unit, const QString &name)
{
    QFile f(QStringLiteral(QUILLARY_SOURCE_DIR "/persistence/tests/sql/data/") + unit + u'/' +
            name + QStringLiteral(".expected"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing golden text ") + unit + u'/' + name + u'>';
    QString text = QString::fromUtf8(f.readAll());
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

} // namespace sqltest
