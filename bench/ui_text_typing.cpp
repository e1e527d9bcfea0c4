// The text view against QTextEdit. A text of 400,000 characters in paragraphs of a few
// hundred characters, with 2,000 attachments of assorted sizes and baseline offsets, is
// loaded into a text storage, laid out completely and painted once in a text view of 800
// by 900 points; then one character is typed near the middle through a key event, until the
// view has repainted (the median of 50 keystrokes at places near the middle). A QTextEdit
// in the same run loads the same text with the same fonts at the same pixel sizes and 2,000
// inline images of the same sizes, is laid out completely and painted, and takes the same
// keystrokes. Load and typing are each to take at most 1.5 times the QTextEdit figure.
#include <platform/ui/app/Application.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/LayoutManager.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextAttachmentCell.h>
#include <platform/ui/text/TextContainer.h>
#include <platform/ui/text/TextStorage.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// pieces() makes one fixed list of text runs and attachments, and both editors are filled from it:
// the text view through attributedText(), QTextEdit through a cursor and the fonts of qFontOf().
// Each measuring function times its load up to the first paint, then the keystrokes at places(),
// and returns both as Figures. TextTyping() alternates the two functions and reports medians and
// their ratios. The fonts and pieces are function statics, built on first use and shared by later
// rounds.
constexpr int TextLength = 400'000;
constexpr int Attachments = 2'000;
constexpr int Keystrokes = 50;
constexpr double Width = 800, Height = 900;

// An attachment of a given size standing a given depth below the baseline.
class BenchCell : public ui::TextAttachmentCell
{
    CORE_OBJECT(BenchCell)
public:
    BenchCell() = default;
    BenchCell(core::Size size, double depth) : _size(size), _depth(depth) {}
    core::Size cellSize() const override { return _size; }
    // The y axis points up from the baseline here, so a depth of 5 gives {0, -5} and lowers the
    // cell.
    core::Point cellBaselineOffset() const override { return {0, -_depth}; }
    void drawWithFrame(const core::Rect &frame, ui::View *) override
    {
        ui::Color::blueColor()->set();
        ui::FrameRect(frame);
    }

private:
    core::Size _size;
    double _depth = 0;
};

// One run of the text: characters in a font, or an attachment.
struct Piece
{
    // Empty for an attachment, which uses size and depth instead. A newline, if there is one, is
    // the last character.
    QString text;
    int font = 0; // index into fonts()
    core::Size size;
    double depth = 0;
    bool attachment = false;
};

struct FontChoice
{
    const char *name;
    double size;
};

// Index 0 is the body font; pieces() draws the others as 1 to 3, so the list must keep at least
// four entries.
const std::vector<FontChoice> &fonts()
{
    static const std::vector<FontChoice> list = {
        {"Helvetica", 12}, {"Helvetica-Bold", 15}, {"Times-BoldItalic", 13}, {"Courier", 12}};
    return list;
}

// The same text every run: paragraphs of 150 to 450 characters of words, now and then a
// word in another font, and attachments spread evenly.
const std::vector<Piece> &pieces()
{
    static const std::vector<Piece> list = [] {
        std::vector<Piece> out;
        // The fixed seed gives the same words, fonts and attachments in each run, so figures can
        // be compared between runs.
        QRandomGenerator random(20261217);
        static const char *words[] = {"the",    "formula", "of",      "a",     "section", "shows",
                                      "text",   "and",     "figures", "where", "each",    "line",
                                      "breaks", "at",      "its",     "width", "quillary"};
        int length = 0;
        // 400,000 / 2,000 puts an attachment every 200 characters; half of that starts them at
        // 100, then 300, and so on to 399,900.
        int nextAttachment = TextLength / Attachments / 2;
        int attachments = 0;
        while (length < TextLength) {
            const int paragraph = 150 + int(random.bounded(300));
            QString text;
            int font = 0;
            // Ends the current run in its font. It must run before the font changes or an
            // attachment is added, or the waiting text would get the wrong font or land after the
            // attachment. An empty run adds nothing.
            auto flush = [&] {
                if (!text.isEmpty())
                    out.push_back({text, font, {}, 0, false});
                text.clear();
            };
            for (int p = 0; p < paragraph && length < TextLength;) {
                // About one word in twelve takes font 1, 2 or 3; the rest use the body font.
                const int f = random.bounded(12) == 0 ? 1 + int(random.bounded(3)) : 0;
                if (f != font) {
                    flush();
                    font = f;
                }
                // The bound of 17 is the number of entries in words and must change with it.
                QString word = QString::fromLatin1(words[random.bounded(17)]) + u' ';
                text += word;
                // p counts the words of this paragraph and may pass its target by part of a word;
                // length counts the whole text, attachments and newlines included.
                p += int(word.size());
                length += int(word.size());
                // One check a word is enough: the longest word with its space is 9 characters, far
                // less than the 200 between attachments.
                if (length >= nextAttachment && attachments < Attachments) {
                    flush();
                    const double w = 8 + random.bounded(60);
                    const double h = 6 + random.bounded(36);
                    // The upper bound is exclusive, hence the + 1. A height of 6 gives a depth of
                    // 0 to 3, so at most half the cell hangs below the baseline.
                    const double depth = random.bounded(int(h / 2) + 1);
                    out.push_back({{}, 0, {w, h}, depth, true});
                    // An attachment takes one character in the text, so it counts as one here.
                    ++length;
                    ++attachments;
                    nextAttachment += TextLength / Attachments;
                }
            }
            // The newline joins the last run, in that run's font, and the flush keeps each piece
            // to one newline at most, which measureQTextEdit() relies on.
            text += u'\n';
            ++length;
            flush();
        }
        return out;
    }();
    return list;
}

core::Ref<ui::Font> fontOf(int index)
{
    return ui::Font::fontWithNameSize(QString::fromLatin1(fonts()[index].name),
                                      fonts()[index].size);
}

// The font the mirror document uses for a font: pixel size = point size, unhinted.
QFont qFontOf(int index)
{
    // Starts from the font the layer resolved, not from the name in fonts(), so QTextEdit is asked
    // for the same family, weight and slant.
    const auto font = fontOf(index);
    QFont f(font->familyName());
    f.setWeight(QFont::Weight(std::clamp(font->weight(), 100, 900)));
    f.setItalic(font->isItalic());
    // Pixels are used because a point size would be scaled by the screen's resolution: 12 points
    // become 12 pixels. The lower bound of 1 is there because Qt rejects sizes of zero or less.
    f.setPixelSize(std::max(1, int(std::lround(font->pointSize()))));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

core::Ref<core::AttributedString> attributedText()
{
    auto text = core::make<core::MutableAttributedString>();
    std::vector<core::Ref<core::Dictionary>> attributes;
    // One dictionary per font, at the font's own index, serves all the pieces in that font instead
    // of one being built for each piece.
    for (size_t i = 0; i < fonts().size(); ++i) {
        auto a = core::make<core::MutableDictionary>();
        a->setObjectForKey(fontOf(int(i)), ui::FontAttributeName);
        attributes.push_back(a);
    }
    // Brackets the thousands of appends as one edit; each beginEditing() needs its endEditing().
    text->beginEditing();
    for (const Piece &p : pieces()) {
        if (p.attachment) {
            auto attachment = core::make<ui::TextAttachment>();
            attachment->setAttachmentCell(core::make<BenchCell>(p.size, p.depth));
            text->appendAttributedString(ui::attributedStringWithAttachment(attachment));
        } else {
            text->appendAttributedString(core::AttributedString::with(p.text, attributes[p.font]));
        }
    }
    text->endEditing();
    return text;
}

// The places typed at: near the middle, a few characters apart.
std::vector<int> places(int length)
{
    std::vector<int> list;
    // The product is taken before the remainder, so the offsets run 0, 37, ... 370, then 7 for i =
    // 11. As 37 and 400 share no factor, the 50 places differ, all within 400 characters after the
    // middle.
    for (int i = 0; i < Keystrokes; ++i)
        list.push_back(length / 2 + i * 37 % 400);
    return list;
}

// Sorts its own copy. Five values give the third; fifty give the 26th, the upper of the middle
// two. The list must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// sendEvent() delivers at once and returns when the widget has handled the event, so the caller's
// clock covers the typing. It takes no ownership, so the events can live on the stack.
void pressX(QWidget *widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(widget, &release);
}

struct Figures
{
    double loadMs = 0;
    double typeMs = 0;
};

Figures measureTextView()
{
    Figures figures;
    auto window = core::make<ui::Window>(core::Rect(0, 0, Width, Height), ui::StandardWindowMask);
    auto clip = core::make<ui::View>(core::Rect(0, 0, Width, Height));
    window->contentView()->addSubview(clip);
    window->orderFront(nullptr);
    // Both loads start from the same pieces: the attributed string is made inside the clock
    // as QTextEdit's document is.
    QElapsedTimer clock;
    clock.start();
    const auto text = attributedText();
    auto view = core::make<ui::TextView>(core::Rect(0, 0, Width, Height));
    view->textContainer()->setWidthTracksTextView(true);
    clip->addSubview(view);
    view->textStorage()->setAttributedString(text);
    // Lays out the whole text inside the clock, so the load figure covers more than the visible
    // part. sizeToFit() comes after it because it needs the finished height.
    view->layoutManager()->ensureLayoutForTextContainer(view->textContainer());
    view->sizeToFit();
    // repaint() paints before it returns, where update() would leave the painting for the event
    // loop, after the clock was read.
    view->widget()->repaint();
    figures.loadMs = double(clock.nsecsElapsed()) / 1e6;

    window->makeKeyAndOrderFront(nullptr);
    window->makeFirstResponder(view.get());
    std::vector<double> times;
    const qsizetype before = view->string().size();
    for (int at : places(int(before))) {
        // Moving the caret, scrolling to it and painting the result are done before the clock
        // restarts, so the time covers the key and its repaint alone.
        view->setSelectedRange({at, 0});
        view->scrollRangeToVisible({at, 0});
        view->widget()->repaint();
        clock.restart();
        pressX(view->widget());
        view->widget()->repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    figures.typeMs = median(times);
    // Each key should add one character. If some were ignored, the median would include keystrokes
    // that did no work, so the shortfall is reported.
    if (view->string().size() != before + Keystrokes)
        std::fprintf(stderr, "the text view took %lld of %d keystrokes\n",
                     (long long)(view->string().size() - before), Keystrokes);
    window->orderOut(nullptr);
    return figures;
}

Figures measureQTextEdit()
{
    Figures figures;
    QElapsedTimer clock;
    clock.start();
    QTextEdit edit;
    edit.resize(int(Width), int(Height));
    edit.setUndoRedoEnabled(false);
    QTextDocument *doc = edit.document();
    // The default margin would narrow the lines and change where they break.
    doc->setDocumentMargin(0);
    QTextCursor cursor(doc);
    std::vector<QTextCharFormat> formats;
    for (size_t i = 0; i < fonts().size(); ++i) {
        QTextCharFormat f;
        f.setFont(qFontOf(int(i)));
        formats.push_back(f);
    }
    int image = 0;
    doc->setDefaultFont(qFontOf(0));
    // Groups all the insertions into one change, so that the layout is told once at endEditBlock()
    // and not after each piece.
    cursor.beginEditBlock();
    for (const Piece &p : pieces()) {
        if (p.attachment) {
            // A name of its own gives each picture its own resource, as each attachment has its
            // own cell.
            const QString name = QStringLiteral("bench://%1").arg(image++);
            QImage picture(int(p.size.width), int(p.size.height), QImage::Format_ARGB32);
            picture.fill(Qt::blue);
            doc->addResource(QTextDocument::ImageResource, QUrl(name), picture);
            QTextImageFormat f;
            f.setName(name);
            f.setWidth(p.size.width);
            f.setHeight(p.size.height);
            // An image takes one character in the document, which keeps positions in step with the
            // text view's.
            cursor.insertImage(f);
            continue;
        }
        // A newline becomes a paragraph break: "width \n" inserts "width ", then a new block, then
        // the empty rest.
        const qsizetype nl = p.text.indexOf(u'\n');
        if (nl < 0) {
            cursor.insertText(p.text, formats[p.font]);
        } else {
            cursor.insertText(p.text.left(nl), formats[p.font]);
            cursor.insertBlock();
            cursor.insertText(p.text.mid(nl + 1), formats[p.font]);
        }
    }
    cursor.endEditBlock();
    edit.show();
    // Qt lays out long documents in steps; asking for the size makes it finish, to match
    // ensureLayoutForTextContainer() in the other load.
    benchmark::DoNotOptimize(doc->documentLayout()->documentSize());
    edit.viewport()->repaint();
    figures.loadMs = double(clock.nsecsElapsed()) / 1e6;

    edit.activateWindow();
    edit.setFocus();
    std::vector<double> times;
    // The count includes the document's final paragraph mark, so the places differ from the text
    // view's by one character at most.
    for (int at : places(doc->characterCount())) {
        QTextCursor c(doc);
        c.setPosition(at);
        edit.setTextCursor(c);
        edit.ensureCursorVisible();
        edit.viewport()->repaint();
        clock.restart();
        // The editor takes the key, but its viewport is the widget that paints, so the repaint
        // goes there.
        pressX(&edit);
        edit.viewport()->repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    figures.typeMs = median(times);
    return figures;
}

void TextTyping(benchmark::State &state)
{
    Figures ours, theirs;
    for (auto _ : state) {
        // The median of five loads of each, alternating, against a busy machine.
        std::vector<double> loadsOurs, loadsTheirs, typeOurs, typeTheirs;
        // A slow round, such as the first, which also builds the shared pieces, does not move a
        // median of five much.
        for (int i = 0; i < 5; ++i) {
            const Figures a = measureTextView();
            const Figures b = measureQTextEdit();
            loadsOurs.push_back(a.loadMs);
            loadsTheirs.push_back(b.loadMs);
            typeOurs.push_back(a.typeMs);
            typeTheirs.push_back(b.typeMs);
        }
        // Load and typing medians are taken separately and may come from different rounds. The
        // order in the braces is that of the fields in Figures.
        ours = {median(loadsOurs), median(typeOurs)};
        theirs = {median(loadsTheirs), median(typeTheirs)};
    }
    state.counters["load_ms"] = ours.loadMs;
    state.counters["load_qtextedit_ms"] = theirs.loadMs;
    // A ratio of the two medians; below 1 means the text view was faster.
    state.counters["load_ratio"] = ours.loadMs / theirs.loadMs;
    state.counters["type_ms"] = ours.typeMs;
    state.counters["type_qtextedit_ms"] = theirs.typeMs;
    state.counters["type_ratio"] = ours.typeMs / theirs.typeMs;
    std::printf("load %.1f ms against %.1f ms: %.2f (target at most 1.5)\n", ours.loadMs,
                theirs.loadMs, ours.loadMs / theirs.loadMs);
    std::printf("keystroke %.2f ms against %.2f ms: %.2f (target at most 1.5)\n", ours.typeMs,
                theirs.typeMs, ours.typeMs / theirs.typeMs);
}

} // namespace

CORE_DEFINE_CLASS(BenchCell, ui::TextAttachmentCell, "TextTypingBenchCell") {}

// The body already repeats its measurements five times, so it runs once; otherwise the library
// would choose its own number of repeats.
BENCHMARK(TextTyping)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Replaces any platform set by the caller, so no display is needed. It must come before the
    // application is created, when Qt reads it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application::sharedApplicationWithArguments(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui::Application::shutDown();
    return 0;
}
