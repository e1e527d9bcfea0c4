/*
 * Puts a stack of rows between fences and writes it as a MathML vector. The fences are made on
 * demand and refitted on each layout.
 */
#include "VectorPart.h"

#include "Fencer.h"
#include "SchemeClass_p.h"

namespace tessaline {

CORE_DEFINE_CLASS(VectorPart, StackPart, "VectorPart")
{
    registerSchemeClass(c);
}

VectorPart::~VectorPart() = default;

Fencer &VectorPart::fencer()
{
    if (!_fencer) {
        _fencer = core::make<Fencer>();
        _fencer->setStyle(1);
    }
    return *_fencer;
}

void VectorPart::layout()
{
    StackPart::layout();
    // Must follow the stack's layout, since the fences take the size that it leaves.
    fencer().correctSizeForPartWithSize(*this, Part::size());
}

QString VectorPart::mathml()
{
    QString rows;
    for (qsizetype i = 0; i < numberOfParts(); ++i)
        rows += slot(i).mathml();
    return QStringLiteral("<vector>") + rows + QStringLiteral("</vector>");
}

} // namespace tessaline
