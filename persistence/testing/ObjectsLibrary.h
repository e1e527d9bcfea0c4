/*
 * Builds a connected library model for tests, covering owned, mandatory, shared-key and flattened
 * relationships as well as a two-column key. Constructing a LibraryModel first creates the
 * entities, each registered with the model as it is made, then joins them by attribute name, and
 * adds the flattened relationships once the links they run over exist. The public fields give
 * tests direct access to every entity and relationship built.
 */
#pragma once

// The library of documents the object, qualifier and observation tests build, and the
// builders it is made with.
#include <persistence/testing/ModelBuilders.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <vector>

namespace objectstest {

using namespace keelstone;
using core::Id;
using core::Ref;

// Decodes the literal as UTF-8, so text outside ASCII in a test source keeps its characters.
inline Id s(const char *t)
{
    return core::str(QString::fromUtf8(t));
}

// The column name is derived from the attribute name: "folderId" becomes FOLDERID. Names that
// differ only in case would therefore share a column within one entity.
inline Ref<FBAttribute> column(const QString &name, const QString &type = "INTEGER")
{
    return testkit::attribute(name, name.toUpper(), type);
}

// Columns are added before the keys, which refer to them by name, and the entity joins the model
// only when both are in place. The table name is the entity name in upper case.
inline Ref<FBEntity> entity(const Ref<FBModel> &model, const QString &name,
                            const QString &className,
                            std::initializer_list<std::pair<QString, QString>> columns,
                            std::initializer_list<QString> keys)
{
    auto e = testkit::entity(name, name.toUpper(), className);
    for (const auto &[n, type] : columns)
        e->addAttribute(column(n, type));
    testkit::keyedBy(*e, keys, false);
    model->addEntity(e);
    return e;
}

inline Ref<FBRelationship> joined(const Ref<FBEntity> &from, const QString &name,
                                  const Ref<FBEntity> &to, testkit::Joins pairs, bool toMany)
{
    return testkit::relationship(from, name, to, pairs, toMany);
}

using testkit::flattened;

// A small library of documents:
//   Folder (folderId; name) --documents-->> Document, inverse Document.folder
//   Folder --notes-->> Note, owning its notes, inverse Note.folder
//   Folder --files-->> File, without inverse in the model
//   Document (docId; folderId, title, name, size, kind and columns of other types)
//   Document --links-->> Link <<--links-- Category; Link.document and Link.category back
//   Document.categories = links.category, Category.documents = links.document (its inverse);
//   Category.featured is an unrelated to-one relationship to Document, listed first
//   Version (docId, version; comment): two key attributes
//   Report (reportId) --stats--> Stats (statsId), mandatory, sharing the key
struct LibraryModel
{
    // Only the model exists before the constructor body; the entity and relationship fields are
    // null until it assigns them, so the order of the statements there matters.
    Ref<FBModel> model = core::make<FBModel>();
    Ref<FBEntity> folder, document, note, file, version, link, category, report, stats;
    Ref<FBRelationship> documents, docFolder, notes, noteFolder, files, links, linkDocument,
        linkCategory, categoryLinks, featured, categories, categoryDocuments, reportStats;

    // Only Document takes its class name from the caller, so a test can have its own class stand
    // for documents while the rest of the model stays the same.
    explicit LibraryModel(const QString &documentClass = "FBObject")
    {
        folder = entity(model, "Folder", "", {{"folderId", "INTEGER"}, {"name", "VARCHAR"}},
                        {"folderId"});
        document = entity(model, "Document", documentClass,
                          {{"docId", "INTEGER"},
                           {"folderId", "INTEGER"},
                           {"title", "VARCHAR"},
                           {"name", "VARCHAR"},
                           {"size", "INTEGER"},
                           {"kind", "VARCHAR"},
                           {"price", "NUMERIC"},
                           {"weight", "DOUBLE PRECISION"},
                           {"ratio", "REAL"},
                           {"done", "BOOLEAN"},
                           {"created", "DATE"},
                           {"stamp", "TIMESTAMP"},
                           {"body", "CLOB"}},
                          {"docId"});
        note = entity(model, "Note", "",
                      {{"noteId", "INTEGER"}, {"folderId", "INTEGER"}, {"text", "VARCHAR"}},
                      {"noteId"});
        file =
            entity(model, "File", "", {{"fileId", "INTEGER"}, {"folderId", "INTEGER"}}, {"fileId"});
        // Shares docId with Document by name only; no relationship joins the two. Rows (5, 1) and
        // (5, 2) are distinct because both columns form the key.
        version = entity(model, "Version", "",
                         {{"docId", "INTEGER"}, {"version", "INTEGER"}, {"comment", "VARCHAR"}},
                         {"docId", "version"});
        // Has a key of its own besides the two foreign keys, so two links may connect the same
        // document and category.
        link = entity(model, "Link", "",
                      {{"linkId", "INTEGER"}, {"docId", "INTEGER"}, {"categoryId", "INTEGER"}},
                      {"linkId"});
        category =
            entity(model, "Category", "",
                   {{"categoryId", "INTEGER"}, {"name", "VARCHAR"}, {"featuredDocId", "INTEGER"}},
                   {"categoryId"});
        report = entity(model, "Report", "", {{"reportId", "INTEGER"}}, {"reportId"});
        stats =
            entity(model, "Stats", "", {{"statsId", "INTEGER"}, {"words", "INTEGER"}}, {"statsId"});

        documents = joined(folder, "documents", document, {{"folderId", "folderId"}}, true);
        docFolder = joined(document, "folder", folder, {{"folderId", "folderId"}}, false);
        notes = joined(folder, "notes", note, {{"folderId", "folderId"}}, true);
        notes->setOwnsDestination(true);
        noteFolder = joined(note, "folder", folder, {{"folderId", "folderId"}}, false);
        files = joined(folder, "files", file, {{"folderId", "folderId"}}, true);
        links = joined(document, "links", link, {{"docId", "docId"}}, true);
        linkDocument = joined(link, "document", document, {{"docId", "docId"}}, false);
        // Made before the category's links and documents to keep the first place described above.
        // The attribute names differ here: a featuredDocId of 4 selects the document whose docId
        // is 4.
        featured = joined(category, "featured", document, {{"featuredDocId", "docId"}}, false);
        categoryLinks = joined(category, "links", link, {{"categoryId", "categoryId"}}, true);
        linkCategory = joined(link, "category", category, {{"categoryId", "categoryId"}}, false);
        // Runs from a document over its links to their categories: a link with docId 1 and
        // categoryId 2 puts category 2 among those of document 1. The next line walks the same
        // links from the other end.
        categories = flattened(document, "categories", "links.category");
        categoryDocuments = flattened(category, "documents", "links.document");
        // Joins key to key, so report 7 belongs with the stats row whose statsId is 7, and no
        // separate foreign key column is needed.
        reportStats = joined(report, "stats", stats, {{"reportId", "statsId"}}, false);
        reportStats->setIsMandatory(true);
        model->setHostDatabasePortUsernamePasswordDatabasePassword("localhost", "Veritome", "",
                                                                   "ANNA", "", "");
    }
};

} // namespace objectstest
