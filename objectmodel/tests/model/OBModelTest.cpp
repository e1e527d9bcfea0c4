/*
 * Checks how an object model is built from property-list text, searched, edited and written back.
 * A test that needs a good model gets it from readModel, while the tests of bad input call
 * readPropertyList or setPropertyList themselves to look at the error. The links from an
 * attribute's type to its class, and from a class to its model or super-class, run through many of
 * the tests: they must become null when the other end goes. The error manager's state is shared by
 * the whole program, so the test that changes it sets it back at its end.
 */
#include "ModelTestSupport.h"

#include <platform/core/serialization/Archiver.h>
#include <platform/core/serialization/Unarchiver.h>

using namespace modeltest;

// An attribute that names its own class or one read later resolves in the second pass
// and comes after those that resolved at once; one that never resolves is left out.
TEST(OBModel, SecondPassAppendsLateAttributes)
{
    // Capturing starts before the read, so the check at the end shows that dropping lost and links
    // writes nothing to the log.
    LogCapture log;
    auto model = readModel(R"((
        {
            name = Book;
            attributes = (
                {name = parent; category = Attribute; type = Book; },
                {name = title; category = Attribute; type = String; },
                {name = publisher; category = Reference; type = Publisher; },
                {name = lost; category = Attribute; type = Nowhere; },
                {name = links; category = ManyToMany; type = Book; role = Missing; },
                {name = pages; category = Attribute; type = Integer; }
            );
        },
        {name = Publisher; }
    ))");
    auto book = model->classNamed(QStringLiteral("Book"));
    ASSERT_TRUE(book);
    // title and pages have base types and resolve at once. parent waits for Book itself and
    // publisher for the next class, so both follow in their own order. links goes although its
    // type Book exists, because its role Missing never resolves.
    EXPECT_EQ(attributeNames(*book), (QStringList{"title", "pages", "parent", "publisher"}));
    EXPECT_EQ(book->attributes()[2]->type()->destinationClass(), book.get());
    EXPECT_EQ(book->attributes()[3]->type()->destinationClass(),
              model->classNamed(QStringLiteral("Publisher")).get());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(OBModel, AllowsNullByIntegerValue)
{
    // With 7 true and -1 false, the rule is greater than zero, not merely non-zero. Words such as
    // YES have no integer value and count as 0, so they give false, while an absent entry gives
    // true.
    const struct
    {
        const char *entry;
        bool allowsNull;
    } cases[] = {{"", true},
                 {"allowsNull = 1;", true},
                 {"allowsNull = 7;", true},
                 {"allowsNull = 0;", false},
                 {"allowsNull = -1;", false},
                 {"allowsNull = no;", false},
                 {"allowsNull = YES;", false}};
    for (const auto &c : cases) {
        // The entry is spliced in after the type: for 7 the attribute ends in "type = String;
        // allowsNull = 7;})", and for the empty entry the key is not there at all.
        const QByteArray text = QByteArray("({name = A; attributes = ({name = a; category = "
                                           "Attribute; type = String; ") +
                                c.entry + "});})";
        auto model = readModel(text.constData());
        auto a = model->classNamed(QStringLiteral("A"));
        // Stops before the index below when the class or its single attribute did not come
        // through.
        ASSERT_TRUE(a && a->numberOfAttributes() == 1) << c.entry;
        EXPECT_EQ(a->attributes()[0]->allowsNull(), c.allowsNull) << c.entry;
    }
}

TEST(OBModel, RoleModeIsWrittenForRolesOnly)
{
    auto model = readModel(R"((
        {name = Person; roles = ({name = Author; roleMode = 1; }, {name = Reader; }); }
    ))");
    auto list = model->propertyList();
    auto person = core::cast<core::Dictionary>(list->objectAtIndex(0));
    // A root class carries no roleMode entry at all, not even a zero.
    EXPECT_FALSE(person->objectForKey(QStringLiteral("roleMode")));
    auto roles = core::cast<core::Array>(person->objectForKey(QStringLiteral("roles")));
    ASSERT_EQ(roles->count(), 2);
    EXPECT_EQ(core::cast<core::Dictionary>(roles->objectAtIndex(0))->stringForKey(u"roleMode"),
              "1");
    // Reader was read without a roleMode and is still written with an explicit 0, so a role's
    // entry does not depend on what the source text gave.
    EXPECT_EQ(core::cast<core::Dictionary>(roles->objectAtIndex(1))->stringForKey(u"roleMode"),
              "0");
}

TEST(OBModel, OnlyManyToManyKeepsARole)
{
    auto model = readModel(R"((
        {
            name = Book;
            attributes = ({name = authors; category = ManyToMany; type = Person; role = Authorship; });
        },
        {name = Person; }, {name = Authorship; }
    ))");
    const auto &authors = model->classNamed(QStringLiteral("Book"))->attributes().at(0);
    auto authorship = model->classNamed(QStringLiteral("Authorship"));
    ASSERT_EQ(authors->role(), authorship.get());
    EXPECT_TRUE(authors->allowsRole());

    // Leaving ManyToMany is enough to make role() answer null, with no call to setRole.
    authors->setCategory(OBCategory_References);
    EXPECT_EQ(authors->role(), nullptr);
    // Under another category setRole has no effect, so a caller has to set the category first and
    // the role second, as the last lines do.
    authors->setRole(authorship.get());
    EXPECT_EQ(authors->role(), nullptr);
    authors->setCategory(OBCategory_ManyToMany);
    authors->setRole(authorship.get());
    EXPECT_EQ(authors->role(), authorship.get());
}

// A class used as a type, or as the role of a many-to-many attribute, cannot go; the
// message names it and the classes that refer to it.
TEST(OBModel, RemovingAReferencedClassIsRefused)
{
    auto model = readModel(R"((
        {
            name = Book;
            attributes = ({name = authors; category = ManyToMany; type = Person; role = Authorship; });
            subClasses = ({name = Novel; attributes = ({name = hero; category = Attribute; type = Person; }); });
        },
        {name = Person; attributes = ({name = favourite; category = Reference; type = Novel; }); },
        {name = Authorship; }
    ))");
    auto person = model->classNamed(QStringLiteral("Person"));
    auto authorship = model->classNamed(QStringLiteral("Authorship"));
    auto book = model->classNamed(QStringLiteral("Book"));
    auto novel = model->classWithPath(QStringLiteral("Book.Novel"));
    // With immediate raising off, a refused removal returns false and its message is collected.
    // Clearing first matters because the whole collected text is compared below.
    keelstone::FBErrorManager::setRaiseImmediately(false);
    keelstone::FBErrorManager::clear();

    Ref<core::Array> references;
    // The two references are Book's authors and Novel's hero, so attributes of sub-classes count
    // as well. Person's own favourite points to Novel and is no reference to Person.
    EXPECT_FALSE(model->removeClassReferences(person, &references));
    ASSERT_TRUE(references);
    EXPECT_EQ(references->count(), 2);
    // Authorship is nobody's type here; being the role of authors is enough to hold it.
    EXPECT_FALSE(model->removeClass(authorship));
    // Removing a sub-class through its super-class obeys the same rule: favourite in Person still
    // refers to Novel.
    EXPECT_FALSE(book->removeSubClass(novel));
    // Each refusal adds one line, in the order of the three calls.
    EXPECT_EQ(keelstone::FBErrorManager::errorMessage(),
              "Person is referenced by (Book, Novel)!\nAuthorship is referenced by (Book)!\n"
              "Novel is referenced by (Person)!");
    // A refusal must change nothing: the three root classes stay, and the links to the model and
    // the super-class are intact.
    EXPECT_EQ(model->numberOfClasses(), 3);
    EXPECT_EQ(person->model(), model.get());
    EXPECT_EQ(novel->superClass(), book.get());

    // Without the reference the sub-class goes.
    model->removeReferences(model->referencesForClass(novel.get()));
    // Removing a reference removes the whole attribute, not just its type. favourite was Person's
    // only one, so none is left.
    EXPECT_EQ(person->numberOfAttributes(), 0);
    EXPECT_TRUE(book->removeSubClass(novel));
    EXPECT_EQ(book->numberOfSubClasses(), 0);
    // The local reference keeps Novel alive after its removal, so its link to Book has to be cut.
    EXPECT_EQ(novel->superClass(), nullptr);
    // These settings outlive the test, so leftover messages are dropped and immediate raising is
    // turned on again for whatever runs next.
    keelstone::FBErrorManager::clear();
    keelstone::FBErrorManager::setRaiseImmediately(true);
}

// Once the remaining references go, the class goes; attributes that pointed into the
// tree of a class that left keep their type's name but no longer its class.
TEST(OBModel, RemovalAfterTheReferencesGo)
{
    auto model = readModel(R"((
        {name = Book; attributes = ({name = hero; category = Attribute; type = Hero; }); },
        {name = Person; subClasses = ({name = Hero; }); }
    ))");
    auto person = model->classNamed(QStringLiteral("Person"));
    // Book's hero refers to Hero, a sub-class of Person, and that does not count as a reference to
    // Person itself. This is why the removal below succeeds although something still points into
    // the tree.
    EXPECT_TRUE(model->referencesForClass(person.get())->isEmpty());
    EXPECT_TRUE(model->removeClass(person));
    EXPECT_EQ(model->classNames(), QStringList{"Book"});
    EXPECT_EQ(person->model(), nullptr);
    const auto &hero = model->classNamed(QStringLiteral("Book"))->attributes().at(0);
    EXPECT_EQ(hero->type()->name(), "Hero");
    EXPECT_EQ(hero->type()->destinationClass(), nullptr);

    // The search for references now meets hero, whose type has no class; it must cope with that
    // and not take hero for a reference to Book.
    auto refs = model->referencesForClass(model->classNamed(QStringLiteral("Book")).get());
    EXPECT_TRUE(refs->isEmpty());
}

TEST(OBModel, ClassPaths)
{
    auto model = readModel(R"((
        {name = Book; subClasses = ({name = Novel; subClasses = ({name = Thriller; }); roles = ({name = Bestseller; }); }); },
        {name = Person; roles = ({name = Author; }); subClasses = ({name = Author; }); }
    ))");
    // Turns a failed lookup into the text nil, so that path() is not called on a null class and
    // misses compare like hits.
    auto path = [&](const char *p) {
        auto c = model->classWithPath(QString::fromLatin1(p));
        return c ? c->path() : QStringLiteral("nil");
    };
    EXPECT_EQ(path("Book"), "Book");
    // A single name finds a sub-class at any depth shown here: Novel one level down and Thriller
    // two. The answer's path is still the full one from the root class.
    EXPECT_EQ(path("Novel"), "Book.Novel");
    EXPECT_EQ(path("Thriller"), "Book.Novel.Thriller");
    // The first part of a path may itself be a nested class; the rest is then followed from there.
    EXPECT_EQ(path("Novel.Thriller"), "Book.Novel.Thriller");
    // A role is reachable once the class that holds it comes before it in the path.
    EXPECT_EQ(path("Novel.Bestseller"), "Book.Novel.Bestseller");
    EXPECT_EQ(path("Book.Novel.Bestseller"), "Book.Novel.Bestseller");
    // Roles are not found by a single name, and a sub-class wins over a role of one name.
    EXPECT_EQ(path("Bestseller"), "nil");
    EXPECT_EQ(model->classWithPath(QStringLiteral("Person.Author"))->superClass(),
              model->classNamed(QStringLiteral("Person")).get());
    // Each further part must be a direct child. Thriller belongs to Novel, so the path cannot skip
    // from Book to it.
    EXPECT_EQ(path("Book.Thriller"), "nil");
    EXPECT_FALSE(model->classWithPath(QString()));
    // The five are Book, Novel, Thriller, Person and the sub-class Author. The roles Bestseller
    // and Author are not counted.
    EXPECT_EQ(model->numberOfClassesIncludingAllSubClasses(), 5);
}

TEST(OBModel, RenamingKeepsTheEntryInPlace)
{
    auto model = readModel(R"((
        {name = A; subClasses = ({name = S; }, {name = T; }); }, {name = B; }
    ))");
    auto a = model->classNamed(QStringLiteral("A"));
    // The class is renamed directly, without a call to the model, yet the model's list and its
    // lookups must follow.
    a->setName(QStringLiteral("C"));
    EXPECT_EQ(model->classNames(), (QStringList{"C", "B"}));
    a->classWithPath(QStringLiteral("S"))->setName(QStringLiteral("U"));
    // Both parts are new names, so this lookup works only if the root's and the sub-class's
    // entries were both updated.
    EXPECT_EQ(model->classWithPath(QStringLiteral("C.U"))->path(), "C.U");
    // U takes the place of S ahead of T; a rename done as removal and insertion at the end would
    // put T first.
    EXPECT_EQ(a->subClasses().front()->name(), "U");
}

TEST(OBModel, BaseTypesComeFirstInTheTypeList)
{
    auto model = readModel(R"((
        {name = Zebra; subClasses = ({name = Aardvark; }); roles = ({name = Role; }); },
        {name = Book; }
    ))");
    // The list holds two sorted runs, base types and then classes. The sub-class Aardvark is
    // sorted among the root classes under its plain name.
    const QStringList types = OBType::typesForModel(model.get());
    const qsizetype integer = types.indexOf(QStringLiteral("Integer"));
    const qsizetype dateTime = types.indexOf(QStringLiteral("DateTime"));
    // indexOf gives -1 for a missing name, and a missing DateTime would then pass the order check
    // below, so both are checked first.
    ASSERT_GE(integer, 0);
    ASSERT_GE(dateTime, 0);
    EXPECT_LT(dateTime, integer);
    EXPECT_EQ(types.mid(types.size() - 3), (QStringList{"Aardvark", "Book", "Zebra"}));
    EXPECT_FALSE(types.contains(QStringLiteral("Role")));
    // Whatever stands before the last three entries must be a base type, which shows that no class
    // name slipped in among them.
    for (const QString &base : types.first(types.size() - 3))
        EXPECT_TRUE(OBType::infoForBaseType(base)) << base.toStdString();
}

// A class named like a base type is never a type: the table is asked first.
TEST(OBModel, BaseTypeNamesWinOverClasses)
{
    auto model = readModel(R"((
        {name = String; }, {name = A; attributes = ({name = s; category = Attribute; type = String; }); }
    ))");
    const auto &type = model->classNamed(QStringLiteral("A"))->attributes().at(0)->type();
    EXPECT_TRUE(type->isBaseType());
    EXPECT_FALSE(type->isClassType());
    // The details are those of the base type, which is how the database column type is there
    // although the model has a class String.
    EXPECT_EQ(type->details()->stringForKey(u"externalType"), "VARCHAR");
}

TEST(OBModel, UnknownCategoryRaisesAndKeepsWhatWasRead)
{
    initialize();
    auto list = core::propertyListFromData(R"((
        {name = First; attributes = ({name = a; category = Attribute; type = String; }); },
        {name = Second; attributes = ({name = b; category = Attributez; type = String; }); },
        {name = Third; }
    ))");
    // setPropertyList is called on a model made here because it lets the exception out and leaves
    // the half-filled model to look at. readPropertyList gives back an error instead, as the check
    // further down shows.
    auto model = core::make<OBModel>();
    try {
        model->setPropertyList(core::cast<core::Array>(list));
        FAIL() << "no exception";
    } catch (const core::Exception &e) {
        EXPECT_EQ(e.name(), "FBInvalidCategoryStringException");
        EXPECT_EQ(e.reason(), "The attribute category Attributez is unknown.");
    }
    // Reading stops at the bad category: Second is not kept even in part, and Third after it is
    // not reached. First was complete by then and stays with its attribute.
    EXPECT_EQ(model->classNames(), QStringList{"First"});
    EXPECT_EQ(model->classNamed(QStringLiteral("First"))->numberOfAttributes(), 1);

    auto read =
        OBModel::readPropertyList("({name = X; attributes = ({name = y; type = String;});})");
    ASSERT_FALSE(read.ok());
    // An attribute without a category fails in the same way as one with an unknown category, with
    // (null) standing for the absent text.
    EXPECT_EQ(read.error(), "The attribute category (null) is unknown.");
    EXPECT_EQ(OBAttribute::categories().size(), 10);
    EXPECT_EQ(OBAttribute::categoryForString(QStringLiteral("History")), OBCategory_History);
    EXPECT_EQ(OBAttribute::stringForCategory(OBCategory_ReferencesWithBack), "ReferencesWithBack");
}

TEST(OBModel, WrongKindsOfEntriesAreErrors)
{
    initialize();
    // Each text breaks one level of the structure, from the outermost value down to a sub-class's
    // name, and must give exactly this error. The last is a syntax error from the parser: the text
    // is one character long, so its end is at offset 1, which is column 2.
    const struct
    {
        const char *text;
        const char *error;
    } cases[] = {
        {"{a = b;}", "The object model is no array of classes."},
        {"(x)", "The object model's class has the wrong kind."},
        {"({name = (a);})", "The object model's \"name\" has the wrong kind."},
        {"({name = A; attributes = x;})", "The object model's \"attributes\" has the wrong kind."},
        {"({name = A; attributes = (x);})", "The object model's attribute has the wrong kind."},
        {"({name = A; subClasses = ({name = {};});})",
         "The object model's \"name\" has the wrong kind."},
        {"(", "line 1, column 2 (offset 1): unexpected end of the text"},
    };
    for (const auto &c : cases) {
        auto read = OBModel::readPropertyList(c.text);
        ASSERT_FALSE(read.ok()) << c.text;
        EXPECT_EQ(read.error(), c.error) << c.text;
    }
    // The application's model resource holds the model under "obmodel".
    auto read = OBModel::readPropertyList("{obmodel = ({name = A;});}");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value()->classNames(), QStringList{"A"});
}

// Carries what could get lost on the way: a zero allowsNull, a width, a text that needs quotes, a
// role given by its path, a class that refers to itself, a sub-class and both role modes.
const char *const roundTripModel = R"((
    {
        name = Book;
        attributes = (
            {name = title; category = Attribute; type = String; allowsNull = 0; width = 80; info = "The title"; },
            {name = authors; category = ManyToMany; type = Person; role = Person.Authorship; },
            {name = self; category = Reference; type = Book; }
        );
        subClasses = ({name = Novel; attributes = ({name = hero; category = Attribute; type = Person; }); });
        roles = ({name = Bestseller; roleMode = 1; });
    },
    {name = Person; roles = ({name = Authorship; roleMode = 0; }); }
))";

TEST(OBModel, WriteReadWriteIsIdentical)
{
    auto model = readModel(roundTripModel);
    // The first written text is the yardstick, not the source literal, so the literal's own layout
    // and spacing play no part.
    const QByteArray first =
        core::writePropertyList(model->propertyList(), core::PlistLayout::Indented);
    auto again = OBModel::readPropertyList(first);
    ASSERT_TRUE(again.ok()) << again.error().toStdString();
    const QByteArray second =
        core::writePropertyList(again.value()->propertyList(), core::PlistLayout::Indented);
    EXPECT_EQ(first, second);
    // Every attribute came through, with all that it carries.
    auto title = core::cast<core::Dictionary>(
        core::cast<core::Array>(
            core::cast<core::Dictionary>(model->propertyList()->objectAtIndex(0))
                ->objectForKey(QStringLiteral("attributes")))
            ->objectAtIndex(0));
    // The keys must come out in this order, and only the text with a space in it is quoted.
    EXPECT_EQ(QString::fromUtf8(core::writePropertyList(title)),
              "{ name = title; category = Attribute; type = String; allowsNull = 0; width = 80; "
              "info = \"The title\"; }");
    // Authorship is a role inside Person, and a single name does not find roles, so the full path
    // has to be written.
    EXPECT_TRUE(first.contains("role = Person.Authorship;"));
    // An attribute lost in the first read would be missing from both texts, and they would still
    // be equal; this count catches that.
    EXPECT_EQ(model->classNamed(QStringLiteral("Book"))->numberOfAttributes(), 3);
}

TEST(OBModel, TypesGoThroughTheArchiver)
{
    initialize();
    // A base type is found without a model, so null will do here.
    auto type = OBType::typeWithNameModel(QStringLiteral("String"), nullptr);
    ASSERT_TRUE(type);
    auto back = core::cast<OBType>(core::Unarchiver::unarchiveObjectWithData(
        core::Archiver::archivedDataWithRootObject(type)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), "String");
    EXPECT_PRED_FORMAT2(sameObjects, back->details(), type->details());
    EXPECT_EQ(back->destinationClass(), nullptr);

    // Name, details and class, in that order.
    struct Recorder : core::Coder
    {
        // Takes the class name of each object in the order it is encoded. The coder's other
        // functions do nothing, so only encodeObject leaves a trace.
        QStringList seen;
        bool isDecoding() const override { return false; }
        void encodeObject(const core::Id &o) override
        {
            // A null object is noted too, so a missing part keeps its place in the sequence.
            seen << (o ? o->className() : QStringLiteral("nil"));
        }
        void encodeValueOfObjCType(char, const core::Argument &) override {}
        void encodeBytes(const QByteArray &) override {}
        core::Id decodeObject() override { return {}; }
        core::Argument decodeValueOfObjCType(char) override { return {}; }
        QByteArray decodeBytes() override { return {}; }
    } recorder;
    auto model = readModel("({name = A;})");
    OBType::initWithClass(model->classNamed(QStringLiteral("A")).get())->encodeWithCoder(recorder);
    type->encodeWithCoder(recorder);
    // The first three entries come from the type for class A, which has a class but no details.
    // The last three come from String, which has details but no class.
    EXPECT_EQ(recorder.seen,
              (QStringList{"String", "nil", "OBClass", "String", "Dictionary", "nil"}));
}

// Classes outlive their model without pointing into it.
TEST(OBModel, ClassesOutliveTheirModel)
{
    // Declared outside the inner block, so this reference keeps the class alive when the model
    // goes at the closing brace.
    Ref<OBClass> book;
    {
        auto model = readModel(R"((
            {name = Book; attributes = ({name = me; category = Attribute; type = Book; }); }
        ))");
        book = model->classNamed(QStringLiteral("Book"));
        ASSERT_EQ(book->attributes().at(0)->type()->destinationClass(), book.get());
    }
    EXPECT_EQ(book->model(), nullptr);
    // Even the type that points back to its own, still living class is cut off when the model
    // goes.
    EXPECT_EQ(book->attributes().at(0)->type()->destinationClass(), nullptr);
    EXPECT_EQ(book->propertyList()->objectForKey(QStringLiteral("name"))->description(), "Book");
}

// Two root classes of one name: the later stays, and nothing keeps pointing to the
// one it replaced.
TEST(OBModel, ADuplicateNameReplacesTheClass)
{
    auto model = readModel(R"((
        {name = A; subClasses = ({name = S; }); },
        {name = B; attributes = ({name = s; category = Attribute; type = S; }, {name = a; category = Attribute; type = A; }); },
        {name = A; }
    ))");
    // The later A takes over the first one's place ahead of B and is not added at the end.
    EXPECT_EQ(model->classNames(), (QStringList{"A", "B"}));
    const auto &attributes = model->classNamed(QStringLiteral("B"))->attributes();
    // B was read while the first A was still there, so both of its attributes had resolved and
    // stay after the replacement.
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0]->type()->destinationClass(), nullptr);
    // The attribute is not moved over to the new A, although the name matches; it loses its class
    // just as the one for S does.
    EXPECT_EQ(attributes[1]->type()->destinationClass(), nullptr);
    // S went with the first A, which leaves A and B.
    EXPECT_EQ(model->numberOfClassesIncludingAllSubClasses(), 2);
}
