// The object model of the document classes, converted: every key, column, relationship and
// inverse the document model and its users name, and the schema it makes on a real server.
#include <document/testing/DocumentFixture.h>

#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBRelationship.h>

#include <vector>

using namespace documenttest;

namespace {

// What the model has under the name: "key <name> <column>", "parent", "table", a column, or a
// relationship with its kind, ownership and destination ("flattened <path>" for a flattened
// one).
QString describe(const FBModel &model, const QString &entityName, const QString &name)
{
    const Ref<FBEntity> entity = model.entityNamed(entityName);
    // Answers with text instead of failing, so a row can also demand that an entity is absent, as
    // the one for "ChapterSection" does.
    if (!entity)
        return QStringLiteral("(no entity)");
    // The words "key", "parent" and "table" are looked at before the attributes, so an attribute
    // with one of these names could not be described. The key of a subentity is the one it shares
    // with its parent: Document answers "key sectionId SECTIONID".
    if (name == u"key")
        return QStringLiteral("key %1 %2")
            .arg(entity->primaryKeyAttributeName(), entity->primaryKeyAttribute()->columnName());
    // An entity at the top of its hierarchy gives "-", so asking for its parent does not
    // dereference null.
    if (name == u"parent")
        return entity->parentEntity() ? entity->parentEntity()->name() : QStringLiteral("-");
    if (name == u"table")
        return entity->externalName();
    // Attributes come before relationships, so the answer shows which of the two a name is.
    // "title" gives "column TITLE" for Book but "to-one owns -> Body" for Section.
    if (const Ref<FBAttribute> attribute = entity->attributeNamed(name))
        return QStringLiteral("column ") + attribute->columnName();
    if (const Ref<FBRelationship> r = entity->relationshipNamed(name)) {
        // Has to come before the general form: a flattened relationship is described by its path,
        // such as "chapter_sections.section", and its kind, ownership and destination are left
        // out.
        if (r->isFlattened())
            return QStringLiteral("flattened ") + r->definition();
        // The blank belongs to " owns", so both forms come out evenly spaced: Section's
        // "subsections" gives "to-many owns -> Section", and Figure's "folder" gives "to-one ->
        // Folder".
        return QStringLiteral("%1%2 -> %3")
            .arg(r->isToMany() ? QStringLiteral("to-many") : QStringLiteral("to-one"),
                 r->ownsDestination() ? QStringLiteral(" owns") : QString(),
                 r->destinationEntity()->name());
    }
    // None of the rows expects this text, so a name that is misspelt or dropped from the model
    // fails its check.
    return QStringLiteral("(missing)");
}

struct Expect
{
    // The name is either one of the special words describe() knows or an attribute or relationship
    // of the entity; expected is the exact text describe() must return.
    QString entity, name, expected;
};

// Builds the fixed rows first, then adds those that follow a pattern in two loops. Renaming a key,
// column or relationship in the model means changing its row here, and for a relationship with an
// inverse the row of the inverse as well.
std::vector<Expect> expectations()
{
    // An inverse is named after the owner and the relationship: Section's "references" is answered
    // by "backTo_Section_references" on Reference. Chapters and sections are joined through
    // Chapter_sections, whose rows the chapter owns, while their "section" is a plain to-one.
    // "sections" then runs across both steps, and a section belongs to the chapter's order without
    // being owned by it. Categories are flattened in the same way, through a "value".
    std::vector<Expect> rows = {
        {"Section", "key", "key sectionId SECTIONID"},
        {"Section", "titleId", "column TITLEID"},
        {"Section", "bodyId", "column BODYID"},
        {"Section", "abstractId", "column ABSTRACTID"},
        {"Section", "sortIndex", "column SORTINDEX"},
        {"Section", "presentationInfo", "column PRESENTATIONINFO"},
        {"Section", "title", "to-one owns -> Body"},
        {"Section", "body", "to-one owns -> Body"},
        {"Section", "abstract", "to-one owns -> Body"},
        {"Section", "subsections", "to-many owns -> Section"},
        {"Section", "backTo_Section_subsections", "to-one -> Section"},
        {"Section", "backToSectionsubsectionsId", "column BACKTOSECTIONSUBSECTIONSID"},
        {"Section", "references", "to-many -> Reference"},
        {"Reference", "backTo_Section_references", "to-one -> Section"},
        {"Section", "backTo_Chapter_sections",
         "flattened backTo_Chapter_sections_chapter_sections.chapter"},

        {"Document", "parent", "Section"},
        {"Document", "table", "DOCUMENT"},
        {"Document", "key", "key sectionId SECTIONID"},
        {"Document", "signature", "column SIGNATURE"},
        {"Document", "created", "column CREATED"},
        {"Document", "modified", "column MODIFIED"},
        {"Document", "preamble", "column PREAMBLE"},
        {"Document", "bookmarks", "to-many owns -> Bookmark"},
        {"Bookmark", "backTo_Document_bookmarks", "to-one -> Document"},
        {"Document", "categories", "flattened document_categories.value"},
        {"Document_categories", "value", "to-one -> Category"},

        {"Book", "key", "key bookId BOOKID"},
        {"Book", "title", "column TITLE"},
        {"Book", "signature", "column SIGNATURE"},
        {"Book", "created", "column CREATED"},
        {"Book", "modified", "column MODIFIED"},
        {"Book", "presentationInfo", "column PRESENTATIONINFO"},
        {"Book", "preamble", "column PREAMBLE"},
        {"Book", "chapters", "to-many owns -> Chapter"},
        {"Chapter", "backTo_Book_chapters", "to-one -> Book"},
        {"Book", "bookmarks", "to-many owns -> Bookmark"},
        {"Bookmark", "backTo_Book_bookmarks", "to-one -> Book"},
        {"Book", "categories", "flattened book_categories.value"},

        {"Chapter", "key", "key chapterId CHAPTERID"},
        {"Chapter", "title", "column TITLE"},
        {"Chapter", "kind", "column KIND"},
        {"Chapter", "sortIndex", "column SORTINDEX"},
        {"Chapter", "chapter_sections", "to-many owns -> Chapter_sections"},
        {"Chapter", "sections", "flattened chapter_sections.section"},
        {"Chapter_sections", "table", "CHAPTER_SECTIONS"},
        {"Chapter_sections", "sectionId", "column SECTIONID"},
        {"Chapter_sections", "sortIndex", "column SORTINDEX"},
        {"Chapter_sections", "section", "to-one -> Section"},
        {"Chapter_sections", "chapter", "to-one -> Chapter"},
        {"ChapterSection", "table", "(no entity)"},

        {"Body", "key", "key bodyId BODYID"},
        {"Body", "text", "column TEXT"},
        {"Body", "properties", "to-many owns -> Property"},
        {"Property", "backTo_Body_properties", "to-one -> Body"},
        {"Body", "links", "to-many owns -> Link"},
        {"Link", "backTo_Body_links", "to-one -> Body"},

        {"Property", "key", "key propertyId PROPERTYID"},
        {"Property", "references", "to-many -> Reference"},
        {"Reference", "backTo_Property_references", "to-one -> Property"},
        {"Formula", "parent", "Property"},
        {"Formula", "key", "key propertyId PROPERTYID"},
        {"Figure", "parent", "Property"},
        {"Figure", "data", "column DATA"},
        {"Figure", "pdf", "column PDF"},
        {"Figure", "eps", "column EPS"},
        {"Figure", "attachmentId", "column ATTACHMENTID"},
        {"Figure", "captionId", "column CAPTIONID"},
        {"Figure", "caption", "to-one owns -> Body"},
        {"Figure", "folderId", "column FOLDERID"},
        {"Figure", "folder", "to-one -> Folder"},
        {"Wrapper", "parent", "Property"},
        {"Wrapper", "data", "column DATA"},
        {"Theorem", "parent", "Property"},
        {"Theorem", "key", "key propertyId PROPERTYID"},

        {"Link", "key", "key linkId LINKID"},
        {"Link", "string", "column STRING"},
        {"Link", "sortIndex", "column SORTINDEX"},
        {"Reference", "parent", "Link"},
        {"Footnote", "parent", "Link"},
        {"Footnote", "bodyId", "column BODYID"},
        {"Footnote", "body", "to-one owns -> Body"},

        {"Bibliography", "key", "key bibliographyId BIBLIOGRAPHYID"},
        {"Bibliography", "inputType", "column INPUTTYPE"},
        {"Bibliography", "references", "to-many -> Reference"},
        {"Reference", "backTo_Bibliography_references", "to-one -> Bibliography"},

        {"Bookmark", "key", "key bookmarkId BOOKMARKID"},
        {"Bookmark", "user", "column USER"},
        {"Bookmark", "backTo_Folder_bookmarks", "to-one -> Folder"},
        {"Record", "key", "key recordId RECORDID"},
        {"Record", "databaseIdent", "column DATABASEIDENT"},
        {"Record", "primKey", "column PRIMKEY"},

        {"Folder", "key", "key folderId FOLDERID"},
        {"Folder", "title", "column TITLE"},
        {"Folder", "signature", "column SIGNATURE"},
        {"Folder", "created", "column CREATED"},
        {"Folder", "modified", "column MODIFIED"},
        {"Folder", "files", "to-many owns -> FolderFile"},
        {"FolderFile", "backTo_Folder_files", "to-one -> Folder"},
        {"Folder", "bookmarks", "to-many owns -> Bookmark"},
        {"Folder", "categories", "flattened folder_categories.value"},
        {"FolderFile", "key", "key folderfileId FOLDERFILEID"},
        {"FolderFile", "name", "column NAME"},
        {"FolderFile", "text", "column TEXT"},
        {"FolderFile", "data", "column DATA"},
        {"FolderFile", "references", "to-many -> Reference"},
        {"Reference", "backTo_FolderFile_references", "to-one -> FolderFile"},
        {"Category", "key", "key categoryId CATEGORYID"},
        {"Category", "denotation", "column DENOTATION"},
    };
    // These fields differ only in name, and the column is the name in capitals: "howpublished"
    // must be stored in HOWPUBLISHED. A field whose column departs from that needs a row of its
    // own above.
    for (const char *field :
         {"identifier", "keywords", "annote",    "author",       "title",   "journal",
          "year",       "volume",   "number",    "pages",        "month",   "note",
          "publisher",  "editor",   "series",    "address",      "edition", "howpublished",
          "type",       "chapter",  "booktitle", "organization", "school",  "institution"}) {
        const QString name = QString::fromLatin1(field);
        rows.push_back({"Bibliography", name, "column " + name.toUpper()});
    }
    // Every class whose objects the document archive writes keeps their provenance.
    for (const char *archived : {"Section", "Book", "Chapter", "Body", "Property", "Link",
                                 "Bibliography", "Folder", "FolderFile", "Category"}) {
        const QString entity = QString::fromLatin1(archived);
        // Each entity adds two rows, one for either direction. For Section they are "records",
        // which owns its Record objects, and "backTo_Section_records" on Record, which leads back.
        // Subentities such as Document and Figure are not listed; their parents Section and
        // Property are.
        rows.push_back({entity, "records", "to-many owns -> Record"});
        rows.push_back({"Record", "backTo_" + entity + "_records", "to-one -> " + entity});
    }
    return rows;
}

} // namespace

TEST(ObjectModel, TheConvertedModelNamesEveryKeyRelationshipAndInverse)
{
    // Needs no server: the model is examined in memory, and the live test below covers the schema.
    const Ref<FBModel> model = documentDatabaseModel();
    // Stops here on null, since the loop dereferences the model for each row.
    ASSERT_TRUE(model);
    // The rows are checked with EXPECT, so one run reports all mismatches, each with its entity
    // and name. The comparison goes from the rows to the model only: something the model has in
    // addition is not reported, so a new key is covered once it has a row.
    for (const Expect &e : expectations())
        EXPECT_EQ(describe(*model, e.entity, e.name), e.expected)
            << e.entity.toStdString() << "." << e.name.toStdString();
}

// Adds nothing to the fixture but gives the live test a suite name of its own. GoogleTest does not
// allow TEST and TEST_F to share one suite, and the test above runs without a fixture.
class ObjectModelLive : public LiveDocuments
{
};

// The fixture brought the fresh database up; comparing again asks for nothing.
TEST_F(ObjectModelLive, BringsAFreshSchemaUpToDateOnce)
{
    // Opens a channel of its own from the model's connection settings, so the schema is compared
    // over a new connection and not the one the fixture used.
    auto channel = FBDatabaseChannel::initWithConnectionDictionary(model->connectionDictionary());
    ASSERT_TRUE(channel);
    const auto again = schemaStatements(*channel, model);
    // Has to hold before value() is read; on failure the error text is printed and the test ends.
    ASSERT_TRUE(again.ok()) << again.error().toStdString();
    // An empty list means that the tables match the model. Any statement left over would be
    // printed here and would name the difference.
    EXPECT_EQ(again.value(), QStringList());
    // Also shows that the join table exists under this name, since the query could not answer "0"
    // without it. The count comes back as text, in a list with one entry for the single row.
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM \"CHAPTER_SECTIONS\"")),
              QStringList{"0"});
}
