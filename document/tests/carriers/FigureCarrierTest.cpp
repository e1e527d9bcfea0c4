// Figures and attached files dropped on a body: a new image on an existing figure, bodies
// outside any editing context, where the character takes its paragraph style from, and what
// the figure element writes of its options.
#include <document/carriers/FigureCarrier.h>
#include <document/carriers/WrapperCarrier.h>
#include <document/model/Body.h>
#include <document/model/Figure.h>
#include <document/model/Section.h>
#include <document/model/Wrapper.h>
#include <document/settings/FBUserDefaults.h>
#include <document/testing/DocumentFixture.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/text/ParagraphStyle.h>
#include <platform/ui/text/TextAttachment.h>

using namespace documenttest;
using namespace tessaline;
using core::Range;

namespace {

// The contents are the four bytes "data" whatever the name, so only the name with its extension
// tells one test file from another, and nothing here may depend on decoding an image or a movie.
Ref<ui::FileWrapper> fileNamed(const QString &name)
{
    auto file = ui::FileWrapper::initRegularFileWithContents(core::Data::with("data"));
    file->setPreferredFilename(name);
    return file;
}

// A character without a paragraph style reads as Natural, so an expected Natural does not tell a
// missing style from one with natural alignment.
ui::TextAlignment alignmentAt(const core::AttributedString &s, qsizetype index)
{
    const auto style = core::cast<ui::ParagraphStyle>(
        s.attributeAtIndex(ui::ParagraphStyleAttributeName, index, nullptr));
    return style ? style->alignment() : ui::TextAlignment::Natural;
}

class FigureCarrierTest : public LiveDocuments
{
};

} // namespace

TEST_F(FigureCarrierTest, DroppedFilesAndTheirCharacters)
{
    Context context(model);
    auto body = insertSection(*context, QStringLiteral("F"))->body();

    // A new image dropped on a figure takes over its Figure and options.
    auto old = core::make<FigureCarrier>();
    old->initWithBodyFileWrapper(body, fileNamed(QStringLiteral("old.png")));
    // Options and caption position are set to values a fresh carrier does not have, so that
    // finding them on the replacing carrier proves they were carried over.
    old->setFigureOptions(QStringLiteral("scale=0.5"));
    old->setCaptionPosition(2);
    // Held here before the takeover, because the old carrier no longer answers its figure
    // afterwards and the identity check below needs the object.
    const Ref<Figure> figure = old->figure();
    ASSERT_TRUE(figure);
    EXPECT_EQ(figure->owningBody().get(), body.get());
    auto replacing = core::make<FigureCarrier>();
    // The stored object moves rather than being copied: the predecessor ends without a figure, the
    // new carrier answers the very same Figure, and that Figure now holds the new file.
    replacing->extractAttributesFromPredecessorFileWrapper(*old,
                                                           fileNamed(QStringLiteral("new.png")));
    EXPECT_FALSE(old->figure());
    EXPECT_EQ(replacing->figure().get(), figure.get());
    EXPECT_EQ(figure->fileWrapper()->preferredFilename(), QStringLiteral("new.png"));
    EXPECT_EQ(replacing->figureOptions(), std::optional<QString>(QStringLiteral("scale=0.5")));
    EXPECT_EQ(replacing->captionPosition(), 2);

    // Options: only the set ones are written, an empty one with its empty value.
    auto s = core::MutableAttributedString::with(u"\uFFFC"_qs);
    auto plain = core::make<FigureCarrier>();
    // The range covers the attachment character, which the element replaces, and the key 3 becomes
    // propertyId. Caption position and boxing are written as 0 though nobody set them, while the
    // caption width stays out until it is set.
    plain->shutdownInRangeAttributedStringLengthPrimaryKey(Range(0, 1), *s, nullptr,
                                                           core::Number::withLongLong(3));
    EXPECT_EQ(s->string(), QStringLiteral("<figure propertyId=3 captionPosition=0 figureBoxed=0>"
                                          "</figure>"));
    // A null string still counts as set: the width appears with nothing after its equals sign,
    // between the two values that are written anyway.
    plain->setCaptionWidth(QString());
    EXPECT_EQ(plain->optionsText(),
              QStringLiteral(" captionPosition=0 captionWidth= figureBoxed=0"));

    // A body outside any editing context gets no stored object.
    auto detachedBody = core::make<Body>();
    auto lone = core::make<FigureCarrier>();
    lone->initWithBodyFileWrapper(detachedBody, fileNamed(QStringLiteral("a.png")));
    EXPECT_FALSE(lone->figure());
    // The file itself is kept, so only the stored object is missing for a detached body.
    EXPECT_TRUE(lone->fileWrapper());
    auto loneWrapper = core::make<WrapperCarrier>();
    loneWrapper->initWithBodyFileWrapper(detachedBody, fileNamed(QStringLiteral("a.mov")));
    EXPECT_FALSE(loneWrapper->wrapper());

    // A movie shown in place is centred unless the text brings its own paragraph style; the
    // figure is centred always and takes no other attribute of its surroundings.
    FBUserDefaults::standardUserDefaults()->setIntegerForKey(0,
                                                             QStringLiteral("moviePresentation"));
    auto movie = core::make<WrapperCarrier>();
    movie->initWithBodyFileWrapper(body, fileNamed(QStringLiteral("clip.mov")));
    // The first table row expects centring only because of this presentation, so the test stops
    // here if the movie does not have it.
    ASSERT_TRUE(movie->hasRichScreenPresentation());
    auto file = core::make<WrapperCarrier>();
    file->initWithBodyFileWrapper(body, fileNamed(QStringLiteral("notes.txt")));
    auto image = core::make<FigureCarrier>();
    image->initWithBodyFileWrapper(body, fileNamed(QStringLiteral("b.png")));
    auto right = ui::MutableParagraphStyle::with();
    right->setAlignment(ui::TextAlignment::Right);
    const struct
    {
        const char *name;
        PropertyCarrier *carrier;
        // Whether the text gets the right-aligned paragraph style before the carrier is put in.
        bool styled;
        ui::TextAlignment alignment;
        // Whether the mark on the surrounding letters is also found on the inserted character.
        bool keepsMark;
    } cases[] = {
        {"movie", movie.get(), false, ui::TextAlignment::Center, true},
        {"movie in a styled paragraph", movie.get(), true, ui::TextAlignment::Right, true},
        {"other file", file.get(), false, ui::TextAlignment::Natural, true},
        {"figure in a styled paragraph", image.get(), true, ui::TextAlignment::Center, false},
    };
    for (const auto &c : cases) {
        // Waking edits the string, so each case needs its own text; the movie carrier is woken
        // twice, in two different ones.
        auto text = core::MutableAttributedString::with(QStringLiteral("ab"));
        // Both letters carry the same attributes, so the result does not depend on which neighbour
        // the new character takes them from.
        text->addAttribute(QYMarkAttributeName, core::str(QStringLiteral("m")), Range(0, 2));
        text->addAttribute(QYBodyAttributeName, body, Range(0, 2));
        if (c.styled)
            text->addAttribute(ui::ParagraphStyleAttributeName, right, Range(0, 2));
        qsizetype length = 0;
        // The empty range at 1 lies between the letters: one attachment character goes in there,
        // "b" moves from 1 to 2, and the reported length is 1.
        ASSERT_TRUE(c.carrier->awakeInRangeAttributedStringTextViewLength(Range(1, 0), *text,
                                                                          nullptr, &length));
        EXPECT_EQ(length, 1) << c.name;
        EXPECT_EQ(text->string(), u"a\uFFFCb"_qs) << c.name;
        EXPECT_EQ(alignmentAt(*text, 1), c.alignment) << c.name;
        EXPECT_EQ(bool(text->attributeAtIndex(QYMarkAttributeName, 1, nullptr)), c.keepsMark)
            << c.name;
        // Expected in every case, even for the figure, which drops the mark: the character must
        // still lead to its body.
        EXPECT_EQ(text->attributeAtIndex(QYBodyAttributeName, 1, nullptr).get(), body.get())
            << c.name;
        // Pointers are compared: the attribute under the carrier's own name must hold this
        // carrier, not an equal one.
        EXPECT_EQ(text->attributeAtIndex(c.carrier->attributeName(), 1, nullptr).get(), c.carrier)
            << c.name;
    }
}
