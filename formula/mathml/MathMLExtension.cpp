/*
 * Offers the element scanner to callers as free functions for plain and for attributed text. Each
 * scan works on a fresh element: scan() runs the scanner and fills the out arguments, and the
 * public function then turns the element's contents into its answer. The plain functions ask for
 * dropped blanks and copy the contents out; the attributed one asks for kept blanks, since it
 * answers by range.
 */
#include "MathMLExtension.h"

#include "ElementScanner_p.h"

#include <platform/core/runtime/Log.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>

namespace tessaline {

namespace {

// Runs the scanner and fills the out arguments; the element when one was found.
mathml::ScanResult scan(QStringView text, QString *tag,
                        core::Ref<core::MutableDictionary> *attributes, qsizetype start,
                        qsizetype *stop, mathml::Skipped skipped, mathml::Element &element)
{
    // Cleared before the scan, so a refused element cannot leave a name from an earlier call.
    if (tag)
        *tag = QString();
    const mathml::ScanResult result = mathml::scanElement(text, start, element, skipped);
    // The attributes are read before the contents, so a refused element may have left some.
    if (attributes)
        *attributes = element.attributes();
    if (result != mathml::ScanResult::Found)
        return result;
    if (tag)
        *tag = element.name;
    // Reached only for a found element: after a refusal the caller's stop index keeps its old
    // value.
    if (stop)
        *stop = element.stop;
    return result;
}

} // namespace

std::optional<QString>
contentsForTagAttributesStartLocationStopLocation(const QString &string, QString *tag,
                                                  core::Ref<core::MutableDictionary> *attributes,
                                                  qsizetype startLocation, qsizetype *stopLocation)
{
    mathml::Element element;
    if (scan(string, tag, attributes, startLocation, stopLocation, mathml::Skipped::Dropped,
             element) != mathml::ScanResult::Found)
        return std::nullopt;
    return element.contents().toString();
}

std::optional<QString> contentsForTagAttributes(const QString &string, QString *tag,
                                                core::Ref<core::MutableDictionary> *attributes)
{
    return contentsForTagAttributesStartLocationStopLocation(string, tag, attributes, 0, nullptr);
}

core::Ref<core::AttributedString> attributedContentsForTagAttributesStartLocationStopLocation(
    const core::AttributedString &string, QString *tag,
    core::Ref<core::MutableDictionary> *attributes, qsizetype startLocation,
    qsizetype *stopLocation)
{
    mathml::Element element;
    const mathml::ScanResult result = scan(string.string(), tag, attributes, startLocation,
                                           stopLocation, mathml::Skipped::Kept, element);
    // A start that holds no element answers nil without a log entry.
    if (result == mathml::ScanResult::ClosingTagMissing)
        core::Log::warning(QStringLiteral("closing tag missing"));
    if (result != mathml::ScanResult::Found)
        return {};
    // The indices fit the attributed text because nothing was dropped: joined contents would have
    // no single range in it.
    return string.attributedSubstringFromRange(
        core::Range(element.contentsStart, element.contentsEnd - element.contentsStart));
}

} // namespace tessaline
