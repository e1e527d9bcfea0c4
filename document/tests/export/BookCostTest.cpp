// The cost of writing a book on the real server: the generated book of 30 chapters and 300
// sections written from a fresh editing context chapter by chapter, as the LaTeX tool does,
// sends no more SELECTs than the to-many reads the writing makes (one per entity of the
// destination's inheritance tree), besides the windows of keys that look-ups by key fetch;
// nothing more per formula or link.
#include "ExportDocument.h"

#include <document/export/NSAttributedStringTessalineLaTeX.h>
#include <document/model/Body.h>
#include <document/model/Book.h>
#include <document/model/Chapter.h>
#include <document/model/Figure.h>
#include <document/model/Property.h>
#include <document/model/Reference.h>
#include <document/model/Section.h>
#include <document/testing/ContentFixtures.h>
#include <document/testing/DocumentFixture.h>
#include <document/testing/RecordingGenerator.h>

#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/ui/graphics/TestFontScope.h>

#include <QRegularExpression>

using namespace documenttest;
using namespace exporttest;
using namespace tessaline;

namespace {

class BookCost : public LiveDocuments
{
protected:
    // The entities a fetch through the relationship reads: its destination and all below it.
    int treeOf(const QString &entity, const QString &relationship) const
    {
        const auto destination =
            model->entityNamed(entity)->relationshipNamed(relationship)->destinationEntity();
        return 1 + int(destination->subEntitiesVisitChildren().size());
    }

    ui::TestFontScope fonts;
};

std::vector<Ref<FBObject>> toMany(const Ref<FBObject> &owner, const QString &key)
{
    std::vector<Ref<FBObject>> out;
    if (const auto held = core::cast<core::Array>(owner->valueForKey(key)))
        for (const Id &each : *held)
            out.push_back(core::cast<FBObject>(each));
    return out;
}

// The objects of a to-many value in ascending "sortIndex" order.
std::vector<Ref<FBObject>> sortedByIndex(const Ref<FBObject> &owner, const QString &key)
{
    std::vector<Ref<FBObject>> out = toMany(owner, key);
    std::stable_sort(out.begin(), out.end(), [](const Ref<FBObject> &a, const Ref<FBObject> &b) {
        return core::cast<core::Number>(a->valueForKey(QStringLiteral("sortIndex")))
                   ->longLongValue() <
               core::cast<core::Number>(b->valueForKey(QStringLiteral("sortIndex")))
                   ->longLongValue();
    });
    return out;
}

} // namespace

TEST_F(BookCost, SelectsGrowWithTheReadsOnly)
{
    Id key;
    int allowed = 0;
    const int sectionTree = treeOf(QStringLiteral("Section"), QStringLiteral("subsections"));
    const int propertyTree = treeOf(QStringLiteral("Body"), QStringLiteral("properties"));
    const int linkTree = treeOf(QStringLiteral("Body"), QStringLiteral("links"));
    EXPECT_EQ(sectionTree, 2);
    EXPECT_EQ(propertyTree, 5);
    EXPECT_EQ(linkTree, 3);
    {
        Context context(model);
        documenttesting::GeneratedContent content;
        auto book = makeContentBook(*context, 30, 300, &content);
        ASSERT_TRUE(book);
        addExportConstructs(*context, content.sections);
        // The book and its chapters, each chapter's sections, each section's subsections.
        allowed += 1 + treeOf(QStringLiteral("Book"), QStringLiteral("chapters"));
        allowed += 30 * treeOf(QStringLiteral("Chapter"), QStringLiteral("chapter_sections"));
        const int referencesTree = treeOf(QStringLiteral("Property"), QStringLiteral("references"));
        for (const auto &section : content.sections) {
            allowed += sectionTree;
            const QString text = section->body()->string();
            if (text.contains(QLatin1String("<formula")) ||
                text.contains(QLatin1String("<figure")) || text.contains(QLatin1String("<wrapper")))
                allowed += propertyTree;
            if (text.contains(QLatin1String("<link")))
                allowed += linkTree;
            for (const Ref<FBObject> &property :
                 toMany(section->body(), QStringLiteral("properties")))
                if (core::cast<Figure>(property))
                    allowed += referencesTree;
            for (const Ref<FBObject> &link : toMany(section->body(), QStringLiteral("links")))
                if (const auto reference = core::cast<Reference>(link);
                    reference && core::cast<Property>(reference->target()))
                    allowed += sectionTree;
        }
        context->saveChanges();
        key = book->primaryKey();
    }

    Context context(model);
    StatementLog log;
    log.mark();
    auto book = fetch<Book>(*context, QStringLiteral("Book"), key);
    ASSERT_TRUE(book);
    documenttesting::RecordingGenerator generator(QStringLiteral("plainnat"));
    qsizetype written = 0;
    int sections = 0;
    for (const Ref<FBObject> &chapter : sortedByIndex(book, QStringLiteral("chapters")))
        for (const Ref<FBObject> &row :
             sortedByIndex(chapter, QStringLiteral("chapter_sections"))) {
            auto section = core::cast<Section>(row->valueForKey(QStringLiteral("section")));
            ASSERT_TRUE(section);
            written += latexRepresentationWithLaTeXGenerator(*section, generator).size();
            ++sections;
        }
    EXPECT_EQ(sections, 300);
    EXPECT_GT(written, 300 * 1000);
    // Look-ups by key (the woken elements' rows, the links' targets, to-one faults) fetch
    // windows of neighbouring keys, one SELECT per entity of the tree: their number grows with
    // the keys the book holds, one window per 150 of them, not with what is woken.
    const QRegularExpression window(QStringLiteral("\"[A-Z]+ID\" >= \\d+ AND"));
    int windows = 0, others = 0;
    for (const QString &select : log.starting({QStringLiteral("SELECT")}))
        ++(select.contains(window) ? windows : others);
    EXPECT_LE(others, allowed) << "SELECTs sent " << others << ", allowed " << allowed;
    EXPECT_LE(windows, 150);
    std::printf("SELECTs of to-many reads %d (allowed %d), of key windows %d\n", others, allowed,
                windows);
}
