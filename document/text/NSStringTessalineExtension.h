#pragma once

#include <formula/TessalineExport.h>

#include <QString>

namespace tessaline {

// A reference template (a LaTeX label setting such as "Figure <ref>{ on page <pageref>}")
// filled with a label: every "<ref>" becomes "\ref{label}" and every "<pageref>"
// "\pageref{label}"; the rest is copied as it stands. Inserted text is never searched again.
[[nodiscard]] TESSALINE_EXPORT QString stringAfterReplacingRef(const QString &receiver,
                                                               const QString &label);

} // namespace tessaline
