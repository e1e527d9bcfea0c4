#pragma once

// A small library on the test program's own database, editing contexts on it, and the
// statement log the contexts' channels write.
#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/context/FBFetchSpecification.h>
#include <persistence/context/FBGlobalID.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/foundation/Keelstone.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/objects/FBKeyValueQualifier.h>
#include <persistence/objects/FBObject.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/FBErrorMetaData.h>
#include <platform/dbclient/testing/LiveDatabase.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>
#include <tests/support/Raised.h>

#include <QDeadlineTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace contexttest {

using namespace keelstone;
using core::Id;
using core::Ref;

inline Ref<FBAttribute> attribute(const Ref<FBEntity> &e, const QString &name,
                                  const QString &column, const QString &type = "INTEGER",
                                  unsigned width = 0)
{
    auto a = core::make<FBAttribute>();
    a->setName(name);
    a->setColumnName(column);
    a->setExternalType(type);
    a->setWidth(width);
    e->addAttribute(a);
    return a;
}

// An entity of table `table` keyed by "pk" (column PK) unless other keys are named.
inline Ref<FBEntity> entity(const Ref<FBModel> &model, const QString &name, const QString &table,
                            const QString &className = "FBObject")
{
    auto e = core::make<FBEntity>();
    e->setName(name);
    e->setClassName(className);
    e->setExternalName(table);
    model->addEntity(e);
    return e;
}

inline void keyedBy(const Ref<FBEntity> &e, const QStringList &names)
{
    std::vector<Id> keys;
    for (const QString &n : names) {
        auto a = e->attributeNamed(n);
        a->setAllowsNull(false);
        keys.push_back(a);
    }
    e->setPrimaryKeyAttributes(core::Array::with(keys));
}

inline Ref<FBRelationship> relate(const Ref<FBEntity> &from, const QString &name,
                                  const Ref<FBEntity> &to,
                                  std::initializer_list<std::pair<QString, QString>> joins,
                                  bool toMany, FBDeleteRule rule = FBDeleteRuleNullify,
                                  bool owns = false)
{
    auto r = core::make<FBRelationship>();
    r->setName(name);
    r->setToMany(toMany);
    r->setDeleteRule(rule);
    r->setOwnsDestination(owns);
    for (const auto &[source, destination] : joins)
        r->addJoin(FBJoin::initWithSourceAttributeDestinationAttribute(
            from->findAttributeNamed(source), to->findAttributeNamed(destination)));
    from->addRelationship(r);
    return r;
}

inline Ref<FBRelationship> flattened(const Ref<FBEntity> &from, const QString &name,
                                     const QString &path)
{
    auto r = core::make<FBRelationship>();
    r->setName(name);
    from->addRelationship(r);
    r->setDefinition(path);
    return r;
}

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
struct Library
{
    Ref<FBModel> model = core::make<FBModel>();
    Ref<FBEntity> shelf, book, novel, note, pin, edition, bookTag, tag;

    explicit Library(const QString &user = "_SYSTEM", const QString &host = "localhost")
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
        model->setHostDatabasePortUsernamePasswordDatabasePassword(host, livetest::DatabaseName, "",
                                                                   user, "", "");
    }
};

// A channel of the system user on the program's database.
inline Ref<FBDatabaseChannel> systemChannel()
{
    if (!livetest::live().created)
        return {};
    Library library;
    return FBDatabaseChannel::initWithConnectionDictionary(library.model->connectionDictionary());
}

// Runs the statements as the system user and commits; the server's errors when one fails.
inline std::string runAsSystem(const QStringList &statements)
{
    auto channel = systemChannel();
    if (!channel)
        return "no database";
    for (const QString &s : statements)
        if (!channel->executeSQL(s))
            return s.toStdString() + ": " +
                   (channel->errorMetaData() ? channel->errorMetaData()->allErrorMessages()
                                             : QString())
                       .toStdString();
    return channel->commit() ? std::string() : std::string("commit refused");
}

// The library's tables, open to every user.
inline std::string createTables(const Library &library)
{
    QStringList statements;
    for (const auto &e : library.model->entities()) {
        for (const auto &s : FBSQLExpression::createTableStatementsForEntity(e))
            statements << s->statement();
        for (const auto &s : FBSQLExpression::primaryKeyConstraintStatementsForEntity(e))
            statements << s->statement();
        statements
            << QStringLiteral("GRANT ALL PRIVILEGES ON \"%1\" TO PUBLIC").arg(e->externalName());
    }
    return runAsSystem(statements);
}

// The values of a one-column query as the system user sees them, as texts.
inline QStringList column(const QString &query)
{
    auto c = livetest::connectAs();
    if (!c)
        return {QStringLiteral("<no database>")};
    auto rows = livetest::rowsOf(*c, query);
    if (!rows)
        return {QStringLiteral("<refused>")};
    QStringList out;
    for (const Id &row : rows->items())
        out << core::textOf(core::cast<core::Array>(row)->firstObject());
    return out;
}

// Every statement of every channel goes to the log while it lives; the lines are also
// written to the test's output at its end.
class StatementLog
{
public:
    StatementLog() { ::setenv("QUILLARY_STATEMENT_LOG", "1", 1); }
    ~StatementLog()
    {
        ::unsetenv("QUILLARY_STATEMENT_LOG");
        for (const QString &line : _capture.lines())
            std::printf("  log: %s\n", qPrintable(line));
    }
    StatementLog(const StatementLog &) = delete;
    StatementLog &operator=(const StatementLog &) = delete;

    // The lines logged from now on.
    void mark() { _from = _capture.lines().size(); }
    [[nodiscard]] QStringList lines() const { return _capture.lines().mid(_from); }
    // The statements of those lines that begin with one of the words.
    [[nodiscard]] QStringList starting(const QStringList &words) const
    {
        QStringList out;
        for (const QString &line : lines())
            for (const QString &w : words)
                if (line.startsWith(w)) {
                    out << line;
                    break;
                }
        return out;
    }
    [[nodiscard]] int count(const QString &start) const { return int(starting({start}).size()); }

private:
    LogCapture _capture;
    qsizetype _from = 0;
};

// A context on the program's database, shut down at the end of the scope.
class Context
{
public:
    explicit Context(const Ref<FBModel> &model)
        : _context(FBEditingContext::createEditingContextForModel(model))
    {
    }
    ~Context()
    {
        if (_context)
            _context->shutdown();
    }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    explicit operator bool() const { return bool(_context); }
    FBEditingContext *operator->() const { return _context.get(); }
    FBEditingContext &operator*() const { return *_context; }
    const Ref<FBEditingContext> &ref() const { return _context; }

private:
    Ref<FBEditingContext> _context;
};

// Lets the current run-loop pass end: the delayed performs (the automatic rollback) run.
inline void endOfEvent()
{
    core::RunLoop::currentRunLoop()->runUntil(
        [] { return core::RunLoop::currentRunLoop()->pendingPerformCount() == 0; },
        QDeadlineTimer(30000));
}

inline Ref<FBFetchSpecification> query(const QString &entityName,
                                       const Ref<FBQualifier> &qualifier = {})
{
    return FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
        entityName, qualifier, {});
}

inline Ref<FBQualifier> equal(const QString &key, const Id &value)
{
    return FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
        key, core::Selector("isEqualTo:"), value);
}

// The single object the query finds; nil unless exactly one.
inline Ref<FBObject> only(FBEditingContext &context, const QString &entityName,
                          const Ref<FBQualifier> &qualifier)
{
    auto found = context.objectsWithFetchSpecification(query(entityName, qualifier));
    return found && found->count() == 1 ? core::cast<FBObject>(found->firstObject()) : nullptr;
}

inline QString text(const Ref<FBObject> &object, const QString &key)
{
    return object ? core::textOf(object->valueForKey(key)) : QStringLiteral("<nil>");
}

// Counts the notifications of a name posted for an object while it lives.
class Posts
{
public:
    Posts(const QString &name, const core::Object *object)
    {
        core::NotificationCenter::defaultCenter()->addObserver(
            this, name, object, [this](const Ref<core::Notification> &) { ++count; });
    }
    ~Posts() { core::NotificationCenter::defaultCenter()->removeObserver(this); }
    Posts(const Posts &) = delete;
    Posts &operator=(const Posts &) = delete;
    int count = 0;
};

// What the error manager shows while it lives.
class Shown
{
public:
    Shown()
    {
        Keelstone::initialize_Keelstone();
        _previous = FBErrorManager::setOutput([this](const QString &t) { texts << t; });
    }
    ~Shown() { FBErrorManager::setOutput(_previous); }
    Shown(const Shown &) = delete;
    Shown &operator=(const Shown &) = delete;
    QStringList texts;

private:
    FBErrorManager::Output _previous;
};

// Each test: the library's tables on the program's database.
class LiveContext : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(livetest::live().created);
        ASSERT_EQ(createTables(library), "");
    }
    Library library;
};

} // namespace contexttest
