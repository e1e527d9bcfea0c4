#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>

#include <optional>

namespace core {
class Array;
}

namespace tessaline {

// The function chooser: when a typed word ends in several function names ("arcsin" ends in
// "sin" and "arcsin") the row asks which one is meant. One shared controller; a test puts a
// double of its own in its place.
class TESSALINE_EXPORT SelectFunctionController : public core::Object
{
    CORE_OBJECT(SelectFunctionController)
public:
    SelectFunctionController();
    ~SelectFunctionController() override;

    // The shared controller, made on first use.
    static core::Ref<SelectFunctionController> controller();
    // Puts another controller in the shared one's place (nil: a new one on next use);
    // answers the one it replaced.
    static core::Ref<SelectFunctionController> setController(core::Ref<SelectFunctionController> c);

    // Offers the names (String) and answers the one chosen; none when cancelled or when
    // accepted with no name selected. The panel comes with the platform's table view; until
    // then the shared controller answers none, so the typed letters stay as they are.
    virtual std::optional<QString> runWithFunctions(const core::Ref<core::Array> &functions);

    // The names of the current run.
    [[nodiscard]] const core::Ref<core::Array> &functions() const { return _functions; }

protected:
    core::Ref<core::Array> _functions;
};

} // namespace tessaline
