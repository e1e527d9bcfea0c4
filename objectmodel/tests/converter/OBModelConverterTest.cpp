#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include "ModelryTool.h"

#include <objectmodel/converter/FBConverterExtension.h>
#include <objectmodel/converter/OBModelConverter.h>
#include <objectmodel/model/Modelry.h>
#include <objectmodel/model/OBClass.h>
#include <objectmodel/model/OBModel.h>
#include <objectmodel/temporal/FBEntityRoleExtension.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/foundation/Keelstone.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace modelry;
using core::Ref;
using keelstone::FBEntity;
using keelstone::FBModel;

namespace {

QString dataPath(const QString &name)
{
    return QStringLiteral(QUILLARY_SOURCE_DIR "/objectmodel/tests/converter/data/") + name;
}

QString readText(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

struct ToolRun
{
    int status = 0;
    QString out;
    QString err;
    QStringList log;
};

ToolRun runTool(const QStringList &arguments)
{
    LogCapture log;
    ToolRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.status = modelrytool::run(arguments, out, err);
    out.flush();
    err.flush();
    run.log = log.lines();
    return run;
}

Ref<OBModel> readModel(const char *text)
{
    auto read = OBModel::readPropertyList(QByteArray(text));
    EXPECT_TRUE(read.ok()) << read.error().toStdString();
    return read.ok() ? read.value() : core::make<OBModel>();
}

} // namespace

// Converted models printed whole, one fixture per rule: entities in model order with
// their names, userInfo, key, attributes, relationships, actions, values and sub-entities.
TEST(OBModelConverter, ConvertedModelsMatchTheirGoldenTexts)
{
    const struct
    {
        const char *fixture;
        QStringList options;
        QStringList log;
    } cases[] = {
        // Two entities: the class's, keyed by its name + "Id" with the single relationship
        // "extra", and its privileges view.
        {"single_attribute", {}, {}},
        // Every level of a sub-class tree is keyed after the root class.
        {"subclass", {}, {}},
        // A role of mode 1 and of mode 0; one of mode 2 makes its entity and entry only.
        {"roles", {}, {}},
        // The link entity's second key gets "_", its relationship back "_back".
        {"self_many_to_many", {}, {}},
        // The role class's attributes land on the link entity; a reference to the role
        // class goes to that link entity.
        {"many_to_many_role", {}, {}},
        // Help entities of dated values; "birthDate" gives "setBirthdate:validFrom:".
        {"history", {}, {}},
        {"references_with_back",
         {},
         {"Category ReferencesWithBack cannot be used with base types. tags in Book is "
          "ignored."}},
        {"missing_destination", {}, {"destEntity could not be determined!"}},
        // One class alone: what its attributes name outside its tree is left out.
        {"outside_tree", {"--class", "Book"}, {}},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.fixture);
        SCOPED_TRACE(c.fixture);
        auto run = runTool(QStringList{"convert", dataPath(name + ".obmodel")} + c.options);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, readText(dataPath(name + ".expected")));
        EXPECT_EQ(run.log, c.log);
    }
}

// The statements that make the sample model's tables, views and keys: the server half
// runs the same model through the schema update.
TEST(OBModelConverter, SchemaStatementsOfTheSampleModel)
{
    auto run = runTool({"schema", dataPath("sample.obmodel")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, readText(dataPath("sample_schema.expected")));
    EXPECT_TRUE(run.out.contains(
        "CREATE VIEW \"BOOK_EXTRA\" (\"BOOK_EXTRAID\",\"OWNER\",\"GROUP\",\"USER_PRIVILEGES\","
        "\"GROUP_PRIVILEGES\",\"OTHER_PRIVILEGES\") AS SELECT \"BOOKID\",USER,GROUP,"
        "PRIVILEGES(USER),PRIVILEGES(GROUP),PRIVILEGES(*) FROM \"BOOK\"\n"));
}

TEST(OBModelConverter, ToolUsageAndFailures)
{
    const struct
    {
        QStringList arguments;
        int status;
        const char *err;
    } cases[] = {
        {{}, 1, "Usage: modelry-tool"},
        {{"convert"}, 1, "Usage: modelry-tool"},
        {{"schema", "a", "b"}, 1, "Usage: modelry-tool"},
        {{"convert", "x", "--class"}, 1, "Usage: modelry-tool"},
        {{"convert", dataPath("sample.obmodel"), "--class", "Nobody"}, 2, "No class Nobody in "},
        {{"convert", dataPath("missing.obmodel")}, 2, ""},
        {{"convert", dataPath("extra_clash.obmodel")},
         2,
         "NSInternalInconsistencyException: An entity named Book_Extra exists already.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        auto run = runTool(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.startsWith(QString::fromLatin1(c.err))) << run.err.toStdString();
        EXPECT_EQ(run.out, "");
    }
}

// The folder the tool writes reads back as a model of the same schema, meta entities
// included.
TEST(OBModelConverter, ToolWritesAModelFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Sample.eomodeld"));
    auto run = runTool({"folder", dataPath("sample.obmodel"), folder, "--meta"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    auto written = FBModel::initWithPath(folder);
    ASSERT_TRUE(written);
    auto converted = OBModelConverter::fbmodelForOBModel(
        OBModel::readPropertyList(readText(dataPath("sample.obmodel")).toUtf8()).value());
    EXPECT_EQ(written->entityNames(), converted->entityNames());
    EXPECT_EQ(modelrytool::schemaStatements(*written), modelrytool::schemaStatements(*converted));
    EXPECT_EQ(written->entityNamed(QStringLiteral("_Model_"))->userInfo()->stringForKey(u"kind"),
              "meta");
}

// A class named like another class's privileges view: the framework's exception reaches
// the caller, and no half-built model is handed out.
TEST(OBModelConverter, NameClashesReachTheCaller)
{
    Modelry::initialize_Modelry();
    auto converter =
        OBModelConverter::initWithOBModel(readModel("({name = Book;}, {name = Book_Extra;})"));
    try {
        (void)converter->fbmodelIncludingMeta(false);
        FAIL() << "no exception";
    } catch (const core::Exception &e) {
        EXPECT_EQ(e.name(), core::InternalInconsistencyException);
        EXPECT_EQ(e.reason(), "An entity named Book_Extra exists already.");
    }
    EXPECT_FALSE(converter->fbmodel());
}

// With meta the "Meta" folder comes first, every entity of it marked meta (its views
// too) and named in the schema "META".
TEST(OBModelConverter, MetaEntitiesComeFromTheMetaFolder)
{
    keelstone::Keelstone::initialize_Keelstone();
    auto model = OBModelConverter::fbmodelForOBModel(
        readModel("({name = Book; subClasses = ({name = Novel;});})"));
    ASSERT_TRUE(model);
    auto meta = FBModel::initWithModelName(QStringLiteral("Meta"));
    ASSERT_TRUE(meta);
    const QStringList metaNames = meta->entityNames();
    ASSERT_FALSE(metaNames.isEmpty());
    const QStringList expected = metaNames + QStringList{"Book", "Book_Extra", "Novel"};
    EXPECT_EQ(model->entityNames(), expected);
    for (const QString &name : metaNames) {
        auto e = model->entityNamed(name);
        EXPECT_TRUE(isMetaEntity(*e)) << name.toStdString();
        EXPECT_FALSE(e->isViewEntity()) << name.toStdString();
        EXPECT_TRUE(e->externalName().startsWith(QStringLiteral("META."))) << name.toStdString();
    }
    QStringList plain;
    for (const auto &e : nonMetaAndNonViewEntities(*model))
        plain << e->name();
    EXPECT_EQ(plain, (QStringList{"Book", "Novel"}));
    // A sub-entity reaches "extra" through its parent.
    auto extra =
        model->entityNamed(QStringLiteral("Novel"))->findRelationshipNamed(QStringLiteral("extra"));
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->destinationEntity()->name(), "Book_Extra");
}

TEST(OBModelConverter, TypeInfoDeclaresWhatTheColumnTypeTakes)
{
    const struct
    {
        const char *details;
        unsigned width, precision;
        int scale;
        const char *userInfo;
    } cases[] = {
        {"{externalType = VARCHAR; width = 40; precision = 3;}", 40, 0, 0, "{}"},
        {"{externalType = INTEGER; width = 40;}", 0, 0, 0, "{}"},
        {"{externalType = NUMERIC; precision = 10; scale = 2; width = 4;}", 0, 10, 2, "{}"},
        {"{externalType = TIMESTAMP; precision = 3;}", 0, 3, 0, "{}"},
        {"{externalType = FLOAT; alignment = right;}", 0, 0, 0, "{ kept = 1; alignment = right; }"},
        {"{externalType = DATE; format = \"%d.%m.%Y\"; alignment = left;}", 0, 0, 0,
         "{ kept = 1; format = \"%d.%m.%Y\"; alignment = left; }"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.details);
        keelstone::FBAttribute a;
        auto before = core::Dictionary::with({{QStringLiteral("kept"), core::str("1")}});
        a.setUserInfo(before);
        setTypeInfo(a, core::cast<core::Dictionary>(core::propertyListFromData(c.details)));
        EXPECT_EQ(a.width(), c.width);
        EXPECT_EQ(a.precision(), c.precision);
        EXPECT_EQ(a.scale(), c.scale);
        const QString info = QString::fromUtf8(core::writePropertyList(a.userInfo()));
        EXPECT_EQ(info, QString::fromLatin1(c.userInfo) == "{}" ? "{ kept = 1; }" : c.userInfo);
        EXPECT_EQ(before->count(), 1);
    }
}

// The mode goes into a "roles" dictionary made when missing, beside what the entity's
// userInfo held; the dictionaries it had are not changed in place.
TEST(OBModelConverter, RoleModesAreRecordedInTheUserInfo)
{
    auto entity = core::make<FBEntity>();
    setRoleModeForRole(*entity, 1, QStringLiteral("Author"));
    EXPECT_EQ(QString::fromUtf8(core::writePropertyList(entity->userInfo())),
              "{ roles = { Author = 1; }; }");

    auto before = core::Dictionary::with({{QStringLiteral("kind"), core::str("x")}});
    entity->setUserInfo(before);
    setRoleModeForRole(*entity, 0, QStringLiteral("Reader"));
    auto roles = entity->userInfo()->objectForKey(QStringLiteral("roles"));
    setRoleModeForRole(*entity, 1, QStringLiteral("Author"));
    EXPECT_EQ(QString::fromUtf8(core::writePropertyList(entity->userInfo())),
              "{ kind = x; roles = { Reader = 0; Author = 1; }; }");
    EXPECT_EQ(before->count(), 1);
    EXPECT_EQ(core::cast<core::Dictionary>(roles)->count(), 1);

    // The same operation by name, as the stored objects' role operations reach it.
    entity->perform("setRoleMode:forRole:",
                    {core::Argument::fromInt(5), core::Argument(core::str("Guest"))});
    EXPECT_EQ(
        core::cast<core::Dictionary>(entity->userInfo()->objectForKey(QStringLiteral("roles")))
            ->stringForKey(u"Guest"),
        "5");
}

namespace {

// A context that answers fetches from a list and records them, in place of the database.
class RecordingContext : public keelstone::FBEditingContext
{
public:
    Ref<core::Array> rows = core::make<core::Array>();
    std::vector<Ref<keelstone::FBFetchSpecification>> fetches;

    Ref<core::Array>
    objectsWithFetchSpecification(const Ref<keelstone::FBFetchSpecification> &fetch) override
    {
        fetches.push_back(fetch);
        return rows;
    }
};

} // namespace

// The first call fetches the "_Model_" row named "_SYSTEM" and keeps its identifier; the
// next ones fetch nothing.
TEST(OBModelConverter, DatabaseIdentIsFetchedOnceAndKept)
{
    auto context = core::make<RecordingContext>();
    auto row = [](const char *ident) {
        return core::Dictionary::with({{QStringLiteral("name"), core::str("_SYSTEM")},
                                       {QStringLiteral("databaseIdent"), core::str(ident)}});
    };
    context->rows = core::Array::with({row("first"), row("4f1c-77aa")});
    EXPECT_EQ(databaseIdent(*context), "4f1c-77aa");
    EXPECT_EQ(databaseIdent(*context), "4f1c-77aa");
    EXPECT_EQ(core::textOf(core::Id(context)->perform("databaseIdent").object()), "4f1c-77aa");
    ASSERT_EQ(context->fetches.size(), 1u);
    const auto &fetch = context->fetches.front();
    EXPECT_EQ(fetch->entityName(), "_Model_");
    auto qualifier = core::cast<keelstone::FBKeyValueQualifier>(fetch->qualifier());
    ASSERT_TRUE(qualifier);
    EXPECT_EQ(qualifier->key(), "name");
    EXPECT_EQ(qualifier->selector(), core::Selector("isEqualTo:"));
    EXPECT_EQ(core::textOf(qualifier->value()), "_SYSTEM");
    EXPECT_TRUE(!fetch->sortOrderings() || fetch->sortOrderings()->isEmpty());
}

TEST(OBModelConverter, DatabaseIdentWithoutItsRowRaises)
{
    for (bool emptyIdent : {false, true}) {
        auto context = core::make<RecordingContext>();
        if (emptyIdent)
            context->rows = core::Array::with(
                {core::Dictionary::with({{QStringLiteral("databaseIdent"), core::str("")}})});
        try {
            (void)databaseIdent(*context);
            FAIL() << "no exception";
        } catch (const core::Exception &e) {
            EXPECT_EQ(e.name(), core::InternalInconsistencyException);
            EXPECT_EQ(e.reason(), "FBEditingContext could not determine databaseident!");
        }
        EXPECT_TRUE(context->databaseIdentField().isEmpty());
    }
}

// What the library registers by name: its classes, once each, and the operations it adds
// to the framework's context and entity.
TEST(OBModelConverter, RegistrationsResolve)
{
    EXPECT_TRUE(core::detail::classRegistrationCollisions().isEmpty());
    for (const char *name :
         {"Modelry", "OBModel", "OBClass", "OBAttribute", "OBType", "OBModelConverter"})
        EXPECT_TRUE(core::Class::named(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(keelstone::FBEditingContext::staticClass()->instancesRespondToSelector(
        core::Selector("databaseIdent")));
    EXPECT_TRUE(keelstone::FBEntity::staticClass()->instancesRespondToSelector(
        core::Selector("setRoleMode:forRole:")));
}
