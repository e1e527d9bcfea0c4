/*
 * Handles a figure's file and the text of references to it. The file wrapper is decoded from
 * "data" when first needed and then kept in memory, and the file type tests go through it. A
 * reference starts as labelled text, and its label is filled in later from the count centre.
 */
#include "Figure.h"

#include "Link.h"
#include "PropertyFile_p.h"

#include <document/numbering/CountCenter.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>

namespace tessaline {

CORE_DEFINE_CLASS(Figure, Property, "Figure")
{
    c.method("fileWrapper", [](Figure &f) { return f.fileWrapper(); });
    c.method("setFileWrapper:", &Figure::setFileWrapper);
    c.method("isPDF", [](Figure &f) { return f.isPDF(); });
    c.method("isGIF", [](Figure &f) { return f.isGIF(); });
}

Figure::Figure() = default;
Figure::~Figure() = default;

core::Ref<core::AttributedString> Figure::attributedLinkRepresentationWithLink(Link *link)
{
    // The reference forwards the filling to the figure.
    return labelledLinkText(QStringLiteral("Figure  "), core::Id(link), false);
}

void Figure::fillLabelInRangeAttributedStringCountCenterLength(
    core::Range range, core::MutableAttributedString &string, CountCenter *countCenter,
    qsizetype *length)
{
    replaceLabel(range, string,
                 countCenter ? countCenter->labelForFigure(*this) : QStringLiteral("???"), length);
}

core::Ref<core::String> Figure::latexLinkRepresentation()
{
    return latexLabelFromSettingWithPrefix(QStringLiteral("latex_figureLabel"),
                                           QStringLiteral("figure"));
}

void Figure::setFileWrapper(const core::Ref<ui::FileWrapper> &fileWrapper)
{
    // The wrapper in memory and the stored "data" change together, so fileWrapper() hands back
    // this same wrapper. A null wrapper clears both.
    _fileWrapper = fileWrapper;
    takeValueForKey(fileWrapper ? fileWrapper->serializedRepresentation() : nullptr,
                    QStringLiteral("data"));
    // "pdf" and "eps" are emptied with each new file, or they would outlast the one they were
    // stored with.
    takeValueForKey({}, QStringLiteral("pdf"));
    takeValueForKey({}, QStringLiteral("eps"));
}

core::Ref<ui::FileWrapper> Figure::fileWrapper()
{
    // A null result is not remembered, so a figure without usable data tries again at each call.
    if (!_fileWrapper)
        _fileWrapper = fileWrapperFromData(valueForKey(QStringLiteral("data")));
    return _fileWrapper;
}

bool Figure::isPDF()
{
    // The first such test may have to decode "data" to get the wrapper.
    return fileExtensionIs(fileWrapper(), u"PDF");
}

bool Figure::isGIF()
{
    return fileExtensionIs(fileWrapper(), u"GIF");
}

} // namespace tessaline
