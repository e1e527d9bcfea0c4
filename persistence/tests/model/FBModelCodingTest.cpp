/*
 * Takes a model graph through archiving and back and checks that fields, shared objects and back
 * references come out as they went in. CodingModel supplies the graph; the tests archive it,
 * unarchive the bytes and compare the result with the source. One test sends the bytes through a
 * second run of this program, so nothing held in the first process's memory can help the reading.
 * That run branches off while static objects are initialised, steered by an environment variable,
 * and reports through its exit code and standard error. The last test archives bad values on
 * purpose and expects reading to raise.
 */
#include <persistence/testing/ModelComparison.h>

#include <platform/core/serialization/Archiver.h>
#include <platform/core/values/Number.h>
#include <platform/core/serialization/Unarchiver.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace modeltest;

namespace {

// The second process: started as this same program with KEELSTONE_MODEL_CODING_CHILD
// set, it reads an archived model from its standard input, checks that every back
// reference points into the graph it read, and writes the model archived again to its
// standard output. It runs before the tests are set up and never returns to them.
int runCodingChild()
{
    QFile in;
    QFile out;
    // Exit codes tell the parent which step failed: 4 for the streams, 2 for a root object that is
    // no FBModel, 1 for graph faults, 3 for a raised exception, 0 for success. Messages go to
    // standard error, since standard output must carry nothing but the archive.
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return 4;
    try {
        auto model = core::cast<FBModel>(core::Unarchiver::unarchiveObjectWithData(in.readAll()));
        if (!model) {
            std::fputs("no model in the archive\n", stderr);
            return 2;
        }
        QStringList faults = graphFaults(*model);
        if (!faults.isEmpty()) {
            std::fputs(qPrintable(faults.join(u'\n') + u'\n'), stderr);
            return 1;
        }
        out.write(core::Archiver::archivedDataWithRootObject(model));
        out.flush();
        return 0;
    } catch (const core::Exception &e) {
        std::fputs(e.what(), stderr);
        return 3;
    }
}

// A constant at namespace scope with this initialiser is set up before main runs, so std::exit
// ends the child there. In the parent the variable is unset and the lambda merely yields false.
// Testing for presence means that even an empty value would turn a run into the child.
[[maybe_unused]] const bool codingChildRan = [] {
    if (qEnvironmentVariableIsSet("KEELSTONE_MODEL_CODING_CHILD"))
        std::exit(runCodingChild());
    return false;
}();

// The folder fixture with every coded field set, actions and values included.
struct CodingModel : FolderModel
{
    CodingModel()
    {
        richen(*this);
        model->setName("Folders");
        model->setUserInfo(core::Dictionary::with({{"origin", core::str("converter")}}));
        file->setIsAbstractEntity(true);
        file->setClassProperties(core::Array::with({file->attributeNamed("fileName"), versions}));
        file->setAttributesUsedForLocking(core::Array::with({file->attributeNamed("fileId")}));
        files->setUserInfo(core::Dictionary::with({{"shown", core::str("Y")}}));

        auto size = column("size", "FILESIZE", "INTEGER");
        // Width, precision and scale sit at the ends of the 32-bit unsigned, 16-bit unsigned and
        // 16-bit signed ranges: 4294967295, 65535 and -32768. Coding them in a narrower or wrongly
        // signed type would change the numbers checked after reading.
        size->setWidth(std::numeric_limits<std::uint32_t>::max());
        size->setPrecision(65535);
        size->setScale(-32768);
        size->setReadFormat("%P / 1024");
        size->setWriteFormat("%V * 1024");
        size->setReadOnly(true);
        file->addAttribute(size);

        // A flattened attribute that does not allow NULL.
        format->attributeNamed("name")->setAllowsNull(false);
        file->attributeNamed("formatName")->setDefinition("format.name");

        auto action = core::make<FBAction>();
        action->setName("rename");
        action->setSelector("takeValue:forKey:validFrom:");
        // Only argument 1 is set here, so the archive also has to carry an argument list whose
        // index 0 was not filled.
        action->setArgumentAtIndex(core::str("fileName"), 1);
        file->addAction(action);
        auto value = core::make<FBValue>();
        value->setName("isImage");
        value->setSelector("hasRoleAsNumber:");
        value->setArgumentAtIndex(core::num(3), 0);
        image->addValue(value);
    }
};

} // namespace

TEST(FBModelCoding, ModelCrossesToAnotherProcess)
{
    CodingModel m;
    ASSERT_TRUE(graphFaults(*m.model).isEmpty());
    QByteArray archive = core::Archiver::archivedDataWithRootObject(m.model);

    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KEELSTONE_MODEL_CODING_CHILD", "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForStarted());
    child.write(archive);
    // The child reads to the end of its input, so without this close it would wait until the time
    // limit.
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

    auto read = core::cast<FBModel>(
        core::Unarchiver::unarchiveObjectWithData(child.readAllStandardOutput()));
    ASSERT_TRUE(read);
    EXPECT_NE(read, m.model);
    EXPECT_EQ(graphFaults(*read), QStringList());
    expectSameCodedModel(*read, *m.model);
    // The connection dictionary arrives whole, passwords included.
    EXPECT_TRUE(read->connectionDictionary()->isEqual(m.model->connectionDictionary().get()));
    EXPECT_EQ(read->connectionDictionary()->stringForKey(u"databasePassword"), "dbsecret");

    auto size = read->entityNamed("FolderFile")->attributeNamed("size");
    EXPECT_EQ(size->width(), 4294967295u);
    EXPECT_EQ(size->precision(), 65535u);
    EXPECT_EQ(size->scale(), -32768);
    EXPECT_TRUE(size->allowsNull());
    EXPECT_TRUE(size->isReadOnly());
    EXPECT_FALSE(size->isFlattened());
    auto formatName = read->entityNamed("FolderFile")->attributeNamed("formatName");
    EXPECT_FALSE(formatName->allowsNull());
    EXPECT_FALSE(formatName->isReadOnly());
    EXPECT_TRUE(formatName->isFlattened());
    EXPECT_EQ(read->entityNamed("ImageFile")->parentEntity(),
              read->entityNamed("FolderFile").get());
    // The value was added to ImageFile, the sub-entity, so its parent must not find it, whereas
    // the action added to FolderFile is counted among ImageFile's through inheritance.
    EXPECT_EQ(read->entityNamed("FolderFile")->findValueNamed("isImage"), nullptr);
    EXPECT_EQ(read->entityNamed("ImageFile")->allActions().size(), 1u);
}

TEST(FBModelCoding, SharedObjectsComeBackAsOne)
{
    CodingModel m;
    auto read = core::cast<FBModel>(core::Unarchiver::unarchiveObjectWithData(
        core::Archiver::archivedDataWithRootObject(m.model)));
    ASSERT_TRUE(read);
    auto folder = read->entityNamed("Folder");
    auto file = read->entityNamed("FolderFile");
    auto files = folder->relationshipNamed("files");
    // These checks compare object identity, not content: a reader that built a second FolderFile
    // for the destination would fail here even with equal fields.
    EXPECT_EQ(files->destinationEntity(), file);
    EXPECT_EQ(files->inverseRelationship(), file->relationshipNamed("backTo_Folder_files"));
    EXPECT_EQ(folder->primaryKeyAttribute(), folder->attributeNamed("folderId"));
    EXPECT_EQ(file->classProperties()->objectAtIndex(1), file->relationshipNamed("versions"));
    EXPECT_EQ(file->attributesUsedForLocking()->firstObject(), file->attributeNamed("fileId"));
    EXPECT_EQ(folder->relationshipNamed("versions")->destinationEntity(),
              read->entityNamed("FileVersion"));
}

TEST(FBModelCoding, BackReferencesOutsideTheGraphAreDropped)
{
    CodingModel m;
    // A key attribute whose entity is in no model: nothing holds that entity after reading.
    auto stray = entity("Stray", "STRAY");
    auto key = column("strayId", "STRAYID");
    stray->addAttribute(key);
    // The key travels with the archive through this list, but Stray is reachable only by the key's
    // back reference. After reading, the key therefore keeps its name and answers null for its
    // entity.
    m.format->setPrimaryKeyAttributes(core::Array::with({key}));
    auto read = core::cast<FBModel>(core::Unarchiver::unarchiveObjectWithData(
        core::Archiver::archivedDataWithRootObject(m.model)));
    ASSERT_TRUE(read);
    auto readKey = read->entityNamed("FileFormat")->primaryKeyAttribute();
    ASSERT_TRUE(readKey);
    EXPECT_EQ(readKey->name(), "strayId");
    EXPECT_EQ(readKey->entity(), nullptr);
    EXPECT_FALSE(readKey->isPrimaryKey());
}

TEST(FBModelCoding, DamagedArchivesAreRefused)
{
    {
        CodingModel m;
        // Neither the setter nor the archiver objects to 7; the check happens on reading, and the
        // message gives the untouched join semantic 0 along with it.
        m.files->setDeleteRule(FBDeleteRule(7));
        QByteArray archive = core::Archiver::archivedDataWithRootObject(m.model);
        EXPECT_EQ(raised([&] { (void)core::Unarchiver::unarchiveObjectWithData(archive); }),
                  "NSArchiverArchiveInconsistency: damaged model archive: join semantic 0 or "
                  "delete rule 7");
    }
    {
        CodingModel m;
        m.model->entityDic()->setObjectForKey(core::str("no entity"), QStringLiteral("Bogus"));
        QByteArray archive = core::Archiver::archivedDataWithRootObject(m.model);
        EXPECT_EQ(raised([&] { (void)core::Unarchiver::unarchiveObjectWithData(archive); }),
                  "NSArchiverArchiveInconsistency: damaged model archive: a table holds an entry "
                  "of the wrong kind");
    }
}
