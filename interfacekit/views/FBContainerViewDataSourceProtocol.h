#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Fwd.h>

namespace core {
class Array;
}

namespace panelore {

// Where a container view takes its items from.
class PANELORE_EXPORT FBContainerViewDataSourceProtocol
{
public:
    FBContainerViewDataSourceProtocol() = default;
    FBContainerViewDataSourceProtocol(const FBContainerViewDataSourceProtocol &) = default;
    FBContainerViewDataSourceProtocol &
    operator=(const FBContainerViewDataSourceProtocol &) = default;
    virtual ~FBContainerViewDataSourceProtocol();

    // The items to show, in order; nil shows none.
    [[nodiscard]] virtual core::Ref<core::Array> containerItems() = 0;
};

} // namespace panelore
