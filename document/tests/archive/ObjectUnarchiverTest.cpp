// The document archive reader on real servers: a round trip between two databases, the same
// archive read back into its own database, pastes of text ranges, and archives that must be
// refused before anything changes.
#include "ArchiveDescription.h"
#include "ArchiveFixtures.h"

#include <document/archive/DocumentArchiveData.h>
#include <document/archive/ObjectArchiver.h>
#include <document/archive/ObjectUnarchiver.h>
#include <document/model/Body.h>
#include <document/model/Book.h>
#include <document/model/Category.h>
#include <document/model/Chapter.h>
#include <document/model/Document.h>
#include <document/model/Figure.h>
#include <document/model/Folder.h>
#include <document/model/FolderFile.h>
#include <document/model/Link.h>
#include <document/model/Record.h>
#include <document/model/Reference.h>
#include <document/model/Section.h>
#include <document/signature/Author.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/testing/ContentFixtures.h>
#include <document/testing/DocumentFixture.h>

#include <platform/core/serialization/PropertyList.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

#include <tests/support/Raised.h>

#include <QSet>

#include <random>

using namespace documenttest;
using namespace tessaline;
using archivetest::Describer;
using archivetest::rowCounts;
using namespace archivetest;

namespace {

const QString IdentA = QStringLiteral("ident-A");
const QString IdentB = QStringLiteral("ident-B");

// A database of the private launcher, brought up to date with the document model.
Ref<FBModel> databaseNamed(const QString &name)
{
    auto handler = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    if (!handler ||
        (handler->statusForDatabaseNamed(name) != dbclient::FBRunning &&
         !handler->startDatabaseNamedWithOptions(name, QStringLiteral("-create -rlpriv"))))
        return {};
    auto model = documentDatabaseModelFor(QStringLiteral("localhost"), name,
                                          QStringLiteral("_SYSTEM"), QString());
    auto channel = FBDatabaseChannel::initWithConnectionDictionary(model->connectionDictionary());
    if (!channel || !updateSchema(*channel, model).isEmpty())
        return {};
    return model;
}

// A context that names its database with the identifier.
struct NamedContext : Context
{
    NamedContext(const Ref<FBModel> &model, const QString &ident) : Context(model)
    {
        (*this)->setDatabaseIdentField(ident);
    }
};

std::vector<Ref<Chapter>> chaptersOf(const Ref<Book> &book)
{
    std::vector<Ref<Chapter>> chapters;
    const auto all = core::cast<core::Array>(book->valueForKey("chapters"));
    for (const Id &c : *all)
        chapters.push_back(core::cast<Chapter>(c));
    std::sort(chapters.begin(), chapters.end(), [](const auto &x, const auto &y) {
        return core::textOf(x->valueForKey("sortIndex")).toInt() <
               core::textOf(y->valueForKey("sortIndex")).toInt();
    });
    return chapters;
}

// Two descriptions compared line by line, so that a failure shows the lines that differ.
void expectSameLines(const QStringList &actual, const QStringList &expected)
{
    const QStringList a = actual.join(u'\n').split(u'\n'), e = expected.join(u'\n').split(u'\n');
    EXPECT_EQ(a.size(), e.size());
    int shown = 0;
    for (qsizetype i = 0; i < std::min(a.size(), e.size()) && shown < 5; ++i)
        if (a.at(i) != e.at(i)) {
            ADD_FAILURE() << "line " << i << "\n  actual:   " << a.at(i).toStdString()
                          << "\n  expected: " << e.at(i).toStdString();
            ++shown;
        }
}

QList<Ref<Figure>> figuresOf(const GeneratedContent &content)
{
    QList<Ref<Figure>> figures;
    for (const auto &section : content.sections)
        if (const auto properties =
                core::cast<core::Array>(section->body()->valueForKey("properties")))
            for (const Id &p : *properties)
                if (auto figure = core::cast<Figure>(p))
                    figures << figure;
    return figures;
}

// Document, book and folder of the round trip, in A: the generated content with a theorem,
// emphases and a nested list, two categories, a figure whose caption cites it and two whose
// captions cite each other, a book whose chapters of every kind hold sections of the
// document, and a folder whose file the text cites.
struct RoundTripFixture
{
    Ref<Document> document;
    Ref<Book> book;
    Ref<Folder> folder;
    GeneratedContent content;
};

RoundTripFixture makeRoundTripFixture(FBEditingContext &context)
{
    RoundTripFixture f;
    f.document = makeContentDocument(context, 12, &f.content);
    addTheoremEmphasesAndList(context, *f.content.sections.at(1)->body());
    for (const char *name : {"Physics", "Geometry"}) {
        auto category = insert<Category>(context, QStringLiteral("Category"));
        category->setDenotation(QString::fromLatin1(name));
        f.document->addObjectToBothSidesOfRelationshipWithKey(category,
                                                              QStringLiteral("categories"));
    }
    const auto figures = figuresOf(f.content);
    if (figures.size() >= 3) {
        for (int i = 0; i < 3; ++i)
            figures[i]->valueForKey("caption"); // made at insertion
        auto caption = [](const Ref<Figure> &figure) {
            return core::cast<Body>(figure->valueForKey(QStringLiteral("caption")));
        };
        citeFrom(context, *caption(figures[0]), *figures[0]);
        citeFrom(context, *caption(figures[1]), *figures[2]);
        citeFrom(context, *caption(figures[2]), *figures[1]);
    }
    f.book = makeFixtureBook(context, 6, 0);
    const auto chapters = chaptersOf(f.book);
    // Each row joins its chapter before it is inserted, so that no chapter is made for it.
    for (size_t i = 0; i < chapters.size(); ++i) {
        auto row = FBObject::createObjectForEntity(
            context.model()->entityNamed(QStringLiteral("Chapter_sections")));
        row->takeValueForKey(core::Number::withInt(2), QStringLiteral("sortIndex"));
        row->takeValueForKey(f.content.sections.at(i), QStringLiteral("section"));
        chapters[i]->addObjectToBothSidesOfRelationshipWithKey(row,
                                                               QStringLiteral("chapter_sections"));
    }
    f.folder = insert<Folder>(context, QStringLiteral("Folder"));
    f.folder->setTitle(QStringLiteral("Notes"));
    f.folder->createSignatureWithAuthor(fixtureAuthor());
    auto file = insert<FolderFile>(context, QStringLiteral("FolderFile"));
    file->takeValueForKey(core::str(QStringLiteral("notes.tex")), QStringLiteral("name"));
    file->takeValueForKey(core::str(QStringLiteral("\\section{Notes}")), QStringLiteral("text"));
    f.folder->addObjectToBothSidesOfRelationshipWithKey(file, QStringLiteral("files"));
    citeFrom(context, *f.content.sections.at(0)->body(), *file);
    addFootnote(context, *f.content.sections.at(2)->body(), QStringLiteral("A note on it."));
    return f;
}

} // namespace

class ArchiveReading : public LiveDocuments
{
protected:
    static QStringList describe(const Ref<FBModel> &model, const QString &ident)
    {
        NamedContext context(model, ident);
        return Describer(*context).database();
    }

    // The archive of a saved generated document of that many sections in the test's database.
    Ref<core::Dictionary> contentArchive(int sections) const
    {
        Context context(model);
        context->setDatabaseIdentField(IdentA);
        auto document = makeContentDocument(*context, sections);
        context->saveChanges();
        return core::make<ObjectArchiver>()->archiveOfObjects(core::Array::with({document}));
    }

    static QStringList counts(const Ref<FBModel> &model)
    {
        Context context(model);
        return rowCounts(*context);
    }
};

TEST_F(ArchiveReading, RoundTripBetweenTwoDatabases)
{
    const auto a = databaseNamed(QStringLiteral("ArchiveA"));
    const auto b = databaseNamed(QStringLiteral("ArchiveB"));
    ASSERT_TRUE(a && b);
    QByteArray bytes;
    Id documentKey, bookKey, folderKey;
    {
        NamedContext context(a, IdentA);
        auto f = makeRoundTripFixture(*context);
        ASSERT_TRUE(f.document && f.book && f.folder);
        ASSERT_NO_THROW(context->saveChanges());
        documentKey = f.document->primaryKey();
        bookKey = f.book->primaryKey();
        folderKey = f.folder->primaryKey();
        bytes = ObjectArchiver::archivedObjects(core::Array::with({f.document, f.book, f.folder}));
    }
    const QStringList describedA = describe(a, IdentA);
    const QStringList countedA = counts(a);
    ASSERT_FALSE(describedA.isEmpty());

    {
        NamedContext context(b, IdentB);
        Ref<core::Array> roots;
        ASSERT_NO_THROW(roots = ObjectUnarchiver::unarchivedObjectsEditingContextIgnoreRecords(
                            bytes, context.ref(), false));
        ASSERT_TRUE(roots);
        EXPECT_EQ(roots->count(), 3);
        ASSERT_NO_THROW(context->saveChanges());
    }
    expectSameLines(describe(b, IdentB), describedA);
    EXPECT_EQ(describe(a, IdentA), describedA);
    EXPECT_EQ(counts(a), countedA);
    {
        // Every object new in B has exactly one record, naming A and its key there. A plain
        // section's abstract body is not archived: each database makes its own.
        Context context(b);
        QSet<QString> abstracts;
        const auto sections = archivetest::allOf(*context, QStringLiteral("Section"));
        for (const Id &s : *sections)
            if (!core::cast<Document>(s))
                if (auto abstract = core::cast<FBObject>(s->valueForKey("abstract")))
                    abstracts.insert(core::textOf(abstract->primaryKey()));
        for (const char *entity : {"Section", "Body", "Property", "Link", "Bibliography", "Book",
                                   "Chapter", "Folder", "FolderFile", "Category"}) {
            const auto objects = archivetest::allOf(*context, QString::fromLatin1(entity));
            for (const Id &o : *objects) {
                if (QLatin1String(entity) == QLatin1String("Body") &&
                    abstracts.contains(core::textOf(core::cast<FBObject>(o)->primaryKey())))
                    continue;
                const auto records = core::cast<core::Array>(o->valueForKey("records"));
                ASSERT_EQ(records ? records->count() : 0, 1)
                    << entity << " "
                    << core::textOf(core::cast<FBObject>(o)->primaryKey()).toStdString();
                EXPECT_EQ(core::textOf(records->firstObject()->valueForKey("databaseIdent")),
                          IdentA);
            }
        }
    }
    {
        // Written again from B, the provenance names B first, then A.
        NamedContext context(b, IdentB);
        const auto documents = archivetest::allOf(*context, QStringLiteral("Document"));
        ASSERT_EQ(documents->count(), 1);
        auto again = core::make<ObjectArchiver>()->archiveOfObjects(
            core::Array::with({documents->firstObject()}));
        const auto records = core::cast<core::Array>(
            core::cast<core::Dictionary>(again->objectForKey("sectionRecordDic"))
                ->objectForKey(core::Number::withInt(0)));
        ASSERT_EQ(records->count(), 2);
        EXPECT_EQ(core::textOf(records->objectAtIndex(0)->valueForKey("databaseIdent")), IdentB);
        EXPECT_EQ(core::textOf(records->objectAtIndex(1)->valueForKey("databaseIdent")), IdentA);
        EXPECT_EQ(core::textOf(records->objectAtIndex(1)->valueForKey("primKey")),
                  core::textOf(documentKey));
    }

    // The same file into A: what changed since is overwritten back, the subsection added
    // since goes, nothing is duplicated and no record is added.
    {
        NamedContext context(a, IdentA);
        auto document = fetch<Document>(*context, QStringLiteral("Document"), documentKey);
        ASSERT_TRUE(document);
        document->setTitle(QStringLiteral("Changed after the export"));
        auto first = core::cast<Section>(document->sortedSubsections()->firstObject());
        first->appendSubsections(core::Array::with({insertSection(*context, "Added later")}));
        ASSERT_NO_THROW(context->saveChanges());
    }
    {
        NamedContext context(a, IdentA);
        ASSERT_NO_THROW((void)ObjectUnarchiver::unarchivedObjectsEditingContextIgnoreRecords(
            bytes, context.ref(), false));
        ASSERT_NO_THROW(context->saveChanges());
    }
    EXPECT_EQ(counts(a), countedA);
    expectSameLines(describe(a, IdentA), describedA);

    // With records ignored: copies of everything, the originals untouched, no record.
    {
        NamedContext context(a, IdentA);
        Ref<core::Array> roots;
        ASSERT_NO_THROW(roots = ObjectUnarchiver::unarchivedObjectsEditingContextIgnoreRecords(
                            bytes, context.ref(), true));
        ASSERT_EQ(roots->count(), 3);
        EXPECT_NE(core::textOf(core::cast<FBObject>(roots->objectAtIndex(0))->primaryKey()),
                  core::textOf(bookKey));
        EXPECT_FALSE(context->isInsertedObject(
            *fetch<FBObject>(*context, QStringLiteral("Folder"), folderKey)));
        ASSERT_NO_THROW(context->saveChanges());
    }
    const QStringList copied = counts(a);
    for (qsizetype i = 0; i < copied.size(); ++i) {
        const auto before = countedA.at(i).section(u' ', 1).toInt();
        const auto after = copied.at(i).section(u' ', 1).toInt();
        if (countedA.at(i).startsWith(QLatin1String("Record")))
            EXPECT_EQ(after, before);
        else if (countedA.at(i).startsWith(QLatin1String("Bibliography")) ||
                 countedA.at(i).startsWith(QLatin1String("Category")))
            EXPECT_GE(after, before) << copied.at(i).toStdString();
        else
            EXPECT_EQ(after, 2 * before) << copied.at(i).toStdString();
    }
}

namespace {

// Where the section's own title and text stand in the section editor's string.
core::Range rangeOfSection(const core::AttributedString &string, const Ref<Section> &section)
{
    for (qsizetype i = 0; i < string.length();) {
        core::Range range;
        auto found = sectionAtIndexLongestEffectiveRange(string, i, &range);
        if (found.get() == section.get())
            return range;
        i = std::max(range.max(), i + 1);
    }
    return core::Range::notFound();
}

} // namespace

// A range copied from a section's text and pasted into another body: what lies in the range
// is new, what its references name outside it is the stored object as it is now.
TEST_F(ArchiveReading, PasteMakesTheRangeNewAndKeepsWhatItNames)
{
    QByteArray bytes, wholeBytes;
    Id figureKey, targetKey, footnoteKey, footnoteBodyKey, removedKey, keptParentKey, pastedIntoKey;
    qsizetype sectionsAtCopy = 0;
    {
        Context context(model);
        context->setDatabaseIdentField(IdentA);
        GeneratedContent content;
        auto document = makeContentDocument(*context, 7, &content);
        ASSERT_TRUE(document);
        const auto figures = figuresOf(content);
        ASSERT_FALSE(figures.isEmpty());
        // Section 5 cites the figure of section 3 and section 6, which has section 7 below it.
        auto source = content.sections.at(4);
        citeFrom(*context, *source->body(), *figures.first());
        citeFrom(*context, *source->body(), *content.sections.at(5));
        ASSERT_NO_THROW(context->saveChanges());
        figureKey = figures.first()->primaryKey();
        targetKey = content.sections.at(5)->primaryKey();
        removedKey = content.sections.at(6)->primaryKey();
        keptParentKey = content.sections.at(3)->primaryKey();
        pastedIntoKey = content.sections.at(0)->body()->primaryKey();
        auto footnote = addFootnote(*context, *source->body(), QStringLiteral("A note."));
        ASSERT_NO_THROW(context->saveChanges());
        footnoteKey = footnote->primaryKey();
        footnoteBodyKey = core::cast<FBObject>(footnote->valueForKey("body"))->primaryKey();
        const auto string =
            document->attributedStringForLevelIncludeTitlePropertyObserver(0, true, nullptr);
        const core::Range whole = rangeOfSection(*string, source);
        core::Range title;
        ASSERT_TRUE(sectionTitleAtIndexLongestEffectiveRange(*string, whole.location, &title));
        bytes = ObjectArchiver::archivedRangeInAttributedString(
            core::Range(title.max(), whole.max() - title.max()), *string);
        wholeBytes = ObjectArchiver::archivedRangeInAttributedString(whole, *string);
        sectionsAtCopy = archivetest::allOf(*context, QStringLiteral("Section"))->count();
    }
    {
        // Edits after the copy: the cited section's title and the figure's caption change, a
        // subsection is added to the cited section's neighbour and one below it is deleted.
        Context context(model);
        auto target = fetch<Section>(*context, QStringLiteral("Section"), targetKey);
        target->titleBody()->setString(QStringLiteral("Edited title"));
        auto figure = fetch<Figure>(*context, QStringLiteral("Figure"), figureKey);
        core::cast<Body>(figure->valueForKey("caption"))
            ->setString(QStringLiteral("Edited caption"));
        fetch<Section>(*context, QStringLiteral("Section"), keptParentKey)
            ->appendSubsections(
                core::Array::with({insertSection(*context, "Added after the copy")}));
        ASSERT_TRUE(context->deleteObject(
            fetch<FBObject>(*context, QStringLiteral("Section"), removedKey)));
        ASSERT_NO_THROW(context->saveChanges());
    }
    {
        Context context(model);
        context->setDatabaseIdentField(IdentA);
        auto into = fetch<Body>(*context, QStringLiteral("Body"), pastedIntoKey);
        Ref<core::Array> sections;
        Ref<core::MutableAttributedString> pasted;
        ASSERT_NO_THROW(pasted = ObjectUnarchiver::
                            attributedStringFromArchiveBodyEditingContextSubsectionsCountCenter(
                                bytes, into, context.ref(), &sections, nullptr));
        ASSERT_TRUE(pasted);
        ASSERT_TRUE(sections);
        EXPECT_EQ(sections->count(), 0);
        into->setAttributedString(*pasted);
        ASSERT_NO_THROW(context->saveChanges());
    }
    Context context(model);
    context->setDatabaseIdentField(IdentA);
    EXPECT_EQ(fetch<Section>(*context, QStringLiteral("Section"), targetKey)->titleBody()->string(),
              "Edited title");
    EXPECT_EQ(
        core::cast<Body>(
            fetch<Figure>(*context, QStringLiteral("Figure"), figureKey)->valueForKey("caption"))
            ->string(),
        "Edited caption");
    EXPECT_FALSE(fetch<Section>(*context, QStringLiteral("Section"), removedKey));
    // The added subsection stays, the deleted one (and its subtree) is not made again.
    EXPECT_EQ(archivetest::allOf(*context, QStringLiteral("Section"))->count(), sectionsAtCopy);
    auto into = fetch<Body>(*context, QStringLiteral("Body"), pastedIntoKey);
    const QString stored = into->string();
    int references = 0;
    const auto links = core::cast<core::Array>(into->valueForKey("links"));
    for (const Id &l : *links) {
        auto link = core::cast<Link>(l);
        auto target = core::cast<FBObject>(link->valueForKey("backTo_Section_references"));
        auto property = core::cast<FBObject>(link->valueForKey("backTo_Property_references"));
        if (target && core::textOf(target->primaryKey()) == core::textOf(targetKey))
            ++references;
        if (property && core::textOf(property->primaryKey()) == core::textOf(figureKey))
            ++references;
    }
    EXPECT_EQ(references, 2) << stored.toStdString();

    // The whole section pasted: a new section whose footnotes are new, with bodies of their own.
    Ref<core::Array> sections;
    (void)ObjectUnarchiver::attributedStringFromArchiveBodyEditingContextSubsectionsCountCenter(
        wholeBytes, into, context.ref(), &sections, nullptr);
    ASSERT_TRUE(sections);
    ASSERT_EQ(sections->count(), 1);
    auto copy = core::cast<Section>(sections->firstObject());
    EXPECT_TRUE(context->isInsertedObject(*copy));
    int footnotes = 0;
    const auto copiedLinks = core::cast<core::Array>(copy->body()->valueForKey("links"));
    for (const Id &l : *copiedLinks)
        if (core::cast<Link>(l)->entity()->name() == QLatin1String("Footnote")) {
            ++footnotes;
            EXPECT_TRUE(context->isInsertedObject(*core::cast<FBObject>(l)));
            auto body = core::cast<Body>(l->valueForKey("body"));
            EXPECT_TRUE(context->isInsertedObject(*body));
            EXPECT_FALSE(body->string().isEmpty());
        }
    // The generated section's footnote and the one added to it.
    EXPECT_EQ(footnotes, 2);
    ASSERT_NO_THROW(context->saveChanges());
}

// A range from the document's title to its end pastes a new document with all its sections,
// and with an abstract, which a range does not carry.
TEST_F(ArchiveReading, PastedDocumentHasAnAbstract)
{
    QByteArray bytes;
    Id intoKey;
    {
        Context context(model);
        context->setDatabaseIdentField(IdentA);
        auto document = makeFixtureDocument(*context, 3);
        ASSERT_NO_THROW(context->saveChanges());
        intoKey = document->body()->primaryKey();
        const auto string =
            document->attributedStringForLevelIncludeTitlePropertyObserver(0, true, nullptr);
        bytes = ObjectArchiver::archivedRangeInAttributedString(core::Range(0, string->length()),
                                                                *string);
    }
    Context context(model);
    context->setDatabaseIdentField(IdentA);
    Ref<core::Array> sections;
    (void)ObjectUnarchiver::attributedStringFromArchiveBodyEditingContextSubsectionsCountCenter(
        bytes, fetch<Body>(*context, QStringLiteral("Body"), intoKey), context.ref(), &sections,
        nullptr);
    ASSERT_TRUE(sections);
    ASSERT_EQ(sections->count(), 1);
    auto pasted = core::cast<Document>(sections->firstObject());
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(context->isInsertedObject(*pasted));
    EXPECT_TRUE(pasted->valueForKey("abstract"));
    EXPECT_EQ(sectionsInReadingOrder(*pasted).size(), 3u);
    ASSERT_NO_THROW(context->saveChanges());
    // Written again, it has everything a document needs.
    EXPECT_NO_THROW((void)ObjectArchiver::archivedObjects(core::Array::with({pasted})));
}

// An archive the check refuses, or one naming what cannot be rebuilt, changes nothing.
TEST_F(ArchiveReading, RefusedArchivesLeaveTheContextUnchanged)
{
    const Ref<core::Dictionary> written = contentArchive(3);
    ASSERT_TRUE(written);
    const auto mutated = [&](const std::function<void(core::MutableDictionary &)> &change) {
        auto copy = core::cast<core::MutableDictionary>(
            readDocumentArchive(documentArchiveData(written)).value()->mutableCopy());
        change(*copy);
        return copy;
    };
    const auto kindOf = [](core::MutableDictionary &a, const char *key) {
        auto d = core::cast<core::MutableDictionary>(
            core::cast<core::Dictionary>(a.objectForKey(QString::fromLatin1(key)))->mutableCopy());
        a.setObjectForKey(d, QString::fromLatin1(key));
        return d;
    };
    const auto setField = [&](core::MutableDictionary &a, const char *key, int index,
                              const char *field, const Id &value) {
        auto entries = kindOf(a, key);
        auto entry = core::cast<core::MutableDictionary>(
            entries->objectForKey(core::Number::withInt(index))->mutableCopy());
        entry->setObjectForKey(value, field);
        entries->setObjectForKey(entry, core::Number::withInt(index));
    };
    const QStringList before = counts(model);
    const struct
    {
        const char *name;
        std::function<void(core::MutableDictionary &)> change;
    } cases[] = {
        {"a section of entity Record",
         [&](auto &a) {
             setField(a, "sectionPropDic", 1, "entityName", core::str(QStringLiteral("Record")));
         }},
        {"a property of class Book",
         [&](auto &a) {
             setField(a, "propertyPropDic", 0, "class", core::str(QStringLiteral("Book")));
         }},
        {"a folder file ../x",
         [&](auto &a) {
             kindOf(a, "filePropDic")
                 ->setObjectForKey(
                     core::Dictionary::with({{"name", core::str(QStringLiteral("../x"))}}),
                     core::Number::withInt(0));
         }},
    };
    for (const auto &c : cases) {
        Context context(model);
        context->setDatabaseIdentField(IdentA);
        const QString error = raised([&] {
            (void)core::make<ObjectUnarchiver>()->unarchivedObjectsEditingContextIgnoreRecords(
                mutated(c.change), context.ref(), false);
        });
        EXPECT_TRUE(error.startsWith("NSInvalidArgumentException: "))
            << c.name << error.toStdString();
        EXPECT_FALSE(context->hasChanges()) << c.name;
    }
    {
        // Without its identifier the database refuses before anything changes.
        Context context(model);
        EXPECT_EQ(raised([&] {
                      (void)core::make<ObjectUnarchiver>()->unarchivedObjectsEditingContext(
                          written, context.ref());
                  }),
                  "NSInternalInconsistencyException: FBEditingContext could not determine "
                  "databaseident!");
        EXPECT_FALSE(context->hasChanges());
    }
    EXPECT_EQ(counts(model), before);
}

namespace {

Ref<core::MutableDictionary> numbered(std::initializer_list<std::pair<int, Id>> entries)
{
    auto d = core::MutableDictionary::with();
    for (const auto &[index, value] : entries)
        d->setObjectForKey(value, core::Number::withInt(index));
    return d;
}

Ref<core::Array> indexes(std::initializer_list<int> list)
{
    auto a = core::MutableArray::with();
    for (int i : list)
        a->addObject(core::Number::withInt(i));
    return a;
}

Ref<core::Dictionary> fields(std::initializer_list<std::pair<QString, Id>> entries)
{
    return core::Dictionary::with(entries);
}

Id text(const char *s)
{
    return core::str(QString::fromUtf8(s));
}

} // namespace

// What a read makes of each kind: orders, a shared category, a figure without converted
// forms, dates of new roots, bibliography fields and nothing else, a footnote whose
// provenance names a stored reference made new.
TEST_F(ArchiveReading, RebuildsEachKindAsTheArchiveSays)
{
    Id referenceKey;
    {
        Context context(model);
        auto document = makeContentDocument(*context, 1);
        ASSERT_NO_THROW(context->saveChanges());
        auto links = core::cast<core::Array>(
            document->sortedSubsections()->firstObject()->valueForKey("body.links"));
        for (const Id &l : *links)
            if (core::cast<Reference>(l))
                referenceKey = core::cast<FBObject>(l)->primaryKey();
        ASSERT_TRUE(referenceKey);
    }
    auto archive = core::MutableDictionary::with();
    archive->setObjectForKey(numbered({{0, fields({{"title", text("Book")},
                                                   {"chapterIndexes", indexes({0, 1, 2})},
                                                   {"categoryIndexes", indexes({0})}})}}),
                             "bookPropDic");
    archive->setObjectForKey(
        numbered({{0, fields({{
                                  "title",
                                  text("One"),
                              },
                              {"kind", core::num(0)},
                              {"sectionIndexes", indexes({1})}})},
                  {1, fields({{"title", text("Two")}, {"sectionIndexes", indexes({2})}})},
                  {2, fields({{"title", text("Three")}, {"sectionIndexes", indexes({3})}})}}),
        "chapterPropDic");
    archive->setObjectForKey(numbered({{0, fields({{"entityName", text("Document")},
                                                   {"bodyIndex", core::Number::withInt(0)},
                                                   {"subsectionIndexes", indexes({1, 2, 3})},
                                                   {"categoryIndexes", indexes({0})}})},
                                       {1, fields({{"entityName", text("Section")}})},
                                       {2, fields({{"entityName", text("Section")}})},
                                       {3, fields({{"entityName", text("Section")}})}}),
                             "sectionPropDic");
    archive->setObjectForKey(
        numbered({{0, fields({{"text", text("See <link linkId=0></link>, <figure propertyId=0>"
                                            "</figure> and <link linkId=1>Fo</link>.")},
                              {"propertyIndexes", indexes({0})},
                              {"linkIndexes", indexes({0, 1})}})},
                  {1, fields({{"text", text("A caption")}})},
                  {2, fields({{"text", text("A note")}})}}),
        "bodyPropDic");
    archive->setObjectForKey(numbered({{0, fields({{"class", text("Figure")},
                                                   {"captionIndex", core::Number::withInt(1)}})}}),
                             "propertyPropDic");
    archive->setObjectForKey(
        numbered(
            {{0, fields({{"class", text("Reference")},
                         {"bibliographyIndex", core::Number::withInt(0)}})},
             {1, fields({{"class", text("Footnote")}, {"bodyIndex", core::Number::withInt(2)}})}}),
        "linkPropDic");
    archive->setObjectForKey(
        numbered({{1, core::Array::with({fields(
                          {{"databaseIdent", core::str(IdentA)}, {"primKey", referenceKey}})})}}),
        "linkRecordDic");
    archive->setObjectForKey(
        numbered({{0, fields({{"inputType", core::num(0)},
                              {"author", text("Knuth, Donald E.")},
                              {"bibliographyId", text("chosen")},
                              {"references", core::Array::with({})},
                              {"title.text", text("reached through a path")}})}}),
        "bibliographyPropDic");
    archive->setObjectForKey(numbered({{0, fields({{"denotation", text("Shared")}})}}),
                             "categoryPropDic");
    archive->setObjectForKey(indexes({0}), "bookRootIndexes");
    archive->setObjectForKey(indexes({0}), "sectionRootIndexes");
    archive->setObjectForKey(indexes({0}), "bibliographyRootIndexes");

    Context context(model);
    context->setDatabaseIdentField(IdentA);
    auto storedReference = fetch<Reference>(*context, QStringLiteral("Link"), referenceKey);
    const QString referenceTarget = core::textOf(storedReference->target()->primaryKey());
    Ref<core::Array> roots;
    ASSERT_NO_THROW(roots = core::make<ObjectUnarchiver>()->unarchivedObjectsEditingContext(
                        archive, context.ref()));
    ASSERT_EQ(roots->count(), 3);
    auto book = core::cast<Book>(roots->objectAtIndex(0));
    auto document = core::cast<Document>(roots->objectAtIndex(1));
    auto entry = core::cast<FBObject>(roots->objectAtIndex(2));
    ASSERT_TRUE(book && document && entry);

    QStringList chapters;
    for (const auto &chapter : chaptersOf(book))
        chapters << QStringLiteral("%1 %2").arg(core::textOf(chapter->valueForKey("title")),
                                                core::textOf(chapter->valueForKey("sortIndex")));
    EXPECT_EQ(chapters.join(", "), "One 2, Two 4, Three 6");
    QStringList subsections;
    const auto sorted = document->sortedSubsections();
    for (const Id &s : *sorted)
        subsections << core::textOf(s->valueForKey("sortIndex"));
    EXPECT_EQ(subsections.join(", "), "0, 1, 2");
    const auto bookCategories = core::cast<core::Array>(book->valueForKey("categories"));
    const auto documentCategories = core::cast<core::Array>(document->valueForKey("categories"));
    ASSERT_EQ(bookCategories->count(), 1);
    EXPECT_EQ(bookCategories->firstObject().get(), documentCategories->firstObject().get());
    EXPECT_TRUE(book->valueForKey("created"));
    EXPECT_TRUE(document->valueForKey("created"));

    EXPECT_EQ(core::textOf(entry->valueForKey("author")), "Knuth, Donald E.");
    EXPECT_NE(core::textOf(entry->primaryKey()), "chosen");
    EXPECT_FALSE(entry->keyValueDicForKeys({"title"})->objectForKey("title"));
    EXPECT_EQ(core::cast<core::Array>(entry->valueForKey("references"))->count(), 1);

    Ref<Figure> figure;
    Ref<Link> footnote;
    const auto properties = core::cast<core::Array>(document->body()->valueForKey("properties"));
    for (const Id &p : *properties)
        figure = core::cast<Figure>(p);
    ASSERT_TRUE(figure);
    EXPECT_FALSE(figure->valueForKey("eps"));
    EXPECT_FALSE(figure->valueForKey("pdf"));
    EXPECT_EQ(core::cast<Body>(figure->valueForKey("caption"))->string(), "A caption");
    const auto links = core::cast<core::Array>(document->body()->valueForKey("links"));
    for (const Id &l : *links)
        if (core::cast<Link>(l)->entity()->name() == QLatin1String("Footnote"))
            footnote = core::cast<Link>(l);
    ASSERT_TRUE(footnote);
    EXPECT_TRUE(context->isInsertedObject(*footnote));
    EXPECT_EQ(core::cast<Body>(footnote->valueForKey("body"))->string(), "A note");
    // The stored reference its provenance named is left as it was.
    EXPECT_FALSE(context->updatedObjects()->objectForKey(Id(storedReference->globalID())));
    EXPECT_EQ(core::textOf(storedReference->target()->primaryKey()), referenceTarget);
}

// Sections nested as deep as the check allows read; an archive one level deeper is refused.
TEST_F(ArchiveReading, NestingAtTheBoundReads)
{
    const auto chain = [](int count) {
        auto sections = core::MutableDictionary::with();
        for (int i = 0; i < count; ++i)
            sections->setObjectForKey(
                fields({{"entityName", text("Section")},
                        {"subsectionIndexes", i + 1 < count ? indexes({i + 1}) : indexes({})}}),
                core::Number::withInt(i));
        return core::Dictionary::with(
            {{"sectionPropDic", sections}, {"sectionRootIndexes", indexes({0})}});
    };
    Context context(model);
    context->setDatabaseIdentField(IdentA);
    Ref<core::Array> roots;
    ASSERT_NO_THROW(roots = core::make<ObjectUnarchiver>()->unarchivedObjectsEditingContext(
                        chain(MaxArchiveOwnershipDepth + 1), context.ref()));
    EXPECT_EQ(roots->count(), 1);
    context->rollback();
    EXPECT_TRUE(raised([&] {
                    (void)core::make<ObjectUnarchiver>()->unarchivedObjectsEditingContext(
                        chain(MaxArchiveOwnershipDepth + 2), context.ref());
                }).startsWith("NSInvalidArgumentException: section "));
    EXPECT_FALSE(context->hasChanges());
}

// Seeded mutations of a written archive (values of other types, indexes changed, entries
// removed): each read ends with roots or the invalid-argument exception, and a refused one
// changes nothing.
TEST_F(ArchiveReading, MutatedArchivesEndWithRootsOrARefusal)
{
    const Ref<core::Dictionary> written = contentArchive(3);
    ASSERT_TRUE(written);
    std::mt19937 random(53);
    const auto pick = [&](qsizetype n) {
        return qsizetype(random() % quint32(std::max<qsizetype>(n, 1)));
    };
    const Id replacements[] = {core::str(QStringLiteral("x")),
                               core::num(7),
                               core::Number::withDouble(2.5),
                               core::Number::withLongLong(1LL << 40),
                               core::num(-3),
                               core::Array::with({core::num(1)}),
                               core::Dictionary::with({}),
                               core::Number::withInt(0)};
    Context context(model);
    context->setDatabaseIdentField(IdentA);
    int read = 0, refused = 0;
    for (int round = 0; round < 200; ++round) {
        auto archive = core::cast<core::MutableDictionary>(written->mutableCopy());
        const auto &entries = written->entries();
        const QString kindKey =
            core::textOf(entries.at(size_t(pick(qsizetype(entries.size())))).key);
        auto kind = core::cast<core::Dictionary>(archive->objectForKey(kindKey));
        if (kind && kind->count() > 0) {
            auto changedKind = core::cast<core::MutableDictionary>(kind->mutableCopy());
            const auto &kindEntry = kind->entries().at(size_t(pick(kind->count())));
            auto fieldsOf = core::cast<core::Dictionary>(kindEntry.value);
            const int how = int(pick(3));
            if (how == 0 || !fieldsOf || fieldsOf->count() == 0) {
                changedKind->removeObjectForKey(kindEntry.key);
            } else {
                auto changed = core::cast<core::MutableDictionary>(fieldsOf->mutableCopy());
                const auto &field = fieldsOf->entries().at(size_t(pick(fieldsOf->count())));
                changed->setObjectForKey(how == 1 ? replacements[pick(8)]
                                                  : Id(core::Number::withInt(int(pick(40)))),
                                         field.key);
                changedKind->setObjectForKey(changed, kindEntry.key);
            }
            archive->setObjectForKey(changedKind, kindKey);
        } else {
            archive->setObjectForKey(replacements[pick(8)], kindKey);
        }
        try {
            auto roots = core::make<ObjectUnarchiver>()->unarchivedObjectsEditingContext(
                archive, context.ref());
            EXPECT_TRUE(roots) << round;
            ++read;
        } catch (const core::Exception &e) {
            EXPECT_EQ(e.name(), core::InvalidArgumentException)
                << round << " " << e.reason().toStdString();
            EXPECT_FALSE(context->hasChanges()) << round;
            ++refused;
        }
        context->rollback();
    }
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

// An archive naming a document the importing user may read but not change: the server
// refuses the import's save, and the document stays as it was.
TEST_F(ArchiveReading, ImportPassesTheUsersRowPrivileges)
{
    QStringList grants{"CREATE USER \"ALICE\"",
                       "SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"ALICE\""};
    for (const auto &entity : model->entities())
        if (!entity->externalName().isEmpty())
            grants << QStringLiteral("GRANT ALL PRIVILEGES ON \"%1\" TO PUBLIC")
                          .arg(entity->externalName());
    ASSERT_EQ(runAsSystem(grants), "");
    Ref<core::MutableDictionary> archive;
    Id documentKey;
    {
        Context context(model);
        context->setDatabaseIdentField(IdentA);
        auto document = makeFixtureDocument(*context, 1);
        ASSERT_NO_THROW(context->saveChanges());
        documentKey = document->primaryKey();
        // Others may read the document's row, only its owner may change it.
        document->setRLPPrivileges(0x7 | (0x1 << 3) | (0x1 << 6));
        context->commit();
        archive = core::cast<core::MutableDictionary>(
            core::make<ObjectArchiver>()
                ->archiveOfObjects(core::Array::with({document}))
                ->mutableCopy());
    }
    // The archive's document carries another title, which the read writes into the row.
    auto sections = core::cast<core::MutableDictionary>(
        core::cast<core::Dictionary>(archive->objectForKey("sectionPropDic"))->mutableCopy());
    auto entry = core::cast<core::MutableDictionary>(
        sections->objectForKey(core::Number::withInt(0))->mutableCopy());
    entry->setObjectForKey(core::Data::with(QByteArray("another signature")), "signature");
    sections->setObjectForKey(entry, core::Number::withInt(0));
    archive->setObjectForKey(sections, "sectionPropDic");
    const QStringList before = counts(model);

    auto alice = documentDatabaseModelFor(QStringLiteral("localhost"), livetest::DatabaseName,
                                          QStringLiteral("ALICE"), QString());
    {
        Context context(alice);
        ASSERT_TRUE(context);
        context->setDatabaseIdentField(IdentA);
        ASSERT_NO_THROW((void)core::make<ObjectUnarchiver>()->unarchivedObjectsEditingContext(
            archive, context.ref()));
        EXPECT_TRUE(raised([&] { context->saveChanges(); }).startsWith("SQLException: "));
    }
    EXPECT_EQ(counts(model), before);
    Context context(model);
    auto document = fetch<Document>(*context, QStringLiteral("Document"), documentKey);
    EXPECT_NE(core::cast<core::Data>(
                  document->keyValueDicForKeys({"signature"})->objectForKey("signature"))
                  ->bytes(),
              QByteArray("another signature"));
}
