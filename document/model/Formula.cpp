/*
 * Supplies the text that a link to a formula shows, its number and its LaTeX label: the link text
 * first holds a placeholder, which fillLabelInRangeAttributedStringCountCenterLength later
 * replaces with the count centre's label.
 */
#include "Formula.h"

#include <document/numbering/CountCenter.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/String.h>

namespace tessaline {

CORE_DEFINE_CLASS(Formula, Property, "Formula") {}

Formula::Formula() = default;
Formula::~Formula() = default;

core::Ref<core::AttributedString> Formula::attributedLinkRepresentationWithLink(Link *)
{
    return labelledLinkText(QStringLiteral("Eq.  "), core::Id(this), true);
}

void Formula::fillLabelInRangeAttributedStringCountCenterLength(
    core::Range range, core::MutableAttributedString &string, CountCenter *countCenter,
    qsizetype *length)
{
    // Works on the range of the placeholder; the label may differ from it in length, so
    // replaceLabel is handed length too.
    replaceLabel(range, string,
                 countCenter ? countCenter->labelForFormula(*this) : QStringLiteral("???"), length);
}

core::Ref<core::String> Formula::latexLinkRepresentation()
{
    return latexLabelFromSettingWithPrefix(QStringLiteral("latex_formulaLabel"),
                                           QStringLiteral("formula"));
}

} // namespace tessaline
