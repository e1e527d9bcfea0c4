/*
 * Checks how a relationship finds or makes its inverse, how a dotted definition turns it into a
 * flattened one, and how joins determine its destination. An inverse is looked for among the
 * relationships of the destination entity by comparing joins; anyInverseRelationship adds a
 * generated one there when the search fails. A definition is resolved step by step from the owning
 * entity, so the relationship must belong to an entity first. Each test works on a fresh model,
 * because these calls change the entities they touch.
 */
#include <persistence/testing/ModelFixture.h>

using namespace modeltest;

TEST(FBRelationship, AnyInverseRelationshipAddsTheGeneratedInverseOnce)
{
    FolderModel m;
    // The plain lookup answers null and adds nothing, while anyInverseRelationship makes the
    // missing inverse.
    ASSERT_EQ(m.files->inverseRelationship(), nullptr);
    auto inverse = m.files->anyInverseRelationship();
    ASSERT_TRUE(inverse);
    // The name is built from "backTo_", the source entity and the relationship: Folder and files
    // give backTo_Folder_files. It is added to the destination entity FolderFile, with the two
    // ends of the join exchanged.
    EXPECT_EQ(inverse->name(), "backTo_Folder_files");
    EXPECT_EQ(inverse->entity(), m.file.get());
    EXPECT_EQ(m.file->relationshipNamed("backTo_Folder_files"), inverse);
    EXPECT_EQ(inverse->destinationEntity(), m.folder);
    EXPECT_FALSE(inverse->isToMany());
    EXPECT_FALSE(inverse->isMandatory());
    EXPECT_FALSE(inverse->ownsDestination());
    EXPECT_EQ(inverse->deleteRule(), FBDeleteRuleNullify);
    ASSERT_EQ(inverse->joins().size(), 1u);
    EXPECT_EQ(inverse->sourceAttribute(), m.file->attributeNamed("folderId"));
    EXPECT_EQ(inverse->destinationAttribute(), m.folder->attributeNamed("folderId"));

    // Counted after the inverse was generated: a further call must find that one by its joins and
    // not add another.
    size_t count = m.file->relationships().size();
    EXPECT_EQ(m.files->anyInverseRelationship(), inverse);
    EXPECT_EQ(m.files->inverseRelationship(), inverse);
    EXPECT_EQ(m.file->relationships().size(), count);
    // An existing inverse is answered as it is.
    EXPECT_EQ(m.versions->anyInverseRelationship(), m.versionFile);
    EXPECT_EQ(m.versionFile->inverseRelationship(), m.versions);
}

TEST(FBRelationship, GeneratedInverseCopiesTheJoinSemanticAndFlipsToMany)
{
    FolderModel m;
    m.fileFormat->setJoinSemantic(FBLeftOuterJoin);
    // Set to something other than Nullify to show that the delete rule is not carried over to the
    // inverse, whereas the join semantic is.
    m.fileFormat->setDeleteRule(FBDeleteRuleDeny);
    auto inverse = m.fileFormat->anyInverseRelationship();
    ASSERT_TRUE(inverse);
    EXPECT_EQ(inverse->name(), "backTo_FolderFile_format");
    EXPECT_TRUE(inverse->isToMany());
    EXPECT_EQ(inverse->joinSemantic(), FBLeftOuterJoin);
    EXPECT_EQ(inverse->deleteRule(), FBDeleteRuleNullify);
}

TEST(FBRelationship, GeneratedInverseNameTakenRaises)
{
    FolderModel m;
    // Attributes and relationships of an entity share one set of names, so an attribute is enough
    // to block the generated name. The call raises and adds no relationship.
    m.file->addAttribute(column("backTo_Folder_files", "TAKEN"));
    EXPECT_EQ(
        raised([&] { m.files->anyInverseRelationship(); }),
        "NSInternalInconsistencyException: A relationship to Folder cannot be added under the name "
        "backTo_Folder_files: the entity FolderFile has a property of that name already.");
    EXPECT_EQ(m.file->relationshipNamed("backTo_Folder_files"), nullptr);
}

TEST(FBRelationship, InverseNeedsTheSameJoinsInTheSameOrder)
{
    FBModel model;
    auto a = entity("A", "A"), b = entity("B", "B");
    for (const char *n : {"x", "y"}) {
        a->addAttribute(column(n, n));
        b->addAttribute(column(n, n));
    }
    model.addEntity(a);
    model.addEntity(b);
    auto ab = joined(a, "ab", b, {{"x", "x"}, {"y", "y"}}, true);
    // The same two pairs as in ab, but y before x. Joins are compared position by position, so
    // neither side accepts the other as its inverse.
    auto crossed = joined(b, "crossed", a, {{"y", "y"}, {"x", "x"}}, false);
    EXPECT_EQ(ab->inverseRelationship(), nullptr);
    EXPECT_EQ(crossed->inverseRelationship(), nullptr);
    // With x first and y second, as in ab, the two find each other from both ends.
    auto straight = joined(b, "straight", a, {{"x", "x"}, {"y", "y"}}, false);
    EXPECT_EQ(ab->inverseRelationship(), straight);
    EXPECT_EQ(straight->inverseRelationship(), ab);
}

TEST(FBRelationship, FlatteningFollowsOwnRelationships)
{
    FolderModel m;
    // The path leads from Folder over files to FolderFile and over versions to FileVersion, the
    // destination of the last step. The relationship has no joins of its own, hence no source
    // attribute either.
    EXPECT_TRUE(m.folderVersions->isFlattened());
    EXPECT_TRUE(m.folderVersions->isToMany());
    EXPECT_EQ(m.folderVersions->destinationEntity(), m.version);
    EXPECT_EQ(m.folderVersions->definition(), "files.versions");
    EXPECT_TRUE(m.folderVersions->joins().empty());
    EXPECT_EQ(m.folderVersions->sourceAttribute(), nullptr);
    // A flattened relationship without inverse gets none.
    EXPECT_EQ(m.folderVersions->anyInverseRelationship(), nullptr);

    // Over two to-one steps it is to-one, whatever was set before.
    auto versionFormat = core::make<FBRelationship>();
    versionFormat->setName("fileFormat");
    versionFormat->setToMany(true);
    // Added before the definition is set, because the first step "file" is looked up in the owning
    // entity.
    m.version->addRelationship(versionFormat);
    versionFormat->setDefinition("file.format");
    EXPECT_FALSE(versionFormat->isToMany());
    EXPECT_EQ(versionFormat->destinationEntity(), m.format);

    // A step that names nothing leaves no destination.
    auto broken = core::make<FBRelationship>();
    broken->setName("broken");
    m.version->addRelationship(broken);
    broken->setDefinition("file.nothing");
    // An unresolved path still counts as flattened, so callers must be ready for a flattened
    // relationship with a null destination.
    EXPECT_TRUE(broken->isFlattened());
    EXPECT_EQ(broken->destinationEntity(), nullptr);

    // A single name is no path.
    versionFormat->setDefinition("file");
    // The definition is dropped, but the destination found by the earlier path stays: it is still
    // FileFormat, not FolderFile, where "file" would lead.
    EXPECT_FALSE(versionFormat->isFlattened());
    EXPECT_EQ(versionFormat->definition(), "");
    EXPECT_EQ(versionFormat->destinationEntity(), m.format);

    auto loose = core::make<FBRelationship>();
    EXPECT_EQ(
        raised([&] { loose->setDefinition("a.b"); }),
        "NSInternalInconsistencyException: relationship must have been added to an entity before "
        "setDefinition: can be called");
    EXPECT_FALSE(loose->isFlattened());
}

TEST(FBRelationship, JoinsSetTheDestination)
{
    FolderModel m;
    // A join needs both attributes; with either one missing, the initializer answers null instead
    // of a half-built join.
    EXPECT_EQ(FBJoin::initWithSourceAttributeDestinationAttribute(
                  m.folder->attributeNamed("folderId"), nullptr),
              nullptr);
    EXPECT_EQ(FBJoin::initWithSourceAttributeDestinationAttribute(
                  nullptr, m.folder->attributeNamed("folderId")),
              nullptr);
    auto join = m.files->joins().front();
    // This join leads from FolderFile back to Folder, so adding it below visibly moves the
    // destination.
    auto swapped = FBJoin::initWithSourceAttributeDestinationAttribute(join->destinationAttribute(),
                                                                       join->sourceAttribute());
    EXPECT_FALSE(join->isReciprocalToJoin(swapped));

    // A relationship without joins answers null for the single attributes, so asking it is allowed
    // before any join is added.
    FBRelationship r;
    EXPECT_EQ(r.sourceAttribute(), nullptr);
    EXPECT_EQ(r.destinationAttribute(), nullptr);
    // Each added join sets the destination to the entity of its destination attribute, and the
    // last one wins: first FolderFile, then Folder.
    r.addJoin(join);
    EXPECT_EQ(r.destinationEntity(), m.file);
    r.addJoin(swapped);
    EXPECT_EQ(r.destinationEntity(), m.folder);
    EXPECT_EQ(r.sourceAttributes().size(), 2u);
    r.removeJoin(swapped);
    EXPECT_EQ(r.joins().size(), 1u);
    EXPECT_EQ(r.destinationEntity(), m.folder); // the destination stays
    // Only the ending is compared: the owning entity and the relationship name, separated by two
    // colons.
    EXPECT_TRUE(m.files->description().endsWith(" Folder::files"));
}
