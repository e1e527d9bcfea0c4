// Damaged copies of a BibTeX file of thirteen entries, decoded and read: dictionaries or
// nothing, never a crash (run under AddressSanitizer too).
#include <app/bibliography/BibtexEncoding.h>
#include <app/bibliography/BibtexReader.h>

#include <platform/core/values/Array.h>

#include <tests/support/DamagedInput.h>

#include <QFile>

#include <gtest/gtest.h>

using namespace quillary;

TEST(Damaged, EveryDamagedCopyReadsOrGivesNothing)
{
    QFile file(QStringLiteral(QUILLARY_SOURCE_DIR "/app/tests/data/bibliography/entries.bib"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    ASSERT_EQ(readBibtexEntries(bibtexFileText(good)).dictionaries->count(), 13);
    qsizetype read = 0;
    forEachDamagedCopy(good, [&](const QByteArray &bad) {
        const BibtexReading reading = readBibtexEntries(bibtexFileText(bad));
        read += reading.dictionaries->count();
        EXPECT_LE(reading.dictionaries->count() + reading.ignoredCount, 26);
    });
    EXPECT_GT(read, 0);
}
