/*
 * Lists the formula, figure and wrapper carriers of a woken text as lines and draws its formula
 * cells into one image. Both functions start from carriersOf, which gathers the carriers from the
 * text's attribute runs, and then pick out the types they handle by cast. Nothing here wakes or
 * changes the text, so a text that has not been woken gives no lines and a null image.
 */
#include "Carriers.h"

#include <document/carriers/FigureCarrier.h>
#include <document/carriers/FormulaCarrier.h>
#include <document/carriers/FormulaCell.h>
#include <document/carriers/WrapperCarrier.h>
#include <document/model/Figure.h>
#include <document/model/Formula.h>
#include <document/model/Wrapper.h>
#include <document/text/TextAttributeNames.h>

#include <formula/parts/ExpressionPart.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/ImageContext.h>

#include <algorithm>
#include <vector>

namespace documentdemo {

using namespace tessaline;

namespace {

QString keyOf(keelstone::FBObject *stored)
{
    // A missing object and an object without a key both print "-". A wrapper that merely remembers
    // its element's key also ends up here, as it has no stored object.
    const core::Id key = stored ? stored->primaryKey() : nullptr;
    return key ? core::textOf(key) : QStringLiteral("-");
}

QString number(double value)
{
    // Six significant digits without trailing zeros: 12.5 stays "12.5", 1234567 becomes
    // "1.23457e+06".
    return QString::number(value, 'g', 6);
}

// Each carrier of the text once, in text order, with the attribute it stands under.
std::vector<core::Id> carriersOf(const core::AttributedString &text)
{
    static const QStringList names = {QYFormulaAttributeName, QYFigureAttributeName,
                                      QYWrapperAttributeName};
    std::vector<core::Id> carriers;
    text.enumerateAttributesInRange(
        core::Range(0, text.length()),
        [&](const core::Ref<core::Dictionary> &attributes, core::Range, bool *) {
            // A carrier can span several runs, as other attributes change beneath it. Comparing
            // with the last one added is enough to drop such repeats as long as the runs of two
            // carriers do not alternate.
            for (const QString &name : names)
                if (const core::Id carrier = attributes->objectForKey(name);
                    carrier && (carriers.empty() || carriers.back() != carrier))
                    carriers.push_back(carrier);
        });
    return carriers;
}

} // namespace

QStringList describeCarriers(const core::AttributedString &text)
{
    QStringList lines;
    for (const core::Id &carrier : carriersOf(text)) {
        if (const auto formula = core::cast<FormulaCarrier>(carrier)) {
            const FloatSize size = formula->size();
            const FormulaCell *cell = formula->cell();
            // The multi-argument arg() fills the places in a single pass, so a "%1" inside the
            // MathML or LaTeX is not taken for a place. Without a cell the offset prints as 0,
            // without a part the MathML is empty.
            lines << QStringLiteral("formula %1 size %2 x %3 baseline offset %4 mathml %5 latex %6")
                         .arg(keyOf(formula->formula().get()), number(size.width),
                              number(size.height), number(cell ? cell->baselineOffset() : 0.0),
                              formula->part() ? formula->part()->mathml() : QString(),
                              formula->latexRepresentation());
        } else if (const auto figure = core::cast<FigureCarrier>(carrier)) {
            lines << QStringLiteral("figure %1 options %2")
                         .arg(keyOf(figure->figure().get()), figure->optionsText().trimmed());
        } else if (const auto wrapper = core::cast<WrapperCarrier>(carrier)) {
            const auto &file = wrapper->fileWrapper();
            lines << QStringLiteral("wrapper %1 file %2")
                         .arg(keyOf(wrapper->wrapper().get()),
                              file ? file->preferredFilename() : QStringLiteral("-"));
        }
    }
    return lines;
}

QImage drawFormulaCells(const core::AttributedString &text)
{
    // In points; the scale turns them into pixels only when the image is made.
    constexpr double margin = 4, gap = 6, scale = 2;
    std::vector<std::pair<FormulaCell *, core::Rect>> cells;
    double width = 0, y = margin;
    // The first pass only measures, because the image needs its full size before any cell can
    // draw. The bare cell pointers outlive this loop's carrier list and rely on the text still
    // holding its carriers.
    for (const core::Id &carrier : carriersOf(text))
        if (const auto formula = core::cast<FormulaCarrier>(carrier))
            if (FormulaCell *cell = formula->cell()) {
                const core::Size size = cell->cellSize();
                cells.emplace_back(cell, core::Rect{{margin, y}, size});
                width = std::max(width, size.width);
                y += size.height + gap;
            }
    if (cells.empty())
        return {};
    // The last cell has added a gap with nothing below it, which is taken off again. Cells of 20
    // and 30 points in height start at 4 and 30 and leave y at 66, so the sheet is 66 - 6 + 4 = 64
    // points high, or 128 pixels.
    ui::ImageContext sheet({width + 2 * margin, y - gap + margin}, true, scale, Qt::white);
    for (const auto &[cell, frame] : cells)
        cell->drawWithFrame(frame, nullptr);
    return sheet.takeImage();
}

} // namespace documentdemo
