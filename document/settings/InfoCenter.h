#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>

#include <cstdint>

namespace tessaline {

// The process's settings centre. It carries the constructive-alignment flag: when the user
// switches a formula's number on or off, the application sets it to the new numbering state
// before the formula's attributes are fixed again, and the alignment of equation arrays reads
// it then. The flag lives only while the process runs (NO at start) and keeps its last value.
// One shared instance per process.
class TESSALINE_EXPORT InfoCenter : public core::Object
{
    CORE_OBJECT(InfoCenter)
public:
    static InfoCenter *sharedCenter();

    void setConstructive(bool constructive) { _constructive = constructive ? 1 : 0; }
    [[nodiscard]] bool isConstructive() const { return _constructive != 0; }

private:
    std::uint8_t _constructive = 0;
};

} // namespace tessaline
