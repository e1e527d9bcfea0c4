// Imports by the real tool between two databases: an archive of a book and two documents
// from A saved into B before it is counted, copies when records are ignored, a missing file,
// damaged and foreign content refused with nothing saved, a save the server refuses on row
// privileges, and the factory settings made without a display.
#include "InbringerSupport.h"

#include <document/tests/archive/ArchiveDescription.h>

#include <document/archive/DocumentArchiveData.h>
#include <document/archive/ObjectArchiver.h>
#include <document/model/Book.h>
#include <document/model/Document.h>
#include <document/signature/Author.h>
#include <document/signature/Signature.h>
#include <document/testing/ContentFixtures.h>
#include <document/testing/DocumentFixtures.h>

#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/qualifiers/FBQualifier.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Value.h>

#include <gtest/gtest.h>

#include <random>

using namespace inbringertest;

namespace {

QStringList linesOf(const QString &transcript)
{
    return transcript.split(u'\n');
}

} // namespace

class Inbringer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(databases().failure.isEmpty()) << databases().failure.toStdString();
    }

    // A book and two documents saved in A by the document model's fixture command, which gives
    // A its identifier, and written into one archive file by its export command.
    QString exportBookAndTwoDocuments()
    {
        QString failure;
        QStringList roots;
        for (const QStringList &made :
             {QStringList{QStringLiteral("--book"), QStringLiteral("5"), QStringLiteral("6")},
              QStringList{QStringLiteral("--document"), QStringLiteral("3")},
              QStringList{QStringLiteral("--document"), QStringLiteral("2")}}) {
            const QStringList printed =
                documentTool(QStringList{QStringLiteral("fixture")} + made, &failure).split(u' ');
            if (printed.size() != 2)
                break;
            roots << made.first() << printed.last();
        }
        EXPECT_EQ(roots.size(), 6) << failure.toStdString();
        {
            Context context(DatabaseA);
            auto book = core::cast<tessaline::Book>(context->objectWithPrimaryKeyEntityName(
                core::num(roots.value(1).toInt()), QStringLiteral("Book")));
            if (book && book->signatureObject())
                _bookAuthors = book->signatureObject()->authorStringForTitlePage();
        }
        const QString file = _folder.filePath(QStringLiteral("three.qypkg"));
        documentTool(QStringList{QStringLiteral("export")} + roots + QStringList{file}, &failure);
        EXPECT_TRUE(QFile::exists(file)) << failure.toStdString();
        return file;
    }

    QTemporaryDir _folder;
    QString _bookAuthors; // of the exported book, as A reads its signature
};

TEST_F(Inbringer, AnArchiveIsSavedBeforeItsRootsAreCountedAndIgnoringRecordsMakesCopies)
{
    const QString file = exportBookAndTwoDocuments();
    const int booksBefore = countOf(DatabaseB, QStringLiteral("Book"));
    // When the count arrives, a second connection already sees the saved rows.
    int booksWhenCounted = -1;
    jobgate::JobRun run = importRun(importJob(file));
    run.onPrint = [&](const QString &transcript) {
        if (transcript.contains(QStringLiteral("ImportedObjects")) && booksWhenCounted < 0)
            booksWhenCounted = countOf(DatabaseB, QStringLiteral("Book"));
    };
    const jobgate::JobOutcome outcome = jobgate::runJob(run);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.transcript, QStringLiteral("ImportingFromFile\nImportedObjects 3\n\nDone"));
    EXPECT_EQ(booksWhenCounted, booksBefore + 1);
    EXPECT_EQ(countOf(DatabaseB, QStringLiteral("Document")),
              countOf(DatabaseA, QStringLiteral("Document")));
    // B now holds what A holds, each new section, book and chapter with its record of A, and
    // the signed book keeps its authors (its signature decodes with the factory settings).
    {
        Context a(DatabaseA);
        Context b(DatabaseB);
        // A's identifier, which its fixture command gave it.
        auto c = connect(DatabaseA);
        const auto identA = c ? livetest::rowsOf(*c, QStringLiteral("SELECT \"DATABASEIDENT\" FROM "
                                                                    "\"META\".\"_MODEL_\""))
                              : nullptr;
        ASSERT_TRUE(identA && identA->count() == 1);
        EXPECT_EQ(archivetest::Describer(*b).database().join(u'\n').toStdString(),
                  archivetest::Describer(*a).database().join(u'\n').toStdString());
        for (const char *entity : {"Section", "Book", "Chapter"}) {
            const auto objects = archivetest::allOf(*b, QString::fromLatin1(entity));
            for (const core::Id &o : *objects) {
                const auto records = core::cast<core::Array>(o->valueForKey("records"));
                ASSERT_EQ(records ? records->count() : 0, 1) << entity;
                EXPECT_EQ(core::textOf(records->firstObject()->valueForKey("databaseIdent")),
                          core::textOf(livetest::cell(identA, 0, 0)));
            }
        }
        const auto books = archivetest::allOf(*b, QStringLiteral("Book"));
        ASSERT_EQ(books->count(), 1);
        auto signature = core::cast<tessaline::Book>(books->firstObject())->signatureObject();
        ASSERT_TRUE(signature);
        EXPECT_EQ(signature->authorStringForTitlePage(), _bookAuthors);
        EXPECT_FALSE(_bookAuthors.isEmpty());
    }

    // Again with the records ignored: three more roots, copies beside the first ones.
    const jobgate::JobOutcome copies = jobgate::runJob(importRun(importJob(file, true)));
    EXPECT_EQ(copies.status, 0);
    EXPECT_EQ(copies.transcript, QStringLiteral("ImportingFromFile\nImportedObjects 3\n\nDone"));
    EXPECT_EQ(countOf(DatabaseB, QStringLiteral("Book")), booksBefore + 2);
}

TEST_F(Inbringer, AMissingFileIsReportedWithoutADisplayAndChangesNothing)
{
    const auto before = rowsOf(DatabaseB);
    const QString missing = _folder.filePath(QStringLiteral("no such.qypkg"));
    const jobgate::JobOutcome outcome = jobgate::runJob(importRun(importJob(missing)));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.transcript,
              QStringLiteral("ImportingFromFile\nFileReadError %1\n\nDone").arg(missing));
    EXPECT_EQ(rowsOf(DatabaseB), before);
}

TEST_F(Inbringer, DamagedOrForeignContentTakesTheExceptionPathAndSavesNothing)
{
    QByteArray noise(4096, '\0');
    std::mt19937 random(62);
    for (char &byte : noise)
        byte = char(random() & 0xFF);
    // A real archive with one object of a class outside the property-list classes in it.
    const QString real = exportBookAndTwoDocuments();
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto archive = tessaline::readDocumentArchive(file.readAll());
    ASSERT_TRUE(archive) << archive.error().toStdString();
    auto foreign = core::cast<core::MutableDictionary>(archive.value()->mutableCopy());
    foreign->setObjectForKey(core::Id(core::Value::valueWithRange({1, 2})),
                             QStringLiteral("foreign"));
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"random bytes", noise},
        {"a foreign class", tessaline::documentArchiveData(foreign)},
    };
    const auto before = rowsOf(DatabaseB);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = _folder.filePath(QString::fromLatin1(c.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        const jobgate::JobOutcome outcome = jobgate::runJob(importRun(importJob(path)));
        EXPECT_EQ(outcome.status, 255);
        const QStringList lines = linesOf(outcome.transcript);
        ASSERT_EQ(lines.size(), 4) << outcome.transcript.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("ImportingFromFile"));
        EXPECT_FALSE(lines[1].isEmpty());
        EXPECT_EQ(lines[2], QString());
        EXPECT_EQ(lines[3], QStringLiteral("Done"));
        EXPECT_EQ(rowsOf(DatabaseB), before);
    }
}

TEST_F(Inbringer, ASaveTheServerRefusesWritesNothing)
{
    // A document of B, written into an archive from B: its provenance names that document,
    // which the import then updates.
    const QString path = _folder.filePath(QStringLiteral("own.qypkg"));
    {
        Context context(DatabaseB);
        auto document = documenttesting::makeFixtureDocument(*context, 2);
        context->saveChanges();
        const QByteArray bytes =
            tessaline::ObjectArchiver::archivedObjects(core::Array::with({core::Id(document)}));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    }
    // READER may read every row of B but update none of those it does not own.
    QStringList statements{QStringLiteral("CREATE USER \"READER\""),
                           QStringLiteral("SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"READER\"")};
    QStringList tables;
    for (const auto &entity : Databases::model(DatabaseB)->entities()) {
        const auto key = entity->primaryKeyAttribute();
        const QString table = entity->externalName();
        // Of the meta tables B holds only the model row that names it.
        if (!key || table.isEmpty() || tables.contains(table) ||
            (table.startsWith(QLatin1String("META.")) && table != QLatin1String("META._MODEL_")))
            continue;
        tables << table;
        const QString quoted = u'"' + table.split(u'.').join(QStringLiteral("\".\"")) + u'"';
        statements << QStringLiteral("GRANT ALL PRIVILEGES ON %1 TO PUBLIC").arg(quoted);
        // Rows carry privileges; views of them and the meta tables do not.
        if (!table.endsWith(QLatin1String("_EXTRA")) && !table.startsWith(QLatin1String("META.")))
            statements << QStringLiteral("UPDATE %1 SET PRIVILEGES (USER = *,* = SELECT) WHERE "
                                         "\"%2\" IS NOT NULL")
                              .arg(quoted, key->columnName());
    }
    ASSERT_EQ(runAsSystem(DatabaseB, statements).toStdString(), "");
    const auto before = rowsOf(DatabaseB);
    const jobgate::JobOutcome outcome =
        jobgate::runJob(importRun(importJob(path, false, QStringLiteral("READER"))));
    EXPECT_EQ(outcome.status, 255) << outcome.transcript.toStdString();
    EXPECT_TRUE(outcome.transcript.startsWith(
        QStringLiteral("ImportingFromFile\nprivilege violation\nDETAIL: No UPDATE privilege")))
        << outcome.transcript.toStdString();
    EXPECT_TRUE(outcome.transcript.endsWith(QStringLiteral("\n\nDone")));
    EXPECT_EQ(rowsOf(DatabaseB), before);
}
