#include "NSStringTessalineExtension.h"

namespace tessaline {

// One pass over the template: a label that happens to hold a mark stays as it is.
QString stringAfterReplacingRef(const QString &receiver, const QString &label)
{
    static const QString ref = QStringLiteral("<ref>");
    static const QString pageref = QStringLiteral("<pageref>");
    QString out;
    out.reserve(receiver.size() + 2 * label.size() + 16);
    qsizetype i = 0;
    while (i < receiver.size()) {
        const QStringView rest = QStringView(receiver).mid(i);
        if (rest.startsWith(ref)) {
            out += QStringLiteral("\\ref{") + label + u'}';
            i += ref.size();
        } else if (rest.startsWith(pageref)) {
            out += QStringLiteral("\\pageref{") + label + u'}';
            i += pageref.size();
        } else {
            out += receiver.at(i++);
        }
    }
    return out;
}

} // namespace tessaline
