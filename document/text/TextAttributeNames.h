#pragma once

#include <QString>

namespace tessaline {

// The names of the body-text attributes, shared by the document model, its writers, the
// document archive and the editor; the stored texts and the pasteboard carry them, so the
// values are fixed.
inline const QString QYSectionAttributeName = QStringLiteral("QYSectionAttributeName");
inline const QString QYBodyAttributeName = QStringLiteral("QYBodyAttributeName");
inline const QString QYSectionTitleAttributeName = QStringLiteral("QYSectionTitleAttributeName");
inline const QString QYFormulaAttributeName = QStringLiteral("QYFormulaAttributeName");
inline const QString QYFigureAttributeName = QStringLiteral("QYFigureAttributeName");
inline const QString QYWrapperAttributeName = QStringLiteral("QYWrapperAttributeName");
inline const QString QYTheoremAttributeName = QStringLiteral("QYTheoremAttributeName");
inline const QString QYTheoremHeadAttributeName = QStringLiteral("QYTheoremHeadAttributeName");
inline const QString QYTheoremBodyAttributeName = QStringLiteral("QYTheoremBodyAttributeName");
inline const QString QYEmphasisAttributeName = QStringLiteral("QYEmphasisAttributeName");
inline const QString QYEnumerateAttributeName = QStringLiteral("QYEnumerateAttributeName");
inline const QString QYEnumerateMarkerAttributeName =
    QStringLiteral("QYEnumerateMarkerAttributeName");
inline const QString QYLinkAttributeName = QStringLiteral("QYLinkAttributeName");
// The label's owner; a label whose text is one blank is a placeholder the count centre fills.
inline const QString QYLabelAttributeName = QStringLiteral("QYLabelAttributeName");
// The label's owner, on every character that exists only to show a label.
inline const QString QYLabelSpaceAttributeName = QStringLiteral("QYLabelSpaceAttributeName");
inline const QString QYAttachmentAttributeName = QStringLiteral("QYAttachmentAttributeName");
inline const QString QYEquationArrayAttributeName = QStringLiteral("QYEquationArrayAttributeName");
inline const QString QYMarkAttributeName = QStringLiteral("QYMarkAttributeName");

// The keys of a font description: the adjustments a carrier or link asks of the font of its
// text (a font name, a size in points, a colour).
inline const QString QYFontAttributeName = QStringLiteral("QYFontAttributeName");
inline const QString QYFontAttributeSize = QStringLiteral("QYFontAttributeSize");
inline const QString QYFontAttributeForegroundColor =
    QStringLiteral("QYFontAttributeForegroundColor");

} // namespace tessaline
