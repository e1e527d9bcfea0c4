/*
 * Checks the short writer and reader for value graphs against the general archiver and unarchiver,
 * on seeded random graphs and a few built by hand. Graphs makes the input; generalText gives the
 * text the short writer must match, and shapeOf uses it again to turn an object that was read into
 * comparable text. generalRead does the same for the general reader, with a raised exception
 * turned into text. The short functions answer an empty optional when they stand aside, so the
 * tests check a result before they use it.
 */
#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <persistence/archive/FBArchiver.h>
#include <persistence/archive/FBUnarchiver.h>
#include <persistence/archive/FBValueArchive_p.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

#include <random>

using namespace core;
using namespace keelstone;

// The short ways for graphs of values must give what the general ways give, byte for byte
// and object for object, or stand aside.

namespace {

// Builds a graph by recursive descent: value() makes containers and calls itself for their
// contents, leaf() ends a branch, and _seen feeds finished objects back in. One generator serves
// shape and contents, so an added or moved draw changes the graphs the seeds stand for.
class Graphs
{
public:
    explicit Graphs(unsigned seed) : _random(seed) {}

    Id graph() { return value(0); }

private:
    int pick(int n) { return int(_random() % unsigned(n)); }

    QString text()
    {
        static const QString samples[] = {
            QString(""),
            QStringLiteral("plain"),
            QStringLiteral("two words"),
            QStringLiteral("nil"),
            QStringLiteral("//comment"),
            QStringLiteral("/*c"),
            QStringLiteral("quote\"back\\slash"),
            QStringLiteral("line\nfeed\ttab\rret"),
            QStringLiteral("caf\u00e9 \u2203x"),
            QStringLiteral("Object    1"),
            QStringLiteral("rootObject"),
            QStringLiteral("isa"),
            QStringLiteral("-12.5e3"),
            QString(QChar(0x01)),
            QStringLiteral("$_./:-"),
        };
        // One text in three is random: 0 to 11 characters from 0x20 to 0x7f, so blanks, quotes and
        // backslashes turn up in places the samples do not have.
        if (pick(3) == 0) {
            QString s;
            for (int i = pick(12); i > 0; --i)
                s.append(QChar(char16_t(0x20 + pick(0x60))));
            return s;
        }
        return samples[pick(int(std::size(samples)))];
    }

    // The last case can hand back a whole container, so a "leaf", and a dictionary key drawn from
    // here, may itself be a list or a dictionary.
    Id leaf()
    {
        switch (pick(7)) {
        case 0:
            return str(text());
        case 1:
            return MutableString::with(text());
        case 2:
            return num(pick(2000) - 1000);
        case 3:
            return num(double(pick(100000)) / 7.0 - 50);
        case 4:
            return boolean(pick(2) == 1);
        case 5: {
            QByteArray bytes;
            for (int i = pick(14); i > 0; --i)
                bytes.append(char(pick(256)));
            return make<MutableData>(bytes);
        }
        default:
            // Something met before: shared objects.
            return _seen.empty() ? Id(str(QStringLiteral("first")))
                                 : _seen[size_t(pick(int(_seen.size())))];
        }
    }

    Id value(int depth)
    {
        Id v;
        // Containers arise at depths 0 to 4, one time in three; depth 5 forces a leaf, which
        // bounds the recursion. The root may be a single leaf too.
        if (depth > 4 || pick(3) > 0) {
            v = leaf();
        } else if (pick(2) == 0) {
            auto a = MutableArray::with();
            for (int i = pick(5); i > 0; --i)
                a->addObject(value(depth + 1));
            v = a;
        } else {
            auto d = MutableDictionary::with();
            for (int i = pick(5); i > 0; --i)
                d->setObjectForKey(value(depth + 1), pick(4) == 0 ? leaf() : Id(str(text())));
            v = d;
        }
        // Pushed once its contents are complete, so an object cannot be picked from within itself
        // and these graphs have no cycles; the writing test builds one by hand.
        _seen.push_back(v);
        return v;
    }

    std::mt19937 _random;
    std::vector<Id> _seen;
};

QByteArray generalText(const Id &object)
{
    return writePropertyList(FBArchiver::archivedPropertyList(object));
}

// What a read gives, as the general writer writes it: classes, values and sharing.
QByteArray shapeOf(const Id &object)
{
    return object ? generalText(object) : QByteArray("nil");
}

// The general read, or the name of what it raises.
QByteArray generalRead(QByteArrayView text)
{
    // An exception from the parse or from the unarchiver becomes a text unlike any archive, so a
    // short read that accepts what the general way refuses fails the comparison.
    try {
        Id plist = propertyListFromData(text);
        if (!plist)
            return "not UTF-8";
        return shapeOf(FBUnarchiver::unarchivedPropertyList(plist));
    } catch (const Exception &e) {
        return "raises " + e.name().toUtf8();
    }
}

} // namespace

TEST(FBValueArchive, WritesWhatTheGeneralWriterWrites)
{
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        Id graph = Graphs(seed).graph();
        auto fast = keelstone::detail::writeValueArchive(graph);
        ASSERT_TRUE(fast);
        EXPECT_EQ(*fast, generalText(graph));
    }
    // Labels of four and five digits, past any table of labels made once.
    std::vector<Id> many;
    // With 12000 strings the label numbers pass 9999 and fill the five places that are padded with
    // blanks in "Object    1".
    for (int i = 0; i < 12000; ++i)
        many.push_back(str(QString::number(i)));
    const Id large = Array::with(many);
    auto largeText = keelstone::detail::writeValueArchive(large);
    ASSERT_TRUE(largeText);
    EXPECT_EQ(*largeText, generalText(large));
    auto largeBack = keelstone::detail::readValueArchive(*largeText);
    ASSERT_TRUE(largeBack);
    EXPECT_TRUE(isEqual(*largeBack, large));
    // Lists that contain each other.
    auto first = MutableArray::with();
    auto second = MutableArray::with({first, str(QStringLiteral("x"))});
    first->addObject(second);
    auto text = keelstone::detail::writeValueArchive(first);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, generalText(first));
    auto back = keelstone::detail::readValueArchive(*text);
    ASSERT_TRUE(back);
    auto list = cast<MutableArray>(*back);
    ASSERT_TRUE(list);
    auto inner = cast<MutableArray>(list->objectAtIndex(0));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->objectAtIndex(0).get(), list.get());
    // Each ring of lists keeps itself alive through its own references, so one list of each pair,
    // written and read, is emptied to let both go.
    first->removeAllObjects();
    inner->removeAllObjects();

    // Anything else stands aside.
    EXPECT_FALSE(keelstone::detail::writeValueArchive(Id()));
    EXPECT_FALSE(keelstone::detail::writeValueArchive(
        make<Exception>(QStringLiteral("n"), QStringLiteral("r"))));
    EXPECT_FALSE(keelstone::detail::writeValueArchive(
        Array::with({make<Exception>(QStringLiteral("n"), QStringLiteral("r"))})));
}

TEST(FBValueArchive, ReadsWhatTheGeneralReaderReads)
{
    LogCapture quiet;
    std::mt19937 random(7);
    int taken = 0;
    int damaged = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        Id graph = Graphs(seed).graph();
        const QByteArray compact = generalText(graph);
        const QByteArray indented =
            writePropertyList(FBArchiver::archivedPropertyList(graph), PlistLayout::Indented);
        for (const QByteArray &text : {compact, indented}) {
            // A text "nil" reads as nil: such graphs go the general way.
            auto fast = keelstone::detail::readValueArchive(text);
            if (!fast)
                continue;
            EXPECT_EQ(shapeOf(*fast), generalRead(text));
            ++taken;
        }
        // Damaged texts: the short way stands aside or agrees.
        for (int k = 0; k < 4; ++k) {
            QByteArray bytes = compact;
            const qsizetype at = qsizetype(random() % quint32(bytes.size()));
            switch (random() % 3) {
            case 0:
                // The literal holds 15 characters, so % 15 reaches each of them but not the
                // closing zero byte.
                bytes[at] = "\"=;{}()<> a0\\/*"[random() % 15];
                break;
            case 1:
                bytes.remove(at, 1 + qsizetype(random() % 8));
                break;
            default:
                bytes.insert(at, bytes.mid(qsizetype(random() % quint32(bytes.size())), 6));
                break;
            }
            if (auto fast = keelstone::detail::readValueArchive(bytes)) {
                ++damaged;
                EXPECT_EQ(shapeOf(*fast), generalRead(bytes)) << bytes.toStdString();
            }
        }
    }
    // A reader that stood aside on everything would pass the loop. Two layouts of 300 graphs make
    // 600 texts, and more than 400 must be taken.
    EXPECT_GT(taken, 400);
    EXPECT_GT(damaged, 0); // some damage leaves a readable archive, and both ways agree on it
}

// A dictionary whose elements name one key label twice stands aside (the general reader
// keeps the last), whether it holds a few entries or many; its distinct keys read back.
TEST(FBValueArchive, EqualKeyLabelsStandAsideInSmallAndLargeDictionaries)
{
    for (const int entries : {3, 40}) {
        SCOPED_TRACE(entries);
        auto dictionary = MutableDictionary::with();
        for (int i = 0; i < entries; ++i)
            dictionary->setObjectForKey(num(i), QStringLiteral("k%1").arg(i));
        const QByteArray text = generalText(dictionary);
        auto fast = keelstone::detail::readValueArchive(text);
        ASSERT_TRUE(fast);
        EXPECT_EQ(shapeOf(*fast), generalRead(text));
        // The first entry's key label ("Object    1") stands for the last key as well.
        const qsizetype open = text.indexOf("elements = {");
        // The first "; }" after the opening brace closes the elements; the backward search from
        // that position finds the same place.
        const qsizetype last = text.lastIndexOf("; }", text.indexOf("; }", open));
        QByteArray damaged = text;
        // Steps back to the "; " before the last entry and over its two characters, onto the quote
        // that opens the last key. A search without a match gives -1 + 2 = 1, which the assertion
        // stops before the head of the text is overwritten.
        const qsizetype lastKey = damaged.lastIndexOf("; \"Object", last) + 2;
        ASSERT_GT(lastKey, open);
        // A label has 11 characters and two quotes, 13 in all, so the replacement keeps the length
        // and changes nothing but the key.
        damaged.replace(lastKey, 13, "\"Object    1\"");
        EXPECT_FALSE(keelstone::detail::readValueArchive(damaged)) << damaged.toStdString();
    }
}
