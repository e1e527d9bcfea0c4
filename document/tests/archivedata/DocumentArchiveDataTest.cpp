/*
 * Turns archive dictionaries into bytes and reads them back, for intact, hostile and randomly
 * damaged input. A generated sample feeds the round trip, the damage runs and the memory test, and
 * a shared table of hostile inputs is used once for its exact errors and once for the memory
 * bound. Decoding comes first and judges only the form of the bytes; a decoded dictionary must
 * then pass the structural check before its bodies are converted, because the conversion step uses
 * indexes and casts without testing them.
 */
#include <tests/support/DamagedInput.h>
#include <tests/support/Printers.h>

#include <document/archive/ArchiveStructure.h>
#include <document/archive/DocumentArchiveData.h>
#include <document/archive/OlderArchiveLayout.h>

#include <platform/core/serialization/Archiver.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Null.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

using namespace core;
using namespace tessaline;

namespace {

// Each name gives two keys of the sample, one ending in PropDic and one in RecordDic.
const char *const Kinds[] = {"book",     "folder", "chapter",  "file",         "section",
                             "category", "body",   "property", "bibliography", "link"};

// An archive dictionary as the writer makes it: every key, field dictionaries under index
// numbers, one index number object shared by several fields, tagged text and file data.
Ref<Dictionary> sampleArchive(int sections = 3)
{
    // Section i has body 2i as its title and body 2i + 1 as its text, and that text lists property
    // i. Section 1 thus uses bodies 2 and 3 and property 1.
    auto archive = MutableDictionary::with();
    for (const char *kind : Kinds) {
        archive->setObjectForKey(MutableDictionary::with(), QString::fromLatin1(kind) + "PropDic");
        archive->setObjectForKey(MutableDictionary::with(),
                                 QString::fromLatin1(kind) + "RecordDic");
    }
    for (const char *root : {"book", "folder", "section", "property", "bibliography"})
        archive->setObjectForKey(MutableArray::with(), QString::fromLatin1(root) + "RootIndexes");
    auto sectionsDic = cast<MutableDictionary>(archive->objectForKey("sectionPropDic"));
    auto bodies = cast<MutableDictionary>(archive->objectForKey("bodyPropDic"));
    auto records = cast<MutableDictionary>(archive->objectForKey("sectionRecordDic"));
    auto properties = cast<MutableDictionary>(archive->objectForKey("propertyPropDic"));
    auto sectionIndexes = MutableArray::with();
    for (int i = 0; i < sections; ++i) {
        // These objects are used both as field values and as dictionary keys. The reader refuses a
        // container that is referenced twice, so the sample shows that a shared number is still
        // accepted.
        Ref<Number> index = Number::withInt(i), title = Number::withInt(2 * i),
                    body = Number::withInt(2 * i + 1);
        sectionIndexes->addObject(index);
        sectionsDic->setObjectForKey(
            MutableDictionary::with({{"entityName", str("Section")},
                                     {"titleIndex", title},
                                     {"bodyIndex", body},
                                     {"subsectionIndexes", MutableArray::with()}}),
            index);
        // Lists are made anew for each field, even the empty ones: one array used in two places
        // would make the archive unreadable.
        bodies->setObjectForKey(MutableDictionary::with({{"text", str("Title")},
                                                         {"propertyIndexes", MutableArray::with()},
                                                         {"linkIndexes", MutableArray::with()}}),
                                title);
        bodies->setObjectForKey(
            MutableDictionary::with(
                {{"text", str(QStringLiteral("Text <formula propertyId=%1>x</formula> é").arg(i))},
                 {"propertyIndexes", MutableArray::with({Number::withInt(i)})},
                 {"linkIndexes", MutableArray::with()}}),
            body);
        properties->setObjectForKey(
            MutableDictionary::with({{"class", str("Figure")}, {"data", Data::with("%!PS\n\0x")}}),
            Number::withInt(i));
        records->setObjectForKey(
            MutableArray::with({MutableDictionary::with(
                {{"databaseIdent", str("DB-1")}, {"primKey", Number::withInt(100 + i)}})}),
            index);
    }
    // The document's fields stand directly under their own key, without an index. This is the only
    // use of sectionIndexes, as a second one would be a repeated container.
    archive->setObjectForKey(MutableDictionary::with({{"entityName", str("Document")},
                                                      {"signature", Data::with("sig")},
                                                      {"subsectionIndexes", sectionIndexes}}),
                             "documentPropDic");
    cast<MutableArray>(archive->objectForKey("sectionRootIndexes"))->addObject(Number::withInt(0));
    return archive;
}

QString readError(QByteArrayView bytes)
{
    // An accepted input gives an empty string, which differs from the errors expected below and so
    // fails the comparison.
    auto read = readDocumentArchive(bytes);
    return read ? QString() : read.error();
}

template <size_t N> QByteArray B(const char (&s)[N])
{
    // The length comes from the array, less the closing zero, so zero bytes inside a literal are
    // kept.
    return QByteArray(s, qsizetype(N - 1));
}

QByteArray newObject(int classNumber, const QByteArray &name)
{
    // The class number and the length of the name take one byte each, so the name has to be short.
    // "Dictionary" makes 3 + 10 = 13 bytes.
    return B("O") + QByteArray(1, char(classNumber)) + QByteArray(1, char(name.size())) + name;
}

Ref<Object> nested(int depth)
{
    // The innermost array counts as level 1, so the loop adds depth - 1 more. Placed in a root
    // dictionary, nested(16) makes 17 levels, one over the limit.
    Ref<Object> o = MutableArray::with();
    for (int i = 1; i < depth; ++i)
        o = MutableArray::with({o});
    return o;
}

// Every hostile input with its error; the allocation test reads them too.
struct Hostile
{
    const char *name;
    QByteArray bytes;
    // The whole message, with the offset at which reading stopped.
    QString error;
};

std::vector<Hostile> hostileInputs()
{
    auto self = MutableDictionary::with({{"a", num(1)}});
    // The dictionary has to hold itself while it is archived. The entry is taken out right after,
    // since a dictionary with a reference to itself would never be released.
    self->setObjectForKey(self, "self");
    QByteArray selfBytes = Archiver::archivedDataWithRootObject(self);
    self->removeObjectForKey(QStringView(u"self"));
    // One object under two keys, which the archive stores as a second reference to the same array.
    auto shared = MutableArray::with({num(1)});
    QByteArray good = documentArchiveData(sampleArchive());
    // The offsets are tied to the exact bytes. For the huge count, 5 bytes of head, 13 of class
    // and 2 of type come first, and the count's 9 bytes end at 29. The truncated case cuts the
    // three-section sample, so changing sampleArchive can move its numbers 1193 and 1189.
    return {
        {"another registered class",
         Archiver::archivedDataWithRootObject(
             MutableDictionary::with({{"d", MutableDictionary::with({{"n", Null::null()}})}})),
         "class Null is not allowed here (offset 65)"},
        {"a dictionary that holds itself", selfBytes,
         "a container is referenced twice (offset 74)"},
        {"one array in two places",
         Archiver::archivedDataWithRootObject(
             MutableDictionary::with({{"a", shared}, {"b", shared}})),
         "a container is referenced twice (offset 90)"},
        {"nesting one level beyond the limit",
         Archiver::archivedDataWithRootObject(
             MutableDictionary::with({{"deep", nested(MaxDocumentArchiveDepth)}})),
         "objects nested deeper than 16 levels (offset 136)"},
        {"a root that is an array", Archiver::archivedDataWithRootObject(MutableArray::with()),
         "the archive's root is not a dictionary"},
        {"bytes after the root", good + "N",
         QStringLiteral("bytes left after the root object (offset %1)").arg(good.size())},
        {"a count of 2^62 elements",
         B("QARC\x01") + newObject(0, "Dictionary") + B("VI\x80\x80\x80\x80\x80\x80\x80\x80\x40"),
         "value out of range for type 'I' (offset 29)"},
        {"a truncated archive", good.left(1193),
         "length beyond the end of the archive (offset 1189)"},
    };
}

} // namespace

TEST(DocumentArchiveData, RoundTripKeepsEveryValueAndKind)
{
    // Zero sections leaves most dictionaries empty; 40 gives 80 bodies.
    for (int sections : {0, 1, 40}) {
        Ref<Dictionary> archive = sampleArchive(sections);
        QByteArray bytes = documentArchiveData(archive);
        EXPECT_EQ(documentArchiveData(archive), bytes) << "same objects, same bytes";
        auto back = readDocumentArchive(bytes);
        ASSERT_TRUE(back) << back.error().toStdString();
        EXPECT_TRUE(back.value()->isEqual(archive.get())) << sections;
        // Ten kinds with two dictionaries each, five root lists and documentPropDic make 26,
        // whatever the number of sections. Empty containers must therefore survive too.
        EXPECT_EQ(back.value()->count(), 26);
    }
    auto back = readDocumentArchive(documentArchiveData(sampleArchive(20)));
    ASSERT_TRUE(back);
    auto bodies = cast<Dictionary>(back.value()->objectForKey("bodyPropDic"));
    // Body 35 is 2 * 17 + 1, the text of section 17, so its list must hold property 17.
    auto body = cast<Dictionary>(bodies->objectForKey(Number::withInt(35)));
    ASSERT_TRUE(body);
    auto index = cast<Number>(cast<Array>(body->objectForKey("propertyIndexes"))->objectAtIndex(0));
    ASSERT_TRUE(index);
    // The number's type is tested apart from its value: what was stored as an int must come back
    // as an int.
    EXPECT_EQ(index->objCType(), 'i');
    EXPECT_EQ(QStringLiteral("propertyId=%1").arg(index->description()), "propertyId=17");
}

TEST(DocumentArchiveData, HostileInputsAreRefusedWithTheirError)
{
    for (const Hostile &h : hostileInputs())
        EXPECT_EQ(readError(h.bytes), h.error) << h.name;
}

namespace {

// The sample with an older layout body: emphases, attachments and link characters.
Ref<Dictionary> olderLayoutArchive()
{
    // The copy leaves the outer dictionary open to change, but the dictionaries inside it must be
    // mutable as well, since the casts below are used without a test.
    auto archive = cast<MutableDictionary>(sampleArchive(1)->mutableCopy());
    auto properties = cast<MutableDictionary>(archive->objectForKey("propertyPropDic"));
    // The one-section sample uses property 0 and bodies 0 and 1, so property 5 and body 7 are
    // free. The range {0, 2} covers "ab" in that body.
    properties->setObjectForKey(
        MutableDictionary::with(
            {{"class", str("Emphasis")}, {"range", str("{0, 2}")}, {"kind", num(1)}}),
        Number::withInt(5));
    cast<MutableDictionary>(archive->objectForKey("bodyPropDic"))
        ->setObjectForKey(MutableDictionary::with(
                              {{"text", str(QStringLiteral("ab \uFFFC \uE000"))},
                               {"propertyIndexes", MutableArray::with({Number::withInt(5)})},
                               {"attachmentIndexes", MutableArray::with({Number::withInt(0)})},
                               {"linkIndexes", MutableArray::with({Number::withInt(0)})}}),
                          Number::withInt(7));
    // This link names attachment 0, so converting it depends on the attachment having been given a
    // property.
    cast<MutableDictionary>(archive->objectForKey("linkPropDic"))
        ->setObjectForKey(MutableDictionary::with({{"class", str("Reference")},
                                                   {"attachmentIndex", Number::withInt(0)}}),
                          Number::withInt(0));
    auto attachments = MutableDictionary::with();
    attachments->setObjectForKey(MutableDictionary::with({{"class", str("Figure")},
                                                          {"captionIndex", Number::withInt(0)},
                                                          {"figureBoxed", num(1)}}),
                                 Number::withInt(0));
    archive->setObjectForKey(attachments, "attachmentPropDic");
    return archive;
}

// What the reader runs on a decoded archive before it touches a stored object: the check,
// the containment questions and the older layout's conversion, all pure.
void runReaderChecks(const Ref<Dictionary> &archive)
{
    // Gates the rest: below, keys are turned into indexes and entries cast to dictionaries without
    // a test, which holds only for an archive that has passed.
    auto structure = ArchiveStructure::check(*archive);
    if (!structure)
        return;
    // The conversion adds and replaces entries, so it works on copies of the outer dictionaries.
    // Keys are rewritten as int numbers, the entries themselves are shared, and an absent key
    // gives an empty dictionary.
    const auto copyOf = [&](const char *key) {
        auto copy = MutableDictionary::with();
        if (auto d = cast<Dictionary>(archive->objectForKey(QString::fromLatin1(key))))
            for (const auto &e : *d)
                copy->setObjectForKey(e.value, Number::withInt(*archiveIndexOf(e.key)));
        return copy;
    };
    OlderLayoutState state{MutableDictionary::with(),
                           copyOf("attachmentPropDic"),
                           copyOf("propertyPropDic"),
                           copyOf("linkPropDic"),
                           {}};
    auto bodies = cast<Dictionary>(archive->objectForKey("bodyPropDic"));
    if (!bodies)
        return;
    // One state runs through all bodies, so an attachment converted for one is found again by the
    // next.
    for (const auto &e : *bodies) {
        (void)convertOlderArchiveLayout(*cast<Dictionary>(e.value), state);
        const ArchiveObject body{ArchiveKind::Body, *archiveIndexOf(e.key)};
        // Asks about object 0 of each kind, whether or not the archive has one. The answers are
        // dropped; the question only has to return.
        for (int k = 0; k < ArchiveKindCount; ++k)
            (void)structure.value().contains({ArchiveKind(k), 0}, body);
    }
}

} // namespace

// The reader's fuzz target: every truncation and seeded byte flips of an archive, each
// decoded one also checked and converted as the reader would.
TEST(DocumentArchiveData, DamagedArchivesNeverCrash)
{
    int read = 0, refused = 0;
    for (const auto &archive : {sampleArchive(2), olderLayoutArchive()}) {
        // The intact archive goes first, so the checks also run on input that no damage has
        // touched.
        runReaderChecks(archive);
        // The first 5 bytes, as long as the head in the handmade input above, are kept, so flips
        // land in the objects behind it instead of being refused at once.
        forEachDamagedCopy(
            documentArchiveData(archive),
            [&](const QByteArray &bytes) {
                auto result = readDocumentArchive(bytes);
                (result ? read : refused)++;
                if (result)
                    runReaderChecks(result.value());
            },
            Damage{.copies = 2000, .keepHead = 5});
    }
    EXPECT_GT(refused, 0);
    // Two archives with 2000 flipped copies each make 4000, so a higher total shows that
    // truncations were read as well.
    EXPECT_GT(read + refused, 4000);
}

#ifndef __SANITIZE_ADDRESS__
namespace {

qint64 addressSpace()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // The first field of statm is the total size of the process in pages. The limit set below is
    // on address space too, so resident memory would be the wrong measure.
    return statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

[[noreturn]] void readWithin(const QByteArray &bytes)
{
    // The limit covers the whole process, so what is already mapped is added. A 1000-byte input
    // may use 64000 bytes plus 16 MiB more. AddressSanitizer reserves a vast address range of its
    // own, which is why this test is left out of such builds.
    const qint64 limit = addressSpace() + 64 * bytes.size() + (16 << 20);
    rlimit rl{rlim_t(limit), rlim_t(limit)};
    if (setrlimit(RLIMIT_AS, &rl) != 0)
        _exit(2);
    (void)readDocumentArchive(bytes);
    // Reaching this line is the success, whether the input was read or refused. An allocation
    // beyond the limit that ends the process gives another status, and so does exit code 2 when
    // the limit can't be set.
    _exit(0);
}

} // namespace

// A read never holds more than 64 times the input plus 16 MiB.
TEST(DocumentArchiveData, ReadsStayWithinTheAllocationBound)
{
    // In this style the child starts the program again and runs this test up to the statement in
    // question. The inputs must therefore come out the same, in the same order, in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A large valid archive belongs here too: the bound has to hold for an input that is read to
    // its end.
    std::vector<QByteArray> inputs{documentArchiveData(sampleArchive(300))};
    for (const Hostile &h : hostileInputs())
        inputs.push_back(h.bytes);
    // Each input gets its own child, as the lowered limit would otherwise stay in force for the
    // inputs after it and for the test program.
    for (const QByteArray &bytes : inputs)
        EXPECT_EXIT(readWithin(bytes), testing::ExitedWithCode(0), "");
}
#endif
