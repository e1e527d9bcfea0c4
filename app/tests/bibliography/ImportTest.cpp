// The import step on the real server: a BibTeX file's entries added to a display group over
// "Bibliography", saved, fetched afresh, written and read back; names from the file that are
// no text of an entry never reach it; a read-only context stops the import at once.
#include "BibtexTesting.h"

#include <app/bibliography/BibtexEncoding.h>
#include <app/bibliography/BibtexImport.h>
#include <app/bibliography/BibtexReader.h>
#include <app/bibliography/BibtexWriter.h>

#include <document/testing/DocumentFixture.h>
#include <persistence/observation/FBDisplayGroup.h>

#include <QFile>
#include <QRegularExpression>

using namespace documenttest;
using namespace quillary;

namespace {

class Import : public LiveDocuments
{
protected:
    static core::Ref<core::MutableArray> fixtureDictionaries()
    {
        QFile file(QStringLiteral(QUILLARY_SOURCE_DIR "/app/tests/data/bibliography/entries.bib"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        BibtexReading reading = readBibtexEntries(bibtexFileText(file.readAll()));
        EXPECT_EQ(reading.ignoredCount, 0);
        EXPECT_EQ(reading.dictionaries->count(), 13);
        return reading.dictionaries;
    }
};

// The lines of the dictionaries without the names that the import passes over.
QStringList withoutForeignNames(QStringList lines)
{
    static const QRegularExpression foreign(
        QStringLiteral("\\|?(url|doi|references|records|bibliographyid)=[^|]*"));
    for (QString &line : lines)
        line.remove(foreign);
    lines.sort();
    return lines;
}

} // namespace

TEST_F(Import, EntriesRoundTripThroughTheDatabase)
{
    const core::Ref<core::MutableArray> read = fixtureDictionaries();
    {
        Context context(model);
        auto group = FBDisplayGroup::createDisplayGroupForEntityNamedEditingContext(
            QStringLiteral("Bibliography"), context.ref());
        ASSERT_TRUE(group);
        EXPECT_EQ(addBibtexEntriesToDisplayGroup(read, *group), 13);
        ASSERT_EQ(group->allObjects()->count(), 13);
        // In the file's order by type, the last one selected, nothing saved yet.
        EXPECT_EQ(text(core::cast<FBObject>(group->allObjects()->objectAtIndex(0)),
                       QStringLiteral("identifier")),
                  QStringLiteral("101"));
        EXPECT_EQ(group->selectedObject(), group->allObjects()->lastObject());
        EXPECT_EQ(context->insertedObjects()->count(), 13);
        context->saveChanges();
    }
    Context fresh(model);
    const core::Ref<core::Array> fetched =
        fresh->objectsWithFetchSpecification(query(QStringLiteral("Bibliography")));
    ASSERT_EQ(fetched->count(), 13);
    for (const core::Id &entry : *fetched) {
        // The file's "references", "records" and key left the entry alone.
        const core::Ref<core::Array> references =
            core::cast<core::Array>(entry->valueForKey(QStringLiteral("references")));
        EXPECT_TRUE(!references || references->count() == 0);
        EXPECT_NE(core::textOf(entry->valueForKey(QStringLiteral("bibliographyId"))),
                  QStringLiteral("999"));
    }
    const BibtexReading again = readBibtexEntries(bibtexStringForEntries(fetched));
    EXPECT_EQ(again.ignoredCount, 0);
    EXPECT_EQ(withoutForeignNames(entriesLines(again.dictionaries)),
              withoutForeignNames(entriesLines(read)));
}

TEST_F(Import, ARefusedInsertionStopsTheImport)
{
    Context context(model);
    context->setAccesslevel(0);
    auto group = FBDisplayGroup::createDisplayGroupForEntityNamedEditingContext(
        QStringLiteral("Bibliography"), context.ref());
    ASSERT_TRUE(group);
    Shown shown;
    EXPECT_EQ(addBibtexEntriesToDisplayGroup(fixtureDictionaries(), *group), 0);
    EXPECT_EQ(shown.texts, QStringList({"New objects may not be inserted here."}));
    EXPECT_EQ(group->allObjects()->count(), 0);
    EXPECT_EQ(context->insertedObjects()->count(), 0);
}
