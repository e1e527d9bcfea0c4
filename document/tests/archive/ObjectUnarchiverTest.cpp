// The document archive reader on real servers: a round trip between two databases, the same
// archive read back into its own database, pastes of text ranges, and archives that must be
// refused before anything changes.
#include "ArchiveDescription.h"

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

#include <random>

using namespace documenttest;
using namespace tessaline;
using archivetest::Describer;
using archivetest::rowCounts;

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

Ref<Reference> citeFrom(FBEditingContext &context, Body &body, FBObject &target)
{
    auto reference = insert<Reference>(context, QStringLiteral("Reference"));
    target.addObjectToBothSidesOfRelationshipWithKey(reference, QStringLiteral("references"));
    body.addObjectToBothSidesOfRelationshipWithKey(reference, QStringLiteral("links"));
    body.setString(
        body.string() +
        QStringLiteral(" see <link linkId=%1></link>.").arg(core::textOf(reference->primaryKey())));
    return reference;
}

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

// A footnote with its mark, as the application makes one, at the end of the body's text.
Ref<Link> addFootnote(FBEditingContext &context, Body &body, const QString &text)
{
    auto footnote = insert<Link>(context, QStringLiteral("Footnote"));
    core::cast<Body>(footnote->valueForKey(QStringLiteral("body")))->setString(text);
    body.addObjectToBothSidesOfRelationshipWithKey(footnote, QStringLiteral("links"));
    body.setString(
        body.string() +
        QStringLiteral(" <link linkId=%1>Fo</link>").arg(core::textOf(footnote->primaryKey())));
    return footnote;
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
    auto body = f.content.sections.at(1)->body();
    auto theorem = insert<FBObject>(context, QStringLiteral("Theorem"));
    body->addObjectToBothSidesOfRelationshipWithKey(theorem, QStringLiteral("properties"));
    body->setString(body->string() +
                    QStringLiteral("\n<theorem propertyId=%1>Theorem (Pythagoras) In a right "
                                   "triangle <emphasis kind=0>the square</emphasis>.</theorem>\n"
                                   "<emphasis kind=1>bold</emphasis> <emphasis kind=2>raw"
                                   "</emphasis>\n<enumerate>\u2022 Apples\n - ripe\n\u2022 Plums"
                                   "</enumerate>\n")
                        .arg(core::textOf(theorem->primaryKey())));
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
    for (size_t i = 0; i < chapters.size(); ++i)
        addSectionToChapter(context, *chapters[i], *f.content.sections.at(i), 2);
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
    EXPECT_EQ(describe(b, IdentB).join(u'\n').toStdString(), describedA.join(u'\n').toStdString());
    EXPECT_EQ(describe(a, IdentA), describedA);
    EXPECT_EQ(counts(a), countedA);
    {
        // Every object new in B has exactly one record, naming A and its key there.
        Context context(b);
        for (const char *entity : {"Section", "Body", "Property", "Link", "Bibliography", "Book",
                                   "Chapter", "Folder", "FolderFile", "Category"}) {
            const auto objects = archivetest::allOf(*context, QString::fromLatin1(entity));
            for (const Id &o : *objects) {
                const auto records = core::cast<core::Array>(o->valueForKey("records"));
                ASSERT_EQ(records ? records->count() : 0, 1) << entity;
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
    EXPECT_EQ(describe(a, IdentA).join(u'\n').toStdString(), describedA.join(u'\n').toStdString());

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
    QByteArray bytes;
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
    int references = 0, footnotes = 0;
    const auto links = core::cast<core::Array>(into->valueForKey("links"));
    for (const Id &l : *links) {
        auto link = core::cast<Link>(l);
        if (link->entity()->name() == QLatin1String("Footnote")) {
            ++footnotes;
            EXPECT_NE(core::textOf(link->primaryKey()), core::textOf(footnoteKey));
            EXPECT_NE(core::textOf(core::cast<FBObject>(link->valueForKey("body"))->primaryKey()),
                      core::textOf(footnoteBodyKey));
            continue;
        }
        auto target = core::cast<FBObject>(link->valueForKey("backTo_Section_references"));
        auto property = core::cast<FBObject>(link->valueForKey("backTo_Property_references"));
        if (target && core::textOf(target->primaryKey()) == core::textOf(targetKey))
            ++references;
        if (property && core::textOf(property->primaryKey()) == core::textOf(figureKey))
            ++references;
    }
    EXPECT_EQ(references, 2) << stored.toStdString();
    EXPECT_EQ(footnotes, 1) << stored.toStdString();
}

// A range that starts at the document's title pastes a new document, with an abstract.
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
        core::Range title;
        ASSERT_TRUE(sectionTitleAtIndexLongestEffectiveRange(*string, 0, &title));
        bytes = ObjectArchiver::archivedRangeInAttributedString(title, *string);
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
    EXPECT_EQ(pasted->sortedSubsections()->count(), 3);
    ASSERT_NO_THROW(context->saveChanges());
    // Written again, it has everything a document needs.
    EXPECT_NO_THROW((void)ObjectArchiver::archivedObjects(core::Array::with({pasted})));
}

// An archive the check refuses, or one naming what cannot be rebuilt, changes nothing.
TEST_F(ArchiveReading, RefusedArchivesLeaveTheContextUnchanged)
{
    Ref<core::Dictionary> written;
    {
        Context context(model);
        context->setDatabaseIdentField(IdentA);
        auto document = makeContentDocument(*context, 3);
        ASSERT_NO_THROW(context->saveChanges());
        written = core::make<ObjectArchiver>()->archiveOfObjects(core::Array::with({document}));
    }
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
    const QStringList before = counts(model);
    const struct
    {
        const char *name;
        std::function<void(core::MutableDictionary &)> change;
    } cases[] = {
        {"a section of entity Record",
         [&](auto &a) {
             auto sections = kindOf(a, "sectionPropDic");
             auto entry = core::cast<core::MutableDictionary>(
                 sections->objectForKey(core::Number::withInt(1))->mutableCopy());
             entry->setObjectForKey(core::str(QStringLiteral("Record")), "entityName");
             sections->setObjectForKey(entry, core::Number::withInt(1));
         }},
        {"a property of class Book",
         [&](auto &a) {
             auto properties = kindOf(a, "propertyPropDic");
             auto entry = core::cast<core::MutableDictionary>(
                 properties->objectForKey(core::Number::withInt(0))->mutableCopy());
             entry->setObjectForKey(core::str(QStringLiteral("Book")), "class");
             properties->setObjectForKey(entry, core::Number::withInt(0));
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
