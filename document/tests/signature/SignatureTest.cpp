// The authorship signature: its author list and history, the title-page text, and the stored
// form with its password.
#include <document/settings/FBUserDefaults.h>
#include <document/signature/Author.h>
#include <document/signature/Modification.h>
#include <document/signature/Signature.h>

#include <persistence/foundation/FBStringCoder.h>

#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

#include <functional>

using namespace tessaline;
using core::Ref;

namespace {

// Drives a Signature through its calls and compares the outcome as short strings, so a failing
// case shows the authors and their modifications together. The table cases start from a signature
// whose one author is A, run their steps and pass the result to describe. The storage tests write
// a signature to data and read it back. Both directions depend on the shared FBUserDefaults
// dictionary, so the password in force at the write must be in force again at the read.
Ref<Author> author(const char *name)
{
    return Author::authorWithNameOrganization(QString::fromUtf8(name), QStringLiteral("Org"));
}

// "A B C | 0 1 0": the authors, then the author positions of the modifications in order.
QString describe(const Signature &signature)
{
    QStringList names;
    const auto authors = signature.authors();
    for (const core::Id &a : *authors)
        names << core::cast<Author>(a)->name();
    QStringList ids;
    // An authorId is a position in the author list, not a name, so the numbers after the bar mean
    // something only against the names before it. In "A C | 1" the one entry belongs to C.
    const auto mods = core::cast<core::Array>(
        signature.propertyList()->objectForKey(QStringLiteral("modifications")));
    for (const core::Id &m : *mods)
        ids << core::cast<core::Dictionary>(m)->stringForKey(u"authorId");
    return names.join(u' ') + QStringLiteral(" | ") + ids.join(u' ');
}

// The setting read while it lives.
class InstalledSettings
{
public:
    explicit InstalledSettings(const Ref<core::Dictionary> &settings)
    {
        FBUserDefaults::standardUserDefaults()->setDictionary(settings);
    }
    // Installs a null dictionary instead of what was there before, so two of these must not be
    // nested: the end of the inner one would take the outer one's settings away too.
    ~InstalledSettings() { FBUserDefaults::standardUserDefaults()->setDictionary({}); }
    // A copy's destructor would clear the settings while the original is still relied on.
    InstalledSettings(const InstalledSettings &) = delete;
    InstalledSettings &operator=(const InstalledSettings &) = delete;
};

} // namespace

TEST(Signature, AuthorsAndModifications)
{
    struct Case
    {
        const char *name;
        std::function<void(Signature &)> steps;
        const char *expected;
    };
    const Case cases[] = {
        {"two in a row by one author leave one",
         [](Signature &s) {
             // The Author is made anew for each call, so the signature has to recognise the person
             // without the caller handing back an object it kept.
             s.registerModificationByUser(author("A"));
             s.registerModificationByUser(author("A"));
         },
         "A | 0"},
        {"A, B, A leave three",
         [](Signature &s) {
             s.addAuthor(author("B"));
             for (const char *who : {"A", "B", "A"})
                 s.registerModificationByUser(author(who));
         },
         "A B | 0 1 0"},
        {"a new author is appended and recorded at the new last position",
         [](Signature &s) {
             // Adding B gives it position 1 but records no modification, so C lands at 2 and its
             // entry is the only one.
             s.addAuthor(author("B"));
             s.registerModificationByUser(author("C"));
         },
         "A B C | 2"},
        {"no author records nothing", [](Signature &s) { s.registerModificationByUser({}); },
         "A | "},
        {"removing the first author changes nothing",
         [](Signature &s) {
             s.registerModificationByUser(author("A"));
             // Position 0 is kept whether it is named by author or by index, and its modification
             // stays with it.
             s.removeAuthor(author("A"));
             s.removeAuthorAtIndex(0);
         },
         "A | 0"},
        {"removing an absent author or index changes nothing",
         [](Signature &s) {
             s.registerModificationByUser(author("B"));
             s.removeAuthor(author("Z"));
             s.removeAuthorAtIndex(7);
         },
         "A B | 1"},
        {"removing the second of three renumbers the third's to 1",
         [](Signature &s) {
             // B and C are unknown at first and get positions 1 and 2, so the entries read 1 2 0 1
             // 2. Removing position 1 drops both 1s and lowers each 2 to 1, while A's 0 stays: 1 0
             // 1.
             for (const char *who : {"B", "C", "A", "B", "C"})
                 s.registerModificationByUser(author(who));
             s.removeAuthorAtIndex(1);
         },
         "A C | 1 0 1"},
        {"removing by author does the same",
         [](Signature &s) {
             for (const char *who : {"B", "C", "B"})
                 s.registerModificationByUser(author(who));
             s.removeAuthor(author("B"));
         },
         "A C | 1"},
        {"removing an author added twice keeps the others' modifications theirs",
         [](Signature &s) {
             for (const char *who : {"B", "C"})
                 s.registerModificationByUser(author(who));
             // B is already at position 1 when it is added again. Removing it must leave no B in
             // the list, and the entries of C and D must follow them to 1 and 2, however many
             // places closed up before them.
             s.addAuthor(author("B"));
             s.addAuthor(author("D"));
             s.registerModificationByUser(author("D"));
             s.removeAuthor(author("B"));
         },
         "A C D | 1 2"},
    };
    for (const Case &c : cases) {
        // A stands at position 0 and no modification is recorded yet, which is what the expected
        // numbers count from.
        auto signature = Signature::initWithAuthor(author("A"));
        c.steps(*signature);
        EXPECT_EQ(describe(*signature), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(Signature, ALaterModificationBySameAuthorKeepsTheLaterDate)
{
    auto signature = Signature::initWithAuthor(author("A"));
    signature->registerModificationByUser(author("A"));
    // Taken between the two registrations, so a merged entry that kept the first one's date would
    // normally fall before it.
    const auto before = core::CalendarDate::calendarDate();
    signature->registerModificationByUser(author("A"));
    const auto mods = signature->modifications();
    ASSERT_EQ(mods->count(), 1);
    const auto date = core::cast<core::CalendarDate>(
        core::cast<core::Dictionary>(mods->firstObject())->objectForKey(QStringLiteral("date")));
    ASSERT_TRUE(date);
    // Not strictly greater, because the clock may give the same time for both readings.
    EXPECT_GE(date->timeIntervalSinceReferenceDate(), before->timeIntervalSinceReferenceDate());
}

TEST(Signature, TitlePageText)
{
    auto first = Author::authorWithNameOrganization(QStringLiteral("Ada Lovelace"),
                                                    QStringLiteral("Analytical & Co"));
    first->setThanks(QStringLiteral("Funded by 100% goodwill"));
    first->setAddress(QStringLiteral("12 St James's Square\nLondon"));
    auto signature = Signature::initWithAuthor(first);
    // The null organization must add no line break after the name, so the text ends at "Babbage".
    signature->addAuthor(
        Author::authorWithNameOrganization(QStringLiteral("Charles Babbage"), QString()));
    // Within an author the order is name, thanks, organization, address. The percent sign and the
    // ampersand are escaped, the newline in the address becomes a LaTeX line break like those
    // between the fields, and the authors are joined by \and.
    EXPECT_EQ(signature->authorStringForTitlePage(),
              QStringLiteral("Ada Lovelace\\thanks{Funded by 100\\% goodwill}\\\\Analytical \\& Co"
                             "\\\\12 St James's Square\\\\London \\and Charles Babbage"));
}

TEST(Signature, StoredFormRoundTripsWithItsPasswordOnly)
{
    auto thanked = Author::authorWithNameOrganization(QStringLiteral("Grace"), QString());
    thanked->setThanks(QStringLiteral("For the compiler"));
    auto signature = Signature::initWithAuthor(author("A"));
    signature->addAuthor(thanked);
    signature->registerModificationByUser(thanked);

    const Ref<core::Data> stored = signature->serializedRepresentation();
    ASSERT_TRUE(stored);
    const auto read = Signature::initWithSerializedRepresentation(stored);
    ASSERT_TRUE(read);
    EXPECT_EQ(describe(*read), QStringLiteral("A Grace | 1"));
    const auto grace = core::cast<Author>(read->authors()->objectAtIndex(1));
    EXPECT_EQ(grace->thanks(), QStringLiteral("For the compiler"));
    EXPECT_TRUE(grace->organization().isNull());
    // Only the name and the thanks are stored: a null organization gets no key, which is how it
    // comes back null and not empty.
    EXPECT_EQ(grace->propertyList()->count(), 2);
    // The date survives to the second.
    const auto written = core::cast<core::CalendarDate>(
        core::cast<core::Dictionary>(signature->modifications()->firstObject())
            ->objectForKey(QStringLiteral("date")));
    const auto again = core::cast<core::CalendarDate>(
        core::cast<core::Dictionary>(read->modifications()->firstObject())
            ->objectForKey(QStringLiteral("date")));
    ASSERT_TRUE(again);
    // Cut to whole seconds, since the stored form may lose the fraction: 12.7 written and 12.0
    // read back both give 12.
    EXPECT_EQ(qint64(again->timeIntervalSinceReferenceDate()),
              qint64(written->timeIntervalSinceReferenceDate()));

    {
        // Lives to the end of this block only. The data in stored was written before it, under the
        // settings that return when it goes.
        InstalledSettings other(core::Dictionary::with(
            {{QStringLiteral("signaturePassword"), core::str(QStringLiteral("otherword"))}}));
        EXPECT_FALSE(Signature::initWithSerializedRepresentation(stored));
        // Written under the other password, it reads under that one only.
        const auto underOther = signature->serializedRepresentation();
        EXPECT_TRUE(Signature::initWithSerializedRepresentation(underOther));
        EXPECT_NE(underOther->bytes(), stored->bytes());
    }
    // The refusal above came from the password alone: with the other settings gone, the same data
    // reads again.
    EXPECT_TRUE(Signature::initWithSerializedRepresentation(stored));
}

TEST(Signature, DataThatGivesNoSignature)
{
    // Held here because the test encodes property lists itself and must use the same password that
    // the reader will look up.
    const QString password = QStringLiteral("testword");
    InstalledSettings settings(
        core::Dictionary::with({{QStringLiteral("signaturePassword"), core::str(password)}}));
    const auto coded = [&](const core::Id &plist) {
        // Gives data that decodes correctly, so a refusal must come from the contents of the
        // property list and not from the encoding.
        return core::Data::with(
            *keelstone::FBStringCoder::encodeData(core::serializePropertyList(plist), password));
    };
    // Made after the settings are installed, so it is written under the password the reads below
    // use.
    const auto valid = Signature::initWithAuthor(author("A"))->serializedRepresentation();
    QByteArray damaged = valid->bytes();
    // Leaves the first half of the bytes, rounded up.
    damaged.chop(damaged.size() / 2);
    // The first three fail before there is a property list to look at; the last two decode, but
    // one has no authors and the other is a string.
    const Ref<core::Data> cases[] = {
        nullptr,
        core::Data::with(QByteArray()),
        core::Data::with(damaged),
        coded(core::Dictionary::with({{QStringLiteral("authors"), core::Array::with({})},
                                      {QStringLiteral("modifications"), core::Array::with({})}})),
        coded(core::str(QStringLiteral("no dictionary"))),
    };
    for (const auto &data : cases)
        EXPECT_FALSE(Signature::initWithSerializedRepresentation(data))
            << core::describe(data).toStdString();
    // Shows that the password still fits at the end, so the refusals in the loop are due to the
    // data.
    EXPECT_TRUE(Signature::initWithSerializedRepresentation(valid));
}
