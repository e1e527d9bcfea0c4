#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBObserving.h"

#include <platform/core/runtime/Object.h>

#include <cstdint>
#include <unordered_map>

namespace keelstone {

// An observer that gathers the objects announced to it, with the OR of the masks received
// for each, and refreshes once per burst through subjectChanged.
//
// Delayed mode (the start): the first will-change of a burst schedules the refresh for the
// next run-loop pass; every will-change adds its object and mask; did-changes only keep the
// count. Balanced mode: did-changes add the object and mask, and the did-change that brings
// the count of will minus did back to 0 refreshes at once. A disabled observer ignores every
// announcement (nothing is replayed when it is enabled again).
//
// A scheduled refresh holds the observer until it has run.
class KEELSTONE_EXPORT FBDelayedObserver : public core::Object, public FBObserving
{
    CORE_OBJECT(FBDelayedObserver)
public:
    FBDelayedObserver();
    ~FBDelayedObserver() override;

    void setEnabled(bool enabled) { _enabled = enabled; }
    [[nodiscard]] bool enabled() const { return _enabled; }
    void setDelayed(bool delayed) { _delayed = delayed; }
    [[nodiscard]] bool delayed() const { return _delayed; }
    [[nodiscard]] std::int64_t changeCount() const { return _changeCount; }

    void objectWillChangeMask(const core::Id &object, const core::Ref<core::Number> &mask) override;
    void objectDidChangeMask(const core::Id &object, const core::Ref<core::Number> &mask) override;

    // What the current burst gathered (valid inside subjectChanged): the OR of the masks
    // for the object (0 when none), the changed objects in the order they first changed,
    // and the first of them (nil when none).
    [[nodiscard]] unsigned notificationMaskForObject(const core::Object *object) const;
    [[nodiscard]] core::Ref<core::Array> changedObjects() const;
    [[nodiscard]] core::Id firstChangedObject() const;

    // Ends the burst: subjectChanged when something was gathered, then the burst is
    // emptied (also when subjectChanged raised). The count is not reset.
    void _subjectChanged();

    // The refresh hook, once per burst; nothing here. The interface kit's control bindings
    // override it and choose what to refresh by notificationMaskForObject; this class
    // relies on nothing it does. changedObjects and the masks stay readable throughout.
    virtual void subjectChanged();

private:
    void gather(const core::Id &object, const core::Ref<core::Number> &mask);

    core::Ref<core::MutableArray> _changedObjects;
    std::unordered_map<const core::Object *, unsigned> _maskDic;
    bool _enabled = true;
    bool _delayed = true;
    std::int64_t _changeCount = 0;
};

} // namespace keelstone
