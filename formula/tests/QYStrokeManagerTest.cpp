/*
 * Checks how QYStrokeManager turns key-downs into keystrokes and how it reads the stroke map that
 * directs it. The map is static and shared by all managers, while a begun stroke belongs to one
 * manager, so tests empty the map around their work and use a new manager for each run of keys. A
 * control key can give a stroke at once, start collecting parameters, or wait for one key of a
 * selection; a null result means that the key was taken in and the stroke is not complete. The
 * later tests feed malformed and damaged maps, which must be refused or read in part.
 */
#include <formula/strokes/QYStroke.h>
#include <formula/strokes/QYStrokeManager.h>

#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

#include <tests/support/DamagedInput.h>
#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tessaline;

namespace {

const QString fixtureMap =
    QStringLiteral(QUILLARY_SOURCE_DIR "/formula/tests/data/strokes/fixture.strokemap");

// The control character typed as Control plus the letter.
QString control(char letter)
{
    // Maps a to 1, s to 19 (U+0013) and x to 24 (U+0018). The letter has to be lower case for the
    // subtraction to hold.
    return QString(QChar(char16_t(letter - 'a' + 1)));
}

// A keystroke as text: "U+E00F" and its parameters in quotes, or "nil".
std::string shown(const core::Ref<QYStroke> &stroke)
{
    if (!stroke)
        return "nil";
    // Pads to four hexadecimal digits, so the letter x shows as U+0078 and a mapped code such as
    // U+E00F stays as it is.
    QString text =
        QStringLiteral("U+%1").arg(QString::number(stroke->strokecode(), 16).toUpper(), 4, u'0');
    // A stroke without parameters and one with a single empty parameter are different results: the
    // second shows an extra pair of quotes.
    if (stroke->parameters())
        for (const core::Id &p : *stroke->parameters())
            text += QStringLiteral(" \"%1\"").arg(core::textOf(p));
    return text.toStdString();
}

// The keystrokes of a run of key-downs, one after another on one manager.
std::vector<std::string> run(QYStrokeManager &manager, const QStringList &keyDowns,
                             bool formulaMode)
{
    // One manager serves the whole run, because a stroke begun by one key is completed by a later
    // one.
    std::vector<std::string> out;
    for (const QString &k : keyDowns)
        out.push_back(shown(manager.strokeForKeyDownFormulaMode(k, formulaMode)));
    return out;
}

// Loads the fixture map before each test and empties the shared map before and after, so no entry
// leaks from one test to another.
class StrokeMapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QYStrokeManager::emptyStrokeMapForTesting();
        ASSERT_TRUE(QYStrokeManager::initializeStrokesFromPath(fixtureMap));
    }
    void TearDown() override { QYStrokeManager::emptyStrokeMapForTesting(); }

    QYStrokeManager manager;
};

using Keys = std::vector<std::string>;

} // namespace

TEST_F(StrokeMapTest, KeyDownsBecomeKeystrokes)
{
    // Strokes holds one result for each key-down. With Control-X, 1, 0, comma and Return, the
    // control key gives its own code U+0018 and begins collecting, the digits build "10", the
    // comma opens a second parameter, and Return completes U+E00F with "10" and an empty text.
    const struct
    {
        const char *what;
        QStringList keyDowns;
        // Decides which keys end the parameters. In formula mode a letter completes the stroke and
        // is used up by it; outside formula mode letters and the semicolon are collected as text,
        // and the whole of a longer key-down such as "ab" is added.
        bool formulaMode;
        // A select stroke waits for exactly one key. Control-G then r gives U+E010, and the next r
        // is an ordinary letter again. A key outside the selection comes through as itself, even
        // Control-P, which would otherwise start a quick stroke of its own.
        Keys strokes;
    } cases[] = {
        {"an empty key-down", {QString()}, true, {"nil"}},
        {"a plain key, its first character", {"x", "xyz"}, true, {"U+0078", "U+0078"}},
        {"quick strokes",
         {control('s'), control('p'), control('f')},
         true,
         {"U+E000", "U+E001", "U+E003"}},
        {"a code that is no hexadecimal number", {control('b')}, true, {"U+0000"}},
        {"a control key the map does not bind", {control('q'), "q"}, true, {"U+0011", "U+0071"}},
        {"the matrix: control key, 3, comma, 2, Return",
         {control('x'), "3", ",", "2", "\r"},
         true,
         {"U+0018", "nil", "nil", "nil", "U+E00F \"3\" \"2\""}},
        {"1, 0, comma and Return",
         {control('x'), "1", "0", ",", "\r"},
         true,
         {"U+0018", "nil", "nil", "nil", "U+E00F \"10\" \"\""}},
        {"Return at once gives one empty parameter",
         {control('v'), "\r", "a"},
         true,
         {"U+0016", "U+E00E \"\"", "U+0061"}},
        {"a letter ends the parameters and is not seen again",
         {control('v'), "4", "a", "b"},
         true,
         {"U+0016", "nil", "U+E00E \"4\"", "U+0062"}},
        {"outside formula mode letters are parameters too",
         {control('x'), "ab", ";", "c", "\r"},
         false,
         {"U+0018", "nil", "nil", "nil", "U+E00F \"ab;c\""}},
        {"the parameter text starts afresh",
         {control('v'), "2", "\r", control('v'), "\r"},
         true,
         {"U+0016", "nil", "U+E00E \"2\"", "U+0016", "U+E00E \"\""}},
        {"a select stroke and a key of its selection",
         {control('g'), "r", "r"},
         true,
         {"U+0007", "U+E010", "U+0072"}},
        {"a select stroke and a key outside its selection",
         {control('g'), "z", "z"},
         true,
         {"U+0007", "U+007A", "U+007A"}},
        {"a select stroke and a control key: no stroke starts",
         {control('g'), control('p')},
         true,
         {"U+0007", "U+0010"}},
        {"a select stroke without a selection passes the next key",
         {control('k'), control('s')},
         true,
         {"U+000B", "U+0013"}},
        {"an entry without a type waits for one key",
         {control('o'), "y", control('s')},
         true,
         {"U+000F", "U+0079", "U+E000"}},
        {"an arrow key", {QString(QChar(LeftArrowKey))}, true, {"U+F702"}},
    };
    for (const auto &c : cases) {
        // A new manager for each case, so a stroke left unfinished by one can't swallow the first
        // key of the next.
        QYStrokeManager fresh;
        EXPECT_EQ(run(fresh, c.keyDowns, c.formulaMode), c.strokes) << c.what;
    }
}

// control-A, -D, -E and Tab keep their text-editing meaning outside formula mode and leave
// a pending stroke as it was.
TEST_F(StrokeMapTest, TextEditingKeysPassThroughOutsideFormulaMode)
{
    // The codes 1, 4 and 5 are Control-A, Control-D and Control-E; 9 is Tab.
    for (const char16_t key : {1, 4, 5, 9}) {
        const QString k(QChar{key});
        QYStrokeManager text;
        // The key is put in twice, after the 2 and after the comma. It comes out as itself both
        // times, and Return still yields the parameters "2" and "5" as if it had never been typed.
        EXPECT_EQ(run(text, {control('x'), "2", k, ",", k, "5", "\r"}, false),
                  (Keys{"U+0018", "nil", shown(QYStroke::strokeWithUnicode(key)), "nil",
                        shown(QYStroke::strokeWithUnicode(key)), "nil", "U+E00F \"2\" \"5\""}));
        QYStrokeManager select;
        // The select stroke survives the key in the same way: the i that follows is still looked
        // up in the selection of Control-G and gives U+E004.
        EXPECT_EQ(run(select, {control('g'), k, "i"}, false),
                  (Keys{"U+0007", shown(QYStroke::strokeWithUnicode(key)), "U+E004"}));
        // In formula mode they are keys like any other: Tab is no parameter character.
        QYStrokeManager formula;
        // Here the key ends the parameters just as a letter does, so the result is the completed
        // stroke and not the key itself.
        EXPECT_EQ(run(formula, {control('x'), "2", k}, true),
                  (Keys{"U+0018", "nil", "U+E00F \"2\""}));
    }
}

TEST(StrokeMap, EmptyMapGivesEveryKeyItself)
{
    QYStrokeManager::emptyStrokeMapForTesting();
    for (const bool formulaMode : {false, true}) {
        QYStrokeManager manager;
        // With no entry for Control-X nothing is collected, so the 3 and Return, U+000D, come
        // through at once in both modes.
        EXPECT_EQ(run(manager, {"x", control('x'), "3", "\r"}, formulaMode),
                  (Keys{"U+0078", "U+0018", "U+0033", "U+000D"}));
    }
}

// A map file that is missing or holds no array is refused whole and changes nothing.
TEST(StrokeMap, UnreadableMapFilesChangeNothing)
{
    QYStrokeManager::emptyStrokeMapForTesting();
    // Loads a good map first, so there is something that the refused files could have damaged.
    ASSERT_TRUE(QYStrokeManager::initializeStrokesFromPath(fixtureMap));
    const QString notAnArray =
        QStringLiteral(QUILLARY_SOURCE_DIR "/formula/tests/data/strokes/dictionary.strokemap");
    const QString missing = QStringLiteral(QUILLARY_BINARY_DIR "/no-such.strokemap");
    {
        // Captures the messages, one for each refused file, in the order of the two calls.
        LogCapture log;
        EXPECT_FALSE(QYStrokeManager::initializeStrokesFromPath(missing));
        EXPECT_FALSE(QYStrokeManager::initializeStrokesFromPath(notAnArray));
        EXPECT_EQ(
            log.lines(),
            (QStringList{
                QStringLiteral("Stroke map %1 could not be read").arg(missing),
                QStringLiteral("Stroke map %1: the stroke map is not an array").arg(notAnArray)}));
    }
    QYStrokeManager manager;
    // Control-P still gives its code from the fixture map, which shows that neither refusal
    // emptied or replaced the map.
    EXPECT_EQ(run(manager, {control('p')}, true), Keys{"U+E001"});
    QYStrokeManager::emptyStrokeMapForTesting();
}

TEST(StrokeMap, MalformedEntriesAreSkippedWithALogLine)
{
    // The log counts entries and selection items from 1. Entries 4 and 5 both fail on the key, one
    // for having two characters and the other for being an array. Entry 7 is kept with only the
    // first of its four selection items, because the others lack a key, have one of two
    // characters, or are no dictionary.
    const QByteArray text = R"((
        { controlChar = s; StrokeType = QuickStroke; strokecode = E000; },
        "not an entry",
        { StrokeType = QuickStroke; strokecode = E001; },
        { controlChar = pq; StrokeType = QuickStroke; strokecode = E001; },
        { controlChar = (p); StrokeType = QuickStroke; strokecode = E001; },
        { controlChar = g; StrokeType = SelectStroke; Selection = { selectChar = i; }; },
        { controlChar = h; StrokeType = SelectStroke;
          Selection = ({ selectChar = i; strokecode = E004; }, { strokecode = E010; },
                       { selectChar = rr; strokecode = E010; }, "r"); },
        { controlChar = s; StrokeType = QuickStroke; strokecode = E003; }
    ))";
    LogCapture log;
    auto read = QYStrokeManager::readStrokeMap(text);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // The list is exact, so it also shows that entry 8, which repeats the key of entry 1, replaces
    // it without a message.
    EXPECT_EQ(log.lines(),
              (QStringList{
                  "Stroke map entry 2 skipped: not a dictionary",
                  "Stroke map entry 3 skipped: no one-character \"controlChar\"",
                  "Stroke map entry 4 skipped: no one-character \"controlChar\"",
                  "Stroke map entry 5 skipped: no one-character \"controlChar\"",
                  "Stroke map entry 6 skipped: its \"Selection\" is not an array",
                  "Stroke map entry 7: selection item 2 skipped: no one-character \"selectChar\"",
                  "Stroke map entry 7: selection item 3 skipped: no one-character \"selectChar\"",
                  "Stroke map entry 7: selection item 4 skipped: no one-character \"selectChar\"",
              }));
    // The later of two entries of one key wins; a selection becomes a dictionary by key.
    const auto expected = core::propertyListFromData(R"({
        s = { controlChar = s; StrokeType = QuickStroke; strokecode = E003; };
        h = { controlChar = h; StrokeType = SelectStroke;
              Selection = { i = { selectChar = i; strokecode = E004; }; }; };
    })");
    // Compares the contents of the two dictionaries. Keys p and g must be missing altogether,
    // since their entries were skipped whole.
    EXPECT_PRED_FORMAT2(sameObjects, read.value(), expected);
}

TEST(StrokeMap, TextsThatAreNoMapAreRefused)
{
    const struct
    {
        const char *text;
        // Null where the text itself can't be parsed: the case then requires a refusal but does
        // not fix the wording.
        const char *error;
    } cases[] = {
        {"{ a = b; }", "the stroke map is not an array"},
        {"\"text\"", "the stroke map is not an array"},
        {"(", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        auto read = QYStrokeManager::readStrokeMap(QByteArray(c.text));
        EXPECT_FALSE(read.ok()) << c.text;
        if (c.error && !read.ok()) {
            EXPECT_EQ(read.error(), c.error);
        }
    }
    // An array without entries is a valid, empty map, unlike the empty text above.
    EXPECT_TRUE(QYStrokeManager::readStrokeMap("()").ok());
}

// Every truncation and thousands of seeded byte flips of the fixture map: each is read or
// refused with a text, and a manager on each map that was read answers a run of keys
// without crashing (run under AddressSanitizer too).
TEST(StrokeMap, DamagedInputNeverCrashes)
{
    QFile file(fixtureMap);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    // The damaged copies are written to a temporary directory that is removed together with this
    // object, so the fixture itself is never touched.
    QTemporaryDir dir(QStringLiteral(QUILLARY_BINARY_DIR "/strokemap-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("damaged.strokemap"));
    // Takes the manager through its different paths: quick strokes, a code that is no number,
    // parameters ended by a letter and by Return, a selection key that matches and one that
    // doesn't, and the entries without a selection or a type.
    const QStringList keys{control('s'), control('b'), control('x'), "1", ",",          "a",
                           control('v'), "\r",         control('g'), "i", control('g'), "q",
                           control('k'), "k",          control('o'), "o", control('f'), "f"};
    // Takes in the log lines that the damaged maps cause.
    LogCapture quiet;
    // Counts the copies that got as far as a manager. The check at the end fails if none did,
    // since the part with the keys would then never have run.
    int read = 0;
    // The fixed seed gives the same flips on each run, so a failure can be repeated.
    forEachDamagedCopy(good,
                       [&](const QByteArray &bad) {
                           // Refusal is an accepted outcome, so such a copy is finished here,
                           // before the shared map is changed.
                           if (!QYStrokeManager::readStrokeMap(bad).ok())
                               return;
                           ++read;
                           QFile out(path);
                           // The same file is used again for each copy, and without Truncate a
                           // shorter one would keep the tail of the copy before it. A failed
                           // ASSERT leaves only this lambda, not the whole test.
                           ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                           out.write(bad);
                           // Closed before loading, so that the buffered bytes are in the file
                           // when the map is read from its path.
                           out.close();
                           // Removes the entries of the previous copy, so the keys below meet only
                           // what this one contains.
                           QYStrokeManager::emptyStrokeMapForTesting();
                           ASSERT_TRUE(QYStrokeManager::initializeStrokesFromPath(path));
                           for (const bool formulaMode : {true, false}) {
                               // A new manager for each mode, because the damaged map may leave a
                               // stroke pending at the end of the keys.
                               QYStrokeManager manager;
                               (void)run(manager, keys, formulaMode);
                           }
                       },
                       {.seed = 2626});
    // Leaves the shared map empty for the tests that follow.
    QYStrokeManager::emptyStrokeMapForTesting();
    // Flips inside comments and blanks leave maps that still read.
    EXPECT_GT(read, 0);
}
