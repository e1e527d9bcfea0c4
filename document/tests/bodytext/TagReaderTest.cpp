// The reader of tagged body texts over outside input: a good text of an archive wakes and is
// stored back in its own terms, and damaged copies of it, every truncation and seeded byte
// changes, are woken and stored again without a crash or a read outside the text. Under the
// sanitizers this is the reader's fuzz target.
#include <document/bodytext/NSAttributedStringBodyExtension.h>
#include <document/bodytext/NSMutableAttributedStringBodyExtension.h>
#include <document/bodytext/ObjectUnarchiverProtocol.h>
#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Footnote.h>
#include <document/model/Formula.h>
#include <document/model/Reference.h>
#include <document/model/Section.h>
#include <document/numbering/CountCenter.h>
#include <document/testing/DocumentFixtures.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <tests/support/DamagedInput.h>
#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <gtest/gtest.h>

#include <map>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

using namespace tessaline;
using core::Id;
using core::Range;
using core::Ref;
using documenttesting::detached;

namespace {

// Answers the links of an archive from a table, as the archive reader will.
class TableUnarchiver : public ObjectUnarchiverProtocol
{
public:
    Ref<Link> linkForLinkIndex(const Id &linkIndex) override
    {
        const auto number = core::cast<core::Number>(linkIndex);
        const auto found = number ? links.find(number->longLongValue()) : links.end();
        return found == links.end() ? nullptr : found->second;
    }
    Ref<keelstone::FBObject>
    propertyForPropertyIndexEditingContext(const Id &,
                                           const Ref<keelstone::FBEditingContext> &) override
    {
        return {};
    }
    std::map<long long, Ref<Link>> links;
};

// Objects outside an editing context that hold each other on both sides of a relationship
// (a link and its body, a reference and its target) are reference cycles that only a context
// breaks; the leak checker is told to ignore what the archive and its readings allocate.
struct IgnoreCycleLeaks
{
#ifdef __SANITIZE_ADDRESS__
    __lsan::ScopedDisabler disabler;
#endif
};

struct Archive
{
    IgnoreCycleLeaks ignoreCycleLeaks;
    Archive()
    {
        auto section = detached<Section>(QStringLiteral("Section"), 1);
        auto formula = detached<Formula>(QStringLiteral("Formula"), 2);
        auto entry = detached<Bibliography>(QStringLiteral("Bibliography"), 3);
        entry->takeValueForKey(core::str(QStringLiteral("Knuth, Donald")),
                               QStringLiteral("author"));
        entry->takeValueForKey(core::str(QStringLiteral("1984")), QStringLiteral("year"));
        const auto reference = [](long long key, keelstone::FBObject *target) {
            auto link = detached<Reference>(QStringLiteral("Reference"), key);
            if (target)
                target->addObjectToBothSidesOfRelationshipWithKey(link,
                                                                  QStringLiteral("references"));
            return link;
        };
        unarchiver.links = {{1, reference(11, section.get())},
                            {2, reference(12, formula.get())},
                            {3, reference(13, entry.get())},
                            {4, reference(14, nullptr)},
                            {5, detached<Footnote>(QStringLiteral("Footnote"), 15)},
                            {6, reference(16, entry.get())}};
        // Notes with "&" make citations that read the same in every form, so that a damaged
        // copy naming one of them twice with two forms still wakes alike.
        unarchiver.links[3]->takeValueForKey(core::str(QStringLiteral("see&p. 3")),
                                             QStringLiteral("string"));
        unarchiver.links[6]->takeValueForKey(core::str(QStringLiteral("&")),
                                             QStringLiteral("string"));
    }
    TableUnarchiver unarchiver;
    Ref<Body> body = detached<Body>(QStringLiteral("Body"), 9);
    Ref<CountCenter> countCenter = CountCenter::initWithPrimaryKey(core::Number::withInt(9));

    Ref<core::MutableAttributedString> wake(const QString &text)
    {
        return attributedStringForBodyTextCountCenterUnarchiverPropertyObserver(
            body, text, countCenter.get(), &unarchiver, nullptr);
    }
};

const char Good[] =
    "A text \xc3\xa9t\xc3\xa9 with <link linkId=1 form=0></link>, "
    "(<link linkId=2 form=1></link>) and <link linkId=3 form=1></link>.\n"
    "<theorem propertyId=4>Lemma  x <emphasis kind=0>y</emphasis></theorem>"
    "<link linkId=4></link><link linkId=5 form=0></link> a < b, <link linkId=77 form=0></link>"
    "<formula propertyId=5 isNumbered=1><apply><eq/><ci>x</ci><cn>2</cn></apply></formula>"
    "<link linkId=6 form=0>replaced</link> <link form=0></link> end <link linkId=1 form=0>";

} // namespace

TEST(TagReader, AGoodTextWakesAndStoresBackToItsOwnForm)
{
    Archive archive;
    LogCapture log;
    const auto woken = archive.wake(QString::fromUtf8(Good));
    EXPECT_EQ(woken->string(),
              QString::fromUtf8("A text \xc3\xa9t\xc3\xa9 with Untitled section, (Eq. 1) and "
                                // The theorem and the formula wake (outside a context,
                                // without label).
                                "[see Knuth 1984, p. 3].\nLemma    x y<target not found>Fo a < "
                                "b, \xef\xbf\xbc[Knuth 1984] "
                                "<link form=0></link> end Untitled section"));
    auto stored = core::cast<core::MutableAttributedString>(woken->mutableCopy());
    preparePropertiesForSave(*stored, archive.body.get());
    EXPECT_EQ(stored->string(),
              QString::fromUtf8(
                  "A text \xc3\xa9t\xc3\xa9 with <link linkId=11 form=0></link>, "
                  "(<link linkId=12 form=1></link>) and <link linkId=13 form=1></link>.\n"
                  "<theorem propertyId=4>Lemma  x <emphasis kind=0>y</emphasis></theorem>"
                  "<link linkId=14 form=0></link><link linkId=15 form=0></link> a < b, "
                  "<formula propertyId=5 isNumbered=1><apply><eq/><ci>x</ci><cn>2</cn></apply>"
                  "</formula><link linkId=16 form=0></link> <link form=0></link> end "
                  "<link linkId=11 form=0></link>"));
}

// Storing may complete an element that was left unclosed (the format has no escape: typed
// text that forms an element is read as one), so a damaged text need not wake alike twice; it
// must wake and store without fault each time.
TEST(TagReader, DamagedInputNeverCrashes)
{
    Archive archive;
    LogCapture log; // "closing tag missing" by the thousand
    qsizetype characters = 0;
    forEachDamagedCopy(QByteArray(Good), [&](const QByteArray &bytes) {
        const auto woken = archive.wake(QString::fromUtf8(bytes));
        auto stored = core::cast<core::MutableAttributedString>(woken->mutableCopy());
        preparePropertiesForSave(*stored, archive.body.get());
        characters += archive.wake(stored->string())->length();
    });
    EXPECT_GT(characters, 0);
}
