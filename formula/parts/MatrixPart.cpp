/*
 * Fits a round fence around the grid that the block base lays out, and writes the cells as MathML,
 * row by row.
 */
#include "MatrixPart.h"

#include "Fencer.h"
#include "SchemeClass_p.h"

namespace tessaline {

CORE_DEFINE_CLASS(MatrixPart, BlockPart, "MatrixPart")
{
    registerSchemeClass(c);
}

MatrixPart::~MatrixPart() = default;

Fencer &MatrixPart::fencer()
{
    if (!_fencer) {
        _fencer = core::make<Fencer>();
        _fencer->setStyle(1);
    }
    return *_fencer;
}

void MatrixPart::layout()
{
    BlockPart::layout();
    // Part::size() only reads the stored size, so the block layout has to run first; the virtual
    // size() of a laid-out part computes while the size is invalid.
    fencer().correctSizeForPartWithSize(*this, Part::size());
}

QString MatrixPart::mathml()
{
    QString text = QStringLiteral("<matrix>");
    for (int r = 0; r < numberOfRows(); ++r) {
        text += QStringLiteral("<matrixrow>");
        for (int c = 0; c < numberOfColumns(); ++c) {
            // An empty cell keeps its place.
            const QString cellText = cell(r, c).mathml();
            text += cellText.isEmpty() ? QStringLiteral("<ci></ci>") : cellText;
        }
        text += QStringLiteral("</matrixrow>");
    }
    return text + QStringLiteral("</matrix>");
}

} // namespace tessaline
