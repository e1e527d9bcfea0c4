// Stored texts with formulas, figures and attached files woken with a document's count centre
// and stored again on the real server; the keystroke road from a stroke to the stored MathML;
// and the stored rows that must come through a save unharmed (formulas the reader refuses,
// another body's properties named by typed text).
#include "CarrierTexts.h"

#include <document/carriers/FigureCarrier.h>
#include <document/carriers/FormulaCarrier.h>
#include <document/carriers/FormulaCell.h>
#include <document/carriers/FormulaRelayoutProtocol.h>
#include <document/carriers/WrapperCarrier.h>
#include <document/model/Body.h>
#include <document/model/Book.h>
#include <document/model/Document.h>
#include <document/model/Figure.h>
#include <document/model/Formula.h>
#include <document/model/Wrapper.h>
#include <document/numbering/CountCenter.h>
#include <document/testing/ContentFixtures.h>
#include <document/testing/CarrierTesting.h>
#include <document/testing/DocumentFixture.h>
#include <document/text/TextAttributeNames.h>

#include <formula/parts/ExpressionPart.h>
#include <formula/strokes/QYStroke.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/graphics/TestFontScope.h>
#include <platform/ui/text/ParagraphStyle.h>
#include <platform/ui/text/TextAttachment.h>

#include <tests/support/LogCapture.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <map>

using namespace documenttest;
using namespace carriertest;
using namespace tessaline;
using core::Range;

namespace {

// The preferred name is what the tests read back through preferredFilename to tell which row's
// file they were given, so each file gets a telling name of its own.
Ref<ui::FileWrapper> fileNamed(const QString &name, const QByteArray &bytes)
{
    auto file = ui::FileWrapper::initRegularFileWithContents(core::Data::with(bytes));
    file->setPreferredFilename(name);
    return file;
}

// A single empty page, 20 by 10 points. The Ghostscript test derives its own file by replacing the
// text "0 0 20 10" in these bytes, so the media box must keep exactly this spelling; otherwise the
// replacement would find nothing and both files would have the same content.
QByteArray smallPdf()
{
    return QByteArrayLiteral("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                             "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                             "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 20 10]>>endobj\n"
                             "trailer<</Root 1 0 R>>\n%%EOF\n");
}

// This process's children running Ghostscript, running or ended: a child is reaped only
// through the run loop, so one started since it last ran is still listed.
int ghostscriptChildren()
{
    int found = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    // The listing also holds directories that are not processes. Those without a stat file fail to
    // open and are skipped, as is a process that ends between the listing and the open. The entry
    // "." leads to the system-wide /proc/stat, which has no parentheses and is dropped by the
    // check further down.
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold blanks and parentheses.
        const QString line = QString::fromUtf8(stat.readAll());
        // The first opening and the last closing parenthesis enclose the whole name even when the
        // name itself holds a closing one.
        const qsizetype open = line.indexOf(u'('), close = line.lastIndexOf(u')');
        if (open < 0 || close < open)
            continue;
        // Skipping the parenthesis and the blank after it leaves the state as field 0 and the
        // parent's id as field 1: "41 (gs) S 7 ..." gives "S", "7" and so on, a match when this
        // process is 7.
        const QStringList rest = line.mid(close + 2).split(u' ');
        // Only direct children count, and the name must be exactly "gs". The state in field 0 is
        // not looked at, which is why a child that has ended but is not yet reaped still counts.
        if (rest.size() > 1 && rest[1] == self && line.mid(open + 1, close - open - 1) == "gs")
            ++found;
    }
    return found;
}

class BodyRoundTrip : public LiveDocuments
{
protected:
    // A member, so the scope opens before each test's body and closes after it; googletest builds
    // a new fixture for every test. Font names and cell sizes are compared below.
    ui::TestFontScope fonts;
};

} // namespace

TEST_F(BodyRoundTrip, StoredTextsWakeAndStoreBack)
{
    Context context(model);
    auto document = makeFixtureDocument(*context, 1);
    auto body = document->body();
    auto formula = addProperty<Formula>(*context, *body, QStringLiteral("Formula"));
    auto figure = addProperty<Figure>(*context, *body, QStringLiteral("Figure"));
    figure->setFileWrapper(fileNamed(QStringLiteral("figure.pdf"), smallPdf()));
    // This figure gets no file, so the case of two adjacent figures puts one with a file beside
    // one without.
    auto second = addProperty<Figure>(*context, *body, QStringLiteral("Figure"));
    auto wrapper = addProperty<Wrapper>(*context, *body, QStringLiteral("Wrapper"));
    wrapper->setFileWrapper(fileNamed(QStringLiteral("notes.txt"), "notes"));
    // Saved before the texts are filled in, so that the keys they name belong to stored rows.
    context->saveChanges();
    // Takes its text by value because replace changes it in place: the table keeps its
    // placeholders, and one entry can be expanded once to store it and again to compare.
    const auto withKeys = [&](QString text) {
        return text.replace(QStringLiteral("%F"), keyOf(formula))
            .replace(QStringLiteral("%G"), keyOf(figure))
            .replace(QStringLiteral("%H"), keyOf(second))
            .replace(QStringLiteral("%W"), keyOf(wrapper));
    };

    const struct
    {
        const char *name;
        QString stored;
        QString woken;
        // Set only for the bare formula element, which comes back in its long form with
        // isNumbered=0 and still without a propertyId.
        QString storedBack; // empty: the stored text
    } cases[] = {
        {"numbered formula alone on its line",
         "a\n<formula propertyId=%F isNumbered=1><apply><eq/><ci>x</ci><cn>1</cn></apply>"
         "</formula>\nb",
         u"a\n\uFFFC\t\t(1)\nb"_qs,
         {}},
        {"numbered formula among words: no label",
         "a <formula propertyId=%F isNumbered=1><ci>x</ci></formula> b",
         u"a \uFFFC b"_qs,
         {}},
        {"empty element", "<formula/>", u"\uFFFC"_qs, "<formula isNumbered=0></formula>"},
        {"formula ending the text",
         "x <formula propertyId=%F isNumbered=0><ci>y</ci></formula>",
         u"x \uFFFC"_qs,
         {}},
        {"two adjacent figures",
         "<figure propertyId=%G captionPosition=0 figureBoxed=0></figure><figure propertyId=%H "
         "placementOptions=!ht figureOptions= captionPosition=2 captionWidth=5cm "
         "figureBoxed=1></figure>",
         u"\uFFFC\uFFFC"_qs,
         {}},
        {"wrapper", "see <wrapper propertyId=%W></wrapper>.", u"see \uFFFC."_qs, {}},
        // Each woken beside an element woken before it, the wrapper ending the text.
        {"neighbours",
         "<figure propertyId=%G captionPosition=0 figureBoxed=0></figure><formula "
         "propertyId=%F isNumbered=0><ci>y</ci></formula><wrapper propertyId=%W></wrapper>",
         u"\uFFFC\uFFFC\uFFFC"_qs,
         {}},
    };
    for (const auto &c : cases) {
        // Each case replaces the whole text of the same body, while the four property rows are
        // shared by all the cases.
        body->setString(withKeys(c.stored));
        const auto woken = body->attributedStringWithCountCenterPropertyObserver(
            document->countCenter().get(), nullptr);
        EXPECT_EQ(woken->string(), c.woken) << c.name;
        // The carriers, not the characters, hold what is written here: the plain string has lost
        // every tag and attribute, so the elements must be rebuilt from the attributes of the
        // woken text.
        body->setAttributedString(*woken);
        EXPECT_EQ(body->string(), withKeys(c.storedBack.isEmpty() ? c.stored : c.storedBack))
            << c.name;
    }

    // The woken figure shows the Figure's file; the second keeps its options.
    body->setString(withKeys(cases[4].stored));
    // Index 4 is the case of two adjacent figures. Adding or moving a case above it shifts that
    // index, and the checks below would then look at another text.
    const auto woken = body->attributedString();
    // With one character per carrier, the first figure sits at index 0 and the second at index 1.
    auto *first = carrierAt<FigureCarrier>(*woken, QYFigureAttributeName, 0);
    auto *next = carrierAt<FigureCarrier>(*woken, QYFigureAttributeName, 1);
    ASSERT_TRUE(first && next);
    EXPECT_EQ(first->figure().get(), figure.get());
    EXPECT_EQ(first->fileWrapper()->preferredFilename(), QStringLiteral("figure.pdf"));
    // An attribute written with nothing after the equals sign reads as a present but empty string,
    // not as an absent one. The difference must survive, since the second figure stores back
    // "figureOptions=" while the first, which never had it, must not gain it.
    EXPECT_EQ(next->figureOptions(), std::optional<QString>(QString()));
    EXPECT_EQ(next->placementOptions(), std::optional<QString>(QStringLiteral("!ht")));
    EXPECT_EQ(next->captionPosition(), 2);
    EXPECT_EQ(next->figureBoxed(), 1);
    // The figure's character carries a paragraph style although the stored text says nothing of
    // one.
    EXPECT_TRUE(woken->attributeAtIndex(ui::ParagraphStyleAttributeName, 0, nullptr));
}

TEST_F(BodyRoundTrip, AKeystrokeReachesTheStoredMathml)
{
    Context context(model);
    auto document = makeFixtureDocument(*context, 1);
    auto body = document->body();
    auto formula = addProperty<Formula>(*context, *body, QStringLiteral("Formula"));
    context->saveChanges();
    body->setString(QStringLiteral("<formula propertyId=%1 isNumbered=0><ci>x</ci></formula>")
                        .arg(keyOf(formula)));
    const auto woken = body->attributedString();
    auto *carrier = carrierAt<FormulaCarrier>(*woken, QYFormulaAttributeName, 0);
    ASSERT_TRUE(carrier);
    // Work queued by the waking runs out before the observer is attached, so it cannot be mistaken
    // for the effect of a stroke.
    drainRunLoop();
    RelayoutObserver observer;
    carrier->setObserver(&observer);
    const core::Size before = carrier->cell()->cellSize();
    // The formula holds a single part, so index 1 is the place after the x, and the strokes below
    // extend "x" to "x+y".
    carrier->part()->setCursorToIndex(1);
    drainRunLoop();
    // Placing the cursor may itself have caused notices. They are drained and dropped so that the
    // list holds only what the strokes bring about.
    observer.calls.clear();
    // Both strokes are handled before the run loop turns again. A drain between them would split
    // them over two turns, and the count of one edited notice would no longer describe the same
    // thing.
    EXPECT_TRUE(carrier->handleStroke(QYStroke::strokeWithUnicode(u'+')));
    EXPECT_TRUE(carrier->handleStroke(QYStroke::strokeWithUnicode(u'y')));
    drainRunLoop();
    // The two strokes of one turn of the run loop: one edited notice (the row's notice of its
    // changed child follows in a later turn, with the size valid), the cell grown with the row.
    ASSERT_FALSE(observer.calls.empty());
    // Each recorded call pairs the carrier with a flag, true for an edited notice. Only those are
    // counted, so later notices with the flag false do not upset the result.
    EXPECT_EQ(std::count_if(observer.calls.begin(), observer.calls.end(),
                            [](const auto &call) { return call.second; }),
              1);
    // The edited notice must also come first, ahead of any notice that only reports a new size.
    EXPECT_EQ(observer.calls.front(), std::make_pair(carrier, true));
    EXPECT_GT(carrier->cell()->cellSize().width, before.width);
    // The cell keeps its own size and baseline for the text layout; after the drain both must
    // agree with those of the formula's part, the size once it is converted by toSize.
    EXPECT_EQ(carrier->cell()->cellSize(), carrier->part()->size().toSize());
    EXPECT_EQ(carrier->cell()->baselineOffset(), carrier->part()->baselineOffset());
    // The same woken text is stored without being woken again: the strokes changed the carrier it
    // holds, so the edit is already in it.
    body->setAttributedString(*woken);
    EXPECT_EQ(body->string(), QStringLiteral("<formula propertyId=%1 isNumbered=0>%2</formula>")
                                  .arg(keyOf(formula), carrier->part()->mathml()));
    // The comparison above takes its expected text from the part itself and would hold for a part
    // that ignored the strokes. This check ties the result to the typed y.
    EXPECT_TRUE(carrier->part()->mathml().contains(QLatin1String("<ci>y</ci>")))
        << carrier->part()->mathml().toStdString();
}

// The reader refuses MathML nested too deeply: the formula shows empty, but its stored text
// comes back unchanged until the user types into it.
TEST_F(BodyRoundTrip, ARefusedFormulaIsStoredBackUntilTypedInto)
{
    Context context(model);
    auto document = makeFixtureDocument(*context, 1);
    auto body = document->body();
    auto formula = addProperty<Formula>(*context, *body, QStringLiteral("Formula"));
    context->saveChanges();
    // The x ends up inside 1100 nested applications of minus. The closing tags match the opening
    // ones in number, so the text is well formed and its depth is the only ground for refusing it.
    QString deep;
    for (int i = 0; i < 1100; ++i)
        deep += QStringLiteral("<apply><minus/>");
    deep += QStringLiteral("<ci>x</ci>");
    for (int i = 0; i < 1100; ++i)
        deep += QStringLiteral("</apply>");
    const QString stored = QStringLiteral("a <formula propertyId=%1 isNumbered=0>%2</formula> b")
                               .arg(keyOf(formula), deep);
    body->setString(stored);
    Ref<core::MutableAttributedString> woken;
    {
        // The capture covers the waking alone. One refused formula must give one message, not one
        // for each level.
        LogCapture log;
        woken = body->attributedString();
        EXPECT_EQ(log.count(QStringLiteral("Formula nested too deeply")), 1)
            << log.lines().join(u'\n').toStdString();
    }
    // The text before the formula, "a ", takes indices 0 and 1, so the carrier is at 2.
    auto *carrier = carrierAt<FormulaCarrier>(*woken, QYFormulaAttributeName, 2);
    ASSERT_TRUE(carrier);
    EXPECT_EQ(carrier->part()->numberOfParts(), 0);
    // Stored while the part is still empty. Writing the part's own MathML here would wipe out the
    // user's formula, so the carrier must give back the text it was woken from.
    body->setAttributedString(*woken);
    EXPECT_EQ(body->string(), stored);

    // An empty part has no cursor place other than index 0.
    carrier->part()->setCursorToIndex(0);
    EXPECT_TRUE(carrier->handleStroke(QYStroke::strokeWithUnicode(u'z')));
    drainRunLoop();
    // The first stroke ends the protection of the refused text: from here on the part's MathML is
    // stored, and the 1100 levels are replaced by what was typed.
    body->setAttributedString(*woken);
    EXPECT_EQ(body->string(), QStringLiteral("a <formula propertyId=%1 isNumbered=0>%2</formula> b")
                                  .arg(keyOf(formula), carrier->part()->mathml()));
    EXPECT_TRUE(carrier->part()->mathml().contains(QLatin1String("z")));
}

// Text typed into body B that names body A's figure, formula or attached file gets new rows;
// A keeps its own, unchanged.
TEST_F(BodyRoundTrip, AnotherBodysPropertiesStayWhereTheyBelong)
{
    // Plain strings, so the keys outlive the first context and can name the same rows in the later
    // ones.
    QString figureKey, formulaKey, wrapperKey, otherBody, ownBody;
    {
        Context context(model);
        auto a = insertSection(*context, QStringLiteral("A"))->body();
        auto figure = addProperty<Figure>(*context, *a, QStringLiteral("Figure"));
        figure->setFileWrapper(fileNamed(QStringLiteral("a.pdf"), smallPdf()));
        auto formula = addProperty<Formula>(*context, *a, QStringLiteral("Formula"));
        auto wrapper = addProperty<Wrapper>(*context, *a, QStringLiteral("Wrapper"));
        wrapper->setFileWrapper(fileNamed(QStringLiteral("a.txt"), "a"));
        auto b = insertSection(*context, QStringLiteral("B"))->body();
        context->saveChanges();
        figureKey = keyOf(figure);
        formulaKey = keyOf(formula);
        wrapperKey = keyOf(wrapper);
        otherBody = keyOf(b);
        ownBody = keyOf(a);
    }
    // Opened ahead of the second context; the mark set just before the save then narrows the
    // counts to that save's statements.
    StatementLog statements;
    {
        Context context(model);
        // B is fetched into a new context, so its properties and those of A have to be looked up
        // in the store rather than found among objects left over from the setup.
        auto b = fetch<Body>(*context, QStringLiteral("Body"), keyNumber(otherBody));
        ASSERT_TRUE(b);
        // The text is stored in B while all three keys are those of A's rows.
        b->setString(QStringLiteral("<figure propertyId=%1 captionPosition=0 figureBoxed=0>"
                                    "</figure><formula propertyId=%2 isNumbered=0><ci>q</ci>"
                                    "</formula><wrapper propertyId=%3></wrapper>")
                         .arg(figureKey, formulaKey, wrapperKey));
        Ref<core::MutableAttributedString> woken;
        {
            LogCapture log;
            woken = b->attributedString();
            // One message for each foreign key, naming the key, its owner and the body being
            // woken, in that order: with property 7 of body 3 in body 4, "Property 7 belongs to
            // body 3, not to body 4; a new one is made".
            for (const QString &key : {figureKey, formulaKey, wrapperKey})
                EXPECT_EQ(log.count(QStringLiteral("Property %1 belongs to body %2, not to body "
                                                   "%3; a new one is made")
                                        .arg(key, ownBody, otherBody)),
                          1)
                    << log.lines().join(u'\n').toStdString();
        }
        auto *figureCarrier = carrierAt<FigureCarrier>(*woken, QYFigureAttributeName, 0);
        ASSERT_TRUE(figureCarrier && figureCarrier->figure());
        // The carrier must hold the newly made figure. Were it to hold A's, editing the figure in
        // B would change A's as well.
        EXPECT_NE(keyOf(figureCarrier->figure()), figureKey);
        // Storing the woken text puts the keys of the new rows into B's text in place of A's. It
        // has to precede the save, which then writes the rows and the text together.
        b->setAttributedString(*woken);
        statements.mark();
        context->saveChanges();
        // The three new rows, and B's text naming them.
        EXPECT_EQ(statements.count(QStringLiteral("INSERT INTO \"PROPERTY\"")), 3);
        const QStringList text = statements.starting({QStringLiteral("UPDATE \"BODY\"")});
        // Asserted rather than expected, because the next check reads the first entry of the list.
        ASSERT_EQ(text.size(), 1);
        EXPECT_TRUE(text[0].contains(QLatin1String("<wrapper propertyId=")))
            << text[0].toStdString();
        // No update may address one of A's rows. The condition is looked for with and without a
        // blank after the equals sign, so the check does not depend on how the statement is
        // spaced.
        for (const QString &line : statements.starting({QStringLiteral("UPDATE")}))
            for (const QString &key : {figureKey, formulaKey, wrapperKey})
                EXPECT_FALSE(line.contains(QStringLiteral("= ") + key) ||
                             line.contains(QStringLiteral("=") + key))
                    << line.toStdString();
    }
    // A third context reads A's rows back from the store, so the checks below see what was saved
    // and not what the second context still held.
    Context context(model);
    auto figure = fetch<Figure>(*context, QStringLiteral("Figure"), keyNumber(figureKey));
    ASSERT_TRUE(figure);
    EXPECT_EQ(keyOf(figure->owningBody()), ownBody);
    EXPECT_EQ(figure->fileWrapper()->preferredFilename(), QStringLiteral("a.pdf"));
    EXPECT_EQ(keyOf(fetch<Formula>(*context, QStringLiteral("Formula"), keyNumber(formulaKey))
                        ->owningBody()),
              ownBody);
    EXPECT_EQ(keyOf(fetch<Wrapper>(*context, QStringLiteral("Wrapper"), keyNumber(wrapperKey))
                        ->owningBody()),
              ownBody);
}

// The generated document, saved and fetched into a second context: every element of its stored
// texts wakes to its carrier or link, and the texts store back byte for byte.
TEST_F(BodyRoundTrip, AGeneratedDocumentWakesAndStoresBack)
{
    // Only the key and the generator's counts leave the first context; the document itself is
    // fetched anew below.
    QString documentKey;
    GeneratedContent made;
    {
        Context context(model);
        auto document = makeContentDocument(*context, 12, &made);
        ASSERT_TRUE(document);
        context->saveChanges();
        ASSERT_FALSE(context->hasChanges());
        documentKey = keyOf(document);
    }
    // 12 x (3 inline + 1 display) + one array of three; 4 figures; one attached file.
    EXPECT_EQ(made.formulas, 51);
    // One display formula in each of the 12 sections and the three of the array: 12 + 3 = 15. The
    // inline ones carry no number.
    EXPECT_EQ(made.numberedFormulas, 15);
    EXPECT_EQ(made.figures, 4);
    EXPECT_EQ(made.wrappers, 1);
    EXPECT_EQ(made.citations, 24);
    EXPECT_EQ(made.references, 24);
    EXPECT_EQ(made.footnotes, 2);

    Context context(model);
    auto document = fetch<Document>(*context, QStringLiteral("Document"), keyNumber(documentKey));
    ASSERT_TRUE(document);
    std::map<QString, int> carriers;
    // Holds each body together with its text as it was before waking, since storing the woken text
    // overwrites the original.
    std::vector<std::pair<Ref<Body>, QString>> stored;
    const auto sections = sectionsInReadingOrder(*document);
    ASSERT_EQ(sections.size(), 12u);
    for (const auto &section : sections) {
        auto body = section->body();
        stored.emplace_back(body, body->string());
        // A new capture for each section, so a failure shows only that section's messages. A
        // refused formula or a property made anew would both leave a line here.
        LogCapture log;
        const auto woken = body->attributedStringWithCountCenterPropertyObserver(
            document->countCenter().get(), nullptr);
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
        // A tag that no carrier took over would be left in the string as plain text, starting with
        // this character.
        EXPECT_FALSE(woken->string().contains(u'<')) << woken->string().toStdString();
        for (const QString &name : {QYFormulaAttributeName, QYFigureAttributeName,
                                    QYWrapperAttributeName, QYLinkAttributeName})
            woken->enumerateAttributeInRange(name, Range(0, woken->length()),
                                             [&](const Id &value, Range, bool *) {
                                                 // The enumeration also visits stretches without the
                                                 // attribute, where the value is null; these must not
                                                 // be counted.
                                                 if (value)
                                                     ++carriers[name];
                                             });
        body->setAttributedString(*woken);
    }
    EXPECT_EQ(carriers[QYFormulaAttributeName], made.formulas);
    EXPECT_EQ(carriers[QYFigureAttributeName], made.figures);
    EXPECT_EQ(carriers[QYWrapperAttributeName], made.wrappers);
    // Citations, references and footnotes share one link attribute, so they can only be checked as
    // a sum: 24 + 24 + 2 = 50.
    EXPECT_EQ(carriers[QYLinkAttributeName], made.citations + made.references + made.footnotes);
    // Compared only after every section has been stored, so a store that disturbed another
    // section's text would show as well.
    for (const auto &[body, text] : stored)
        EXPECT_EQ(body->string(), text);

    // The whole text: each title in the bold face of its level (21 points at level 0, three
    // fewer a level down), the text below it plain.
    const auto whole =
        document->attributedStringForLevelIncludeTitlePropertyObserver(0, true, nullptr);
    // Each search text joins a title to the first words below it, so it finds the heading itself
    // and not a mention of the section elsewhere. The sizes follow 21 - 3 x level: section 3, at
    // level 3, gets 12. That equals the size of the plain text, so there only the face tells the
    // two apart.
    const struct
    {
        QString text;
        const char *font;
        double size;
    } titles[] = {{QStringLiteral("Fixture document"), "Helvetica-Bold", 21},
                  {QStringLiteral("Section 1We begin"), "Helvetica-Bold", 18},
                  {QStringLiteral("Section 2We begin"), "Helvetica-Bold", 15},
                  {QStringLiteral("Section 3We begin"), "Helvetica-Bold", 12},
                  {QStringLiteral("We begin section 3"), "Helvetica", 12}};
    for (const auto &f : titles) {
        const qsizetype at = whole->string().indexOf(f.text);
        // A text that is not found gives -1, which must not reach the attribute lookup below.
        ASSERT_GE(at, 0) << f.text.toStdString();
        const auto font =
            core::cast<ui::Font>(whole->attributeAtIndex(ui::FontAttributeName, at, nullptr));
        ASSERT_TRUE(font) << f.text.toStdString();
        EXPECT_EQ(font->fontName(), QLatin1String(f.font)) << f.text.toStdString();
        EXPECT_EQ(font->pointSize(), f.size) << f.text.toStdString();
    }
}

// Waking a body shows no figure yet: Ghostscript renders a PDF figure only once its cell's
// size is asked, beside the run loop.
TEST_F(BodyRoundTrip, WakingAPdfFigureStartsNoGhostscriptUntilItsSizeIsAsked)
{
    Context context(model);
    auto document = makeFixtureDocument(*context, 1);
    auto body = document->body();
    auto figure = addProperty<Figure>(*context, *body, QStringLiteral("Figure"));
    // Content of its own: renderings are kept per content for the process.
    figure->setFileWrapper(
        fileNamed(QStringLiteral("lazy.pdf"), smallPdf().replace("0 0 20 10", "0 0 21 11")));
    context->saveChanges();
    body->setString(QStringLiteral("<figure propertyId=%1 captionPosition=0 figureBoxed=0>"
                                   "</figure>")
                        .arg(keyOf(figure)));
    // Reaps children that ended earlier in this process, which would otherwise still be listed and
    // spoil the starting count of zero.
    drainRunLoop();
    ASSERT_EQ(ghostscriptChildren(), 0);

    const auto woken = body->attributedStringWithCountCenterPropertyObserver(
        document->countCenter().get(), nullptr);
    auto *carrier = carrierAt<FigureCarrier>(*woken, QYFigureAttributeName, 0);
    ASSERT_TRUE(carrier && carrier->attachmentCell());
    // The carrier and its cell exist by now, yet neither may have started a rendering.
    EXPECT_EQ(ghostscriptChildren(), 0);

    (void)carrier->attachmentCell()->cellSize();
    // Counted before the run loop turns again. Even a child that has already ended is still
    // listed, so the result does not depend on how fast Ghostscript is.
    EXPECT_EQ(ghostscriptChildren(), 1);
    const QDeadlineTimer deadline(120'000);
    // Running the loop is what gets the child reaped, so waiting without it would never see the
    // count fall. The limit is two minutes, and the wait also leaves no child behind for a later
    // test.
    EXPECT_TRUE(core::RunLoop::currentRunLoop()->runUntil(
        [&] { return ghostscriptChildren() == 0; }, deadline));
}

// The generated book: the sections go to the chapters in turn and are filled in reading
// order, chapter by chapter; every stored text wakes to carriers and links alone.
TEST_F(BodyRoundTrip, AGeneratedBookFillsItsChaptersInReadingOrder)
{
    Context context(model);
    GeneratedContent made;
    auto book = makeContentBook(*context, 5, 10, &made);
    ASSERT_TRUE(book);
    context->saveChanges();
    EXPECT_FALSE(context->hasChanges());
    ASSERT_EQ(made.sections.size(), 10u);
    // Sections 2, 5 and 8 of the reading order hold figures, 6 an attached file, 9 an array.
    EXPECT_EQ(made.formulas, 10 * 4 + 3);
    EXPECT_EQ(made.figures, 3);
    EXPECT_EQ(made.wrappers, 1);
    const auto chapters = core::cast<core::Array>(book->valueForKey(QStringLiteral("chapters")));
    ASSERT_TRUE(chapters);
    // Ten sections dealt out over five chapters leave two in each.
    ASSERT_EQ(chapters->count(), 5);
    for (const Id &chapter : *chapters) {
        const auto rows = core::cast<core::Array>(
            core::cast<FBObject>(chapter)->valueForKey(QStringLiteral("chapter_sections")));
        // A chapter without the relation counts as 0 and fails the comparison instead of being
        // dereferenced.
        EXPECT_EQ(rows ? rows->count() : 0, 2);
    }
    // Chapter 1 holds sections 1 and 6 of the outline.
    EXPECT_EQ(made.sections[0]->titleBody()->string(), QStringLiteral("Section 1"));
    // Dealing in turn gives chapter 1 the outline sections 1 and 6, as 6 comes round again after
    // five chapters. Section 6 is therefore second in reading order.
    EXPECT_EQ(made.sections[1]->titleBody()->string(), QStringLiteral("Section 6"));
    // Titles count by the outline but body texts by the reading order, so the section titled 6
    // begins with "section 2". The blank at the end keeps a number such as 20 from matching.
    EXPECT_TRUE(
        made.sections[1]->body()->string().startsWith(QStringLiteral("We begin section 2 ")));
    for (const auto &section : made.sections) {
        LogCapture log;
        // Woken without a count centre, unlike the generated document's sections; this too must
        // leave neither log lines nor tags.
        const auto woken = section->body()->attributedString();
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
        EXPECT_FALSE(woken->string().contains(u'<')) << woken->string().toStdString();
    }
}
