// Builds the stored text of each generated section together with the rows its elements name.
#include "ContentFixtures.h"

#include "BibliographyFixtures.h"
#include "DocumentFixtures.h"

#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Book.h>
#include <document/model/Chapter.h>
#include <document/model/Document.h>
#include <document/model/Figure.h>
#include <document/model/Footnote.h>
#include <document/model/Formula.h>
#include <document/model/Reference.h>
#include <document/model/Section.h>
#include <document/model/Wrapper.h>

#include <persistence/context/FBEditingContext.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>

#include <algorithm>

namespace documenttesting {

using namespace tessaline;
using keelstone::FBEditingContext;
using keelstone::FBObject;

namespace {

// The key an element names; empty when the object has none yet (no database).
QString keyOf(FBObject &object)
{
    // A key that is absent or not a number gives the empty string, which checkedKey counts as a
    // failure.
    const auto key = core::cast<core::Number>(object.primaryKey());
    return key ? QString::number(key->longLongValue()) : QString();
}

// A body of its own for a caption or a footnote: the one the object came with, else a new one.
core::Ref<Body> ownedBody(FBEditingContext &context, FBObject &owner, const QString &key)
{
    // A body already there is used again, so no second one is inserted for it. Null comes back
    // only when the insertion is refused, and callers then set failed.
    if (auto body = core::cast<Body>(owner.valueForKey(key)))
        return body;
    auto body = insert<Body>(context, QStringLiteral("Body"));
    if (body)
        owner.takeValueForKey(body, key);
    return body;
}

core::Ref<ui::FileWrapper> fileNamed(const QString &name, const QByteArray &bytes)
{
    auto file = ui::FileWrapper::initRegularFileWithContents(core::Data::with(bytes));
    file->setPreferredFilename(name);
    return file;
}

// Writes one section's text while inserting the rows it names; `failed` once any insertion
// was refused or drew no key.
class SectionWriter
{
public:
    // The writer keeps references, so the context, the body and the counts must outlive it. One
    // writer serves one section, which starts _lastNumbered afresh each time.
    SectionWriter(FBEditingContext &context, Body &body, GeneratedContent &content)
        : _context(context), _body(body), _content(content)
    {
    }

    // Only ever set, never cleared: one refusal survives all later successes, and the writing
    // still runs to the end of the section.
    bool failed = false;
    QString text;

    QString formula(const QString &mathml, bool numbered)
    {
        const QString key = property(QStringLiteral("Formula"), nullptr);
        // Counts rise even when the insertion was refused, so the totals can be relied on only
        // after a fill that returned true.
        ++_content.formulas;
        _content.numberedFormulas += numbered ? 1 : 0;
        // property has just put the new row in _lastProperty; formulaReference will point at it.
        if (numbered)
            _lastNumbered = _lastProperty;
        // The MathML is put in last, so that no later arg call searches it for a place marker.
        return QStringLiteral("<formula propertyId=%1 isNumbered=%2>%3</formula>")
            .arg(key)
            .arg(numbered ? 1 : 0)
            .arg(mathml);
    }

    QString figure(int index)
    {
        // The row is asked for beside the key because a figure needs its file and caption filled
        // in; it stays null after a refused insertion, when failed is already set.
        core::Ref<FBObject> row;
        const QString key = property(QStringLiteral("Figure"), &row);
        if (auto figure = core::cast<Figure>(row)) {
            figure->setFileWrapper(
                fileNamed(QStringLiteral("plot%1.pdf").arg(index + 1), contentFixturePdf()));
            if (auto caption = ownedBody(_context, *figure, QStringLiteral("caption")))
                caption->setString(
                    QStringLiteral("The measured flow of section %1.").arg(index + 1));
            else
                failed = true;
        }
        ++_content.figures;
        return QStringLiteral("<figure propertyId=%1 captionPosition=0 figureBoxed=0></figure>")
            .arg(key);
    }

    QString wrapper(int index)
    {
        core::Ref<FBObject> row;
        const QString key = property(QStringLiteral("Wrapper"), &row);
        if (auto wrapper = core::cast<Wrapper>(row))
            wrapper->setFileWrapper(
                fileNamed(QStringLiteral("notes%1.txt").arg(index + 1),
                          QStringLiteral("Notes of section %1.\n").arg(index + 1).toUtf8()));
        ++_content.wrappers;
        return QStringLiteral("<wrapper propertyId=%1></wrapper>").arg(key);
    }

    // A reference to the target, held in its "references".
    QString reference(FBObject *target, int form)
    {
        auto link = insert<Reference>(_context, QStringLiteral("Reference"));
        // A null target can reach this from formulaReference when no numbered formula was written
        // in the section; the text then gets no element and the fill fails.
        if (!link || !target) {
            failed = true;
            return {};
        }
        // The link row has two owners: the target here through references, and the body in
        // linkElement through links. The text names the link row's key, never the target's.
        target->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("references"));
        return linkElement(*link, form);
    }

    QString citation(Bibliography *entry, int form)
    {
        ++_content.citations;
        return reference(entry, form);
    }

    QString sectionReference(FBObject *section)
    {
        ++_content.references;
        return reference(section, 0);
    }

    // A reference to the last numbered formula written.
    QString formulaReference()
    {
        ++_content.references;
        return reference(_lastNumbered.get(), 0);
    }

    QString footnote(int index)
    {
        // A footnote counts among the body's links, not its properties, so its element is a link
        // with the footnote's own key and form 0.
        auto note = insert<Footnote>(_context, QStringLiteral("Footnote"));
        if (!note) {
            failed = true;
            return {};
        }
        if (auto body = ownedBody(_context, *note, QStringLiteral("body")))
            body->setString(
                QStringLiteral("A remark on the measurements of section %1.").arg(index + 1));
        else
            failed = true;
        ++_content.footnotes;
        return linkElement(*note, 0);
    }

private:
    // Inserts a row, ties it to the body and returns its key. Callers that must fill the row pass
    // made; formula passes null and reads _lastProperty instead.
    QString property(const QString &entity, core::Ref<FBObject> *made)
    {
        auto row = insertObject(_context, entity);
        if (!row) {
            failed = true;
            return {};
        }
        _body.addObjectToBothSidesOfRelationshipWithKey(row, QStringLiteral("properties"));
        _lastProperty = row;
        if (made)
            *made = row;
        return checkedKey(*row);
    }

    QString linkElement(FBObject &link, int form)
    {
        _body.addObjectToBothSidesOfRelationshipWithKey(core::Ref<FBObject>(&link),
                                                        QStringLiteral("links"));
        return QStringLiteral("<link linkId=%1 form=%2></link>").arg(checkedKey(link)).arg(form);
    }

    QString checkedKey(FBObject &row)
    {
        const QString key = keyOf(row);
        // An element with an empty key would name no row, so the section is given up as failed
        // although the text goes on.
        if (key.isEmpty())
            failed = true;
        return key;
    }

    FBEditingContext &_context;
    Body &_body;
    GeneratedContent &_content;
    core::Ref<FBObject> _lastProperty;
    core::Ref<FBObject> _lastNumbered;
};

// The sections of a subtree in reading order, the root left out.
void collectSubsections(Section &section, std::vector<core::Ref<Section>> &out)
{
    const core::Ref<core::Array> children = section.sortedSubsections();
    for (const core::Id &child : *children)
        if (auto subsection = core::cast<Section>(child)) {
            // Pushed before the descent, so a section comes ahead of its own subsections: 1, 1.1,
            // 1.2, 2.
            out.push_back(subsection);
            collectSubsections(*subsection, out);
        }
}

long long sortIndexOf(const core::Id &object)
{
    const auto stored = core::cast<FBObject>(object);
    const auto index =
        stored ? core::cast<core::Number>(stored->valueForKey(QStringLiteral("sortIndex")))
               : nullptr;
    return index ? index->longLongValue() : 0;
}

std::vector<core::Ref<Bibliography>> insertEntries(FBEditingContext &context)
{
    std::vector<core::Ref<Bibliography>> entries;
    for (const auto &entry : bibliographyFixtureEntries())
        if (auto made = insertBibliographyEntry(context, entry))
            entries.push_back(made);
    return entries;
}

bool fillAll(FBEditingContext &context, GeneratedContent &content)
{
    content.entries = insertEntries(context);
    if (content.entries.size() != bibliographyFixtureEntries().size())
        return false;
    // Each section is given the one before it to refer to, and the first gets null. The first
    // failure stops the loop; sections already filled stay in the context.
    for (size_t i = 0; i < content.sections.size(); ++i)
        if (!fillSectionContent(context, *content.sections[i], int(i),
                                i ? content.sections[i - 1].get() : nullptr, content.entries,
                                content))
            return false;
    return true;
}

} // namespace

std::vector<core::Ref<Section>> sectionsInReadingOrder(Section &section)
{
    std::vector<core::Ref<Section>> out;
    collectSubsections(section, out);
    return out;
}

QByteArray contentFixturePdf()
{
    return QByteArrayLiteral("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                             "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                             "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 20 10]>>endobj\n"
                             "trailer<</Root 1 0 R>>\n%%EOF\n");
}

// Adds parts by the section's index, so a run is repeatable and its totals can be foretold. Ten
// sections, 0 to 9, with entries to cite give 43 formulas (four each and three more at 9), 13 of
// them numbered, 20 citations, 20 references, 3 figures (2, 5, 8), 2 footnotes (4, 9) and 1
// wrapper (6). Changing a modulus below changes such totals.
bool fillSectionContent(FBEditingContext &context, Section &section, int index, Section *previous,
                        const std::vector<core::Ref<Bibliography>> &entries,
                        GeneratedContent &content)
{
    const core::Ref<Body> body = section.body();
    if (!body)
        return false;
    SectionWriter w(context, *body, content);
    const QString n = QString::number(index + 1);
    // Two entries in a row per section, wrapping at the end: with 13 entries, index 6 takes
    // positions 12 and 0. An empty list gives empty text and is no failure.
    const auto cite = [&](int k, int form) {
        return entries.empty()
                   ? QString()
                   : w.citation(entries[size_t(index * 2 + k) % entries.size()].get(), form);
    };

    // The first section has nothing before it and refers to itself. The exponent runs from 2 to 8,
    // then starts again.
    w.text +=
        QStringLiteral("We begin section ") + n + QStringLiteral(" with the quantity ") +
        w.formula(QStringLiteral("<apply><power/><ci>x</ci><cn>%1</cn></apply>").arg(index % 7 + 2),
                  false) +
        QStringLiteral(", which grows with the length of the channel, and compare it with "
                       "the results of ") +
        w.sectionReference(previous ? previous : &section) +
        QStringLiteral(". The measurements were taken on three days at the same hour, "
                       "in still air, and each value is the mean of twelve readings. "
                       "Where a reading stood apart from the others by more than twice "
                       "the spread, it was taken again.\n");

    // A statement of its own, ahead of formulaReference: C++ does not fix the order in which the
    // operands of + are evaluated, so in one shared expression the reference could be made before
    // _lastNumbered is set. The formula is a true integral, with t to the n from 0 to 1 equal to
    // 1/(n+1): index 3 gives exponent 4 and 1/5.
    w.text += w.formula(QStringLiteral("<apply><eq/><apply><int/><bvar><ci>t</ci></bvar>"
                                       "<lowlimit><cn>0</cn></lowlimit><uplimit><cn>1</cn>"
                                       "</uplimit><apply><power/><ci>t</ci><cn>%1</cn></apply>"
                                       "</apply><apply><divide/><cn>1</cn><cn>%2</cn></apply>"
                                       "</apply>")
                            .arg(index % 9 + 1)
                            .arg(index % 9 + 2),
                        true) +
              QStringLiteral("\n");

    w.text +=
        QStringLiteral("The relation ") + w.formulaReference() +
        QStringLiteral(" bounds the mean from above, and the ratio ") +
        w.formula(
            QStringLiteral("<apply><divide/><ci>a</ci><cn>%1</cn></apply>").arg(index % 5 + 2),
            false) +
        QStringLiteral(" stays below one in every run. Earlier work reached the same "
                       "bound by other means ");
    // At index 4, 9 and so on the two citations stand side by side in brackets, both with form 1;
    // elsewhere they are apart, with forms 0 and 1.
    if (index % 5 == 4)
        w.text += QStringLiteral("[") + cite(0, 1) + cite(1, 1) + QStringLiteral("]");
    else
        w.text +=
            cite(0, 0) + QStringLiteral(", and a survey of the field is found in ") + cite(1, 1);
    w.text += QStringLiteral(". We follow their notation where it does not clash with ours.\n");

    // Three numbered formulas on consecutive lines, at index 9, 19 and so on. They follow the
    // formula reference, so it still names the integral.
    if (index % 10 == 9)
        w.text +=
            w.formula(QStringLiteral("<apply><eq/><ci>a</ci><apply><plus/><ci>b</ci><ci>c</ci>"
                                     "</apply></apply>"),
                      true) +
            QStringLiteral("\n") +
            w.formula(QStringLiteral("<apply><eq/><ci>dd</ci><ci>e</ci></apply>"), true) +
            QStringLiteral("\n") +
            w.formula(QStringLiteral("<apply><eq/><ci>f</ci><cn>%1</cn></apply>").arg(index),
                      true) +
            QStringLiteral("\n");

    w.text += QStringLiteral("A second look at the data shows that the sum ") +
              w.formula(QStringLiteral("<apply><plus/><ci>u</ci><ci>v</ci></apply>"), false) +
              QStringLiteral(" changes sign only once") +
              (index % 5 == 4 ? w.footnote(index) : QString()) +
              QStringLiteral(", near the middle of the channel, where the walls are closest. "
                             "This agrees with the picture drawn by the simple model, although "
                             "the model knows nothing of the roughness of the walls.\n");

    if (index % 3 == 2)
        w.text += w.figure(index) + QStringLiteral("\n");

    w.text += QStringLiteral("The instruments were calibrated before and after each day of "
                             "measurement; the drift between the two calibrations never "
                             "exceeded the resolution of the gauges. The raw readings, the "
                             "calibration tables and the scripts that produced the figures of "
                             "this section are kept with the document");
    if (index % 7 == 6)
        w.text += QStringLiteral(" in the attached file ") + w.wrapper(index);
    w.text += QStringLiteral(".\nIn the next section we turn from the mean to the spread of the "
                             "readings, which tells more about the flow near the walls than the "
                             "mean alone can, and which the model above does not predict.\n");
    // Set once, when the rows the text names have been joined to the body. It is set after a
    // failure too, so only the returned value tells.
    body->setString(w.text);
    return !w.failed;
}

core::Ref<Document> makeContentDocument(FBEditingContext &context, int sections,
                                        GeneratedContent *content)
{
    GeneratedContent own;
    GeneratedContent &made = content ? *content : own;
    // Clears what an earlier call left, since the writer adds to the counts.
    made = GeneratedContent();
    auto document = makeFixtureDocument(context, sections);
    if (!document)
        return nullptr;
    made.sections = sectionsInReadingOrder(*document);
    // A failed fill returns null but leaves the rows inserted so far in the context.
    return fillAll(context, made) ? document : nullptr;
}

core::Ref<Book> makeContentBook(FBEditingContext &context, int chapters, int sections,
                                GeneratedContent *content)
{
    GeneratedContent own;
    GeneratedContent &made = content ? *content : own;
    made = GeneratedContent();
    auto book = makeFixtureBook(context, chapters, 0);
    if (!book)
        return nullptr;
    const auto held = core::cast<core::Array>(book->valueForKey(QStringLiteral("chapters")));
    std::vector<core::Ref<Chapter>> ordered;
    if (held)
        for (const core::Id &chapter : *held)
            if (auto c = core::cast<Chapter>(chapter))
                ordered.push_back(c);
    // The relationship is not assumed to be in order. Chapters with an equal index keep the order
    // in which they were held.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto &a, const auto &b) { return sortIndexOf(a) < sortIndexOf(b); });
    // Sections go to the chapters in turn, as in the fixture book; reading order is chapter
    // by chapter.
    std::vector<std::vector<core::Ref<Section>>> perChapter(ordered.size());
    // Five sections over two chapters give 1, 3, 5 to the first and 2, 4 to the second, so
    // made.sections reads 1, 3, 5, 2, 4. Without chapters none is added.
    for (int i = 0; i < sections && !ordered.empty(); ++i) {
        const size_t c = size_t(i) % ordered.size();
        auto section = insertSection(context, QStringLiteral("Section %1").arg(i + 1));
        if (!section)
            return nullptr;
        // The position is taken before push_back, so it runs 2, 4, 6 within a chapter.
        addSectionToChapter(context, *ordered[c], *section,
                            2 * (qsizetype(perChapter[c].size()) + 1));
        perChapter[c].push_back(section);
    }
    // Joined into one list, so the first section of a chapter refers back to the last one of the
    // chapter before.
    for (const auto &list : perChapter)
        made.sections.insert(made.sections.end(), list.begin(), list.end());
    return fillAll(context, made) ? book : nullptr;
}

} // namespace documenttesting
