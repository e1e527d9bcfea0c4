// The carrier walk of the reader and of the save path, with a carrier of the test element
// "mark": nesting, names that only begin like the element's, refusals, observers, and the
// way back to the stored text.
#include <document/bodytext/CarrierOrders.h>
#include <document/bodytext/NSAttributedStringBodyExtension.h>
#include <document/bodytext/NSMutableAttributedStringBodyExtension.h>
#include <document/bodytext/PropertyObserver.h>
#include <document/model/Body.h>
#include <document/testing/DocumentFixtures.h>
#include <document/testing/MarkCarrier.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <gtest/gtest.h>

using namespace tessaline;
using core::Id;
using core::Range;
using core::Ref;
using documenttesting::MarkAttributeName;
using documenttesting::MarkCarrier;

namespace {

struct Observer : PropertyObserver
{
    bool propertyCarrierDidChange(PropertyCarrier *carrier) override
    {
        changed.push_back(carrier);
        return true;
    }
    std::vector<PropertyCarrier *> changed;
};

// The text of the body woken with the mark carriers only, as the reader does for one class.
Ref<core::MutableAttributedString> wakeMarks(const Ref<Body> &body, const QString &stored,
                                             PropertyObserver *observer = nullptr)
{
    auto s = attributedStringForBodyTextCountCenterUnarchiverPropertyObserver(body, stored, nullptr,
                                                                              nullptr, nullptr);
    wakeUpPropertyCarriersOfClassInRangeUnarchiverPropertyObserver(
        *s, MarkCarrier::staticClass(), Range(0, s->length()), nullptr, observer);
    return s;
}

// The runs of the mark attribute: "[text]" for each carrier's run.
QString marked(const core::AttributedString &s)
{
    QString out;
    s.enumerateAttributeInRange(MarkAttributeName, Range(0, s.length()),
                                [&](const Id &value, Range r, bool *) {
                                    const QString text = s.string().mid(r.location, r.length);
                                    out += value ? u'[' + text + u']' : text;
                                });
    return out;
}

} // namespace

TEST(PropertyCarrier, MarksWakeAndAreWrittenBack)
{
    const auto body = documenttesting::detached<Body>(QStringLiteral("Body"), 1);
    const struct
    {
        const char *stored, *marked, *storedAgain;
    } cases[] = {
        {"a <mark key=1>b</mark> c", "a [b] c", nullptr},
        {"<mark key=1></mark>x<mark/>", "x", "x"},
        // Contents keep their leading blanks and line feeds.
        {"<mark key=2> \nb </mark>", "[ \nb ]", nullptr},
        // A bare element of the same name nests; the inner one is woken in turn.
        {"<mark key=1>a<mark>b</mark>c</mark>", "[a][b][c]",
         "<mark key=1>a</mark><mark>b</mark>"
         "<mark key=1>c</mark>"},
        // Only the element's own name counts, and only a complete element.
        {"<marker>x</marker> <mark <markup> <mark key=1> end",
         "<marker>x</marker> <mark <markup> <mark key=1> end", nullptr},
        // A start tag with nothing behind it is an element without contents.
        {"x<mark key=1>", "x", "x"},
        // A carrier that refuses leaves its contents as plain text.
        {"<mark refuse=1>plain</mark>", "plain", "plain"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        const auto s = wakeMarks(body, QString::fromUtf8(c.stored));
        EXPECT_EQ(marked(*s), QString::fromUtf8(c.marked)) << c.stored;
        shutdownPropertyCarriersWithAttributeNameInRange(*s, MarkAttributeName,
                                                         Range(0, s->length()));
        EXPECT_EQ(s->string(), QString::fromUtf8(c.storedAgain ? c.storedAgain : c.stored))
            << c.stored;
    }
}

TEST(PropertyCarrier, TheCarrierGetsTheBodyTheAttributesAndTheObserver)
{
    const auto body = documenttesting::detached<Body>(QStringLiteral("Body"), 1);
    Observer observer;
    const auto s = wakeMarks(body, QStringLiteral("<mark key=7 a=\"x=y\" b>t</mark>"), &observer);
    const auto carrier = core::cast<MarkCarrier>(s->attributeAtIndex(MarkAttributeName, 0));
    ASSERT_TRUE(carrier);
    EXPECT_EQ(carrier->body().get(), body.get());
    EXPECT_EQ(core::textOf(carrier->attributes()->objectForKey(QStringLiteral("key"))),
              QStringLiteral("7"));
    EXPECT_EQ(core::textOf(carrier->attributes()->objectForKey(QStringLiteral("a"))),
              QStringLiteral("x=y"));
    EXPECT_EQ(carrier->attributes()->count(), 2);
    EXPECT_EQ(carrier->propertyObserver(), &observer);
    carrier->notifyObserver();
    ASSERT_EQ(observer.changed.size(), 1u);
    EXPECT_EQ(observer.changed.front(), carrier.get());
    // An observer that does not handle the notice, or none, is fine.
    PropertyObserver silent;
    carrier->setPropertyObserver(&silent);
    carrier->notifyObserver();
    carrier->setPropertyObserver(nullptr);
    carrier->notifyObserver();
    EXPECT_EQ(observer.changed.size(), 1u);
}

TEST(PropertyCarrier, TheOrders)
{
    EXPECT_EQ(propertyCarrierWakeUpOrder(),
              QStringList({"TheoremCarrier", "EmphasisCarrier", "FormulaCarrier",
                           "EnumerateCarrier", "FigureCarrier", "WrapperCarrier"}));
    EXPECT_EQ(
        propertyCarrierShutdownOrder(),
        QStringList({QYEmphasisAttributeName, QYTheoremAttributeName, QYFormulaAttributeName,
                     QYEnumerateAttributeName, QYFigureAttributeName, QYWrapperAttributeName}));
    // A name the library answers is a carrier class.
    for (const QString &name : propertyCarrierWakeUpOrder()) {
        if (core::Class *c = core::Class::named(name)) {
            EXPECT_TRUE(c->isSubclassOfClass(PropertyCarrier::staticClass())) << name.toStdString();
        }
    }
}
