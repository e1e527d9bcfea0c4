/*
 * Checks UserDefaults against a settings file in a temporary folder. The fixture points
 * QUILLARY_CONFIG_HOME there before a test and puts the old value back afterwards; this is
 * process-wide state, so these tests must not run side by side in one process. Several objects are
 * made over the same file: one writes and synchronizes, a later one shows what was stored. Reads
 * are answered from an installed dictionary when there is one, otherwise from the user's values
 * and then the registered ones.
 */
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Null.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/core/system/UserDefaults.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tests/support/LogCapture.h>

#include <sys/stat.h>

using namespace core;

namespace {

class UserDefaultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Remembered apart from the value, because a variable set to nothing and one not set at
        // all have to be restored differently.
        _had = qEnvironmentVariableIsSet("QUILLARY_CONFIG_HOME");
        _old = qgetenv("QUILLARY_CONFIG_HOME");
        // Has to happen before a test makes its UserDefaults. The settings folder does not exist
        // yet, so saving must create it.
        qputenv("QUILLARY_CONFIG_HOME", QFile::encodeName(folder()));
    }
    void TearDown() override
    {
        if (_had)
            qputenv("QUILLARY_CONFIG_HOME", _old);
        else
            qunsetenv("QUILLARY_CONFIG_HOME");
    }
    QString folder() const { return dir.filePath(QStringLiteral("settings")); }
    // Makes a new object for the same domain at each call, so a second one knows the first one's
    // values only through the file.
    static Ref<UserDefaults> defaults() { return make<UserDefaults>(QStringLiteral("Quillary")); }
    static int modeOf(const QString &path)
    {
        // The keyword struct is needed because stat also names the function. Zero-filling makes a
        // path that cannot be looked up answer mode 0, which matches neither mode expected below.
        struct stat st
        {
        };
        ::stat(QFile::encodeName(path).constData(), &st);
        // Drops the file type bits: 0100600 becomes 0600.
        return int(st.st_mode & 0777);
    }

    // Lives as long as the fixture object, which googletest makes anew for each test, so no test
    // finds the file of another.
    QTemporaryDir dir;

private:
    bool _had = false;
    QByteArray _old;
};

} // namespace

TEST_F(UserDefaultsTest, ValuesAreStoredAsAPropertyListText)
{
    auto d = defaults();
    // A plain word, a text that needs quotes and escapes, and a number, to reach the different
    // spellings of a value inside nested containers.
    auto macros = Array::with(
        {Dictionary::with({{QStringLiteral("key"), str(QStringLiteral("al"))},
                           {QStringLiteral("text"), str(QStringLiteral("\u03b1 \"quoted\"\n"))},
                           {QStringLiteral("latex"), num(1)}})});
    auto hosts =
        Dictionary::with({{QStringLiteral("zeta"), Array::with({str(QStringLiteral("Veritome"))})},
                          {QStringLiteral("alpha"), make<Array>()}});
    d->setObjectForKey(str(QStringLiteral("100%")), QStringLiteral("documentScale"));
    d->setIntegerForKey(4, QStringLiteral("html_fileType"));
    d->setObjectForKey(num(0.5), QStringLiteral("scale"));
    d->setBoolForKey(true, QStringLiteral("showListView"));
    // The length is given because the first byte is zero and would otherwise end the data.
    d->setObjectForKey(make<Data>(QByteArray("\x00\xff", 2)), QStringLiteral("blob"));
    d->setObjectForKey(macros, QStringLiteral("latex_macros"));
    d->setObjectForKey(hosts, QStringLiteral("MonitoredDatabases"));
    // Until the file is read again, the objects set are answered.
    EXPECT_EQ(cast<Number>(d->objectForKey(QStringLiteral("html_fileType")))->intValue(), 4);
    ASSERT_TRUE(d->synchronize());

    const QString file = folder() + QStringLiteral("/Quillary.plist");
    EXPECT_EQ(d->filePath(), file);
    // File and folder are open to their owner alone.
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(folder()), 0700);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Entries come out in the order they were set, not sorted: zeta stands before alpha. Plain
    // words such as al go without quotes, while the percent sign or a line end brings them, and
    // the Greek letter is written as an ASCII escape.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("{\n"
                             "    documentScale = \"100%\";\n"
                             "    html_fileType = 4;\n"
                             "    scale = 0.5;\n"
                             "    showListView = 1;\n"
                             "    blob = <00ff>;\n"
                             "    latex_macros = (\n"
                             "        {\n"
                             "            key = al;\n"
                             "            text = \"\\U03b1 \\\"quoted\\\"\\n\";\n"
                             "            latex = 1;\n"
                             "        }\n"
                             "    );\n"
                             "    MonitoredDatabases = {\n"
                             "        zeta = (\n"
                             "            Veritome\n"
                             "        );\n"
                             "        alpha = ();\n"
                             "    };\n"
                             "}\n"));

    // The text form has no numbers: they come back as their text, which typed reads convert.
    auto again = defaults();
    EXPECT_EQ(again->stringForKey(QStringLiteral("documentScale")), QStringLiteral("100%"));
    EXPECT_EQ(again->integerForKey(QStringLiteral("html_fileType")), 4);
    EXPECT_EQ(again->doubleForKey(QStringLiteral("scale")), 0.5);
    EXPECT_TRUE(again->boolForKey(QStringLiteral("showListView")));
    EXPECT_EQ(cast<Data>(again->objectForKey(QStringLiteral("blob")))->bytes(),
              QByteArray("\x00\xff", 2));
    auto readMacros = again->arrayForKey(QStringLiteral("latex_macros"));
    ASSERT_TRUE(readMacros);
    auto macro = cast<Dictionary>(readMacros->objectAtIndex(0));
    EXPECT_EQ(macro->stringForKey(u"text"), QStringLiteral("\u03b1 \"quoted\"\n"));
    EXPECT_EQ(macro->stringForKey(u"latex"), QStringLiteral("1"));
    auto readHosts = again->dictionaryForKey(QStringLiteral("MonitoredDatabases"));
    // Holds after the round trip because hosts contains just text, arrays and dictionaries. The
    // same comparison would fail for macros, whose number 1 has become text.
    EXPECT_TRUE(isEqual(readHosts, hosts));
    EXPECT_EQ(textOf(readHosts->allKeys()->objectAtIndex(0)), QStringLiteral("zeta")); // order kept
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAndTypedReads)
{
    auto d = defaults();
    d->registerDefaults(Dictionary::with({{QStringLiteral("showContainerView"), num(0)},
                                          {QStringLiteral("showListView"), num(1)},
                                          {QStringLiteral("count"), str(QStringLiteral("12"))},
                                          {QStringLiteral("flag"), str(QStringLiteral("YES"))}}));
    EXPECT_EQ(d->integerForKey(QStringLiteral("showListView")), 1);
    EXPECT_EQ(d->integerForKey(QStringLiteral("count")), 12);
    EXPECT_TRUE(d->boolForKey(QStringLiteral("flag")));
    EXPECT_EQ(d->stringForKey(QStringLiteral("showListView")), QStringLiteral("1"));
    // A value of another kind gives nil: the text 12 is not wrapped in an array.
    EXPECT_FALSE(d->arrayForKey(QStringLiteral("count")));
    EXPECT_EQ(d->integerForKey(QStringLiteral("missing")), 0);
    EXPECT_FALSE(d->boolForKey(QStringLiteral("missing")));
    // Stricter than isEmpty: an empty string that is not null would fail here.
    EXPECT_TRUE(d->stringForKey(QStringLiteral("missing")).isNull());

    d->setIntegerForKey(1, QStringLiteral("showContainerView"));
    EXPECT_EQ(d->integerForKey(QStringLiteral("showContainerView")), 1);
    auto all = d->dictionaryRepresentation();
    // Four and not five: showContainerView is both registered and set, so it counts once, and the
    // user's 1 hides the registered 0.
    EXPECT_EQ(all->count(), 4);
    EXPECT_TRUE(
        isEqual(all->objectForKey(QStringLiteral("showContainerView")), Number::withLongLong(1)));
    // Setting nil removes the user's value, which uncovers the registered one.
    d->setObjectForKey(nullptr, QStringLiteral("showContainerView"));
    EXPECT_EQ(d->integerForKey(QStringLiteral("showContainerView")), 0); // the factory value again
    d->setIntegerForKey(7, QStringLiteral("own"));
    ASSERT_TRUE(d->synchronize());

    // Factory values are never stored.
    auto fresh = defaults();
    // Nothing is registered on this new object, so a stored factory value would show up here.
    EXPECT_FALSE(fresh->objectForKey(QStringLiteral("showListView")));
    EXPECT_EQ(fresh->integerForKey(QStringLiteral("own")), 7);
}

TEST_F(UserDefaultsTest, AnInstalledDictionaryAnswersEveryRead)
{
    auto d = defaults();
    d->registerDefaults(Dictionary::with({{QStringLiteral("registered"), num(1)}}));
    d->setIntegerForKey(2, QStringLiteral("own"));
    auto jobSettings = make<MutableDictionary>();
    jobSettings->setObjectForKey(str(QStringLiteral("from the application")),
                                 QStringLiteral("latex_figureOptions"));
    // Takes a copy: the change made to jobSettings right after does not show in the reads.
    d->setInstalledDictionary(jobSettings);
    jobSettings->setObjectForKey(str(QStringLiteral("later")),
                                 QStringLiteral("latex_figureOptions"));

    EXPECT_EQ(d->stringForKey(QStringLiteral("latex_figureOptions")),
              QStringLiteral("from the application"));
    // The installed dictionary replaces the other sources instead of going in front of them, so a
    // key it lacks is nil even if it was registered or set.
    EXPECT_FALSE(d->objectForKey(QStringLiteral("registered")));
    EXPECT_FALSE(d->objectForKey(QStringLiteral("own")));
    // Writes go to the user's values, unseen while the dictionary is installed.
    d->setIntegerForKey(3, QStringLiteral("own"));
    EXPECT_FALSE(d->objectForKey(QStringLiteral("own")));
    EXPECT_FALSE(
        d->dictionaryRepresentation()->objectForKey(QStringLiteral("latex_figureOptions")));
    d->setInstalledDictionary(nullptr);
    // 3 and not 2: the write made while the dictionary was installed did take effect.
    EXPECT_EQ(d->integerForKey(QStringLiteral("own")), 3);
}

TEST_F(UserDefaultsTest, OnlyPropertyListValuesAreTaken)
{
    auto d = defaults();
    auto withNull = Array::with({str(QStringLiteral("a")), Null::null()});
    auto numberKeys = make<MutableDictionary>();
    // The key is passed as an Id to get a number as key; a property list takes text keys only.
    numberKeys->setObjectForKey(str(QStringLiteral("v")), Id(num(1)));
    // Null by itself, Null inside an array, and a number as key: the check has to look into
    // containers and at their keys.
    for (const Id &bad : std::vector<Id>{Null::null(), withNull, numberKeys}) {
        try {
            d->setObjectForKey(bad, QStringLiteral("k"));
            ADD_FAILURE() << "taken: " << describe(bad).toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.name(), InvalidArgumentException);
            EXPECT_TRUE(e.reason().startsWith(
                QStringLiteral("Attempt to insert non-property list object")));
        }
    }
    // The refused calls must leave nothing behind.
    EXPECT_FALSE(d->objectForKey(QStringLiteral("k")));
    // A stored mutable value is a copy: later changes of the caller's object do not leak in.
    auto list = make<MutableArray>();
    d->setObjectForKey(list, QStringLiteral("list"));
    list->addObject(str(QStringLiteral("x")));
    EXPECT_EQ(d->arrayForKey(QStringLiteral("list"))->count(), 0);
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsSetAsideNotOverwritten)
{
    LogCapture quiet;
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString file = folder() + QStringLiteral("/Quillary.plist");
    {
        // The inner scope closes the file, so its text is written out before UserDefaults reads
        // it. The closing brace is missing, which makes it unreadable.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ not = readable; ");
    }
    auto d = defaults();
    EXPECT_FALSE(d->objectForKey(QStringLiteral("not")));
    d->setIntegerForKey(1, QStringLiteral("fresh"));
    // Saving must not cost the user the old text: it is kept byte for byte under a name ending in
    // .unreadable, and the usual name gets the new values.
    ASSERT_TRUE(d->synchronize());
    QFile aside(file + QStringLiteral(".unreadable"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), "{ not = readable; ");
    EXPECT_EQ(defaults()->integerForKey(QStringLiteral("fresh")), 1);
}

TEST_F(UserDefaultsTest, SynchronizeWithoutChangesReadsWhatOthersWrote)
{
    auto reader = defaults();
    // This first read makes reader take note that there is no file yet. The second nil, after
    // writer has saved, then shows that reader answers from memory until it synchronizes.
    EXPECT_FALSE(reader->objectForKey(QStringLiteral("k")));
    auto writer = defaults();
    writer->setObjectForKey(str(QStringLiteral("v")), QStringLiteral("k"));
    ASSERT_TRUE(writer->synchronize());
    EXPECT_FALSE(reader->objectForKey(QStringLiteral("k")));
    // With nothing of its own to save, reader takes in the file that writer left.
    EXPECT_TRUE(reader->synchronize());
    EXPECT_EQ(reader->stringForKey(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(UserDefaults::standardUserDefaults()->domain(), QStringLiteral("core_tests"));
}
