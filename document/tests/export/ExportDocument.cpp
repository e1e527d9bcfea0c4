#include "ExportDocument.h"

#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Figure.h>
#include <document/model/Footnote.h>
#include <document/model/Formula.h>
#include <document/model/Reference.h>
#include <document/model/Section.h>
#include <document/testing/BibliographyFixtures.h>
#include <document/testing/DocumentFixtures.h>

#include <persistence/context/FBEditingContext.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>

namespace exporttest {

using core::Ref;
using namespace tessaline;
using documenttesting::insert;

QByteArray pdfFigureFile()
{
    return QByteArrayLiteral("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                             "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                             "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 20 10]>>endobj\n"
                             "trailer<</Root 1 0 R>>\n%%EOF\n");
}

QByteArray epsFigureFile()
{
    return QByteArrayLiteral("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 10\n%%EndComments\n"
                             "newpath 0 0 moveto 20 0 lineto 20 10 lineto 0 10 lineto closepath "
                             "fill\nshowpage\n%%EOF\n");
}

std::vector<Ref<Section>> sectionsBelow(Section &section)
{
    std::vector<Ref<Section>> out;
    const auto children = section.sortedSubsections();
    for (qsizetype i = 0; i < children->count(); ++i) {
        auto child = core::cast<Section>(children->objectAtIndex(i));
        out.push_back(child);
        for (auto &below : sectionsBelow(*child))
            out.push_back(below);
    }
    return out;
}

namespace {

const QString plainParagraph = QStringLiteral(
    "The remaining part of this paragraph is plain text of an ordinary length, written so that "
    "a section fills about one printed page: it speaks of boundary layers, of the viscous "
    "stress near a wall and of the energy carried downstream, and it goes on for a few lines "
    "more before the next paragraph begins.");

class SectionWriter
{
public:
    SectionWriter(keelstone::FBEditingContext &context, Body &body) : _context(context), _body(body)
    {
    }

    QString formula(bool numbered, const QString &mathml)
    {
        auto row = insert<Formula>(_context, QStringLiteral("Formula"));
        _body.addObjectToBothSidesOfRelationshipWithKey(row, QStringLiteral("properties"));
        lastFormula = row;
        return QStringLiteral("<formula propertyId=%1 isNumbered=%2>%3</formula>")
            .arg(key(row))
            .arg(numbered ? 1 : 0)
            .arg(mathml);
    }
    QString figure(int number, bool placedHere)
    {
        auto row = insert<Figure>(_context, QStringLiteral("Figure"));
        _body.addObjectToBothSidesOfRelationshipWithKey(row, QStringLiteral("properties"));
        auto file = ui::FileWrapper::initRegularFileWithContents(core::Data::with(pdfFigureFile()));
        file->setPreferredFilename(QStringLiteral("picture.pdf"));
        row->setFileWrapper(file);
        row->takeValueForKey(core::Number::withInt(number), QStringLiteral("attachmentId"));
        auto caption = insert<Body>(_context, QStringLiteral("Body"));
        caption->setString(QStringLiteral("Flow past figure %1 & its 5% loss").arg(number));
        row->takeValueForKey(caption, QStringLiteral("caption"));
        lastFigure = row;
        return QStringLiteral("<figure propertyId=%1 placementOptions=%2 captionPosition=%3 "
                              "figureBoxed=0></figure>")
            .arg(key(row), placedHere ? QStringLiteral("H") : QStringLiteral("htbp"))
            .arg(number % 2);
    }
    QString link(const Ref<keelstone::FBObject> &target, unsigned form, const QString &note = {})
    {
        auto row = insert<Reference>(_context, QStringLiteral("Reference"));
        target->addObjectToBothSidesOfRelationshipWithKey(row, QStringLiteral("references"));
        _body.addObjectToBothSidesOfRelationshipWithKey(row, QStringLiteral("links"));
        if (!note.isEmpty())
            row->takeValueForKey(core::str(note), QStringLiteral("string"));
        return QStringLiteral("<link linkId=%1 form=%2></link>").arg(key(row)).arg(form);
    }
    QString footnote(const QString &text)
    {
        auto row = insert<Footnote>(_context, QStringLiteral("Footnote"));
        auto body = insert<Body>(_context, QStringLiteral("Body"));
        body->setString(text);
        row->takeValueForKey(body, QStringLiteral("body"));
        _body.addObjectToBothSidesOfRelationshipWithKey(row, QStringLiteral("links"));
        return QStringLiteral("<link linkId=%1 form=0></link>").arg(key(row));
    }

    Ref<Formula> lastFormula;
    Ref<Figure> lastFigure;

private:
    static QString key(const Ref<keelstone::FBObject> &row)
    {
        return core::textOf(row->primaryKey());
    }
    keelstone::FBEditingContext &_context;
    Body &_body;
};

const QString sum = QStringLiteral(
    "<apply><eq/><ci>u</ci><apply><times/><cn>2</cn><apply><power/><ci>v</ci><cn>2</cn></apply>"
    "</apply></apply>");
const QString energy = QStringLiteral(
    "<apply><eq/><ci>E</ci><apply><times/><ci>m</ci><apply><power/><ci>c</ci><cn>2</cn></apply>"
    "</apply></apply>");
const QString single = QStringLiteral("<ci>x</ci>");

} // namespace

void fillSectionTexts(keelstone::FBEditingContext &context,
                      const std::vector<Ref<Section>> &sections)
{
    const auto &fixtures = documenttesting::bibliographyFixtureEntries();
    std::vector<Ref<Bibliography>> entries;
    for (size_t i = 0; i < 4; ++i)
        entries.push_back(documenttesting::insertBibliographyEntry(context, fixtures[i]));
    int figures = 0;
    for (size_t n = 0; n < sections.size(); ++n) {
        const int i = int(n) + 1;
        const Ref<Body> body = sections[n]->body();
        SectionWriter w(context, *body);
        QString text;
        text += QStringLiteral("Section %1 opens with the flow ").arg(i) + w.formula(false, sum) +
                QStringLiteral(" in a channel & its walls; 50% of the energy (\"#1\") is lost at "
                               "{the} edges_x ~ ^ \\ and \u00e9t\u00e9 \u00fcber ") +
                w.formula(false, single) + QStringLiteral(" ends it. ") + plainParagraph +
                QStringLiteral("\n");
        text += w.formula(i % 2 == 1, energy) + QStringLiteral("\n");
        const Ref<Formula> displayed = w.lastFormula;
        if (i % 4 == 0)
            text += QStringLiteral("The rate\t") + w.formula(false, single) + QStringLiteral("\n");
        if (i % 10 == 0)
            text += w.formula(true, sum) + QStringLiteral("\n") + w.formula(false, energy) +
                    QStringLiteral("\n") + w.formula(false, single) + QStringLiteral("\n");
        text += QStringLiteral("As ") + w.link(entries[n % 4], 0) +
                QStringLiteral(" shows, the result holds (") +
                w.link(entries[(n + 1) % 4], 1, QStringLiteral("p. 3"));
        if (i % 5 == 0)
            text += w.link(entries[(n + 2) % 4], 1);
        text += QStringLiteral("). ") + plainParagraph + QStringLiteral("\n\n");
        if (i % 3 == 0) {
            ++figures;
            text += w.figure(figures, figures % 2 == 1) + QStringLiteral("\n");
        }
        // Only numbered formulas have a label to refer to.
        text += QStringLiteral("See section ") + w.link(sections[n > 0 ? n - 1 : 0], 0);
        if (i % 2 == 1)
            text += QStringLiteral(" and equation ") + w.link(displayed, 0);
        if (w.lastFigure)
            text += QStringLiteral(" with figure ") + w.link(w.lastFigure, 0);
        text += QStringLiteral(". ") + plainParagraph;
        if (i % 5 == 0)
            text += w.footnote(QStringLiteral("A footnote & its 5% share."));
        text += QStringLiteral("\n") + plainParagraph + QStringLiteral(" The inline ") +
                w.formula(false, single) + QStringLiteral(" closes the section.\n") +
                plainParagraph;
        body->setString(text);
    }
}

} // namespace exporttest
