// A document's body text, saved and woken from the database, shown in a text view of an
// offscreen window: formula cells standing on their lines, an equation array aligned at its
// comparison signs, a keystroke's road back to the layout and the window's edited mark, title
// highlights, figures and an attached file drawn; and a link turned back into plain text
// through the view.
#include <document/carriers/FigureCarrier.h>
#include <document/carriers/FormulaCarrier.h>
#include <document/carriers/FormulaCell.h>
#include <document/carriers/FormulaRelayoutProtocol.h>
#include <document/carriers/WrapperCarrier.h>
#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Figure.h>
#include <document/model/Formula.h>
#include <document/model/Reference.h>
#include <document/model/Wrapper.h>
#include <document/testing/DocumentFixture.h>
#include <document/text/NSMutableAttributedStringTessalineNormalisation.h>
#include <document/text/TextAttributeNames.h>

#include <formula/parts/ExpressionPart.h>
#include <formula/parts/RectObject.h>
#include <formula/strokes/QYStroke.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/RecordingCanvas.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/text/LayoutManager.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextStorage.h>
#include <platform/ui/text/TextView.h>
#include <platform/ui/text/TextViewDelegate.h>

#include <QBuffer>
#include <QRegularExpression>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <map>

using namespace documenttest;
using namespace tessaline;
using core::Range;

namespace {

Ref<ui::FileWrapper> fileNamed(const QString &name, const QByteArray &bytes)
{
    auto file = ui::FileWrapper::initRegularFileWithContents(core::Data::with(bytes));
    file->setPreferredFilename(name);
    return file;
}

// A picture of a frame and a diagonal in the colour, as PNG.
QByteArray png(QColor colour)
{
    QImage image(120, 72, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < image.width(); ++x) {
        image.setPixelColor(x, 0, colour);
        image.setPixelColor(x, image.height() - 1, colour);
        image.setPixelColor(x, x * (image.height() - 1) / (image.width() - 1), colour);
    }
    for (int y = 0; y < image.height(); ++y) {
        image.setPixelColor(0, y, colour);
        image.setPixelColor(image.width() - 1, y, colour);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString keyOf(const Ref<FBObject> &object)
{
    return core::textOf(object->primaryKey());
}

// What the application's body text view does for relayoutFormula:edited: find the carrier's
// character, have every layout manager lay it out again, mark the window edited.
struct RelayoutObserver : FormulaRelayoutProtocol
{
    void relayoutFormulaEdited(FormulaCarrier *carrier, bool edited) override
    {
        ++calls;
        ui::TextStorage *storage = view->textStorage();
        for (qsizetype i = 0; i < storage->length(); ++i) {
            if (storage->attributeAtIndex(ui::AttachmentAttributeName, i, nullptr).get() != carrier)
                continue;
            for (const auto &manager : storage->layoutManagers())
                manager->invalidateLayoutForCharacterRange(Range(i, 1));
            if (edited)
                view->window()->setDocumentEdited(true);
            return;
        }
    }
    ui::TextView *view = nullptr;
    int calls = 0;
};

struct RecordingDelegate : ui::TextViewDelegate
{
    bool textViewShouldChangeTextInRangeReplacementString(ui::TextView *, Range,
                                                          const Ref<core::String> &) override
    {
        ++asked;
        return allow;
    }
    void textDidChange(const Ref<core::Notification> &) override { ++changed; }
    bool allow = false;
    int asked = 0;
    int changed = 0;
};

class BodyTextSystem : public LiveDocuments
{
protected:
    void SetUp() override
    {
        LiveDocuments::SetUp();
        if (HasFatalFailure())
            return;
        storeFixture();
        context = FBEditingContext::createEditingContextForModel(model);
        paper = fetch<Document>(*context, QStringLiteral("Section"), paperKey);
        ASSERT_TRUE(paper);
        auto woken = paper->attributedStringForLevelIncludeTitlePropertyObserver(0, true, nullptr);
        highlightSectionTitles(*woken);

        window = core::make<ui::Window>(core::Rect(0, 0, 640, 720), ui::TitledWindowMask);
        view = ui::TextView::initWithFrame(core::Rect(0, 0, 640, 720));
        window->setContentView(view);
        view->textStorage()->setAttributedString(woken);
        observer.view = view.get();
        for (qsizetype i = 0; i < woken->length(); ++i)
            if (auto *carrier = dynamic_cast<FormulaCarrier *>(
                    woken->attributeAtIndex(QYFormulaAttributeName, i, nullptr).get());
                carrier && woken->string().at(i) == ui::AttachmentCharacter) {
                carrier->setObserver(&observer);
                formulas.push_back({i, carrier});
            }
        window->makeKeyAndOrderFront(nullptr);
        ui::testing::drainRunLoop();
        window->setDocumentEdited(false);
    }
    void TearDown() override
    {
        for (const auto &f : formulas)
            f.carrier->setObserver(nullptr);
        if (window)
            window->orderOut(nullptr);
        if (context)
            context->shutdown();
    }

    // A document "Paper" with inline formulas, a numbered array of three equations, two
    // figures, an attached file and a reference to its section "Results".
    void storeFixture()
    {
        Context store(model);
        auto document = insert<Document>(*store, QStringLiteral("Document"));
        document->setTitle(QStringLiteral("Paper"));
        auto results = insertSection(*store, QStringLiteral("Results"),
                                     QStringLiteral("\nThe results follow."));
        results->takeValueForKey(core::Number::withInt(2), QStringLiteral("sortIndex"));
        document->addObjectToBothSidesOfRelationshipWithKey(results, QStringLiteral("subsections"));
        auto body = document->body();
        const auto add = [&](const QString &entity) {
            auto object = insertObject(*store, entity);
            body->addObjectToBothSidesOfRelationshipWithKey(object, QStringLiteral("properties"));
            return object;
        };
        QStringList f;
        for (int i = 0; i < 5; ++i)
            f << keyOf(add(QStringLiteral("Formula")));
        auto first = core::cast<Figure>(add(QStringLiteral("Figure")));
        first->setFileWrapper(fileNamed(QStringLiteral("first.png"), png(Qt::blue)));
        auto second = core::cast<Figure>(add(QStringLiteral("Figure")));
        second->setFileWrapper(fileNamed(QStringLiteral("second.png"), png(Qt::darkGreen)));
        auto file = core::cast<Wrapper>(add(QStringLiteral("Wrapper")));
        file->setFileWrapper(fileNamed(QStringLiteral("notes.txt"), "notes"));
        auto link = insert<Reference>(*store, QStringLiteral("Reference"));
        results->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("references"));
        body->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("links"));
        const auto formula = [&](int i, bool numbered, const char *mathml) {
            return QStringLiteral("<formula propertyId=%1 isNumbered=%2>%3</formula>")
                .arg(f[i], numbered ? QStringLiteral("1") : QStringLiteral("0"),
                     QString::fromLatin1(mathml));
        };
        body->setString(
            QStringLiteral("\nLet ") + formula(0, false, "<ci>x</ci>") + QStringLiteral(" and ") +
            formula(1, false, "<apply><power/><ci>y</ci><cn>2</cn></apply>") +
            QStringLiteral(" be given.\n") +
            formula(2, true, "<apply><eq/><ci>a</ci><ci>b</ci></apply>") + QStringLiteral("\n") +
            formula(3, true,
                    "<apply><eq/><apply><plus/><ci>c</ci><ci>d</ci></apply><cn>1</cn></apply>") +
            QStringLiteral("\n") +
            formula(4, true,
                    "<apply><eq/><ci>e</ci><apply><divide/><ci>f</ci><cn>2</cn></apply></apply>") +
            QStringLiteral("\n<figure propertyId=%1 captionPosition=0 figureBoxed=0></figure>\n"
                           "<figure propertyId=%2 captionPosition=0 figureBoxed=0></figure>\n"
                           "Notes: <wrapper propertyId=%3></wrapper>\nSee <link linkId=%4 "
                           "form=0></link> for more.\n")
                .arg(keyOf(first), keyOf(second), keyOf(file), keyOf(link)));
        store->saveChanges();
        paperKey = document->primaryKey();
    }

    // The top of the formula's cell as the text system must place it: (height - depth) above
    // the baseline of its line.
    double cellTop(qsizetype index, FormulaCarrier &carrier) const
    {
        const FormulaCell *cell = carrier.cell();
        return baselineAt(index) - (cell->cellSize().height - cell->baselineOffset());
    }
    // From a part's top to the baseline of the first glyph it draws: down its first children.
    static double firstBaseline(Part &part)
    {
        auto *parent = dynamic_cast<ParentPart *>(&part);
        if (!parent || parent->numberOfParts() == 0 || parent->rects().empty())
            return part.ascender();
        return parent->rects().front()->rect().origin.y + firstBaseline(*parent->partAtIndex(0));
    }

    // The baseline of the line holding the character, in the view's coordinates: the line's
    // top and the ascent of its line in the layout's mirror document.
    double baselineAt(qsizetype index) const
    {
        const QTextDocument &mirror = view->layoutManager()->mirror();
        const QTextBlock block = mirror.findBlock(int(index));
        const QTextLine line = block.layout()->lineForTextPosition(int(index - block.position()));
        return view->cellFrameAtIndex(index).origin.y + line.ascent();
    }

    struct DrawnGlyph
    {
        int glyph;
        double x, y;
    };
    struct DrawnFormula
    {
        std::vector<DrawnGlyph> glyphs;
    };
    // The glyphs each formula cell draws, in the view's coordinates, in text order: the view's
    // text drawn onto a recording canvas, where each formula cell's drawing opens with its
    // half-point shift.
    std::vector<DrawnFormula> drawFormulas() const
    {
        ui::RecordingCanvas canvas(true);
        ui::GraphicsContext drawing(canvas);
        {
            ui::GraphicsContext::Scope current(drawing);
            view->layoutManager()->drawGlyphsForGlyphRangeAtPoint(
                Range(0, view->textStorage()->length()), view->textContainerOrigin());
        }
        static const QRegularExpression glyphAt(
            QStringLiteral("^showGlyph .* glyph (\\d+) at \\{([-0-9.e]+), ([-0-9.e]+)\\}"));
        std::vector<DrawnFormula> drawn;
        int depth = 0, cellDepth = -1;
        for (const QString &op : canvas.operations()) {
            if (op == QLatin1String("save")) {
                ++depth;
            } else if (op == QLatin1String("restore")) {
                if (--depth < cellDepth)
                    cellDepth = -1;
            } else if (op == QLatin1String("translate 0.5 0.5") && cellDepth < 0) {
                cellDepth = depth;
                drawn.emplace_back();
            } else if (const auto m = glyphAt.match(op); m.hasMatch() && cellDepth >= 0) {
                drawn.back().glyphs.push_back({m.captured(1).toInt(),
                                               m.captured(2).toDouble() + 0.5,
                                               m.captured(3).toDouble() + 0.5});
            }
        }
        return drawn;
    }

    struct Placed
    {
        qsizetype index;
        FormulaCarrier *carrier;
    };

    Ref<FBEditingContext> context;
    Id paperKey;
    Ref<Document> paper;
    Ref<ui::Window> window;
    Ref<ui::TextView> view;
    RelayoutObserver observer;
    std::vector<Placed> formulas;
};

} // namespace

// Each formula's cell stands its depth below its line's baseline, so the formula's own
// baseline is the line's; the array's "=" signs stand at one x.
TEST_F(BodyTextSystem, FormulaCellsStandOnTheirLinesAndTheArrayAligns)
{
    ASSERT_EQ(formulas.size(), 5u);
    const std::vector<DrawnFormula> drawn = drawFormulas();
    ASSERT_EQ(drawn.size(), formulas.size());
    for (size_t i = 0; i < formulas.size(); ++i) {
        const auto &[index, carrier] = formulas[i];
        const FormulaCell *cell = carrier->cell();
        const core::Rect box = view->cellFrameAtIndex(index);
        ASSERT_FALSE(box.isEmpty()) << i;
        EXPECT_NEAR(box.size.width, cell->cellSize().width, 0.05) << i;
        ASSERT_FALSE(drawn[i].glyphs.empty()) << i;
        // The cell's top is (height - depth) above the line's baseline, so its bottom the
        // depth below: where the formula's first glyph then stands.
        const double baseline = baselineAt(index);
        EXPECT_NEAR(drawn[i].glyphs.front().y,
                    cellTop(index, *carrier) + firstBaseline(*carrier->part()), 1.0)
            << i;
        // The line makes room for the cell above and below its baseline.
        EXPECT_LE(box.origin.y, baseline - (cell->cellSize().height - cell->baselineOffset()) + 0.5)
            << i;
        EXPECT_GE(box.maxY(), baseline + cell->baselineOffset() - 0.5) << i;
    }
    // Formulas with a baseline stand on the text's; one with a fraction has its middle line
    // there.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(drawn[i].glyphs.front().y, baselineAt(formulas[i].index), 1.0) << i;
    EXPECT_FALSE(formulas[4].carrier->part()->hasAscender());
    EXPECT_TRUE(formulas[0].carrier->isTextFormula());
    EXPECT_GT(formulas[1].carrier->cell()->baselineOffset(), 0.0f);

    // The array: the glyph all three lines draw is their "=", and it stands at one x.
    std::map<int, std::vector<double>> common;
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_TRUE(formulas[i].carrier->leftMarginToCompareSymbol()) << i;
        for (const DrawnGlyph &g : drawn[i].glyphs)
            if (common[g.glyph].size() == i - 2)
                common[g.glyph].push_back(g.x);
    }
    std::erase_if(common, [](const auto &entry) { return entry.second.size() != 3; });
    ASSERT_EQ(common.size(), 1u);
    const std::vector<double> &signs = common.begin()->second;
    EXPECT_NEAR(signs[0], signs[1], 1.0);
    EXPECT_NEAR(signs[0], signs[2], 1.0);
    // The three lines are the array's own, each numbered.
    const QString text = view->textStorage()->string();
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_TRUE(view->textStorage()->attributeAtIndex(QYEquationArrayAttributeName,
                                                          formulas[i].index, nullptr));
        EXPECT_TRUE(formulas[i].carrier->isNumbered());
        EXPECT_EQ(text.mid(formulas[i].index + 1, 3), QStringLiteral("\t\t("));
    }
}

// Step 1 of a keystroke's road: handed to the carrier, it reaches the view's observer after
// the run loop's turn; the line is laid out with the grown cell and the window is edited.
TEST_F(BodyTextSystem, AKeystrokeRelaysOutItsLineAndMarksTheWindow)
{
    ASSERT_EQ(formulas.size(), 5u);
    const auto &[index, carrier] = formulas[0];
    const double heightBefore = carrier->cell()->cellSize().height;
    const double lineBefore = view->layoutManager()
                                  ->lineFragmentRectForGlyphAtIndexEffectiveRange(index, nullptr)
                                  .size.height;
    carrier->part()->setCursorToIndex(1);
    ui::testing::drainRunLoop();
    observer.calls = 0;
    window->setDocumentEdited(false);
    ASSERT_TRUE(carrier->handleStroke(QYStroke::strokeWithUnicode(fractionStroke)));
    EXPECT_EQ(observer.calls, 0);
    EXPECT_FALSE(window->isDocumentEdited());
    ui::testing::drainRunLoop();
    EXPECT_GE(observer.calls, 1);
    EXPECT_TRUE(window->isDocumentEdited());
    const core::Rect after = view->cellFrameAtIndex(index);
    EXPECT_GT(carrier->cell()->cellSize().height, heightBefore);
    EXPECT_GE(after.size.height, carrier->cell()->cellSize().height);
    EXPECT_GE(after.maxY(), baselineAt(index) + carrier->cell()->baselineOffset() - 0.5);
    const std::vector<DrawnFormula> drawn = drawFormulas();
    ASSERT_EQ(drawn.size(), formulas.size());
    EXPECT_NEAR(drawn[0].glyphs.front().y,
                cellTop(index, *carrier) + firstBaseline(*carrier->part()), 1.0);
    EXPECT_GT(view->layoutManager()
                  ->lineFragmentRectForGlyphAtIndexEffectiveRange(index, nullptr)
                  .size.height,
              lineBefore);
}

// Titles are highlighted in light grey; the picture shows formulas, figures and the file.
TEST_F(BodyTextSystem, TitlesFiguresAndTheFileAreDrawn)
{
    ui::TextStorage *storage = view->textStorage();
    Range title;
    ASSERT_TRUE(storage->attributeAtIndexLongestEffectiveRangeInRange(
        QYSectionTitleAttributeName, 0, &title, Range(0, storage->length())));
    const QImage picture = ui::testing::snapshot(view.get(), QStringLiteral("document_textsystem"));
    const core::Rect rect = view->rectForCharacterRange(title);
    const double scale = double(picture.width()) / view->bounds().size.width;
    const QColor grey = ui::Color::lightGrayColor()->qColor();
    int greyPixels = 0, pixels = 0;
    for (int y = int(rect.origin.y * scale); y < int(rect.maxY() * scale); ++y)
        for (int x = int(rect.origin.x * scale); x < int(rect.maxX() * scale); ++x, ++pixels)
            greyPixels += picture.pixelColor(x, y).rgb() == grey.rgb();
    EXPECT_GT(greyPixels, pixels / 3) << greyPixels << " of " << pixels;

    // The figures and the file each drawn in their cells: ink of the figures' colours and
    // something other than the background in the file's icon.
    const auto cellPicture = [&](const QString &attribute) {
        std::vector<core::Rect> frames;
        for (qsizetype i = 0; i < storage->length(); ++i)
            if (storage->string().at(i) == ui::AttachmentCharacter &&
                storage->attributeAtIndex(attribute, i, nullptr))
                frames.push_back(view->cellFrameAtIndex(i));
        return frames;
    };
    const auto inked = [&](const core::Rect &frame, const QColor &colour) {
        int n = 0;
        for (int y = int(frame.origin.y * scale); y < int(frame.maxY() * scale); ++y)
            for (int x = int(frame.origin.x * scale); x < int(frame.maxX() * scale); ++x) {
                const QColor c = picture.pixelColor(x, y);
                n += colour.isValid()
                         ? std::abs(c.hue() - colour.hue()) < 12 && c.saturation() > 100
                         : c.rgb() != QColor(Qt::white).rgb();
            }
        return n;
    };
    const auto figures = cellPicture(QYFigureAttributeName);
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_GT(inked(figures[0], QColor(Qt::blue)), 100);
    EXPECT_GT(inked(figures[1], QColor(Qt::darkGreen)), 100);
    const auto files = cellPicture(QYWrapperAttributeName);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_GT(inked(files[0], QColor()), 20);
}

// Removing the link through the view: refused, nothing changes; allowed, the link leaves the
// body's links, its characters stay plain, and the view reports one change.
TEST_F(BodyTextSystem, ALinkIsRemovedThroughTheView)
{
    ui::TextStorage *storage = view->textStorage();
    Range range;
    Link *link = nullptr;
    for (qsizetype i = 0; i < storage->length() && !link; ++i)
        link = dynamic_cast<Link *>(
            storage
                ->attributeAtIndexLongestEffectiveRangeInRange(QYLinkAttributeName, i, &range,
                                                               Range(0, storage->length()))
                .get());
    ASSERT_TRUE(link);
    EXPECT_EQ(storage->string().mid(range.location, range.length), QStringLiteral("Results"));
    const auto links = [&] {
        return core::cast<core::Array>(paper->body()->valueForKey(QStringLiteral("links")));
    };
    ASSERT_TRUE(links()->containsObject(Id(link)));
    const QString text = storage->string();

    RecordingDelegate delegate;
    view->setDelegate(&delegate);
    EXPECT_FALSE(link->removeInRangeAttributedStringTextView(range, *storage, view.get()));
    EXPECT_EQ(delegate.asked, 1);
    EXPECT_TRUE(links()->containsObject(Id(link)));
    EXPECT_EQ(storage->attributeAtIndex(QYLinkAttributeName, range.location, nullptr).get(), link);
    EXPECT_EQ(delegate.changed, 0);

    delegate.allow = true;
    EXPECT_TRUE(link->removeInRangeAttributedStringTextView(range, *storage, view.get()));
    EXPECT_FALSE(links()->containsObject(Id(link)));
    EXPECT_EQ(storage->string(), text);
    for (qsizetype i = range.location; i < range.location + range.length; ++i) {
        EXPECT_FALSE(storage->attributeAtIndex(QYLinkAttributeName, i, nullptr));
        EXPECT_FALSE(storage->attributeAtIndex(ui::ForegroundColorAttributeName, i, nullptr));
    }
    EXPECT_EQ(delegate.changed, 1);
    view->setDelegate(nullptr);
}
