#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Ref.h>

namespace core {
class Class;
}
namespace keelstone {
class FBObject;
}

namespace tessaline {

// A stored object that opens in a window of its own, or belongs to one that does.
class TESSALINE_EXPORT PresentableRootObjectProtocol
{
public:
    virtual ~PresentableRootObjectProtocol();
    // The application's window class for the object, looked up by name; nil while the
    // application is not loaded.
    [[nodiscard]] virtual core::Class *controllerClass() const = 0;
    // The object whose window shows this one (a document for its sections), and the one
    // printed for it; nil when there is none.
    [[nodiscard]] virtual core::Ref<keelstone::FBObject> presentableRootObject() = 0;
    [[nodiscard]] virtual core::Ref<keelstone::FBObject> printableRootObject() = 0;
};

} // namespace tessaline
