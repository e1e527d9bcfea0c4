#include "SelectFunctionController.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>

namespace tessaline {

CORE_DEFINE_CLASS(SelectFunctionController, core::Object, "SelectFunctionController") {}

namespace {

core::Ref<SelectFunctionController> &shared()
{
    static core::Ref<SelectFunctionController> controller;
    return controller;
}

} // namespace

SelectFunctionController::SelectFunctionController() = default;

SelectFunctionController::~SelectFunctionController() = default;

core::Ref<SelectFunctionController> SelectFunctionController::controller()
{
    if (!shared())
        shared() = core::make<SelectFunctionController>();
    return shared();
}

core::Ref<SelectFunctionController>
SelectFunctionController::setController(core::Ref<SelectFunctionController> c)
{
    return std::exchange(shared(), std::move(c));
}

std::optional<QString>
SelectFunctionController::runWithFunctions(const core::Ref<core::Array> &functions)
{
    _functions = functions;
    return std::nullopt;
}

} // namespace tessaline
