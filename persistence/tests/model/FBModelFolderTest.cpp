/*
 * Checks how a model becomes a property list or a folder of plist files and how it is read back,
 * including what is logged or raised when that fails. Folders come from two sources: the fixture
 * model written by writeToFile, and OpenStep text laid down by writeFolder. Reading by name, and
 * finding a super model, depends on the install prefix, so those tests hold a PrivatePrefix, which
 * redirects it to a temporary folder and must exist before a folder is written there or looked up.
 * Failure tests pair a null or false result with captured log lines or the message kept by
 * FBErrorManager.
 */
#include <persistence/testing/ModelComparison.h>

#include <tests/support/DamagedInput.h>

#include <persistence/model/FrontBaseTypes.h>
#include <persistence/foundation/FBErrorManager.h>

#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Encoding.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/serialization/PropertyList.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace modeltest;

TEST(FBModelFolder, PropertyListCarriesEveryFolderField)
{
    FolderModel m;
    richen(m);
    auto read = FBModel::initWithPropertyList(m.model->propertyList());
    ASSERT_TRUE(read);
    expectSameModel(*read, *m.model, true);
    // The property list keeps the passwords; the index file does not.
    EXPECT_EQ(read->connectionDictionary()->stringForKey(u"password"), "secret");
    auto index = m.model->indexFileProperties();
    auto connection = core::cast<core::Dictionary>(index->objectForKey("connectionDictionary"));
    EXPECT_EQ(connection->objectForKey("password"), nullptr);
    EXPECT_EQ(connection->objectForKey("databasePassword"), nullptr);
    EXPECT_EQ(connection->stringForKey(u"userName"), "ANNA");
    EXPECT_EQ(index->stringForKey(u"EOModelVersion"), "2.1");
    EXPECT_EQ(index->stringForKey(u"adaptorName"), "FrontBase");
    // The passwords are missing from the index only; the model's own dictionary must keep them
    // after indexFileProperties has run.
    EXPECT_EQ(m.model->connectionDictionary()->stringForKey(u"password"), "secret");
}

TEST(FBModelFolder, FaultyPropertyListsAnswerNil)
{
    FolderModel m;
    // Changing a nested entry takes copies on the way down, and these have to be put back into
    // their containers: clash into the relationship list, folder into slot 0 of the entities, the
    // entities into pl. Skipping one of these steps would leave the list handed to FBModel
    // unchanged.
    auto pl = core::cast<core::MutableDictionary>(m.model->propertyList()->mutableCopy());
    auto entities = core::cast<core::Array>(pl->objectForKey("entities"));
    auto folder = core::cast<core::MutableDictionary>(entities->objectAtIndex(0)->mutableCopy());
    auto relationships = core::cast<core::Array>(folder->objectForKey("relationships"));
    // A relationship named like an attribute of the same entity.
    auto clash =
        core::cast<core::MutableDictionary>(relationships->objectAtIndex(0)->mutableCopy());
    clash->setObjectForKey(core::str("name"), QStringLiteral("name"));
    folder->setObjectForKey(relationships->arrayByAddingObject(clash),
                            QStringLiteral("relationships"));
    auto list = core::cast<core::MutableArray>(entities->mutableCopy());
    list->replaceObjectAtIndexWithObject(0, folder);
    pl->setObjectForKey(list, QStringLiteral("entities"));
    LogCapture log;
    EXPECT_EQ(FBModel::initWithPropertyList(pl), nullptr);
    EXPECT_TRUE(log.hasLineStartingWith(
        "A relationship to FolderFile cannot be added under the name name"));
    EXPECT_TRUE(log.hasLineStartingWith("Model could not be created from propertyList!"));
    EXPECT_EQ(FBModel::initWithPropertyList(nullptr), nullptr);
}

TEST(FBModelFolder, EntryForms)
{
    FolderModel m;
    auto file = m.file->propertyList();
    // A root entity's parent reads as empty text; Qt treats a null and an empty QString as equal,
    // so this holds whether the key is absent or blank.
    EXPECT_EQ(file->stringForKey(u"parent"), QString());
    EXPECT_EQ(m.image->propertyList()->stringForKey(u"parent"), "FolderFile");
    EXPECT_TRUE(core::cast<core::Dictionary>(file->objectForKey("fetchSpecificationDictionary"))
                    ->isEmpty());
    EXPECT_TRUE(core::cast<core::Dictionary>(file->objectForKey("userInfo"))->isEmpty());

    auto fileName = m.file->attributeNamed("fileName")->propertyList();
    EXPECT_EQ(fileName->stringForKey(u"columnName"), "FILENAME");
    // Numbers and flags are stored as text, 255 as "255" and true as "Y". Keys that do not apply
    // are left out altogether, and column and definition exclude each other here: fileName has
    // only the first, formatName only the second.
    EXPECT_EQ(fileName->stringForKey(u"width"), "255");
    EXPECT_EQ(fileName->stringForKey(u"allowsNull"), "Y");
    EXPECT_EQ(fileName->objectForKey("definition"), nullptr);
    EXPECT_EQ(fileName->objectForKey("scale"), nullptr);
    EXPECT_EQ(fileName->objectForKey("valueType"), nullptr);
    auto formatName = m.file->attributeNamed("formatName")->propertyList();
    EXPECT_EQ(formatName->stringForKey(u"definition"), "format.name");
    EXPECT_EQ(formatName->objectForKey("columnName"), nullptr);

    auto files = m.files->propertyList();
    EXPECT_EQ(files->stringForKey(u"isToMany"), "Y");
    EXPECT_EQ(files->stringForKey(u"deleteRule"), "EODeleteRuleNullify");
    EXPECT_EQ(files->stringForKey(u"joinSemantic"), "EOInnerJoin");
    EXPECT_EQ(files->objectForKey("definition"), nullptr);
    auto join = core::cast<core::Dictionary>(
        core::cast<core::Array>(files->objectForKey("joins"))->firstObject());
    EXPECT_EQ(join->stringForKey(u"sourceAttribute"), "folderId");
    EXPECT_EQ(join->stringForKey(u"destinationAttribute"), "folderId");
    // The flattened relationship is stored as its path alone; the joins belong to the
    // relationships along that path, files and versions.
    EXPECT_EQ(m.folderVersions->propertyList()->stringForKey(u"definition"), "files.versions");
    EXPECT_EQ(m.folderVersions->propertyList()->objectForKey("joins"), nullptr);
    // A relationship without joins or path still writes its (empty) definition.
    FBRelationship bare;
    EXPECT_EQ(bare.propertyList()->stringForKey(u"definition"), "");
    EXPECT_EQ(bare.propertyList()->objectForKey("name"), nullptr);
}

namespace {

// Missing parent folders are made first, and an existing file is emptied. ASSERT_TRUE returns from
// this helper alone, so a caller carries on after a failed open. The text reaches the file at the
// latest when f goes out of scope, which closes it.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text);
}

// Writes a folder: the index text (none for a null text) and entity files by name.
void writeFolder(const QString &folder, const QByteArray &index,
                 std::initializer_list<std::pair<QString, QByteArray>> files)
{
    // Null and empty differ here: QByteArray() leaves the folder without an index, whereas "{}"
    // produces an index file holding an empty dictionary.
    if (!index.isNull())
        writeFile(folder + "/index.eomodeld", index);
    else
        QDir().mkpath(folder);
    for (const auto &[name, text] : files)
        writeFile(folder + "/" + name + ".plist", text);
}

// Answers null both for a file that cannot be opened and for one whose root is not a dictionary,
// so callers must test the result before using it.
Ref<core::Dictionary> readPlistFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return core::cast<core::Dictionary>(core::propertyListFromData(f.readAll()));
}

// A private install prefix whose main bundle holds the model folders found by name.
class PrivatePrefix
{
public:
    // The order matters: the old value is saved in the initialiser list before it is overwritten,
    // and programFolder is asked only after the variable names the temporary folder. Asked
    // earlier, it would answer for the former prefix.
    PrivatePrefix() : _previous(qgetenv("QUILLARY_PREFIX"))
    {
        qputenv("QUILLARY_PREFIX", _dir.path().toUtf8());
        _main = core::InstallPaths::programFolder();
    }
    ~PrivatePrefix()
    {
        // qgetenv gives a null array for a variable that was not set, and that state is restored
        // by unsetting it instead of leaving an empty value behind. The temporary folder is
        // deleted afterwards, when the members are destroyed.
        if (_previous.isNull())
            qunsetenv("QUILLARY_PREFIX");
        else
            qputenv("QUILLARY_PREFIX", _previous);
    }
    PrivatePrefix(const PrivatePrefix &) = delete;
    PrivatePrefix &operator=(const PrivatePrefix &) = delete;

    // A model folder in the main bundle.
    [[nodiscard]] QString resource(const QString &name) const
    {
        return _main + "/" + name + ".eomodeld";
    }
    [[nodiscard]] QString scratch(const QString &name) const { return _dir.path() + "/" + name; }

private:
    QTemporaryDir _dir;
    QByteArray _previous;
    QString _main;
};

// A super model "Base" with a table and a view entity, and a model "Docs" that names it
// and extends its Person; both as another system writes them, in the OpenStep form.
void writeDocsFolders(const PrivatePrefix &prefix)
{
    // Person_Extra has an external name like a table, but it carries kind = view and is later
    // counted among the views. Person supplies the key, the name column and the table name that
    // Docs does not repeat.
    writeFolder(prefix.resource("Base"), R"(
        // written by hand
        {
            EOModelVersion = 2.1;
            adaptorName = FrontBase;
            connectionDictionary = {hostName = base.example; databaseName = Base; password = old; };
            entities = ({className = FBObject; name = Person; }, {className = FBObject; name = Person_Extra; });
        })",
                {{"Person", R"({
            name = Person; className = FBObject; externalName = PERSON;
            attributes = (
                {name = personId; columnName = PERSONID; externalType = INTEGER; valueClassName = NSNumber;
                 valueType = i; allowsNull = N; },
                {name = name; columnName = NAME; externalType = VARCHAR; width = 80; valueClassName = NSString;
                 allowsNull = Y; userInfo = {format = "%@"; }; }
            );
            primaryKeyAttributes = (personId);
            relationships = ();
        })"},
                 {"Person_Extra", R"({
            name = Person_Extra; className = FBObject; externalName = PERSON_EXTRA; userInfo = {kind = view; };
            attributes = ({name = personId; columnName = PERSONID; externalType = INTEGER; },
                          {name = owner; columnName = OWNER; externalType = INTEGER; });
            primaryKeyAttributes = (personId);
        })"}});

    // Several entries are chosen for what the reader makes of them. Person lists only its
    // additions to Base. The joins of documents and author mirror each other, personId to authorId
    // and back, which lets one be found as the other's inverse. The key list (docId, version) runs
    // against the attribute order, the delete rule of author is unknown, and coAuthors says N
    // although its path ends in a to-many relationship.
    writeFolder(prefix.resource("Docs"), R"({
            superModel = Base;
            adaptorName = FrontBase;
            connectionDictionary = {hostName = docs.example; databaseName = Docs; userName = ANNA;
                                    password = kept; databasePassword = kept2; };
            entities = ({className = Person; name = Person; }, {className = Document; name = Document; },
                        {className = Article; name = Article; }, {className = FBObject; name = Document_Extra; });
        })",
                {{"Person", R"({
            name = Person; className = Ignored;
            attributes = ({name = email; columnName = EMAIL; externalType = "CHARACTER VARYING"; width = 120; });
            relationships = ({name = documents; destination = Document; isToMany = Y; deleteRule = EODeleteRuleCascade;
                              joinSemantic = EOLeftOuterJoin;
                              joins = ({sourceAttribute = personId; destinationAttribute = authorId; }); });
        })"},
                 {"Document", R"({
            name = Document; className = Document; externalName = "DOC.DOCUMENT";
            attributes = (
                {name = title; columnName = TITLE; externalType = varchar; width = 200; allowsNull = Y; },
                {name = version; columnName = VERSION; externalType = INTEGER; },
                {name = docId; columnName = DOCID; externalType = INTEGER; },
                {name = authorId; columnName = AUTHORID; externalType = INTEGER; },
                {name = authorName; definition = "author.name"; },
                {name = price; columnName = PRICE; externalType = NUMERIC; precision = 10; scale = -2; }
            );
            primaryKeyAttributes = (docId, version);
            relationships = (
                {name = author; destination = Person; isToMany = N; isMandatory = Y; deleteRule = EODeleteRuleSometimes;
                 joins = ({sourceAttribute = authorId; destinationAttribute = personId; }); },
                {name = coAuthors; definition = "author.documents"; isToMany = N; deleteRule = EODeleteRuleDeny; }
            );
        })"},
                 {"Article", R"({
            name = Article; className = Article; externalName = ARTICLE; parent = Document;
            attributes = ({name = docId; columnName = DOCID; externalType = INTEGER; },
                          {name = journal; columnName = JOURNAL; externalType = VARCHAR; width = 100; });
            primaryKeyAttributes = (docId);
            relationships = ();
        })"},
                 {"Document_Extra", R"({
            name = Document_Extra; className = FBObject; userInfo = {kind = view; };
            attributes = ({name = docId; columnName = DOCID; externalType = INTEGER; });
        })"}});
}

} // namespace

TEST(FBModelFolder, WrittenFolderReadsBackEveryField)
{
    FolderModel m;
    richen(m);
    QTemporaryDir dir;
    QString folder = dir.path() + "/Folders.eomodeld";
    ASSERT_TRUE(m.model->writeToFile(folder));
    auto read = FBModel::initWithPath(folder);
    ASSERT_TRUE(read);
    expectSameModel(*read, *m.model, false);
    EXPECT_EQ(read->path(), folder);
    EXPECT_EQ(read->adaptorName(), "FrontBase");

    // The index is read as plain data here, because loading it as a model would not show which
    // keys are really in the file.
    auto index = readPlistFile(folder + "/index.eomodeld");
    ASSERT_TRUE(index);
    auto connection = core::cast<core::Dictionary>(index->objectForKey("connectionDictionary"));
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->objectForKey("password"), nullptr);
    EXPECT_EQ(connection->objectForKey("databasePassword"), nullptr);
    EXPECT_EQ(connection->stringForKey(u"sessionName"), "writer");
    EXPECT_EQ(index->stringForKey(u"EOModelVersion"), "2.1");
    auto entries = core::cast<core::Array>(index->objectForKey("entities"));
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->count(), 5);

    // Writing again replaces the files.
    m.folder->setExternalName("FOLDERS");
    ASSERT_TRUE(m.model->writeToFile(folder));
    EXPECT_EQ(FBModel::initWithPath(folder)->entityNamed("Folder")->externalName(), "FOLDERS");
}

TEST(FBModelFolder, HandWrittenFolderWithSuperModel)
{
    PrivatePrefix prefix;
    writeDocsFolders(prefix);
    // Only Docs is given by path; its super model Base is looked up by name in the main bundle,
    // which is why both folders lie under the prefix.
    auto model = FBModel::initWithPath(prefix.resource("Docs"));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->path(), prefix.resource("Docs"));
    EXPECT_EQ(model->adaptorName(), "FrontBase");
    EXPECT_EQ(model->host(), "docs.example");
    EXPECT_EQ(model->connectionDictionary()->stringForKey(u"password"),
              "kept"); // stored passwords are taken
    // Two entities come from Base and four from Docs, but Person is in both and counts once: 2 + 4
    // - 1 = 5.
    EXPECT_EQ(model->entityNames().size(), 5);

    // The sub-model extends the super model's Person; its class name is not used.
    auto person = model->entityNamed("Person");
    ASSERT_TRUE(person);
    EXPECT_EQ(person->className(), "FBObject");
    EXPECT_EQ(person->externalName(), "PERSON");
    EXPECT_EQ(namesOf(person->allAttributes()), QStringList({"personId", "name", "email"}));
    EXPECT_FALSE(person->attributeNamed("personId")->allowsNull());
    EXPECT_TRUE(person->attributeNamed("name")->allowsNull());
    EXPECT_FALSE(person->attributeNamed("email")->allowsNull()); // no "allowsNull": NO
    EXPECT_EQ(person->attributeNamed("email")->width(), 120u);
    EXPECT_EQ(core::textOf(person->attributeNamed("name")->userInfo()->objectForKey("format")),
              "%@");
    auto documents = person->relationshipNamed("documents");
    ASSERT_TRUE(documents);
    EXPECT_EQ(documents->deleteRule(), FBDeleteRuleCascade);
    EXPECT_EQ(documents->joinSemantic(), FBLeftOuterJoin);
    EXPECT_TRUE(documents->isToMany());

    auto document = model->entityNamed("Document");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->externalName(), "DOC.DOCUMENT");
    // Keys in the order of the attributes, not of the key list.
    EXPECT_EQ(document->primaryKeyAttributeNames(), QStringList({"version", "docId"}));
    EXPECT_EQ(document->attributeNamed("price")->precision(), 10u);
    EXPECT_EQ(document->attributeNamed("price")->scale(), -2);
    EXPECT_EQ(document->attributeNamed("title")->externalType(), "varchar");
    auto author = document->relationshipNamed("author");
    ASSERT_TRUE(author);
    EXPECT_EQ(author->deleteRule(), FBDeleteRuleNullify); // a rule not in the table
    EXPECT_TRUE(author->isMandatory());
    EXPECT_EQ(author->destinationEntity(), person);
    EXPECT_EQ(documents->inverseRelationship(), author);
    auto authorName = document->attributeNamed("authorName");
    EXPECT_TRUE(authorName->isFlattened());
    // Document gives no type or width for authorName; both come from the end of its path, Person's
    // name column with VARCHAR and 80.
    EXPECT_EQ(authorName->externalType(), "VARCHAR");
    EXPECT_EQ(authorName->width(), 80u);
    auto coAuthors = document->relationshipNamed("coAuthors");
    EXPECT_TRUE(coAuthors->isFlattened());
    // The path overrides the written N: author is to-one but documents is to-many, so following
    // both can give several rows. The way leads from Document to Person and back to Document,
    // hence the destination.
    EXPECT_TRUE(coAuthors->isToMany());
    EXPECT_EQ(coAuthors->destinationEntity(), document);
    EXPECT_EQ(coAuthors->deleteRule(), FBDeleteRuleDeny);

    // A sub-entity may hold a column named like one of its parent's.
    auto article = model->entityNamed("Article");
    EXPECT_EQ(article->parentEntity(), document.get());
    // docId appears once although Article and Document both define it, the two key attributes
    // stand ahead of the rest, and the flattened authorName is left out.
    EXPECT_EQ(namesOf(article->allAttributes()),
              QStringList({"docId", "version", "title", "authorId", "price", "journal"}));
    EXPECT_EQ(model->tableEntities().size(), 3u);
}

TEST(FBModelFolder, ModelsFoundByNameWithTablesIgnored)
{
    PrivatePrefix prefix;
    writeDocsFolders(prefix);
    auto all = FBModel::initWithModelName("Docs");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->entityNames().size(), 5);
    EXPECT_EQ(all->path(), prefix.resource("Docs"));
    // Ignoring tables drops three of the five entities and keeps one view from Base and one from
    // Docs, so the flag reaches the super model's entities too. The connection data stays.
    auto views = FBModel::initWithModelName("Docs", true);
    ASSERT_TRUE(views);
    QStringList names = views->entityNames();
    names.sort();
    EXPECT_EQ(names, QStringList({"Document_Extra", "Person_Extra"}));
    EXPECT_TRUE(views->tableEntities().empty());
    EXPECT_EQ(views->host(), "docs.example");
}

TEST(FBModelFolder, FilesInOtherEncodings)
{
    QTemporaryDir dir;
    QString folder = dir.path() + "/Encoded.eomodeld";
    // An index in UTF-16 with a byte-order mark, an entity file in the NEXTSTEP set.
    QString index = QStringLiteral("{entities = ({name = \"Caf\u00e9\"; }); connectionDictionary = "
                                   "{userName = \"J\u00fcrgen\"; }; }");
    // FF FE marks little-endian UTF-16. The units are appended in the machine's own byte order,
    // two bytes each, which agrees with the mark on little-endian hardware.
    QByteArray utf16("\xff\xfe");
    utf16.append(reinterpret_cast<const char *>(index.utf16()), index.size() * 2);
    QByteArray nextStep = "{name = \"Caf?\"; externalName = CAFE; attributes = ({name = id; "
                          "columnName = ID; externalType = INTEGER; }); }";
    // The question mark is a placeholder for the one byte that encodes an e with acute accent in
    // the NEXTSTEP set; the literal holds no other question mark, so indexOf finds the right
    // place.
    nextStep[nextStep.indexOf('?')] = char(core::unicodeToNextStep(u'\u00e9'));
    // The name decoded from the UTF-16 index has to match this file name, or the entity file would
    // not be found.
    writeFolder(folder, utf16, {{QStringLiteral("Caf\u00e9"), nextStep}});
    auto model = FBModel::initWithPath(folder);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->username(), QStringLiteral("J\u00fcrgen"));
    auto cafe = model->entityNamed(QStringLiteral("Caf\u00e9"));
    ASSERT_TRUE(cafe);
    EXPECT_EQ(cafe->externalName(), "CAFE");
    EXPECT_TRUE(cafe->attributeNamed("id"));
}

TEST(FBModelFolder, FaultyFoldersFailWithAClearLog)
{
    PrivatePrefix prefix;
    const QByteArray person =
        "{name = Person; attributes = ({name = id; columnName = ID; externalType = INTEGER; }); }";
    struct Case
    {
        const char *what;
        QByteArray index;
        std::vector<std::pair<QString, QByteArray>> files;
        QString expectedLine; // "%1" stands for the folder
    };
    // Each expected text is the start of a log line, so a row can leave out details such as the
    // column number. A missing index and one holding an empty dictionary give the same message,
    // while a root of another kind is reported as no dictionary.
    const Case cases[] = {
        {"entity without file",
         "{entities = ({name = Ghost; }); }",
         {},
         "%1/Ghost.plist could not be opened!"},
        {"malformed entity file",
         "{entities = ({name = Bad; }); }",
         {{"Bad", "{name = Bad; attributes = ( }"}},
         "%1/Bad.plist: line 1, column"},
        {"entity file that is no dictionary",
         "{entities = ({name = Bad; }); }",
         {{"Bad", "(Bad)"}},
         "%1/Bad.plist: not a dictionary"},
        {"no index file", QByteArray(), {}, "%1/index.eomodeld could not be opened!"},
        {"empty index file", "{}", {}, "%1/index.eomodeld could not be opened!"},
        {"index that is no dictionary", "(a, b)", {}, "%1/index.eomodeld: not a dictionary"},
        {"super model not found",
         "{superModel = NoSuchModel; entities = (); }",
         {},
         "pathForResource: NoSuchModel failed!"},
        {"join to a missing attribute",
         "{entities = ({name = Person; }, {name = Note; }); }",
         {{"Person", person},
          {"Note",
           "{name = Note; attributes = ({name = id; columnName = ID; externalType = INTEGER; });"
           " relationships = ({name = person; destination = Person;"
           " joins = ({sourceAttribute = id; destinationAttribute = nothing; }); }); }"}},
         "Error while creating relationship"},
        {"property defined twice",
         "{entities = ({name = Person; }); }",
         {{"Person",
           "{name = Person; attributes = ({name = id; columnName = ID; externalType = INTEGER; });"
           " relationships = ({name = id; destination = Person;"
           " joins = ({sourceAttribute = id; destinationAttribute = id; }); }); }"}},
         "A relationship to Person cannot be added under the name id"},
        {"entity name leading out of the folder",
         "{entities = ({name = \"../Escape\"; }); }",
         {},
         "%1/../Escape.plist could not be opened!"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a parent folder of its own, such as case0 for the first, so that
        // ../Escape.plist lands inside it and no case sees files from another.
        QString folder = prefix.scratch(QStringLiteral("case%1/Faulty.eomodeld").arg(n++));
        writeFolder(folder, c.index, {});
        for (const auto &[name, text] : c.files)
            writeFile(folder + "/" + name + ".plist", text);
        // The escaping name's file exists: it must not be read all the same.
        writeFile(folder + "/../Escape.plist", person);
        LogCapture log;
        EXPECT_EQ(FBModel::initWithPath(folder), nullptr);
        EXPECT_TRUE(log.hasLineStartingWith(c.expectedLine.arg(folder)))
            << log.lines().join("\n").toStdString();
        EXPECT_TRUE(log.hasLineStartingWith(
            QStringLiteral("Model could not be created from file %1!").arg(folder)));
    }
}

TEST(FBModelFolder, SuperModelCycleFails)
{
    PrivatePrefix prefix;
    // Loop names itself, the shortest possible cycle. Reading has to notice that the model is
    // already being loaded, since following the name again would not end. Reached by name, the
    // failure is summed up with the name instead of a path.
    writeFolder(prefix.resource("Loop"), "{superModel = Loop; entities = (); }", {});
    LogCapture log;
    EXPECT_EQ(FBModel::initWithModelName("Loop"), nullptr);
    EXPECT_TRUE(log.hasLineStartingWith(prefix.resource("Loop") + " is its own super model!"));
    EXPECT_TRUE(log.hasLineStartingWith("Model Loop could not be created from file!"));
}

TEST(FBModelFolder, WritingFailures)
{
    FolderModel m;
    QTemporaryDir dir;
    QString file = dir.path() + "/plain";
    // A plain file where the folder should go makes writeToFile raise, whereas a failing entity
    // file further down only makes it answer false. Both leave a message in the error manager.
    writeFile(file, "not a folder");
    // The message is shared static state, so clearing it first ensures that the text found later
    // stems from this call.
    FBErrorManager::clear();
    EXPECT_EQ(raised([&] { (void)m.model->writeToFile(file); }),
              "NSInternalInconsistencyException: " + file + " could not be created!");

    EXPECT_EQ(FBErrorManager::errorMessage(), file + " could not be created!");

    FBErrorManager::clear();
    QString folder = dir.path() + "/Blocked.eomodeld";
    QDir().mkpath(folder + "/FolderFile.plist"); // a folder where an entity file goes
    EXPECT_FALSE(m.model->writeToFile(folder));
    EXPECT_EQ(FBErrorManager::errorMessage(), folder + "/FolderFile.plist could not be created!");
    EXPECT_TRUE(QFile::exists(folder + "/index.eomodeld"));

    QString other = dir.path() + "/Escaping.eomodeld";
    // Joined to the folder, this name would lead to Escape.plist beside it. The entity is refused,
    // the message shows the path as joined, and the check below proves that nothing was written
    // there.
    m.image->setName("../Escape");
    FBErrorManager::clear();
    EXPECT_FALSE(m.model->writeToFile(other));
    EXPECT_EQ(FBErrorManager::errorMessage(), other + "/../Escape.plist could not be created!");
    EXPECT_FALSE(QFile::exists(dir.path() + "/Escape.plist"));
    m.image->setName("ImageFile");
    FBErrorManager::clear();
}

// Every truncation and seeded byte flips of each file of a written folder: the folder
// reads as a model or as nil after logging why, and nothing crashes (run under
// AddressSanitizer too).
TEST(FBModelFolder, DamagedFoldersNeverCrash)
{
    FolderModel m;
    richen(m);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Folders.eomodeld";
    ASSERT_TRUE(m.model->writeToFile(folder));
    LogCapture log;
    int read = 0;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The intact bytes stay in memory. Only one file is damaged at a time, and writing good
        // back afterwards lets the next file be tested against sound neighbours.
        const QByteArray good = file.readAll();
        file.close();
        forEachDamagedCopy(good,
                           [&](const QByteArray &bad) {
                               // A failed assertion returns only from the lambda and so ends this
                               // copy, not the whole test. Closing before the read makes sure the
                               // damaged bytes are in the file.
                               ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                               file.write(bad);
                               file.close();
                               if (FBModel::initWithPath(folder))
                                   ++read;
                           },
                           {.copies = 200, .truncationStep = 5});
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(good);
        file.close();
    }
    // Some damage leaves a readable model, so a count of zero would mean that every copy was
    // refused and the accepting path went untried. The final read confirms that the originals were
    // restored.
    EXPECT_GT(read, 0);
    EXPECT_TRUE(FBModel::initWithPath(folder));
}
