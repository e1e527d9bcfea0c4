#pragma once

// The library the context tests store, and the helpers that build it; shared with the
// second process of the tests.
#include <persistence/testing/ModelBuilders.h>

#include <platform/core/values/Array.h>

#include <QStringList>

namespace contexttest {

using namespace keelstone;
using core::Id;
using core::Ref;

inline Ref<FBAttribute> attribute(const Ref<FBEntity> &e, const QString &name,
                                  const QString &column, const QString &type = "INTEGER",
                                  unsigned width = 0)
{
    return testkit::attribute(name, column, type, width, e.get());
}

// An entity of table `table` keyed by "pk" (column PK) unless other keys are named.
inline Ref<FBEntity> entity(const Ref<FBModel> &model, const QString &name, const QString &table,
                            const QString &className = "FBObject")
{
    return testkit::entity(name, table, className, model.get());
}

inline void keyedBy(const Ref<FBEntity> &e, const QStringList &names)
{
    testkit::keyedBy(*e, names, true);
}

inline Ref<FBRelationship> relate(const Ref<FBEntity> &from, const QString &name,
                                  const Ref<FBEntity> &to,
                                  std::initializer_list<std::pair<QString, QString>> joins,
                                  bool toMany, FBDeleteRule rule = FBDeleteRuleNullify,
                                  bool owns = false)
{
    auto r = testkit::relationship(from, name, to, joins, toMany);
    r->setDeleteRule(rule);
    r->setOwnsDestination(owns);
    return r;
}

using testkit::flattened;

// The library:
//   Shelf (pk; name, featuredKey) --books-->> Book (deny), --notes-->> Note (cascade, owned),
//     --featured--> Book
//   Book (pk; title, shelfKey) <- Novel (pk; genre): --shelf--> Shelf, --editions-->> Edition
//     (cascade, owned), --links-->> BookTag (cascade, owned), tags = links.tag
//   Note (pk; shelfKey, text) --shelf--> Shelf, --pins-->> Pin (deny)
//   Pin (pk; noteKey)
//   Edition (bookKey, number; text), listed in that column order
//   BookTag (pk; bookKey, tagKey) --book--> Book, --tag--> Tag
//   Tag (pk; label) --links-->> BookTag (nullify), books = links.book
//   Scan (pk; text CLOB, image BLOB)
struct Library
{
    Ref<FBModel> model = core::make<FBModel>();
    Ref<FBEntity> shelf, book, novel, note, pin, edition, bookTag, tag, scan;

    explicit Library(const QString &database, const QString &user = "_SYSTEM",
                     const QString &host = "localhost")
    {
        shelf = entity(model, "Shelf", "SHELF");
        attribute(shelf, "pk", "PK");
        attribute(shelf, "name", "NAME", "VARCHAR", 40);
        attribute(shelf, "featuredKey", "FEATURED_PK");
        keyedBy(shelf, {"pk"});
        book = entity(model, "Book", "BOOK");
        attribute(book, "pk", "PK");
        attribute(book, "title", "TITLE", "VARCHAR", 80);
        attribute(book, "shelfKey", "SHELF_PK");
        keyedBy(book, {"pk"});
        novel = entity(model, "Novel", "NOVEL", "ContextNovel");
        attribute(novel, "pk", "PK");
        attribute(novel, "genre", "GENRE", "VARCHAR", 20);
        keyedBy(novel, {"pk"});
        book->addSubEntity(novel);
        note = entity(model, "Note", "NOTE");
        attribute(note, "pk", "PK");
        attribute(note, "shelfKey", "SHELF_PK");
        attribute(note, "text", "TEXT", "VARCHAR", 80);
        keyedBy(note, {"pk"});
        pin = entity(model, "Pin", "PIN");
        attribute(pin, "pk", "PK");
        attribute(pin, "noteKey", "NOTE_PK");
        keyedBy(pin, {"pk"});
        edition = entity(model, "Edition", "EDITION");
        attribute(edition, "bookKey", "BOOK_PK");
        attribute(edition, "number", "NUMBER");
        attribute(edition, "text", "TEXT", "VARCHAR", 40);
        keyedBy(edition, {"bookKey", "number"});
        bookTag = entity(model, "BookTag", "BOOK_TAG");
        attribute(bookTag, "pk", "PK");
        attribute(bookTag, "bookKey", "BOOK_PK");
        attribute(bookTag, "tagKey", "TAG_PK");
        keyedBy(bookTag, {"pk"});
        tag = entity(model, "Tag", "TAG");
        attribute(tag, "pk", "PK");
        attribute(tag, "label", "LABEL", "VARCHAR", 40);
        keyedBy(tag, {"pk"});
        scan = entity(model, "Scan", "SCAN");
        attribute(scan, "pk", "PK");
        attribute(scan, "text", "TEXT", "CLOB");
        attribute(scan, "image", "IMAGE", "BLOB");
        keyedBy(scan, {"pk"});

        relate(shelf, "books", book, {{"pk", "shelfKey"}}, true, FBDeleteRuleDeny);
        relate(shelf, "notes", note, {{"pk", "shelfKey"}}, true, FBDeleteRuleCascade, true);
        relate(shelf, "featured", book, {{"featuredKey", "pk"}}, false);
        relate(book, "shelf", shelf, {{"shelfKey", "pk"}}, false);
        relate(book, "editions", edition, {{"pk", "bookKey"}}, true, FBDeleteRuleCascade, true);
        relate(book, "links", bookTag, {{"pk", "bookKey"}}, true, FBDeleteRuleCascade, true);
        relate(note, "shelf", shelf, {{"shelfKey", "pk"}}, false);
        relate(note, "pins", pin, {{"pk", "noteKey"}}, true, FBDeleteRuleDeny);
        relate(pin, "note", note, {{"noteKey", "pk"}}, false);
        relate(edition, "book", book, {{"bookKey", "pk"}}, false);
        relate(bookTag, "book", book, {{"bookKey", "pk"}}, false);
        relate(bookTag, "tag", tag, {{"tagKey", "pk"}}, false);
        relate(tag, "links", bookTag, {{"pk", "tagKey"}}, true);
        flattened(book, "tags", "links.tag");
        flattened(tag, "books", "links.book");
        model->setHostDatabasePortUsernamePasswordDatabasePassword(host, database, "", user, "",
                                                                   "");
    }
};

} // namespace contexttest
