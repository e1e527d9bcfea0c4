#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>

#include <optional>

namespace keelstone {

class FBDisplayGroup;

// Change masks: bit sets, combined by OR. A display group announces 5 (selection and list)
// when its displayed list changes, 2 for a value change and 1 for a selection change; an
// announcement without a mask stands for all three.
enum DisplayGroupChange : unsigned
{
    DisplayGroupSelectionChange = 1,
    DisplayGroupObjectChange = 2,
    DisplayGroupObjectArrayChange = 4,
};
inline constexpr unsigned DisplayGroupAllChanges =
    DisplayGroupSelectionChange | DisplayGroupObjectChange | DisplayGroupObjectArrayChange;

// What every observer registered with FBObserverCenter implements: it is told before and
// after each announced change of an object it observes, with the mask boxed as an integer
// number. Observers must be core::Object as well, since the center holds them. Nothing may
// leave these calls by an exception.
class KEELSTONE_EXPORT FBObserving
{
public:
    virtual ~FBObserving();

    virtual void objectWillChangeMask(const core::Id &object,
                                      const core::Ref<core::Number> &mask) = 0;
    virtual void objectDidChangeMask(const core::Id &object,
                                     const core::Ref<core::Number> &mask) = 0;
    // The forms the center sends for a mask of 0 (never announced by this system): the
    // mask forms with a nil mask.
    virtual void objectWillChange(const core::Id &object);
    virtual void objectDidChange(const core::Id &object);

    // Asked of a display group's observers before any change of its selection and before
    // it deletes. nullopt (the default) means the observer does not answer the question and
    // is skipped. A control binding answers true at once when its control is not being
    // edited; otherwise it ends the edit by asking the control's window to give up its first
    // responder and answers whether the window did (false keeps the edit going and vetoes
    // the change). An observer never changes the display group from here.
    [[nodiscard]] virtual std::optional<bool>
    shouldDisplayGroupChangeSelection(FBDisplayGroup &group);
};

} // namespace keelstone
