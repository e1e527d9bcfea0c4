// The document archive writer on a real server: what each kind writes, the edge cases of
// indexes, roots and provenance, and a generated document with every kind of carrier.
#include "ArchiveFixtures.h"

#include <document/archive/DocumentArchiveData.h>
#include <document/archive/ObjectArchiver.h>
#include <document/model/Body.h>
#include <document/model/Book.h>
#include <document/model/Category.h>
#include <document/model/Chapter.h>
#include <document/model/Document.h>
#include <document/model/Folder.h>
#include <document/model/FolderFile.h>
#include <document/model/Link.h>
#include <document/model/Record.h>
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

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <tests/support/Scaling.h>

using namespace documenttest;
using namespace tessaline;

namespace {

const QString Ident = QStringLiteral("archive-test-db");

QStringList allKeys()
{
    QStringList keys;
    for (const char *kind : {"book", "folder", "chapter", "file", "section", "category", "body",
                             "property", "bibliography", "link"})
        keys << QString::fromLatin1(kind) + "PropDic" << QString::fromLatin1(kind) + "RecordDic";
    for (const char *kind : {"book", "folder", "section", "property", "bibliography"})
        keys << QString::fromLatin1(kind) + "RootIndexes";
    keys.sort();
    return keys;
}

QStringList keysOf(const Ref<core::Dictionary> &d)
{
    QStringList keys;
    for (const auto &e : d->entries())
        keys << core::textOf(e.key);
    keys.sort();
    return keys;
}

Ref<core::Dictionary> dic(const Ref<core::Dictionary> &d, const QString &key)
{
    return core::cast<core::Dictionary>(d->objectForKey(key));
}

Ref<core::Dictionary> entry(const Ref<core::Dictionary> &archive, const char *kind, int index)
{
    return core::cast<core::Dictionary>(dic(archive, QString::fromLatin1(kind) + "PropDic")
                                            ->objectForKey(core::Number::withInt(index)));
}

QString text(const Id &o)
{
    return o ? o->description() : QStringLiteral("<nil>");
}

qsizetype archivetestDocuments(FBEditingContext &context)
{
    const auto all = context.objectsWithFetchSpecification(
        FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
            QStringLiteral("Document"), {}, {}));
    return all ? all->count() : -1;
}

QString plist(const Id &o)
{
    return QString::fromUtf8(core::writePropertyList(o));
}

} // namespace

class Archives : public LiveDocuments
{
protected:
    // A context that names its database with a fixed identifier, so that archives are
    // reproducible.
    static void fixIdent(FBEditingContext &context) { context.setDatabaseIdentField(Ident); }

    static Ref<core::Dictionary> archive(const QList<Id> &roots)
    {
        auto writer = core::make<ObjectArchiver>();
        return writer->archiveOfObjects(
            core::Array::with(std::vector<Id>(roots.begin(), roots.end())));
    }
};

TEST_F(Archives, EmptyRootsGiveEveryKeyEmpty)
{
    const auto a = archive({});
    EXPECT_EQ(keysOf(a), allKeys());
    for (const auto &e : a->entries())
        EXPECT_EQ(plist(e.value), e.value->isKindOfClass(core::Array::staticClass()) ? "()" : "{}")
            << text(e.key).toStdString();
}

TEST_F(Archives, IndexesRootsSharingAndProvenance)
{
    Context context(model);
    fixIdent(*context);
    auto book = makeFixtureBook(*context, 3, 0);
    ASSERT_TRUE(book);
    // Chapters held out of their order.
    auto chapters = core::cast<core::Array>(book->valueForKey(QStringLiteral("chapters")));
    ASSERT_EQ(chapters->count(), 3);
    core::cast<Chapter>(chapters->objectAtIndex(0))
        ->takeValueForKey(core::Number::withInt(20), QStringLiteral("sortIndex"));
    auto category = insert<Category>(*context, QStringLiteral("Category"));
    category->setDenotation(QStringLiteral("Physics"));
    auto first = makeFixtureDocument(*context, 2);
    auto second = makeFixtureDocument(*context, 1);
    for (const auto &document : {first, second})
        document->addObjectToBothSidesOfRelationshipWithKey(category, QStringLiteral("categories"));
    auto record = insert<Record>(*context, QStringLiteral("Record"));
    record->takeValueForKey(core::str(QStringLiteral("elsewhere")),
                            QStringLiteral("databaseIdent"));
    record->takeValueForKey(core::Number::withInt(42), QStringLiteral("primKey"));
    first->addObjectToBothSidesOfRelationshipWithKey(record, QStringLiteral("records"));
    ASSERT_NO_THROW(context->saveChanges());

    const auto a = archive({book, first, second, first});
    EXPECT_EQ(plist(a->objectForKey("bookRootIndexes")), "(0)");
    EXPECT_EQ(plist(entry(a, "book", 0)->objectForKey("chapterIndexes")), "(0, 1, 2)");
    // The chapter moved to sortIndex 20 is written last.
    EXPECT_EQ(plist(entry(a, "chapter", 2)->objectForKey("kind")),
              plist(core::cast<Chapter>(chapters->objectAtIndex(0))
                        ->keyValueDicForKeys({"kind"})
                        ->objectForKey("kind")));
    const auto sectionRoots = core::cast<core::Array>(a->objectForKey("sectionRootIndexes"));
    ASSERT_EQ(sectionRoots->count(), 3);
    EXPECT_EQ(text(sectionRoots->objectAtIndex(0)), text(sectionRoots->objectAtIndex(2)));
    EXPECT_EQ(dic(a, "categoryPropDic")->count(), 1);
    EXPECT_EQ(plist(dic(a, "categoryPropDic")), "{ 0 = { denotation = Physics; }; }");
    for (const Id &root : *sectionRoots)
        EXPECT_EQ(plist(entry(a, "section", core::cast<core::Number>(root)->intValue())
                            ->objectForKey("categoryIndexes")),
                  "(0)");
    const auto records = core::cast<core::Array>(
        dic(a, "sectionRecordDic")->objectForKey(sectionRoots->objectAtIndex(0)));
    ASSERT_EQ(records->count(), 2);
    EXPECT_EQ(plist(records->objectAtIndex(0)),
              QStringLiteral("{ databaseIdent = archive-test-db; primKey = %1; }")
                  .arg(text(first->primaryKey())));
    EXPECT_EQ(plist(records->objectAtIndex(1)), "{ databaseIdent = elsewhere; primKey = 42; }");
    EXPECT_EQ(plist(a->objectForKey("propertyRootIndexes")), "()");
    EXPECT_EQ(text(entry(a, "section", 0)->objectForKey("entityName")), "Document");
}

TEST_F(Archives, MissingValuesAndWrongRootsGiveNoArchive)
{
    Context context(model);
    fixIdent(*context);
    auto document = makeFixtureDocument(*context, 1);
    auto lonely = insert<Link>(*context, QStringLiteral("Link"));
    document->body()->addObjectToBothSidesOfRelationshipWithKey(lonely, QStringLiteral("links"));
    ASSERT_NO_THROW(context->saveChanges());
    {
        // Without the "_Model_" row the database has no identifier.
        Context unnamed(model);
        auto again = fetch<Document>(*unnamed, QStringLiteral("Document"), document->primaryKey());
        ASSERT_TRUE(again);
        EXPECT_EQ(raised([&] { (void)archive({again}); }),
                  "NSInternalInconsistencyException: FBEditingContext could not determine "
                  "databaseident!");
    }
    EXPECT_EQ(raised([&] { (void)archive({document}); }),
              "NSInternalInconsistencyException: Link should implement encodeWithCoder:");
    EXPECT_TRUE(raised([&] {
                    (void)archive({document->body()});
                }).startsWith("NSInvalidArgumentException: Body "));
    document->body()->removeObjectFromBothSidesOfRelationshipWithKey(lonely,
                                                                     QStringLiteral("links"));
    document->takeValueForKey(nullptr, QStringLiteral("abstract"));
    EXPECT_EQ(raised([&] { (void)archive({document}); }),
              QStringLiteral("NSInvalidArgumentException: Document %1 has no abstract to archive")
                  .arg(text(document->primaryKey())));
}

// A generated document with formulas, figures, wrappers, theorems, emphases, lists,
// citations, references and footnotes: every kind archived, read back whole.
TEST_F(Archives, GeneratedDocumentWithEveryCarrier)
{
    Context context(model);
    fixIdent(*context);
    GeneratedContent content;
    auto document = makeContentDocument(*context, 12, &content);
    ASSERT_TRUE(document);
    // A theorem with emphases and a nested list, which the generator does not make.
    archivetest::addTheoremEmphasesAndList(*context, *content.sections.at(1)->body());
    ASSERT_NO_THROW(context->saveChanges());
    const QByteArray bytes = ObjectArchiver::archivedObjects(core::Array::with({document}));
    EXPECT_EQ(ObjectArchiver::archivedObjects(core::Array::with({document})), bytes);
    auto back = readDocumentArchive(bytes);
    ASSERT_TRUE(back) << back.error().toStdString();
    const auto a = back.value();
    EXPECT_EQ(keysOf(a), allKeys());
    EXPECT_EQ(dic(a, "sectionPropDic")->count(), 13);
    EXPECT_GE(dic(a, "propertyPropDic")->count(), content.formulas + content.figures);
    EXPECT_GE(dic(a, "bibliographyPropDic")->count(), 1);
    EXPECT_GE(dic(a, "linkPropDic")->count(), content.footnotes + content.references);
    QString all;
    for (const auto &e : dic(a, "bodyPropDic")->entries())
        all += text(core::cast<core::Dictionary>(e.value)->objectForKey("text"));
    for (const char *tag : {"<formula propertyId=", "<figure propertyId=", "<link linkId=",
                            "<emphasis", "<theorem", "<enumerate"})
        EXPECT_TRUE(all.contains(QLatin1StringView(tag))) << tag << all.left(2000).toStdString();
    // No database key leaks into a tag: every propertyId names an archived property.
    const auto properties = dic(a, "propertyPropDic");
    static const QRegularExpression key(QStringLiteral("propertyId=(\\d+)"));
    for (auto m = key.globalMatch(all); m.hasNext();) {
        const int index = m.next().captured(1).toInt();
        EXPECT_TRUE(properties->objectForKey(core::Number::withInt(index))) << index;
    }
}

// Archiving takes time in proportion to the document.
TEST_F(Archives, CostGrowsLinearly)
{
    Context context(model);
    fixIdent(*context);
    auto small = makeContentDocument(*context, 20);
    auto large = makeContentDocument(*context, 160);
    ASSERT_TRUE(small && large);
    ASSERT_NO_THROW(context->saveChanges());
    const double ratio = perUnitRatio(
        20, [&] { (void)ObjectArchiver::archivedObjects(core::Array::with({small})); }, 160,
        [&] { (void)ObjectArchiver::archivedObjects(core::Array::with({large})); });
    EXPECT_LT(ratio, 2.5) << "a section of the large document costs " << ratio
                          << " times one of the small";
}

namespace {

struct Outcome
{
    int status = -1;
    QString out, errors;
};

Outcome runTool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUILLARY_BINARY_DIR "/bin/quillary-document"), arguments);
    Outcome result;
    if (!process.waitForFinished(300000))
        return result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    result.errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return result;
}

} // namespace

// quillary-document dump reads an archive file through the decoder; export writes one of a
// database that can name itself, and import reads it back.
TEST_F(Archives, ToolDumpsAndExports)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    Context context(model);
    fixIdent(*context);
    auto document = makeFixtureDocument(*context, 3);
    ASSERT_NO_THROW(context->saveChanges());
    const auto written = archive({document});
    const QString good = work.filePath(QStringLiteral("good.qypkg"));
    const QString bad = work.filePath(QStringLiteral("bad.qypkg"));
    {
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(documentArchiveData(written));
        QFile damaged(bad);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(documentArchiveData(written).left(40));
    }
    const Outcome dumped = runTool({QStringLiteral("dump"), good});
    ASSERT_EQ(dumped.status, 0) << dumped.errors.toStdString();
    EXPECT_EQ(
        dumped.out,
        QString::fromUtf8(core::writePropertyList(written, core::PlistLayout::Indented)).trimmed());
    const Outcome refused = runTool({QStringLiteral("dump"), bad});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("quillary-document: archive ends")))
        << refused.errors.toStdString();

    const QString password = work.filePath(QStringLiteral("password"));
    QFile(password).open(QIODevice::WriteOnly);
    const QStringList login{QStringLiteral("--password-file"), password, livetest::DatabaseName,
                            QStringLiteral("_SYSTEM")};
    const QString out = work.filePath(QStringLiteral("out.qypkg"));
    const QStringList exportDocument =
        login +
        QStringList{QStringLiteral("--document"), core::textOf(document->primaryKey()), out};
    // A database without its "_Model_" row cannot name itself.
    const Outcome unnamed = runTool(QStringList{QStringLiteral("export")} + exportDocument);
    EXPECT_EQ(unnamed.status, 1);
    EXPECT_FALSE(QFile::exists(out));
    // The fixture command gives the database its identifier, as the application does when
    // it makes one; from then on it exports, and the archive reads back into it.
    const Outcome made =
        runTool(QStringList{QStringLiteral("fixture")} + login + QStringList{"--document", "2"});
    ASSERT_EQ(made.status, 0) << made.errors.toStdString();
    const Outcome exported = runTool(QStringList{QStringLiteral("export")} + exportDocument);
    ASSERT_EQ(exported.status, 0) << exported.errors.toStdString();
    const Outcome dumpedExport = runTool({QStringLiteral("dump"), out});
    EXPECT_TRUE(dumpedExport.out.contains(QStringLiteral("databaseIdent = ")));
    const Outcome imported =
        runTool(QStringList{QStringLiteral("import")} + login + QStringList{out});
    EXPECT_EQ(imported.status, 0) << imported.errors.toStdString();
    EXPECT_EQ(imported.out, "1");
    const Outcome copied = runTool(QStringList{QStringLiteral("import"), "--ignore-records"} +
                                   login + QStringList{out});
    EXPECT_EQ(copied.status, 0) << copied.errors.toStdString();
    EXPECT_EQ(copied.out, "1");
    {
        Context counted(model);
        // The fixture's document, the exported one and its copy.
        EXPECT_EQ(archivetestDocuments(*counted), 3);
    }
    const Outcome notAnArchive =
        runTool(QStringList{QStringLiteral("import")} + login + QStringList{bad});
    EXPECT_EQ(notAnArchive.status, 1);
    EXPECT_TRUE(notAnArchive.errors.contains(QStringLiteral("quillary-document: archive ends")))
        << notAnArchive.errors.toStdString();
    EXPECT_EQ(runTool(QStringList{QStringLiteral("export")} + login +
                      QStringList{QStringLiteral("--shelf"), QStringLiteral("1"), out})
                  .status,
              2);
}

// Ranges of the section editor's string: inside a text, a title alone, and from the middle of
// a text into the sections after it.
TEST_F(Archives, TextRangesOfTheSectionEditor)
{
    Context context(model);
    fixIdent(*context);
    auto document = makeFixtureDocument(*context, 3);
    ASSERT_NO_THROW(context->saveChanges());
    const auto sections = sectionsInReadingOrder(*document);
    ASSERT_EQ(sections.size(), 3u);
    for (const auto &section : sections)
        section->body()->setString(QStringLiteral("Some text of the section."));
    ASSERT_NO_THROW(context->saveChanges());
    const auto string =
        document->attributedStringForLevelIncludeTitlePropertyObserver(0, true, nullptr);
    // The ranges of the first section (title and text) and of its title.
    core::Range whole, title;
    qsizetype at = string->string().indexOf(QStringLiteral("Section 1"));
    ASSERT_GE(at, 0);
    ASSERT_TRUE(sectionAtIndexLongestEffectiveRange(*string, at, &whole));
    ASSERT_TRUE(sectionTitleAtIndexLongestEffectiveRange(*string, at, &title));
    const auto rangeArchive = [&](core::Range range) {
        auto writer = core::make<ObjectArchiver>();
        return writer->archiveOfRange(range, *string);
    };

    const auto inside = rangeArchive(core::Range(title.max() + 1, 4));
    EXPECT_FALSE(inside->objectForKey("categoryPropDic"));
    EXPECT_EQ(keysOf(inside).size(), 24);
    auto fragment = dic(inside, "textPropDic");
    ASSERT_TRUE(fragment);
    EXPECT_EQ(text(fragment->objectForKey("text")), "ome ");
    EXPECT_EQ(plist(fragment->objectForKey("sectionIndexes")), "()");

    const auto titleOnly = rangeArchive(title);
    fragment = dic(titleOnly, "textPropDic");
    ASSERT_TRUE(fragment);
    EXPECT_FALSE(fragment->objectForKey("text"));
    EXPECT_EQ(plist(fragment->objectForKey("sectionIndexes")), "(0)");
    EXPECT_EQ(plist(entry(titleOnly, "section", 0)->objectForKey("subsectionIndexes")), "()");

    const auto across =
        rangeArchive(core::Range(whole.max() - 3, string->length() - whole.max() + 3));
    fragment = dic(across, "textPropDic");
    ASSERT_TRUE(fragment);
    EXPECT_EQ(text(fragment->objectForKey("text")).size(), 3);
    // Every following section is named once, at the top of what the range holds.
    EXPECT_GE(core::cast<core::Array>(fragment->objectForKey("sectionIndexes"))->count(), 1);
    EXPECT_EQ(dic(across, "sectionPropDic")->count(), 2);
}

namespace {

const QString GoldenFolder = QStringLiteral(QUILLARY_SOURCE_DIR "/document/tests/data/archive/");

// Signatures carry the moment they were made; the golden text names them only.
Ref<core::Dictionary> withoutSignatures(const Ref<core::Dictionary> &archive)
{
    auto copy = core::cast<core::MutableDictionary>(archive->mutableCopy());
    for (const char *kind : {"sectionPropDic", "bookPropDic", "folderPropDic"}) {
        auto entries = core::cast<core::MutableDictionary>(
            core::cast<core::Dictionary>(copy->objectForKey(kind))->mutableCopy());
        for (const auto &e : core::cast<core::Dictionary>(copy->objectForKey(kind))->entries()) {
            auto fields = core::cast<core::MutableDictionary>(e.value->mutableCopy());
            if (fields->objectForKey("signature"))
                fields->setObjectForKey(core::str(QStringLiteral("<signature>")), "signature");
            entries->setObjectForKey(fields, e.key);
        }
        copy->setObjectForKey(entries, kind);
    }
    return copy;
}

} // namespace

// The archive of a small fixture of every kind, compared whole with its golden text: a document
// with formulas, a captioned figure, a theorem, the three emphases, a nested list, citations,
// a footnote and two categories; a book of two chapters; a folder of two files.
TEST_F(Archives, GoldenArchiveOfEveryKind)
{
    Context context(model);
    fixIdent(*context);
    GeneratedContent content;
    auto document = makeContentDocument(*context, 3, &content);
    ASSERT_TRUE(document);
    auto body = content.sections.at(0)->body();
    archivetest::addTheoremEmphasesAndList(*context, *body);
    archivetest::addFootnote(*context, *body, QStringLiteral("A note."));
    for (const char *name : {"Physics", "Geometry"}) {
        auto category = insert<Category>(*context, QStringLiteral("Category"));
        category->setDenotation(QString::fromLatin1(name));
        document->addObjectToBothSidesOfRelationshipWithKey(category, QStringLiteral("categories"));
    }
    auto book = makeFixtureBook(*context, 2, 0);
    auto folder = insert<Folder>(*context, QStringLiteral("Folder"));
    folder->setTitle(QStringLiteral("Notes"));
    folder->createSignatureWithAuthor(fixtureAuthor());
    for (const char *name : {"a.tex", "b.tex"}) {
        auto file = insert<FolderFile>(*context, QStringLiteral("FolderFile"));
        file->takeValueForKey(core::str(QString::fromLatin1(name)), QStringLiteral("name"));
        file->takeValueForKey(core::str(QStringLiteral("\\input{x}")), QStringLiteral("text"));
        folder->addObjectToBothSidesOfRelationshipWithKey(file, QStringLiteral("files"));
    }
    ASSERT_NO_THROW(context->saveChanges());
    const auto roots = core::Array::with({document, book, folder});
    EXPECT_EQ(ObjectArchiver::archivedObjects(roots), ObjectArchiver::archivedObjects(roots));
    const QByteArray text = core::writePropertyList(
        withoutSignatures(core::make<ObjectArchiver>()->archiveOfObjects(roots)),
        core::PlistLayout::Indented);
    QFile golden(GoldenFolder + QStringLiteral("every-kind.expected"));
    if (!golden.exists() && qEnvironmentVariableIsSet("QUILLARY_WRITE_GOLDEN")) {
        QDir().mkpath(GoldenFolder);
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(text + '\n');
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    EXPECT_EQ(QString::fromUtf8(text + '\n').toStdString(),
              QString::fromUtf8(golden.readAll()).toStdString());
}
