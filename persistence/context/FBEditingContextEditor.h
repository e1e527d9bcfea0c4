#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>

namespace keelstone {

class FBEditingContext;
class FBObject;

// What an editor of an editing context (a display group) hears from it. An object added
// with addEditor that also derives from this interface is told of every deletion and, at
// shut-down, asked to let go of the context; other editors are only held. Both operations
// do nothing by default.
class KEELSTONE_EXPORT FBEditingContextEditor
{
public:
    virtual ~FBEditingContextEditor();

    // After each deletion the context made.
    virtual void editingContextDidDeleteObject(FBEditingContext &context,
                                               const core::Ref<FBObject> &object);
    // The context shuts down: the editor must not reach it any more.
    virtual void releaseEditingContext();
};

} // namespace keelstone
