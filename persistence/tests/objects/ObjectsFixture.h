#pragma once

#include <persistence/context/FBEditingContext.h>
#include <persistence/context/FBFetchSpecification.h>
#include <persistence/context/FBGlobalID.h>
#include <persistence/foundation/FBArrayExtension.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/foundation/Keelstone.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/objects/FBObject.h>
#include <persistence/objects/FBQualifier.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/Set.h>
#include <platform/core/values/String.h>

#include <QHash>
#include <QStringList>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

#include <vector>

namespace objectstest {

using namespace keelstone;
using core::Id;
using core::Ref;

inline Id s(const char *t)
{
    return core::str(QString::fromUtf8(t));
}

inline Ref<FBAttribute> column(const QString &name, const QString &type = "INTEGER")
{
    auto a = core::make<FBAttribute>();
    a->setName(name);
    a->setColumnName(name.toUpper());
    a->setExternalType(type);
    return a;
}

inline Ref<FBEntity> entity(const Ref<FBModel> &model, const QString &name,
                            const QString &className,
                            std::initializer_list<std::pair<QString, QString>> columns,
                            std::initializer_list<QString> keys)
{
    auto e = core::make<FBEntity>();
    e->setName(name);
    e->setClassName(className);
    e->setExternalName(name.toUpper());
    for (const auto &[n, type] : columns)
        e->addAttribute(column(n, type));
    std::vector<Id> k;
    for (const QString &n : keys)
        k.push_back(e->attributeNamed(n));
    e->setPrimaryKeyAttributes(core::Array::with(k));
    model->addEntity(e);
    return e;
}

inline Ref<FBRelationship> joined(const Ref<FBEntity> &from, const QString &name,
                                  const Ref<FBEntity> &to,
                                  std::initializer_list<std::pair<QString, QString>> pairs,
                                  bool toMany)
{
    auto r = core::make<FBRelationship>();
    r->setName(name);
    r->setToMany(toMany);
    for (const auto &[src, dst] : pairs)
        r->addJoin(FBJoin::initWithSourceAttributeDestinationAttribute(from->attributeNamed(src),
                                                                       to->attributeNamed(dst)));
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
    Ref<FBModel> model = core::make<FBModel>();
    Ref<FBEntity> folder, document, note, file, version, link, category, report, stats;
    Ref<FBRelationship> documents, docFolder, notes, noteFolder, files, links, linkDocument,
        linkCategory, categoryLinks, featured, categories, categoryDocuments, reportStats;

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
        version = entity(model, "Version", "",
                         {{"docId", "INTEGER"}, {"version", "INTEGER"}, {"comment", "VARCHAR"}},
                         {"docId", "version"});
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
        featured = joined(category, "featured", document, {{"featuredDocId", "docId"}}, false);
        categoryLinks = joined(category, "links", link, {{"categoryId", "categoryId"}}, true);
        linkCategory = joined(link, "category", category, {{"categoryId", "categoryId"}}, false);
        categories = flattened(document, "categories", "links.category");
        categoryDocuments = flattened(category, "documents", "links.document");
        reportStats = joined(report, "stats", stats, {{"reportId", "statsId"}}, false);
        reportStats->setIsMandatory(true);
        model->setHostDatabasePortUsernamePasswordDatabasePassword("localhost", "Veritome", "",
                                                                   "ANNA", "", "");
    }
};

// A stored object with the given values, made without context; its values count as loaded.
inline Ref<FBObject> make(const Ref<FBEntity> &e,
                          std::initializer_list<std::pair<QString, Id>> values)
{
    auto o = FBObject::createObjectForEntity(e);
    for (const auto &[k, v] : values)
        o->valueDic()->setObjectForKey(v, k);
    o->setValid();
    return o;
}

// The same object entered in the context as a fetch enters it.
inline Ref<FBObject> fetched(FBEditingContext &context, const Ref<FBEntity> &e,
                             std::initializer_list<std::pair<QString, Id>> values)
{
    auto o = make(e, values);
    context.recordObject(o);
    return o;
}

// An editing context whose "database" is a list of stored objects per entity: fetches
// answer those the qualifier accepts, and a re-read delivers the row kept for the object.
// Records what was asked of it.
class TestContext : public FBEditingContext
{
public:
    explicit TestContext(const Ref<FBModel> &model) : FBEditingContext(model) {}

    Ref<core::Array>
    objectsWithFetchSpecification(const Ref<FBFetchSpecification> &fetchSpec) override
    {
        fetches.push_back(fetchSpec);
        std::vector<Id> out;
        if (!fetchSpec)
            return core::Array::with(out);
        for (const Ref<FBObject> &o : stored.value(fetchSpec->entityName()))
            if (!fetchSpec->qualifier() || fetchSpec->qualifier()->evaluateWithObject(o))
                out.push_back(o);
        return core::Array::with(out);
    }
    void validateAttributesOfObject(FBObject &object) override
    {
        ++rereads;
        const auto it = rows.constFind(object.entity()->name());
        if (it == rows.constEnd())
            return;
        std::vector<Id> values;
        std::vector<Ref<FBAttribute>> attributes;
        for (const auto &e : *it.value()) {
            attributes.push_back(object.entity()->attributeNamed(core::textOf(e.key)));
            values.push_back(e.value);
        }
        object.setValuesForAttributes(values, attributes);
    }
    void setPrivilegesForObject(std::uint32_t mask, FBObject &object) override
    {
        privileges.append(QStringLiteral("%1 %2").arg(mask).arg(object.entity()->name()));
        FBEditingContext::setPrivilegesForObject(mask, object);
    }

    QHash<QString, std::vector<Ref<FBObject>>> stored;
    QHash<QString, Ref<core::Dictionary>> rows;
    std::vector<Ref<FBFetchSpecification>> fetches;
    QStringList privileges;
    int rereads = 0;
};

// A test context made on the heap (its objects hold it) and shut down at the end of the
// scope, which breaks the cycles between it and its objects.
class ContextScope
{
public:
    explicit ContextScope(const Ref<FBModel> &model) : _context(core::make<TestContext>(model)) {}
    ~ContextScope() { _context->shutdown(); }
    ContextScope(const ContextScope &) = delete;
    ContextScope &operator=(const ContextScope &) = delete;

    TestContext *operator->() const { return _context.get(); }
    TestContext &operator*() const { return *_context; }
    TestContext *get() const { return _context.get(); }
    const Ref<TestContext> &ref() const { return _context; }

private:
    Ref<TestContext> _context;
};

// Counts the change notifications of stored objects while it lives.
class ChangeCounter
{
public:
    ChangeCounter()
    {
        core::NotificationCenter::defaultCenter()->addObserver(
            this, QStringLiteral("FBObjectDidChangeNotification"), nullptr,
            [this](const Ref<core::Notification> &n) {
                names.append(core::textOf(n->userInfo()->objectForKey("propertyName")));
                objects.push_back(n->object());
            });
    }
    ~ChangeCounter() { core::NotificationCenter::defaultCenter()->removeObserver(this); }
    ChangeCounter(const ChangeCounter &) = delete;
    ChangeCounter &operator=(const ChangeCounter &) = delete;

    QStringList names;
    std::vector<Id> objects;
};

// Collects what the error manager shows while it lives.
class ShownMessages
{
public:
    ShownMessages()
    {
        Keelstone::initialize_Keelstone();
        FBErrorManager::setRaiseImmediately(true);
        _old = FBErrorManager::setOutput([](const QString &m) { lines().append(m); });
        lines().clear();
    }
    ~ShownMessages() { FBErrorManager::setOutput(_old); }
    ShownMessages(const ShownMessages &) = delete;
    ShownMessages &operator=(const ShownMessages &) = delete;

    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }

private:
    FBErrorManager::Output _old;
};

} // namespace objectstest
