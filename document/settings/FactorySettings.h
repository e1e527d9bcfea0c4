#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/values/Dictionary.h>

namespace tessaline {

// The factory values of the settings, one function per preference page, each in the order
// of the settings table; a page's registerDefaults: adds its function's entries to the
// registration dictionary. Every call makes new objects; the converter paths of the LaTeX
// page follow the main bundle of the calling process at the moment of the call.

// "latex_sectionLabel", "latex_formulaLabel", "latex_figureLabel", "latex_figurePlacement",
// "latex_figureOptions", and the two converter paths the page registers without showing
// them, "convertEPSScriptPath" and "convertImageToolPath".
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::Dictionary> latexPageFactoryValues();
// "html_fileType".
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::Dictionary> htmlPageFactoryValues();
// "moviePresentation", "documentScale".
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::Dictionary> miscellaneousPageFactoryValues();
// "latex_macros": the three factory macros.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::Dictionary> macroPageFactoryValues();
// "bibstyles": the eleven factory bibliography styles.
[[nodiscard]] TESSALINE_EXPORT core::Ref<core::Dictionary> bibStylePageFactoryValues();

} // namespace tessaline
