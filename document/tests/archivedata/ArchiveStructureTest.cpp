// The structural check of archive dictionaries, their ownership, and the older layout's
// conversion: pure, so they also run under AddressSanitizer.
#include <tests/support/Printers.h>

#include <document/archive/ArchiveStructure.h>
#include <document/archive/OlderArchiveLayout.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

#include <functional>

using namespace core;
using namespace tessaline;

namespace {

// Makes the number as a long long, where the keys and most indexes below are made with withInt.
// The width is needed for values an int can't hold, such as n(1LL << 33) in the case of an index
// beyond 32 bits.
Ref<Number> n(long long v)
{
    return Number::withLongLong(v);
}

// A dictionary keyed by index numbers.
Ref<MutableDictionary> numbered(std::initializer_list<std::pair<int, Id>> entries)
{
    // n builds values of type long long, but the keys here are made with withInt like the other
    // index keys of this test, so that lookups by Number::withInt find them. A repeated index
    // would replace the earlier entry.
    auto d = MutableDictionary::with();
    for (const auto &[index, value] : entries)
        d->setObjectForKey(value, Number::withInt(index));
    return d;
}

Ref<MutableArray> list(std::initializer_list<int> indexes)
{
    // Elements keep the order given, and an empty list gives an empty array rather than a missing
    // key.
    auto a = MutableArray::with();
    for (int i : indexes)
        a->addObject(Number::withInt(i));
    return a;
}

Ref<MutableDictionary> kind(const Ref<MutableDictionary> &archive, const char *name)
{
    // "section" becomes the archive key "sectionPropDic". What comes back is the dictionary stored
    // in the archive, not a copy, so a change made through it changes the archive.
    const QString key = QString::fromLatin1(name) + "PropDic";
    auto d = cast<MutableDictionary>(archive->objectForKey(key));
    // A null cast stands for an absent key as well as for a value of another type; both are
    // replaced by a fresh dictionary. That lets smallArchive fill a kind in several calls without
    // creating it first.
    if (!d) {
        d = MutableDictionary::with();
        archive->setObjectForKey(d, key);
    }
    return d;
}

// A document with one section; its text holds a figure whose caption cites the section.
Ref<MutableDictionary> smallArchive()
{
    // Ownership runs in one chain: section 0 lists section 1, whose body 4 lists property 0, whose
    // caption is body 5, which lists link 0. Bodies 0 to 3 hang directly on the two sections. No
    // object has two owners here, so a case that changes one index provokes just the error it is
    // about.
    auto archive = MutableDictionary::with();
    kind(archive, "section")
        ->setObjectForKey(MutableDictionary::with({{"entityName", str("Document")},
                                                   {"titleIndex", Number::withInt(0)},
                                                   {"bodyIndex", Number::withInt(1)},
                                                   {"abstractIndex", Number::withInt(2)},
                                                   {"signature", Data::with("sig")},
                                                   {"subsectionIndexes", list({1})},
                                                   {"categoryIndexes", list({0})}}),
                          Number::withInt(0));
    kind(archive, "section")
        ->setObjectForKey(MutableDictionary::with({{"entityName", str("Section")},
                                                   {"titleIndex", Number::withInt(3)},
                                                   {"bodyIndex", Number::withInt(4)},
                                                   {"subsectionIndexes", list({})}}),
                          Number::withInt(1));
    // Bodies 0, 1 and 2 are the document's title, body and abstract, and 3 is the title of section
    // 1. Their text is four characters long, which the emphasis cases further down count on.
    for (int b = 0; b < 4; ++b)
        kind(archive, "body")
            ->setObjectForKey(MutableDictionary::with({{"text", str("Text")}}), Number::withInt(b));
    kind(archive, "body")
        ->setObjectForKey(
            MutableDictionary::with({{"text", str("A <figure propertyId=0></figure>")},
                                     {"propertyIndexes", list({0})},
                                     {"linkIndexes", list({})}}),
            Number::withInt(4));
    // The caption closes a loop of references but not of ownership: link 0 points at section 1,
    // which already contains this caption through body 4 and property 0. The check must accept
    // that.
    kind(archive, "body")
        ->setObjectForKey(MutableDictionary::with({{"text", str("Caption <link linkId=0></link>")},
                                                   {"propertyIndexes", list({})},
                                                   {"linkIndexes", list({0})}}),
                          Number::withInt(5));
    kind(archive, "property")
        ->setObjectForKey(MutableDictionary::with({{"class", str("Figure")},
                                                   {"captionIndex", Number::withInt(5)},
                                                   {"data", Data::with("%PDF")}}),
                          Number::withInt(0));
    // sectionIndex names the target of the reference. It does not make the link an owner of
    // section 1, which would otherwise have two owners.
    kind(archive, "link")
        ->setObjectForKey(MutableDictionary::with(
                              {{"class", str("Reference")}, {"sectionIndex", Number::withInt(1)}}),
                          Number::withInt(0));
    // The document lists this category in categoryIndexes, yet the containment test expects that
    // listing not to count as ownership.
    kind(archive, "category")
        ->setObjectForKey(MutableDictionary::with({{"denotation", str("Physics")}}),
                          Number::withInt(0));
    kind(archive, "file")
        ->setObjectForKey(MutableDictionary::with({{"name", str("notes.tex")}}),
                          Number::withInt(0));
    // Records are stored apart from the fields: the index leads to an array of records, each with
    // a database and a key. Here section 0 has the one record A/7.
    archive->setObjectForKey(
        numbered({{0, MutableArray::with({MutableDictionary::with(
                          {{"databaseIdent", str("A")}, {"primKey", n(7)}})})}}),
        "sectionRecordDic");
    archive->setObjectForKey(list({0}), "sectionRootIndexes");
    return archive;
}

Ref<MutableDictionary> entry(const Ref<MutableDictionary> &archive, const char *kindName, int index)
{
    // Looking up an absent kind creates it through kind(), and an absent index gives null. The
    // cases below use the result without a test, so they may only name entries that smallArchive
    // has made.
    return cast<MutableDictionary>(kind(archive, kindName)->objectForKey(Number::withInt(index)));
}

QString checked(const Ref<MutableDictionary> &archive)
{
    // Success becomes "ok", so a single string comparison covers both outcomes and a failed test
    // prints the error itself.
    auto result = ArchiveStructure::check(*archive);
    return result ? QStringLiteral("ok") : result.error();
}

// A chain of sections, each the only subsection of the one before.
Ref<MutableDictionary> nestedSections(int count)
{
    // With count 3 the ownership is 0 to 1 to 2, and section 2 gets an empty list. The sections
    // have no bodies, so nothing but their own nesting adds to the depth, and the deepest one has
    // index count - 1.
    auto archive = MutableDictionary::with();
    auto sections = kind(archive, "section");
    for (int i = 0; i < count; ++i)
        sections->setObjectForKey(
            MutableDictionary::with(
                {{"entityName", str("Section")},
                 {"subsectionIndexes", i + 1 < count ? list({i + 1}) : list({})}}),
            Number::withInt(i));
    archive->setObjectForKey(list({0}), "sectionRootIndexes");
    return archive;
}

} // namespace

TEST(ArchiveStructure, RefusesWhatTheReadWouldFailOn)
{
    // Each case makes its change in a fresh smallArchive and gives the whole error text. The text
    // starts with the kind and index of the object at fault, or with "archive" when there is no
    // entry to name, then the key and the complaint.
    const struct
    {
        const char *name;
        std::function<void(const Ref<MutableDictionary> &)> change;
        const char *error; // nullptr: the archive passes
    } cases[] = {
        {"as written", [](auto &) {}, nullptr},
        {"a kind that is no dictionary",
         [](auto &a) { a->setObjectForKey(MutableArray::with(), "bodyPropDic"); },
         "archive: \"bodyPropDic\" is not a dictionary"},
        {"an entry that is no dictionary",
         [](auto &a) { kind(a, "body")->setObjectForKey(str("x"), Number::withInt(2)); },
         "body 2: \"bodyPropDic\" is not a dictionary"},
        {"an index that is a string",
         [](auto &a) { entry(a, "section", 1)->setObjectForKey(str("3"), "titleIndex"); },
         "section 1: \"titleIndex\" is not a whole 32-bit number"},
        {"indexes that are no array",
         [](auto &a) { entry(a, "section", 1)->setObjectForKey(n(1), "subsectionIndexes"); },
         "section 1: \"subsectionIndexes\" is not an array"},
        {"a text that is a number",
         [](auto &a) { entry(a, "body", 3)->setObjectForKey(n(1), "text"); },
         "body 3: \"text\" is not a string"},
        {"data that is a string",
         [](auto &a) { entry(a, "property", 0)->setObjectForKey(str("x"), "data"); },
         "property 0: \"data\" is not data"},
        {"a record without a key",
         [](auto &a) {
             // smallArchive has no body records, so this adds the dictionary. Its one record has a
             // database but no primKey, and the error is placed at body 0, the index the record
             // list is stored under.
             a->setObjectForKey(numbered({{0, MutableArray::with({MutableDictionary::with(
                                                  {{"databaseIdent", str("A")}})})}}),
                                "bodyRecordDic");
         },
         "body 0: \"bodyRecordDic\" holds a record without a database and a key"},
        {"an index beyond 32 bits",
         [](auto &a) { entry(a, "section", 1)->setObjectForKey(n(1LL << 33), "bodyIndex"); },
         "section 1: \"bodyIndex\" is not a whole 32-bit number"},
        {"an index that is a double",
         [](auto &a) {
             // The value 4.0 equals the index 4 it replaces, so it is the floating-point type that
             // is refused here and not the number.
             entry(a, "section", 1)->setObjectForKey(Number::withDouble(4.0), "bodyIndex");
         },
         "section 1: \"bodyIndex\" is not a whole 32-bit number"},
        {"a key that is a double",
         [](auto &a) {
             // A key of 1.5 gives no index under which to report the entry, so the error speaks of
             // the archive and the dictionary.
             kind(a, "category")
                 ->setObjectForKey(MutableDictionary::with(), Number::withDouble(1.5));
         },
         "archive: \"categoryPropDic\" is not a whole 32-bit number"},
        {"a negative root index, which names nothing",
         [](auto &a) { a->setObjectForKey(list({-1}), "sectionRootIndexes"); }, nullptr},
        {"a section of another entity",
         [](auto &a) { entry(a, "section", 1)->setObjectForKey(str("Record"), "entityName"); },
         "section 1: \"entityName\" is neither Section nor Document"},
        {"a section listing itself",
         [](auto &a) { entry(a, "section", 1)->setObjectForKey(list({1}), "subsectionIndexes"); },
         "section 1: \"subsectionIndexes\" names itself"},
        {"a section with two owners",
         [](auto &a) { entry(a, "section", 1)->setObjectForKey(Number::withInt(1), "titleIndex"); },
         "section 1: \"titleIndex\" names body 1, which has another owner"},
        {"a caption listing its figure",
         [](auto &a) { entry(a, "body", 5)->setObjectForKey(list({0}), "propertyIndexes"); },
         "body 5: \"propertyIndexes\" names property 0, which has another owner"},
        {"a caption that owns its figure's body",
         [](auto &a) {
             // Property 0 has to leave body 4 before body 5 lists it. With both listing it, the
             // error would be the one about another owner, as in the case before, and the cycle
             // would not be reached.
             entry(a, "body", 4)->setObjectForKey(list({}), "propertyIndexes");
             // From here body 5 owns property 0 and property 0 owns body 5 as its caption. Each
             // has exactly one owner, so counting owners can't find the fault; only following them
             // round can.
             entry(a, "body", 5)->setObjectForKey(list({0}), "propertyIndexes");
             entry(a, "property", 0)->setObjectForKey(Number::withInt(5), "captionIndex");
         },
         "body 5: owns itself"},
        {"a property of class Book named by a body",
         [](auto &a) { entry(a, "property", 0)->setObjectForKey(str("Book"), "class"); },
         "body 4: \"propertyIndexes\" names property 0, which is not rebuilt"},
        {"a link without class named by a body",
         [](auto &a) { entry(a, "link", 0)->removeObjectForKey(QStringView(u"class")); },
         "body 5: \"linkIndexes\" names link 0, which is not rebuilt"},
        {"a body naming a missing link",
         [](auto &a) {
             // Link 0 stays in the list as a valid entry, so the error has to pick out 9. An index
             // without an entry gets the same wording as an entry whose class is not rebuilt.
             entry(a, "body", 5)->setObjectForKey(list({0, 9}), "linkIndexes");
         },
         "body 5: \"linkIndexes\" names link 9, which is not rebuilt"},
        {"a folder file leaving its folder",
         [](auto &a) { entry(a, "file", 0)->setObjectForKey(str("../x"), "name"); },
         "file 0: \"name\" is not a single path component"},
        {"unread keys of any type",
         [](auto &a) {
             // The check judges the keys it knows and lets others pass, whatever their type, so an
             // additional field does not make an archive unreadable.
             entry(a, "section", 1)->setObjectForKey(MutableArray::with(), "presentationInfo");
         },
         nullptr},
        {"emphasis ranges beyond the text",
         [](auto &a) {
             // The range {2, 3} ends at 2 + 3 = 5, while the text of body 3, "Text", ends at 4.
             // The start alone would be valid, so the check has to look at the sum.
             kind(a, "property")
                 ->setObjectForKey(
                     MutableDictionary::with(
                         {{"class", str("Emphasis")}, {"range", str("{2, 3}")}, {"kind", n(1)}}),
                     Number::withInt(1));
             // A range has meaning only against the text of the body that lists the emphasis. This
             // line supplies that body, and the error names both objects.
             entry(a, "body", 3)->setObjectForKey(list({1}), "propertyIndexes");
         },
         "property 1: \"range\" lies outside the text of body 3"},
        {"emphasis ranges that overlap",
         [](auto &a) {
             // {0, 3} covers characters 0 to 2 and {2, 1} covers character 2, so they share one.
             // Both end at 3, within the four characters of the text, which keeps the error about
             // lying outside the text from coming first.
             for (int p : {1, 2})
                 kind(a, "property")
                     ->setObjectForKey(
                         MutableDictionary::with({{"class", str("Emphasis")},
                                                  {"range", str(p == 1 ? "{0, 3}" : "{2, 1}")},
                                                  {"kind", n(1)}}),
                         Number::withInt(p));
             // Overlap is a fault of the list and not of one property, so the error is placed at
             // the body.
             entry(a, "body", 3)->setObjectForKey(list({1, 2}), "propertyIndexes");
         },
         "body 3: \"propertyIndexes\" names emphases that overlap"},
        {"a fragment with a text that is no string",
         [](auto &a) {
             // textPropDic holds its fields directly instead of entries under index numbers, so
             // the error starts with the key and has no index.
             a->setObjectForKey(MutableDictionary::with({{"text", n(3)}}), "textPropDic");
         },
         "textPropDic: \"text\" is not a string"},
        {"attachment indexes that are no numbers",
         [](auto &a) {
             // The array itself is acceptable and its element is not: the elements of an index
             // list must meet the same rule as a single index.
             entry(a, "body", 3)
                 ->setObjectForKey(MutableArray::with({str("x")}), "attachmentIndexes");
         },
         "body 3: \"attachmentIndexes\" is not a whole 32-bit number"},
    };
    for (const auto &c : cases) {
        // Built anew for each case because the changes are made in place and would otherwise add
        // up.
        auto archive = smallArchive();
        c.change(archive);
        // Comparing the whole text also shows that the fault is placed at the right object and
        // key, not just that the archive is refused.
        EXPECT_EQ(checked(archive), c.error ? QString::fromLatin1(c.error) : QStringLiteral("ok"))
            << c.name;
    }
}

TEST(ArchiveStructure, OwnershipDepthIsBounded)
{
    // The deepest section of a chain of bound + 1 sections lies exactly at the bound.
    EXPECT_EQ(checked(nestedSections(MaxArchiveOwnershipDepth + 1)), "ok");
    // One section more puts the last one, with index bound + 1, a level too deep, and the error
    // names that section.
    EXPECT_EQ(checked(nestedSections(MaxArchiveOwnershipDepth + 2)),
              QStringLiteral("section %1: lies deeper than %2 levels")
                  .arg(MaxArchiveOwnershipDepth + 1)
                  .arg(MaxArchiveOwnershipDepth));
    // Only the text after the first colon is compared, which leaves open which section the check
    // names in a chain far longer than the bound.
    EXPECT_EQ(checked(nestedSections(100000)).section(u':', 1),
              QStringLiteral(" lies deeper than %1 levels").arg(MaxArchiveOwnershipDepth));
}

TEST(ArchiveStructure, ContainmentFollowsOwnership)
{
    // The handle to the archive is a temporary that ends with this statement, so the questions
    // below must be answered from the returned structure.
    auto result = ArchiveStructure::check(*smallArchive());
    // Stops the test here on an error, since value() below needs a successful result.
    ASSERT_TRUE(result);
    const ArchiveStructure &s = result.value();
    // An object is named by its kind and index together, as the same index occurs in several
    // kinds: property 0, link 0 and category 0 are different objects.
    const ArchiveObject document{ArchiveKind::Section, 0}, section{ArchiveKind::Section, 1},
        figure{ArchiveKind::Property, 0}, caption{ArchiveKind::Body, 5},
        reference{ArchiveKind::Link, 0}, category{ArchiveKind::Category, 0};
    // The longest path in the sample: section 0, section 1, body 4, property 0, body 5, link 0.
    // Containment therefore passes through any number of owners and across kinds.
    EXPECT_TRUE(s.contains(document, reference));
    EXPECT_TRUE(s.contains(section, caption));
    EXPECT_TRUE(s.contains(figure, reference));
    EXPECT_FALSE(s.contains(figure, section)); // a reference names its target, never owns it
    // Listing in categoryIndexes is not ownership, although the document does name category 0.
    EXPECT_FALSE(s.contains(document, category));
    // Containment runs from owner to owned only; the figure contains its caption, not the other
    // way round.
    EXPECT_FALSE(s.contains(caption, figure));
}

namespace {

OlderLayoutState olderState(const Ref<MutableDictionary> &properties,
                            const Ref<MutableDictionary> &links,
                            const Ref<MutableDictionary> &attachments)
{
    // The state takes attachments, properties, links, while the parameters come as properties,
    // links, attachments. The three have the same type, so a swapped pair would compile. The
    // dictionaries are shared with the caller, which is how the test sees what the conversion
    // changes.
    return {MutableDictionary::with(), attachments, properties, links, {}};
}

} // namespace

TEST(OlderArchiveLayout, EmphasesAttachmentsAndLinksBecomeTags)
{
    auto properties = MutableDictionary::with();
    // Ranges are start and length: {2, 3} covers CDE and {10, 4} covers KLMN in the text below.
    // The kinds are index + 1, so 1 and 2, and must turn up in the matching tags.
    for (const auto &[index, range] : {std::pair{0, "{2, 3}"}, std::pair{1, "{10, 4}"}})
        properties->setObjectForKey(
            MutableDictionary::with(
                {{"class", str("Emphasis")}, {"range", str(range)}, {"kind", n(index + 1)}}),
            Number::withInt(index));
    // With this entry the indexes 0 to 2 are taken, so 3 is the next free number for a property
    // made from an attachment.
    properties->setObjectForKey(
        MutableDictionary::with({{"class", str("Wrapper")}, {"data", Data::with("w")}}),
        Number::withInt(2));
    // An attachment is either a dictionary of fields or a number. Attachment 0 carries four
    // settings that move into the tag, and attachment 2 is of a class for which the expected text
    // has no tag.
    auto attachments =
        numbered({{0, MutableDictionary::with({{"class", str("Figure")},
                                               {"captionIndex", n(4)},
                                               {"data", Data::with("f")},
                                               {"figureBoxed", n(1)},
                                               {"placementOptions", str("htb")},
                                               {"captionPosition", Number::withDouble(2.0)},
                                               {"captionWidth", str("0.8")}})},
                  {1, Number::withInt(2)},
                  {2, MutableDictionary::with({{"class", str("Sound")}})}});
    // Link 0 names its target by attachment number, which loses its meaning once the attachment is
    // a property; the conversion has to rewrite it.
    auto links =
        numbered({{0, Dictionary::with({{"class", str("Reference")}, {"attachmentIndex", n(0)}})},
                  {1, MutableDictionary::with({{"class", str("Footnote")}})}});
    // The same state serves the three conversions in this test, so the later ones see what the
    // first one changed.
    OlderLayoutState state = olderState(properties, links, attachments);
    // Emphases at {2, 3} and {10, 4}; attachments 0, 1 and 2 and a fourth index without a
    // character; two links and a third link character beyond the indexes.
    const QString text =
        QStringLiteral("abCDEfghijKLMNo \uFFFC \uFFFC \uFFFC \uE000 \uE000 \uE000");
    auto body = Dictionary::with({{"text", str(text)},
                                  {"propertyIndexes", list({0, 1})},
                                  {"attachmentIndexes", list({0, 1, 2, 3})},
                                  {"linkIndexes", list({0, 1})}});
    // The tags lengthen the text, yet the second emphasis still encloses KLMN, so ranges count in
    // the original text. The Sound attachment leaves nothing between its two spaces, and the third
    // link character stays because only two link indexes exist. The double 2.0 is written as 2.
    EXPECT_EQ(convertOlderArchiveLayout(*body, state),
              "ab<emphasis kind=1>CDE</emphasis>fghij<emphasis kind=2>KLMN</emphasis>o "
              "<figure propertyId=3 placementOptions=htb captionPosition=2 captionWidth=0.8 "
              "figureBoxed=1></figure> <wrapper propertyId=4></wrapper>  "
              "<link linkId=0></link> <link linkId=1></link> \uE000");
    // The attachment had seven fields. The four layout settings now stand in the tag, which leaves
    // class, captionIndex and data.
    EXPECT_EQ(cast<Dictionary>(properties->objectForKey(Number::withInt(3)))->count(), 3);
    // The attachment's fields have given way to the number of the property made from them, which
    // is how a later use finds it.
    EXPECT_EQ(textOf(attachments->objectForKey(Number::withInt(0))), "3");
    auto reference = cast<Dictionary>(links->objectForKey(Number::withInt(0)));
    // Attachment 0 became property 3, so the link follows it under the new key, and the old key
    // must be gone.
    EXPECT_EQ(textOf(reference->objectForKey("propertyIndex")), "3");
    EXPECT_FALSE(reference->objectForKey("attachmentIndex"));
    EXPECT_EQ(state.emphasisDic->count(), 2);

    // A later body naming the same attachment finds the converted property.
    auto later = Dictionary::with(
        {{"text", str(QStringLiteral("x\uFFFC"))}, {"attachmentIndexes", list({0})}});
    // The number is again 3 and no second property is made. The settings appear once more although
    // the stored property no longer has them, so they have to come from what the state keeps
    // between bodies.
    EXPECT_EQ(convertOlderArchiveLayout(*later, state),
              "x<figure propertyId=3 placementOptions=htb captionPosition=2 captionWidth=0.8 "
              "figureBoxed=1></figure>");
    // A body of the current layout passes unchanged.
    auto current = Dictionary::with({{"text", str("<formula propertyId=0>x</formula>")},
                                     {"propertyIndexes", list({2})},
                                     {"linkIndexes", list({0})}});
    // Property 2 is no emphasis and the text has no attachment or link characters, so there is
    // nothing to replace. Conversion can thus be run on a body without first finding out its
    // layout.
    EXPECT_EQ(convertOlderArchiveLayout(*current, state), "<formula propertyId=0>x</formula>");
}
