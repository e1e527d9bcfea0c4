/*
 * Checks how FBEntity keeps its attributes, relationships, actions and values, and how look-ups
 * move through parents, sub-entities and key paths. Most tests build a fresh FolderModel, in which
 * image is a sub-entity of file. Plain calls such as attributeNamed look in the entity's own
 * table, the find calls go on to the parents, and paths or sub-entities are searched when their
 * flags are set. Later tests cover the inheritance tree, user info and the class chosen for an
 * entity's objects.
 */
#include <persistence/testing/ModelFixture.h>

#include <persistence/model/FBAction.h>
#include <persistence/model/FBValue.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>

using namespace modeltest;

TEST(FBEntity, AllAttributesPutsKeysFirstAndJoinsInheritanceLevels)
{
    // The version entity checked below has the keys fileId and version in that order. fileId is
    // moved to the front first and version after it, so version ends up before fileId.
    FolderModel m;
    // The sub-entity adds its own columns to the parent's, without its own key.
    EXPECT_EQ(namesOf(m.image->allAttributes()),
              QStringList({"fileId", "folderId", "fileName", "formatId", "pixelWidth"}));
    EXPECT_EQ(m.image->allAttributes().front(), m.file->attributeNamed("fileId"));
    // Flattened attributes are no columns.
    EXPECT_EQ(namesOf(m.file->allAttributes()),
              QStringList({"fileId", "folderId", "fileName", "formatId"}));
    // Each key position, ascending, is moved to the front in turn.
    EXPECT_EQ(namesOf(m.version->allAttributes()), QStringList({"version", "fileId", "comment"}));
    // A key that is not among the columns leaves the order alone.
    m.format->setPrimaryKeyAttributes(
        core::Array::with({m.format->attributeNamed("name"), core::make<FBAttribute>()}));
    // name is a key and a column in second place, yet it is not moved: one key from outside the
    // columns stops the reordering.
    EXPECT_EQ(namesOf(m.format->allAttributes()), QStringList({"formatId", "name"}));
}

TEST(FBEntity, LookUpsFollowKeyPathsParentsAndSubEntities)
{
    FolderModel m;
    struct Case
    {
        const char *what;
        Ref<FBAttribute> found;
        Ref<FBAttribute> expected;
    };
    // The second argument of findAttributeNamed allows key paths, the third a search through the
    // sub-entities. All look-ups run while this table is built; nullptr as the expected result
    // means that nothing may be found.
    const Case attributeCases[] = {
        {"inherited plain name", m.image->findAttributeNamed("fileName"),
         m.file->attributeNamed("fileName")},
        {"path without paths allowed", m.image->findAttributeNamed("format.name"), nullptr},
        {"path with an inherited first step", m.image->findAttributeNamed("format.name", true),
         m.format->attributeNamed("name")},
        {"path over a to-many step", m.folder->findAttributeNamed("files.format.name", true),
         m.format->attributeNamed("name")},
        {"path to nothing", m.folder->findAttributeNamed("files.nothing", true), nullptr},
        {"definition of a plain miss", m.folder->attributeForDefinition("nothing"), nullptr},
        {"sub-entity search finds the sub-entity's own",
         m.file->findAttributeNamed("pixelWidth", false, true),
         m.image->attributeNamed("pixelWidth")},
        {"sub-entity search finds the receiver's through the sub-entity",
         m.file->findAttributeNamed("fileName", false, true), m.file->attributeNamed("fileName")},
        {"sub-entity search of an entity without sub-entities",
         m.folder->findAttributeNamed("name", false, true), m.folder->attributeNamed("name")},
        {"own table only", m.image->attributeNamed("fileName"), nullptr},
    };
    for (const Case &c : attributeCases)
        EXPECT_EQ(c.found, c.expected) << c.what;

    struct RelationshipCase
    {
        const char *what;
        Ref<FBRelationship> found;
        Ref<FBRelationship> expected;
    };
    // Relationships differ from attributes on paths: from image, format.name is found above
    // through the inherited format, but versions.file is not found through the inherited versions.
    // From file, which owns versions, the same path works.
    const RelationshipCase relationshipCases[] = {
        {"inherited plain name", m.image->findRelationshipNamed("versions"), m.versions},
        {"own path", m.file->findRelationshipNamed("versions.file", true), m.versionFile},
        {"path with an inherited first step", m.image->findRelationshipNamed("versions.file", true),
         nullptr},
        {"definition over two steps", m.folder->relationshipForDefinition("files.versions.file"),
         m.versionFile},
        {"sub-entity search", m.file->findRelationshipNamed("versions", false, true), m.versions},
        {"no such relationship", m.folder->findRelationshipNamed("nothing", true), nullptr},
    };
    for (const RelationshipCase &c : relationshipCases)
        EXPECT_EQ(c.found, c.expected) << c.what;

    EXPECT_TRUE(m.image->isValidPropertyKey("format.name"));
    EXPECT_TRUE(m.image->isValidPropertyKey("versions"));
    EXPECT_FALSE(m.image->isValidPropertyKey("versions.nothing"));
}

TEST(FBEntity, NameClashesRaiseWithTheLocalizedTextAndChangeNothing)
{
    FolderModel m;
    auto dup = column("fileName", "FILENAME2");
    EXPECT_EQ(raised([&] { m.image->addAttribute(dup); }),
              "NSInternalInconsistencyException: A property named fileName exists already in the "
              "entity ImageFile.");
    // A refused attribute leaves no trace: it is missing from the entity's table and has no entity
    // set.
    EXPECT_EQ(m.image->attributeNamed("fileName"), nullptr);
    EXPECT_EQ(dup->entity(), nullptr);
    // An attribute may not take the name of a parent's relationship either.
    EXPECT_NE(raised([&] { m.image->addAttribute(column("format", "FORMAT")); }), "");

    auto clash = core::make<FBRelationship>();
    clash->setName("name");
    // The join gives the relationship its destination, FolderFile, which the message names.
    clash->addJoin(FBJoin::initWithSourceAttributeDestinationAttribute(
        m.folder->attributeNamed("folderId"), m.file->attributeNamed("folderId")));
    EXPECT_EQ(raised([&] { m.folder->addRelationship(clash); }),
              "NSInternalInconsistencyException: A relationship to FolderFile cannot be added "
              "under the name name: "
              "the entity Folder has a property of that name already.");
    EXPECT_EQ(m.folder->relationshipNamed("name"), nullptr);
    EXPECT_EQ(clash->entity(), nullptr);

    // Relationships are checked against the own tables only.
    auto shadow = core::make<FBRelationship>();
    shadow->setName("fileName");
    // An empty text means that nothing was raised, although image inherits an attribute named
    // fileName.
    EXPECT_EQ(raised([&] { m.image->addRelationship(shadow); }), "");
    EXPECT_EQ(shadow->entity(), m.image.get());

    auto action = core::make<FBAction>();
    action->setName("archive");
    m.file->addAction(action);
    auto again = core::make<FBAction>();
    again->setName("archive");
    EXPECT_EQ(raised([&] { m.file->addAction(again); }),
              "NSInternalInconsistencyException: A property named archive exists already in the "
              "entity FolderFile.");
    EXPECT_EQ(m.file->actionNamed("archive"), action);
    auto value = core::make<FBValue>();
    value->setName("archive"); // a value may share an action's name
    m.file->addValue(value);
    EXPECT_EQ(value->entity(), m.file.get());
}

TEST(FBEntity, ActionsAndValuesAreFoundThroughTheParents)
{
    FolderModel m;
    auto open = core::make<FBAction>();
    open->setName("open");
    m.file->addAction(open);
    auto show = core::make<FBAction>();
    show->setName("show");
    m.image->addAction(show);
    auto size = core::make<FBValue>();
    size->setName("size");
    m.file->addValue(size);

    EXPECT_EQ(m.image->findActionNamed("open"), open);
    EXPECT_EQ(m.image->actionNamed("open"), nullptr);
    ASSERT_EQ(m.image->allActions().size(), 2u);
    // Inherited actions come first, then the entity's own.
    EXPECT_EQ(m.image->allActions()[0], open);
    EXPECT_EQ(m.image->findValueNamed("size"), size);
    // The search goes up to parents and not down: show belongs to the sub-entity.
    EXPECT_EQ(m.file->findActionNamed("show"), nullptr);
    m.file->removeAction(open);
    // image keeps no copy of inherited actions, so a removal from the parent shows at once.
    EXPECT_EQ(m.image->findActionNamed("open"), nullptr);
    m.file->removeValue(size);
    EXPECT_EQ(m.image->findValueNamed("size"), nullptr);
    EXPECT_TRUE(m.file->values().empty());
}

TEST(FBEntity, RelationshipListsCoverParentsAndChildren)
{
    FolderModel m;
    // A to-one, optional relationship of the sub-entity alone. It leads to format, like the
    // inherited relationship of that name, so the view mark set later affects both.
    auto thumbnail = joined(m.image, "thumbnail", m.format, {{"fileId", "formatId"}}, false);
    EXPECT_EQ(namesOf(m.image->allRelationships()),
              QStringList({"format", "versions", "thumbnail"}));
    EXPECT_EQ(namesOf(m.file->relationshipsVisitChildren()),
              QStringList({"format", "versions", "thumbnail"}));
    // image has no sub-entities here, so the children add nothing to the two inherited
    // relationships and its own.
    EXPECT_EQ(m.image->allRelationshipsVisitChildren().size(), 3u);
    EXPECT_EQ(namesOf(m.image->toManyRelationships()), QStringList({"versions"}));
    EXPECT_EQ(namesOf(m.image->toOneRelationships()), QStringList({"format", "thumbnail"}));
    EXPECT_EQ(namesOf(m.image->allMandatoryToOneClassRelationshipsToEntitiesWithoutSubEntities()),
              QStringList({"format"}));
    EXPECT_EQ(namesOf(m.image->allOptionalToOneClassRelationships()), QStringList({"thumbnail"}));
    // A view destination is left out of both.
    m.format->setUserInfo(core::Dictionary::with({{"kind", core::str("view")}}));
    // format and thumbnail both drop out because they share the destination that was just marked
    // as a view.
    EXPECT_TRUE(m.image->allMandatoryToOneClassRelationshipsToEntitiesWithoutSubEntities().empty());
    EXPECT_TRUE(m.image->allOptionalToOneClassRelationships().empty());
    // A mandatory destination with sub-entities is left out as well.
    m.versionFile->setIsMandatory(true);
    EXPECT_TRUE(
        m.version->allMandatoryToOneClassRelationshipsToEntitiesWithoutSubEntities().empty());
}

TEST(FBEntity, InheritanceTree)
{
    auto r = entity("R", "R"), a = entity("A", "A"), a1 = entity("A1", "A1"), b = entity("B", "B");
    r->addSubEntity(a);
    r->addSubEntity(b);
    a->addSubEntity(a1);
    // Direct children come before grandchildren: A and B, then A1 below A.
    std::vector<Ref<FBEntity>> expected{a, b, a1};
    EXPECT_EQ(r->subEntitiesVisitChildren(), expected);
    EXPECT_EQ(r->rootEntity(), r.get());
    EXPECT_EQ(a1->rootEntity(), r.get());
    EXPECT_TRUE(r->isKindOfEntity(r.get()));
    EXPECT_FALSE(r->isKindOfEntity(a.get()));
    EXPECT_TRUE(a1->isKindOfEntity(r.get()));
    r->removeSubEntity(a);
    EXPECT_EQ(a->parentEntity(), nullptr);
    EXPECT_EQ(r->subEntities().size(), 1u);
    // The removed entity takes its subtree along: A1 still hangs below A, which is now the root.
    EXPECT_EQ(a1->rootEntity(), a.get());
}

TEST(FBEntity, TablesKeepTheNameAPropertyHadWhenAdded)
{
    FolderModel m;
    auto a = m.folder->attributeNamed("name");
    a->setName("title");
    // Renaming does not move the entry: the table still files the attribute under name.
    EXPECT_EQ(m.folder->attributeNamed("title"), nullptr);
    EXPECT_EQ(m.folder->attributeNamed("name"), a);
    m.folder->removeAttribute(a); // removes under its current name, which the table does not know
    EXPECT_EQ(m.folder->attributeNamed("name"), a);
    // With the old name restored, the removal finds the entry.
    a->setName("name");
    m.folder->removeAttribute(a);
    EXPECT_EQ(m.folder->attributeNamed("name"), nullptr);
    EXPECT_EQ(a->entity(), m.folder.get()); // a removed attribute keeps its entity
    EXPECT_FALSE(m.folder->attributeNames().contains("name"));
}

TEST(FBEntity, UserInfoKeysAndViewEntities)
{
    FBEntity e;
    EXPECT_FALSE(e.isViewEntity());
    // A fresh entity answers empty arrays here, not null, so they can be used without a check; a
    // missing key attribute below is null.
    EXPECT_TRUE(e.primaryKeyAttributes()->isEmpty());
    EXPECT_TRUE(e.classProperties()->isEmpty());
    EXPECT_TRUE(e.attributesUsedForLocking()->isEmpty());
    EXPECT_EQ(e.primaryKeyAttribute(), nullptr);
    EXPECT_TRUE(e.primaryKeyAttributeName().isNull());

    auto shared = core::Dictionary::with({{"tableName", core::str("T")}});
    e.setUserInfo(shared);
    e.addUserInfoKeyValue("kind", core::str("view"));
    EXPECT_TRUE(e.isViewEntity());
    EXPECT_EQ(shared->count(), 1); // an immutable user info is replaced, not changed
    EXPECT_EQ(e.userInfo()->stringForKey(u"tableName"), "T");
    // The first addition put a mutable dictionary in place of the shared one, so the second
    // addition changes it directly and the entity keeps the same object.
    auto mutableInfo = e.userInfo();
    e.addUserInfoKeyValue("other", core::str("x"));
    EXPECT_EQ(e.userInfo(), mutableInfo);
}

TEST(FBEntity, ClassPropertiesAndKeysAnswerNames)
{
    FolderModel m;
    m.file->setClassProperties(core::Array::with({m.file->attributeNamed("fileName"), m.versions}));
    EXPECT_EQ(m.file->classPropertyNames(), QStringList({"fileName", "versions"}));
    EXPECT_EQ(m.version->primaryKeyAttributeNames(), QStringList({"fileId", "version"}));
    // With a compound key the singular call answers the first name, fileId.
    EXPECT_EQ(m.version->primaryKeyAttributeName(), "fileId");
    EXPECT_TRUE(m.version->attributeNamed("version")->isPrimaryKey());
    EXPECT_FALSE(m.version->attributeNamed("comment")->isPrimaryKey());
    EXPECT_TRUE(m.folder->description().endsWith(" Folder"));
}

TEST(FBEntity, ObjectClassFallsBackToTheStoredObjectBase)
{
    FolderModel m;
    // This is the class that each of the three names below has to fall back to.
    core::Class *base = core::Class::named("FBObject");
    m.file->setClassName("NoSuchClass");
    EXPECT_EQ(m.file->objectClass(), base);
    // A registered class that is no stored-object class is never made from a model.
    m.file->setClassName("NSMutableDictionary");
    EXPECT_EQ(m.file->objectClass(), base);
    m.file->setClassName("");
    EXPECT_EQ(m.file->objectClass(), base);
}
