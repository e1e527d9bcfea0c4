#include "Theorem.h"

#include "Link.h"

#include <document/numbering/CountCenter.h>
#include <document/text/NSStringTessalineExtension.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/String.h>

namespace tessaline {

CORE_DEFINE_CLASS(Theorem, Property, "Theorem") {}

Theorem::Theorem() = default;
Theorem::~Theorem() = default;

QString Theorem::key()
{
    return core::textOf(valueForKey(QStringLiteral("key")));
}

void Theorem::setKey(const QString &key)
{
    takeValueForKey(core::str(key), QStringLiteral("key"));
}

core::Ref<core::AttributedString> Theorem::attributedLinkRepresentationWithLink(Link *link)
{
    // The reference forwards the filling to the theorem.
    return labelledLinkText(core::format(QStringLiteral("%@  "), key()), core::Id(link), true);
}

void Theorem::fillLabelInRangeAttributedStringCountCenterLength(
    core::Range range, core::MutableAttributedString &string, CountCenter *countCenter,
    qsizetype *length)
{
    replaceLabel(range, string,
                 countCenter ? countCenter->labelForTheorem(*this) : QStringLiteral("???"), length);
}

core::Ref<core::String> Theorem::latexLinkRepresentation()
{
    return core::str(stringAfterReplacingRef(
        core::format(QStringLiteral("%@ <ref>"), key()),
        core::format(QStringLiteral("theorem%@"), valueForKey(QStringLiteral("propertyId")))));
}

} // namespace tessaline
