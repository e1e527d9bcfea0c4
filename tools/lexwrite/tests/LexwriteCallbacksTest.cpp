// The generator call-backs as the document library meets them, in process.
#include <tools/lexwrite/MainController.h>

#include <persistence/objects/FBGlobalID.h>

#include <platform/ui/files/FileWrapper.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Null.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

// Pairs a bibliography style and a citation form with the command expected for them, and checks in
// the same pass whether the style takes several citation options.
TEST(LexwriteCallbacks, CitationCommandsFollowTheStyle)
{
    struct Case
    {
        const char *style;
        unsigned form;
        const char *tag;
        bool multiple;
    };
    // In the natbib family form 0 gives \citet and the other forms tried, 1 and 3, give \citep.
    // For plain the command stays \cite whether the form is 0 or 5.
    const Case cases[] = {
        {"apacite", 0, "\\fullciteA", false}, {"apacite", 2, "\\cite", false},
        {"natbib", 0, "\\citet", true},       {"natbib", 1, "\\citep", true},
        {"plainnat", 0, "\\citet", true},     {"unsrtnat", 3, "\\citep", true},
        {"abbrvnat", 1, "\\citep", true},     {"plain", 0, "\\cite", false},
        {"plain", 5, "\\cite", false},        {"alpha", 1, "\\cite", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        // A new controller for each row, so no style carries over from the row before.
        auto controller = core::make<lexwrite::MainController>();
        controller->setBibliographyStyle(QString::fromLatin1(c.style));
        EXPECT_EQ(controller->citeTagForForm(c.form), QString::fromLatin1(c.tag));
        EXPECT_EQ(controller->supportsMultipleCitationOptions(), c.multiple);
    }
}

TEST(LexwriteCallbacks, TheoremNamesAreNumberedByFirstUseAndNilIsIgnored)
{
    auto controller = core::make<lexwrite::MainController>();
    EXPECT_EQ(controller->structForTheoremKey(QStringLiteral("A")), QStringLiteral("theorem_0"));
    EXPECT_EQ(controller->structForTheoremKey(QStringLiteral("B")), QStringLiteral("theorem_1"));
    // Asking again for a known key must return its first number; a counter that went up with each
    // call would give theorem_2.
    EXPECT_EQ(controller->structForTheoremKey(QStringLiteral("A")), QStringLiteral("theorem_0"));
    // Nil IDs and a missing bibliography id change nothing and do not fail.
    controller->registerReferencedGlobalID(nullptr);
    controller->registerDoneGlobalID(nullptr);
    controller->addBibliographyId(core::Id());
    // A null object is a value of its own, unlike the empty reference above, so both ways of
    // having no id are tried.
    controller->addBibliographyId(core::Id(core::Null::null()));
    // A figure without a file still takes its number.
    controller->addFigureFileWrapperFigure(nullptr, nullptr);
    EXPECT_EQ(controller->figureFileWrappers()->count(), 1);
}
