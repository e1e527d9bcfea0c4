/*
 * Checks the type data of FBAttribute and its conversion of values to and from their stored form.
 * Setting a definition with a path turns an attribute of an entity into a flattened one that takes
 * over the type data found at the path's end. Conversions run by selector names: Measure registers
 * one for each direction, and names outside its table leave the value as it is.
 */
#include <persistence/testing/ModelFixture.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Number.h>

using namespace modeltest;

namespace {

// A value class named by attributes: made from a raw text, answering a text to store.
class Measure : public core::Object
{
    CORE_OBJECT(Measure)
public:
    Ref<Measure> initWithText(const QString &text)
    {
        _text = text;
        // Returns the same object, so the result is the measure itself with its text filled in.
        return Ref<Measure>(this);
    }
    // The prefix shows that the conversion ran: a measure of 5 is stored as m:5.
    QString storedText() const { return QStringLiteral("m:") + _text; }
    const QString &text() const { return _text; }

private:
    QString _text;
};

} // namespace

CORE_DEFINE_CLASS(Measure, core::Object, "ModelTestMeasure")
{
    c.method("initWithText:", &Measure::initWithText);
    c.method("storedText", &Measure::storedText);
}

TEST(FBAttribute, PrecisionAndScaleKeepSixteenBits)
{
    FBAttribute a;
    EXPECT_TRUE(a.allowsNull());
    EXPECT_EQ(a.definition(), "");
    a.setPrecision(70000);
    // 70000 - 65536 = 4464: the bits above sixteen are dropped.
    EXPECT_EQ(a.precision(), 4464u);
    a.setScale(-2);
    EXPECT_EQ(a.scale(), -2);
    a.setScale(40000);
    // The scale is signed, so 40000 wraps to -25536; the unsigned precision below still holds
    // 65535.
    EXPECT_EQ(a.scale(), 40000 - 65536);
    a.setPrecision(65535);
    EXPECT_EQ(a.precision(), 65535u);
}

TEST(FBAttribute, FlatteningCopiesTheTargetsTypeData)
{
    FolderModel m;
    auto target = m.format->attributeNamed("name");
    target->setAllowsNull(false);
    target->setPrecision(7);
    target->setScale(-3);
    target->setValueFactoryMethodName("initWithText:");
    target->setReadFormat("UPPER(%P)");
    auto flat = core::make<FBAttribute>();
    flat->setName("kind");
    flat->setColumnName("KIND");
    flat->setReadOnly(true);
    // The attribute must belong to an entity before setDefinition, which starts the path there and
    // raises otherwise.
    m.file->addAttribute(flat);
    flat->setDefinition("format.name");

    EXPECT_TRUE(flat->isFlattened());
    // The column name set above is gone: a flattened attribute has a path in its place.
    EXPECT_TRUE(flat->columnName().isNull());
    EXPECT_EQ(flat->definition(), "format.name");
    EXPECT_EQ(flat->definitionArray(), QStringList({"format", "name"}));
    EXPECT_EQ(flat->externalType(), "VARCHAR");
    EXPECT_EQ(flat->valueClassName(), "NSString");
    EXPECT_EQ(flat->valueFactoryMethodName(), "initWithText:");
    EXPECT_EQ(flat->width(), 40u);
    EXPECT_EQ(flat->precision(), 7u);
    EXPECT_EQ(flat->scale(), -3);
    EXPECT_FALSE(flat->allowsNull());
    EXPECT_TRUE(
        flat->readFormat().isNull()); // formats, read-only flag and user info are not copied
    EXPECT_TRUE(flat->isReadOnly());
    EXPECT_FALSE(flat->isDerived());
    EXPECT_EQ(m.file->attributes().size(), 4u); // flattened attributes are no columns
    // Two more than the columns: kind and one flattened attribute that the fixture brings along.
    EXPECT_EQ(m.file->attributesIncludingFlattened().size(), 6u);
    EXPECT_EQ(m.file->findAttributeNamed("kind"), flat);
}

TEST(FBAttribute, FlatteningAnUnresolvedPathClearsTheTypeData)
{
    FolderModel m;
    auto flat = column("broken", "BROKEN", "VARCHAR", 20);
    m.file->addAttribute(flat);
    // The first step, format, exists but the second does not. The old width of 20 is cleared to 0,
    // yet the path itself is kept.
    flat->setDefinition("format.nothing");
    EXPECT_TRUE(flat->isFlattened());
    EXPECT_TRUE(flat->externalType().isNull());
    EXPECT_EQ(flat->width(), 0u);
    EXPECT_FALSE(flat->allowsNull());
    EXPECT_EQ(flat->definition(), "format.nothing");

    // Only own relationships are followed: the sub-entity's path starts nowhere.
    auto inherited = core::make<FBAttribute>();
    inherited->setName("formatLabel");
    m.image->addAttribute(inherited);
    // findAttributeNamed with paths allowed would find this one, since it looks in the parent too.
    inherited->setDefinition("format.name");
    EXPECT_TRUE(inherited->externalType().isNull());

    auto plain = column("plain", "PLAIN", "VARCHAR", 20);
    m.file->addAttribute(plain);
    // A single name is no path, so the column and its width stay.
    plain->setDefinition("plain");
    EXPECT_FALSE(plain->isFlattened());
    EXPECT_EQ(plain->definition(), "");
    EXPECT_EQ(plain->columnName(), "PLAIN");
    EXPECT_EQ(plain->width(), 20u);

    auto loose = core::make<FBAttribute>();
    // raised answers the exception as name and reason, and an empty text when nothing was raised.
    EXPECT_EQ(raised([&] { loose->setDefinition("a.b"); }),
              "NSInternalInconsistencyException: attribute must have been added to an entity "
              "before setDefinition: "
              "can be called");
    EXPECT_FALSE(loose->isFlattened());
}

TEST(FBAttribute, ConversionAndFactoryReachOnlyRegisteredOperations)
{
    LogCapture log;
    FBAttribute a;
    a.setName("size");
    a.setValueClassName("ModelTestMeasure");
    auto raw = core::str("12");
    auto measure = core::make<Measure>();
    measure->initWithText("5");

    // Without names, values pass unchanged.
    EXPECT_EQ(a.adaptorValueByConvertingAttributeValue(measure), measure);
    EXPECT_EQ(a.attributeValueByConvertingAdaptorValue(raw), raw);
    EXPECT_TRUE(a.valueFactoryMethod().isNull());
    EXPECT_TRUE(a.adaptorValueConversionMethod().isNull());

    a.setAdaptorValueConversionMethodName("storedText");
    a.setValueFactoryMethodName("initWithText:");
    EXPECT_EQ(a.adaptorValueConversionMethod(), core::Selector("storedText"));
    EXPECT_EQ(core::textOf(a.adaptorValueByConvertingAttributeValue(measure)), "m:5");
    // The factory makes a ModelTestMeasure and sends it initWithText: with the raw text 12.
    auto made = core::cast<Measure>(a.attributeValueByConvertingAdaptorValue(raw));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->text(), "12");
    // Nil comes back as nil, and the log stays empty.
    EXPECT_EQ(a.adaptorValueByConvertingAttributeValue(nullptr), nullptr);
    EXPECT_TRUE(log.lines().isEmpty());

    // Names the values do not register: logged once, the value passes unchanged.
    a.setAdaptorValueConversionMethodName("release");
    EXPECT_EQ(a.adaptorValueByConvertingAttributeValue(measure), measure);
    EXPECT_EQ(a.adaptorValueByConvertingAttributeValue(measure), measure);
    a.setValueFactoryMethodName("dealloc:");
    EXPECT_EQ(a.attributeValueByConvertingAdaptorValue(raw), raw);
    a.setValueFactoryMethodName("initWithText:");
    a.setValueClassName("NoSuchValueClass");
    EXPECT_EQ(a.attributeValueByConvertingAdaptorValue(raw), raw);
    EXPECT_EQ(a.attributeValueByConvertingAdaptorValue(raw), raw);
    // Five calls since the log was last seen empty leave three lines, one for each failing pair of
    // class and name.
    EXPECT_EQ(log.lines(),
              QStringList({"Attribute size: ModelTestMeasure has no conversion operation release",
                           "Attribute size: ModelTestMeasure has no initialiser dealloc:",
                           "Attribute size: NoSuchValueClass has no initialiser initWithText:"}));
}

TEST(FBAttribute, DescriptionEndsWithTheName)
{
    FBAttribute a;
    // The address varies between runs, so the test compares the two ends; a missing name reads
    // (null).
    EXPECT_TRUE(a.description().endsWith(" (null)"));
    a.setName("size");
    EXPECT_TRUE(a.description().startsWith("<FBAttribute: 0x"));
    EXPECT_TRUE(a.description().endsWith(" size"));
}
