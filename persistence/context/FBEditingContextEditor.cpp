/*
 * Gives the editor interface its default behaviour: both notifications are empty, so a subclass
 * overrides only those it needs.
 */
#include "FBEditingContextEditor.h"

#include <persistence/objects/FBObject.h>

namespace keelstone {

FBEditingContextEditor::~FBEditingContextEditor() = default;

void FBEditingContextEditor::editingContextDidDeleteObject(FBEditingContext &,
                                                           const core::Ref<FBObject> &)
{
}

void FBEditingContextEditor::releaseEditingContext() {}

} // namespace keelstone
