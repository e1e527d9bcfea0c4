#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>

#include <cstdint>

namespace tessaline {

// The process's settings centre. registerDefaults puts the preference pages into the shared
// preferences window and registers their factory values. It also carries the constructive-alignment
// flag: when the user switches a formula's number on or off, the application sets it to the new
// numbering state before the formula's attributes are fixed again, and the alignment of equation
// arrays reads it then. The flag lives only while the process runs (NO at start) and keeps its last
// value. One shared instance per process.
class TESSALINE_EXPORT InfoCenter : public core::Object
{
    CORE_OBJECT(InfoCenter)
public:
    static InfoCenter *sharedCenter();

    // Adds the preference pages to the shared preferences window, once per process, in their
    // order: General, LaTeX, HTML, Macro, DocumentClass, BibStyle, Filter, Miscellaneous; then
    // the window registers every page's factory values as the settings' registered defaults.
    // Needs the application object (the pages are windows' views).
    static void registerDefaults();

    void setConstructive(bool constructive) { _constructive = constructive ? 1 : 0; }
    [[nodiscard]] bool isConstructive() const { return _constructive != 0; }

private:
    std::uint8_t _constructive = 0;
};

} // namespace tessaline
