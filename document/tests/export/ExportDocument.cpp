/*
 * Takes sections that a content generator made and adds rows to them together with the stored
 * markup that names these rows. Each section's text is copied out, changed step by step and put
 * back once at the end, while the relationships change as the loop runs. A tag names its row by
 * primary key, so a row is inserted before its tag is written. The caller must save the context
 * before another context can read the additions.
 */
#include "ExportDocument.h"

#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Figure.h>
#include <document/model/Reference.h>
#include <document/model/Section.h>
#include <document/testing/ContentFixtures.h>
#include <document/testing/DocumentFixtures.h>

#include <persistence/context/FBEditingContext.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace exporttest {

using core::Ref;
using namespace tessaline;

void addExportConstructs(keelstone::FBEditingContext &context,
                         const std::vector<Ref<Section>> &sections)
{
    // Runs on across the sections, so a figure's number is unique in the document and the "H"
    // placement alternates past section borders.
    int figures = 0;
    for (const Ref<Section> &section : sections) {
        const Ref<Body> body = section->body();
        QString text = body->string();
        const auto links = core::cast<core::Array>(body->valueForKey(QStringLiteral("links")));
        // A body without a links value has a null array, and the loop is then not entered.
        for (qsizetype i = 0; links && i < links->count(); ++i) {
            auto link = core::cast<Reference>(links->objectAtIndex(i));
            if (link && link->isBibliographyLink())
                link->takeValueForKey(core::str(QStringLiteral("p. 3")), QStringLiteral("string"));
        }
        const auto properties =
            core::cast<core::Array>(body->valueForKey(QStringLiteral("properties")));
        // Only the figures are picked out, as formulas and other properties stay unchanged.
        std::vector<Ref<Figure>> held;
        for (qsizetype i = 0; properties && i < properties->count(); ++i)
            if (auto figure = core::cast<Figure>(properties->objectAtIndex(i)))
                held.push_back(figure);
        for (const Ref<Figure> &figure : held) {
            const QString key = core::textOf(figure->primaryKey());
            // The figure's number on an HTML page, its anchor's name.
            figure->takeValueForKey(core::Number::withInt(figures + 1),
                                    QStringLiteral("attachmentId"));
            // The number set above is figures + 1 and the count rises here, so figures 1 and 3 get
            // "H" and 2 does not. The blank that ends the searched text keeps key 1 from matching
            // propertyId=12.
            if (++figures % 2 == 1)
                text.replace(QStringLiteral("<figure propertyId=%1 ").arg(key),
                             QStringLiteral("<figure propertyId=%1 placementOptions=H ").arg(key));
            // One reference joins two owners: the figure it points to and the body whose text
            // holds its tag.
            auto link = documenttesting::insert<Reference>(context, QStringLiteral("Reference"));
            figure->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("references"));
            body->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("links"));
            text += QStringLiteral(" The figure <link linkId=%1 form=0></link> shows it.")
                        .arg(core::textOf(link->primaryKey()));
        }
        // Added to each section, with or without figures. The doubled backslash is a single one in
        // the stored text.
        text += QStringLiteral(" Of the energy 50% (\"#1\") & more is lost at {the} edges_x ~ ^ "
                               "\\ and \u00e9t\u00e9 \u00fcber.");
        body->setString(text);
    }
}

Ref<Document> makeExportDocument(keelstone::FBEditingContext &context, int sections)
{
    documenttesting::GeneratedContent content;
    auto document = documenttesting::makeContentDocument(context, sections, &content);
    // When the generator gives no document, nothing is added and the null is handed on.
    if (document)
        addExportConstructs(context, content.sections);
    return document;
}

} // namespace exporttest
