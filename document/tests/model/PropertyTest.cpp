// Formulas, figures and attached files: link texts and labels, files and their converted
// forms, LaTeX references from the settings, movies in the private temporary folder.
#include <document/model/Figure.h>
#include <document/model/Formula.h>
#include <document/model/Link.h>
#include <document/model/Wrapper.h>
#include <document/numbering/CountCenter.h>
#include <document/settings/FBUserDefaults.h>
#include <document/settings/FactorySettings.h>
#include <document/testing/DocumentFixtures.h>
#include <document/testing/InstalledSettings.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>

#include <tests/support/Printers.h>

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tessaline;
using core::Id;
using core::Ref;
using documenttesting::InstalledSettings;

namespace {

// Builds an object of the named entity under the given primary key, without any editing context
// being passed in. The key matters where it becomes visible: key 7 gives the label "figure7" in
// the LaTeX test.
template <class T> Ref<T> make(const char *entity, long long key)
{
    return documenttesting::detached<T>(QString::fromLatin1(entity), key);
}

// Wraps bytes in a regular file held in memory and gives it only a preferred name; nothing is
// written to disk here. The default contents are no real PDF or GIF, so a figure that reports such
// a type must have judged it by the name.
Ref<ui::FileWrapper> file(const QString &name, const QByteArray &contents = "contents")
{
    auto wrapper = ui::FileWrapper::initRegularFileWithContents(core::Data::with(contents));
    wrapper->setPreferredFilename(name);
    return wrapper;
}

} // namespace

TEST(Property, AFormulaLinkShowsItsNumberFromTheCountCentre)
{
    auto formula = make<Formula>("Formula", 5);
    auto link = make<Link>("Reference", 1);
    // The text is five characters long: "Eq.", a space and a one-character placeholder at index 4.
    // Only that last character may carry the two label attributes, since filling later replaces
    // exactly this range.
    const auto text = formula->attributedLinkRepresentationWithLink(link.get());
    ASSERT_EQ(text->string(), "Eq.  ");
    for (qsizetype i = 0; i < text->length(); ++i) {
        const bool last = i == text->length() - 1;
        EXPECT_EQ(text->attributeAtIndex(QYLabelAttributeName, i, nullptr).get(),
                  last ? formula.get() : nullptr)
            << i;
        EXPECT_EQ(text->attributeAtIndex(QYLabelSpaceAttributeName, i, nullptr).get(),
                  last ? formula.get() : nullptr)
            << i;
    }

    // The centre is made straight from a primary key, so no document object is needed for it.
    auto center = CountCenter::initWithPrimaryKey(core::Number::withInt(7300001));
    const struct
    {
        CountCenter *center;
        const char *expected;
    } cases[] = {{center.get(), "Eq. 1"}, {nullptr, "Eq. ???"}};
    for (const auto &c : cases) {
        // Filling changes the string in place, so each case works on its own copy and the
        // placeholder in the original text stays intact.
        auto filled = core::cast<core::MutableAttributedString>(text->mutableCopy());
        // Starting at -1 makes it visible if the call leaves the length unwritten.
        qsizetype length = -1;
        formula->fillLabelInRangeAttributedStringCountCenterLength(core::Range(4, 1), *filled,
                                                                   c.center, &length);
        EXPECT_EQ(filled->string(), c.expected);
        EXPECT_EQ(length, filled->length() - 4);
        // The label takes the placeholder's attributes.
        EXPECT_EQ(filled->attributeAtIndex(QYLabelAttributeName, 4, nullptr).get(), formula.get());
    }
    // The figure's placeholder belongs to the link, which hands the filling on.
    auto figure = make<Figure>("Figure", 6);
    // "Figure" and a space fill indexes 0 to 6, so the placeholder stands at index 7.
    const auto figureText = figure->attributedLinkRepresentationWithLink(link.get());
    EXPECT_EQ(figureText->string(), "Figure  ");
    EXPECT_EQ(figureText->attributeAtIndex(QYLabelAttributeName, 7, nullptr).get(), link.get());
    EXPECT_FALSE(figureText->attributeAtIndex(QYLabelSpaceAttributeName, 7, nullptr));
}

TEST(Property, ANewFileClearsTheConvertedForms)
{
    auto figure = make<Figure>("Figure", 8);
    figure->takeValueForKey(core::Data::with("%PDF"), QStringLiteral("pdf"));
    figure->takeValueForKey(core::Data::with("%!PS"), QStringLiteral("eps"));
    // Both converted forms were set beforehand, so finding them empty afterwards shows that this
    // call dropped them. They belonged to the former file and would otherwise be taken for forms
    // of the new one.
    figure->setFileWrapper(file(QStringLiteral("fig.pdf")));
    EXPECT_FALSE(figure->valueForKey(QStringLiteral("pdf")));
    EXPECT_FALSE(figure->valueForKey(QStringLiteral("eps")));
    EXPECT_TRUE(figure->isPDF());

    // Another figure of the same data makes its own wrapper from it.
    const struct
    {
        const char *name;
        bool pdf, gif;
    } names[] = {{"fig.pdf", true, false},
                 {"FIG.Pdf", true, false},
                 {"anim.gif", false, true},
                 {"pdf", false, false},
                 {"fig.png", false, false}};
    // The type follows from the extension, whatever its case: "FIG.Pdf" counts as PDF, while a
    // file called just "pdf" has no extension and does not.
    for (const auto &n : names) {
        auto stored = make<Figure>("Figure", 9);
        // Only the serialized "data" is set, so the wrapper asked for below has to be rebuilt from
        // it, including its preferred name.
        stored->takeValueForKey(file(QString::fromLatin1(n.name))->serializedRepresentation(),
                                QStringLiteral("data"));
        ASSERT_TRUE(stored->fileWrapper()) << n.name;
        EXPECT_EQ(stored->fileWrapper()->preferredFilename(), n.name);
        EXPECT_EQ(stored->isPDF(), n.pdf) << n.name;
        EXPECT_EQ(stored->isGIF(), n.gif) << n.name;
    }
    // Without data there is no wrapper, and the question about the type still has to be answered
    // with false.
    auto empty = make<Figure>("Figure", 10);
    EXPECT_FALSE(empty->fileWrapper());
    EXPECT_FALSE(empty->isPDF());
}

TEST(Property, LaTeXReferencesComeFromTheSettings)
{
    auto figure = make<Figure>("Figure", 7);
    auto formula = make<Formula>("Formula", 7);
    {
        // The block limits these settings to the two checks inside it, before a different set is
        // installed below.
        InstalledSettings factory(latexPageFactoryValues());
        EXPECT_EQ(core::textOf(figure->latexLinkRepresentation()),
                  "Figure \\ref{figure7}{ on page \\pageref{figure7}}");
        EXPECT_EQ(core::textOf(formula->latexLinkRepresentation()), "Eq. \\ref{formula7}");
    }
    InstalledSettings job(core::Dictionary::with(
        {{QStringLiteral("latex_figureLabel"), core::str(QStringLiteral("Abb.~<ref>"))}}));
    // The "<ref>" in the configured label is replaced by a \ref to the figure's own label, so
    // "Abb.~<ref>" gives "Abb.~\ref{figure7}"; the rest of the text is kept as it stands.
    EXPECT_EQ(core::textOf(figure->latexLinkRepresentation()), "Abb.~\\ref{figure7}");
    EXPECT_FALSE(make<Wrapper>("Wrapper", 7)->latexLinkRepresentation());
}

TEST(Property, AMovieShownInPlaceIsWrittenToThePrivateTemporaryFolder)
{
    const QString folder = core::InstallPaths::temporaryFolder();
    ASSERT_FALSE(folder.isEmpty());
    // With 0 the movie is shown in place and needs a file on disk; with 1 no file may appear.
    for (const int presentation : {0, 1}) {
        InstalledSettings settings(core::Dictionary::with(
            {{QStringLiteral("moviePresentation"), core::Number::withInt(presentation)}}));
        // The process id and the presentation keep the file names of parallel runs and of the two
        // cases apart.
        const QString name = QStringLiteral("movie-%1-%2.mov").arg(::getpid()).arg(presentation);
        const QString path = folder + u'/' + name;
        // A file left by an earlier run would make the check for existence below meaningless.
        QFile::remove(path);
        auto wrapper = make<Wrapper>("Wrapper", 20 + presentation);
        wrapper->takeValueForKey(file(name, "moov")->serializedRepresentation(),
                                 QStringLiteral("data"));
        EXPECT_FALSE(wrapper->hasRichScreenPresentation()); // nothing held yet
        // This call builds the wrapper from the data and keeps it, which is why the rich
        // presentation is asked for once before and once after it. A second call has to return the
        // same wrapper.
        const auto held = wrapper->fileWrapper();
        ASSERT_TRUE(held);
        EXPECT_EQ(wrapper->fileWrapper(), held);
        EXPECT_EQ(held->regularFileContents()->bytes(), "moov");
        EXPECT_EQ(wrapper->hasRichScreenPresentation(), presentation == 0);
        EXPECT_EQ(QFile::exists(path), presentation == 0) << presentation;
        EXPECT_EQ(wrapper->linkRepresentationWithLink(nullptr), name);
        QFile::remove(path);
    }
    // With no data there is no file name to show, so a fixed text takes its place.
    EXPECT_EQ(make<Wrapper>("Wrapper", 30)->linkRepresentationWithLink(nullptr),
              "Link to an attachment");
}
