/*
 * Checks how bundles are found, shared and searched, using real folders below a temporary install
 * prefix. The fixture points an environment variable at that prefix before it asks for any path,
 * so the bundle code works inside a tree of the test's own. Each test then writes the files it
 * needs and compares the paths or localized texts that come back. Lookups that find nothing answer
 * null, a fallback or the key itself.
 */
#include <platform/core/values/Array.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/values/String.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tests/support/LogCapture.h>

using namespace core;

// Declares the framework during static initialization, before any test runs, as a loaded library
// would do for itself.
static const core::FrameworkRegistrar testLibraryFramework{"BundleTestLibrary"};

namespace {

// An install prefix of its own, with a main bundle for this program and one library.
class BundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reading an unset variable gives an empty value, just like a variable set to empty, so
        // whether it was set is remembered separately for the clean-up.
        _had = qEnvironmentVariableIsSet("QUILLARY_PREFIX");
        _old = qgetenv("QUILLARY_PREFIX");
        // Must come before the paths are asked for below, since they are expected to lie under the
        // new prefix.
        qputenv("QUILLARY_PREFIX", QFile::encodeName(prefix.path()));
        main = InstallPaths::programFolder();
        library = InstallPaths::frameworkBundlePath(QStringLiteral("BundleTestLibrary"));
        QDir().mkpath(main + QStringLiteral("/English.lproj"));
        QDir().mkpath(main + QStringLiteral("/Base.lproj"));
        // The library gets a folder and nothing in it; an existing folder is enough for a bundle.
        QDir().mkpath(library);
    }
    void TearDown() override
    {
        if (_had)
            qputenv("QUILLARY_PREFIX", _old);
        else
            qunsetenv("QUILLARY_PREFIX");
    }
    // The assertion leaves only this helper when a file cannot be opened, and the test goes on.
    // The bytes are flushed when the file object goes out of scope, so the file is complete on
    // return.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QStringList texts(const Ref<Array> &a)
    {
        QStringList out;
        for (const Id &e : *a)
            out << textOf(e);
        return out;
    }

    // Each test has a new fixture and so an empty prefix of its own, which is removed with the
    // fixture after the environment has been restored.
    QTemporaryDir prefix;
    QString main;
    QString library;

private:
    bool _had = false;
    QByteArray _old;
};

} // namespace

TEST_F(BundleTest, ResourcesAreFoundInTheFolderThenInTheLanguageFolders)
{
    // Empty files will do, because a lookup goes by name and never needs the content.
    write(main + QStringLiteral("/generatePDF"), "");
    write(main + QStringLiteral("/article.style"), "");
    write(main + QStringLiteral("/English.lproj/article.style"), "");
    write(main + QStringLiteral("/English.lproj/German.tex"), "");
    write(main + QStringLiteral("/Base.lproj/German.tex"), "");
    write(main + QStringLiteral("/Base.lproj/Inspector.ui"), "");
    // A folder counts as a resource as well, and is found by its name and type like a file.
    QDir().mkpath(main + QStringLiteral("/Meta.eomodeld"));

    auto bundle = Bundle::mainBundle();
    EXPECT_EQ(bundle->bundlePath(), main);
    EXPECT_EQ(bundle->resourcePath(), main);
    struct Case
    {
        QString name, type, found;
    };
    // The order of search shows in the duplicates: "article.style" at the top wins over the one in
    // English.lproj, and "German.tex" in English.lproj wins over Base.lproj. Without a type the
    // name is taken as the whole file name, so "article.style" also works alone. A name or type
    // with ".." in it finds nothing.
    const std::vector<Case> cases = {
        {QStringLiteral("article"), QStringLiteral("style"),
         main + QStringLiteral("/article.style")},
        {QStringLiteral("German"), QStringLiteral("tex"),
         main + QStringLiteral("/English.lproj/German.tex")},
        {QStringLiteral("Inspector"), QStringLiteral("ui"),
         main + QStringLiteral("/Base.lproj/Inspector.ui")},
        {QStringLiteral("generatePDF"), QString(), main + QStringLiteral("/generatePDF")},
        {QStringLiteral("article.style"), QString(), main + QStringLiteral("/article.style")},
        {QStringLiteral("Meta"), QStringLiteral("eomodeld"),
         main + QStringLiteral("/Meta.eomodeld")},
        {QStringLiteral("missing"), QStringLiteral("tex"), QString()},
        {QStringLiteral("../Applications/core_tests/article"), QStringLiteral("style"), QString()},
        {QStringLiteral(".."), QString(), QString()},
        {QStringLiteral("article"), QStringLiteral("style/../x"), QString()},
    };
    // A null and an empty QString compare equal, so this accepts either for "not found".
    for (const Case &c : cases)
        EXPECT_EQ(bundle->pathForResourceOfType(c.name, c.type), c.found) << c.name.toStdString();

    // The list keeps both files of the same name, in the order of the search, where the single
    // lookup stops at the first.
    EXPECT_EQ(texts(bundle->pathsForResourcesOfType(QStringLiteral("tex"))),
              (QStringList{main + QStringLiteral("/English.lproj/German.tex"),
                           main + QStringLiteral("/Base.lproj/German.tex")}));
}

TEST_F(BundleTest, BundlesAreSharedPerFolder)
{
    auto a = Bundle::bundleWithPath(library);
    ASSERT_TRUE(a);
    // A trailing slash or a detour through ".." names the same folder, so it must lead to the
    // bundle already handed out.
    EXPECT_EQ(Bundle::bundleWithPath(library + QStringLiteral("/")), a);
    EXPECT_EQ(Bundle::bundleWithPath(library + QStringLiteral("/../BundleTestLibrary.framework")),
              a);
    EXPECT_FALSE(Bundle::bundleWithPath(prefix.filePath(QStringLiteral("missing"))));
    // A path that exists but is a plain file is no bundle either.
    write(prefix.filePath(QStringLiteral("plain")), "");
    EXPECT_FALSE(Bundle::bundleWithPath(prefix.filePath(QStringLiteral("plain"))));

    QDir(main).removeRecursively();
    auto missingMain = Bundle::mainBundle(); // a main bundle even without its folder
    ASSERT_TRUE(missingMain);
    EXPECT_EQ(missingMain->bundlePath(), main);
    // Without the folder a lookup answers a null string, which is checked here more strictly than
    // by comparing with an empty one.
    EXPECT_TRUE(missingMain->pathForResourceOfType(QStringLiteral("x"), QString()).isNull());
}

TEST_F(BundleTest, TheBundlesOfLoadedLibraries)
{
    Bundle::registerFramework(QStringLiteral("BundleTestLibrary")); // twice counts once
    Bundle::registerFramework(QStringLiteral("BundleTestMissing"));
    // A library's bundle needs two things: the framework must be registered and its folder must
    // exist. The cases below lack one or the other.
    auto own = Bundle::bundleForLibrary(QStringLiteral("BundleTestLibrary"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->bundlePath(), library);
    EXPECT_FALSE(Bundle::bundleForLibrary(QStringLiteral("BundleTestMissing"))); // no folder
    QDir().mkpath(InstallPaths::frameworkBundlePath(QStringLiteral("NotLoaded")));
    EXPECT_FALSE(Bundle::bundleForLibrary(QStringLiteral("NotLoaded"))); // not declared
    auto all = Bundle::allFrameworks();
    // One entry remains: the library registered twice counts once, the one without a folder is
    // left out, and so is the folder nobody registered.
    ASSERT_EQ(all->count(), 1);
    EXPECT_EQ(all->objectAtIndex(0), own);
}

TEST_F(BundleTest, LocalizedStringsFromStringTables)
{
    // Covers the syntax in one table: both comment styles, escapes that the reader must decode, an
    // unquoted key and value, a key without a value that stands for itself, and raw UTF-8 bytes
    // for a letter outside ASCII.
    write(main + QStringLiteral("/Localizable.strings"),
          "/* Keelstone's messages */\n"
          "\"EntityExistsMessage\" = \"An entity named %@ exists already.\";\n"
          "// a line comment\n"
          "\"Quoted\" = \"say \\\"hi\\\"\\n\\u00e9\";\n"
          "Bare = value_1;\n"
          "\"Alone\";\n"
          "\"Done\" = \"Fertig \xc3\xa4\";\n");
    // The second table is UTF-16 with a byte order mark, which lets the reader tell it from the
    // UTF-8 one. It lies in a language folder, so it is also found through the resource search.
    QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    // The encoder's call answers a lazy object; storing it as a QByteArray makes the conversion
    // happen here.
    QByteArray utf16 = toUtf16(QStringLiteral("\"Title\" = \"Macros \u03b1\";\n"));
    write(main + QStringLiteral("/English.lproj/Panels.strings"), utf16);
    auto b = Bundle::mainBundle();
    struct Case
    {
        QString key, value, table, expected;
    };
    // An empty table name means "Localizable". When the key or the table is missing, the given
    // value is answered, and when that is empty too, the key itself.
    const std::vector<Case> cases = {
        {QStringLiteral("EntityExistsMessage"), QString(), QString(),
         QStringLiteral("An entity named %@ exists already.")},
        {QStringLiteral("Quoted"), QString(), QStringLiteral("Localizable"),
         QStringLiteral("say \"hi\"\n\u00e9")},
        {QStringLiteral("Bare"), QString(), QString(), QStringLiteral("value_1")},
        {QStringLiteral("Alone"), QString(), QString(), QStringLiteral("Alone")},
        {QStringLiteral("Done"), QString(), QString(), QStringLiteral("Fertig \u00e4")},
        {QStringLiteral("Title"), QString(), QStringLiteral("Panels"),
         QStringLiteral("Macros \u03b1")},
        {QStringLiteral("Missing"), QStringLiteral("Fallback"), QString(),
         QStringLiteral("Fallback")},
        {QStringLiteral("Missing"), QString(), QString(), QStringLiteral("Missing")},
        {QStringLiteral("Missing"), QString(), QStringLiteral("NoSuchTable"),
         QStringLiteral("Missing")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(b->localizedStringForKeyValueTable(c.key, c.value, c.table), c.expected)
            << c.key.toStdString();

    // A table is read once.
    write(main + QStringLiteral("/Localizable.strings"), "\"Done\" = \"changed\";");
    // The file now says "changed", but the bundle must still answer from the table it read before.
    EXPECT_EQ(b->localizedStringForKeyValueTable(QStringLiteral("Done"), QString(), QString()),
              QStringLiteral("Fertig \u00e4"));
}

TEST_F(BundleTest, AMalformedStringTableAnswersTheKeys)
{
    LogCapture quiet;
    // The entry for "b" lacks its semicolon. The entry for "a" before it is well formed, yet it
    // must not be used: one mistake discards the whole table.
    write(main + QStringLiteral("/Broken.strings"),
          "\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";");
    // Here the entry is complete and the mistake follows it, a comment that is never closed.
    write(main + QStringLiteral("/Comment.strings"), "\"a\" = \"1\"; /* open");
    auto b = Bundle::mainBundle();
    // The answer is the key "a", not "1", because no fallback value was given.
    EXPECT_EQ(b->localizedStringForKeyValueTable(QStringLiteral("a"), QString(),
                                                 QStringLiteral("Broken")),
              QStringLiteral("a"));
    EXPECT_EQ(b->localizedStringForKeyValueTable(QStringLiteral("a"), QString(),
                                                 QStringLiteral("Comment")),
              QStringLiteral("a"));
}
