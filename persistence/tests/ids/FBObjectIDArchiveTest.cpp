/*
 * Checks that row identifiers keep their meaning when archived, above all between processes that
 * number entities differently. The text form goes through FBArchiver and FBSerializer and comes
 * back through FBDeserializer and FBUnarchiver; the platform archiver is the second form. The last
 * test sends an ID to a separate peer program through pipes and compares the answer. An object ID
 * can cross because its entity's name travels with it and the number is looked up again on
 * arrival.
 */
#include <persistence/archive/FBArchiver.h>
#include <persistence/archive/FBDeserializer.h>
#include <persistence/archive/FBSerializer.h>
#include <persistence/archive/FBUnarchiver.h>
#include <persistence/objects/FBEntityManager.h>
#include <persistence/objects/FBGlobalID.h>
#include <persistence/objects/FBObjectID.h>
#include <persistence/objects/FBTemporaryGlobalID.h>

#include <platform/core/serialization/Archiver.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/values/Number.h>
#include <platform/core/io/Pipe.h>
#include <platform/core/values/String.h>
#include <platform/core/io/Task.h>
#include <platform/core/serialization/Unarchiver.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <gtest/gtest.h>

#include <functional>

using namespace keelstone;
using core::Ref;

namespace {

// Two steps: the object becomes a property list, and the list becomes bytes. fromTextArchive
// undoes them in reverse order.
QByteArray textArchive(const core::Id &object)
{
    return FBSerializer::serializePropertyList(FBArchiver::archivedPropertyList(object));
}

core::Id fromTextArchive(const QByteArray &text)
{
    return FBUnarchiver::unarchivedPropertyList(
        FBDeserializer::deserializePropertyListFromData(text));
}

// Runs the peer with the input on its standard input; its standard output.
QByteArray runPeer(const QString &mode, std::int32_t identifierHere, const QByteArray &input,
                   int *status)
{
    // One pipe feeds the peer and the other collects its answer. Both must be attached before the
    // launch.
    auto in = core::Pipe::pipe();
    auto out = core::Pipe::pipe();
    auto task = core::make<core::Task>();
    task->setLaunchPath(QStringLiteral(QUILLARY_BINARY_DIR "/bin/keelstone_ids_peer"));
    task->setArguments({mode, QString::number(identifierHere)});
    task->setStandardInput(in);
    task->setStandardOutput(out);
    task->launch();
    in->fileHandleForWriting()->writeData(input);
    // Closing the writing end tells the peer that its input is complete. Without it, a peer that
    // reads to the end of its input would wait forever, and so would the read below.
    in->fileHandleForWriting()->closeFile();
    // The answer is read to its end before waiting for the exit, because a peer blocked on a full
    // pipe would never finish.
    const QByteArray answer = out->fileHandleForReading()->readDataToEndOfFile()->bytes();
    task->waitUntilExit();
    *status = task->terminationStatus();
    return answer;
}

} // namespace

TEST(FBObjectIDArchive, TheTextArchiveForm)
{
    auto id = core::make<FBObjectID>("IdsArchiveBook", 12, 3, "localhost", "Veritome");
    auto plist = FBArchiver::archivedPropertyList(id);
    // TopLevelObjects lists the names of the root objects, and the fields of each stand in the
    // same property list under that name. The lookup therefore takes the first name and then
    // fetches its entry.
    auto fields = core::cast<core::Dictionary>(plist->objectForKey(core::textOf(
        core::cast<core::Array>(plist->objectForKey("TopLevelObjects"))->objectAtIndex(0))));
    ASSERT_TRUE(fields) << core::describe(plist).toStdString();
    EXPECT_EQ(fields->stringForKey(u"isa"), QStringLiteral("FBObjectID"));
    EXPECT_EQ(fields->stringForKey(u"primaryKey1"), QStringLiteral("12"));
    EXPECT_EQ(fields->stringForKey(u"primaryKey2"), QStringLiteral("3"));
    EXPECT_EQ(fields->stringForKey(u"entityName"), QStringLiteral("IdsArchiveBook"));
    // The entity number is valid within one process only, so an object ID is written with the
    // entity's name in its place.
    EXPECT_FALSE(fields->objectForKey("identifier"));

    auto back = core::cast<FBObjectID>(fromTextArchive(textArchive(id)));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(id.get()));
    EXPECT_EQ(back->identifier(), id->identifier());

    // Plain and temporary IDs are written as plain ones, with their bare numbers.
    auto plain = core::make<FBGlobalID>(4321, 7, -1);
    auto plainBack = core::cast<FBGlobalID>(fromTextArchive(textArchive(plain)));
    ASSERT_TRUE(plainBack);
    EXPECT_EQ(plainBack->className(), QStringLiteral("FBGlobalID"));
    EXPECT_EQ(plainBack->identifier(), 4321);
    EXPECT_EQ(plainBack->string(), QStringLiteral("globalID_4321_7_-1"));
    auto temp = fromTextArchive(textArchive(core::make<FBTemporaryGlobalID>("draft")));
    // The temporary kind is lost in this form, whereas the platform archiver brings it back.
    EXPECT_EQ(temp->className(), QStringLiteral("FBGlobalID"));
    EXPECT_TRUE(isCodable(id));
    EXPECT_TRUE(isCodable(plain));
}

TEST(FBObjectIDArchive, AnObjectIDWithoutEntityReadsAsNil)
{
    LogCapture log;
    auto id = core::make<FBObjectID>("IdsArchiveBook", 12, 3, "localhost", "Veritome");
    // Clearing the name takes away what the reader needs to find the entity, so it answers null
    // instead of an ID with a wrong number.
    id->setEntityName(QString());
    EXPECT_FALSE(fromTextArchive(textArchive(id)));
}

TEST(FBObjectIDArchive, CrossesToAProcessThatNumbersEntitiesOtherwise)
{
    // The peer numbers the entity one higher than this process does.
    const std::int32_t here = FBEntityManager::manager()->identifierForEntityName("IdsCrossBook");
    auto id = core::make<FBObjectID>("IdsCrossBook", 77, -1, "localhost", "Veritome");

    // Pairs a writer with its matching reader, so the same exchange runs once for each archive
    // form. The mode tells the peer which form to read and to answer in.
    struct Form
    {
        const char *mode;
        std::function<QByteArray(const core::Id &)> write;
        std::function<core::Id(const QByteArray &)> read;
    };
    const Form forms[] = {
        {"text", textArchive, fromTextArchive},
        {"platform",
         [](const core::Id &o) { return core::Archiver::archivedDataWithRootObject(o); },
         [](const QByteArray &b) { return core::Unarchiver::unarchiveObjectWithData(b); }},
    };
    for (const Form &form : forms) {
        SCOPED_TRACE(form.mode);
        // Starts at a value that is not success, so the check below cannot pass by accident.
        int status = -1;
        const QByteArray output =
            runPeer(QString::fromLatin1(form.mode), here, form.write(id), &status);
        // The exit status is checked before the output is parsed, since a failed peer may have
        // written an incomplete answer.
        ASSERT_EQ(status, 0);
        auto answer = core::cast<core::Dictionary>(form.read(output));
        ASSERT_TRUE(answer);

        // The peer read the same row under its own number for the entity, and found it.
        auto read = core::cast<FBObjectID>(answer->objectForKey("read"));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->entityName(), QStringLiteral("IdsCrossBook"));
        EXPECT_EQ(read->primaryKey(), 77);
        const int there = core::cast<core::Number>(answer->objectForKey("identifier"))->intValue();
        // Proves that the two processes really disagree on the number. With equal numbers the
        // exchange would pass even if the bare number were sent.
        EXPECT_EQ(there, here + 1);
        EXPECT_EQ(answer->stringForKey(u"found"), QStringLiteral("Atlas"));

        // What the peer made for that row is this process's ID of it, here numbered as here.
        auto own = core::cast<FBObjectID>(answer->objectForKey("own"));
        ASSERT_TRUE(own);
        EXPECT_TRUE(own->isEqual(id.get()));
        // The peer knew the entity as here + 1, yet the ID arrives with this process's number,
        // because reading looks the name up in the local table.
        EXPECT_EQ(own->identifier(), here);
    }
}
