/*
 * Turns a burst of change announcements into one call of subjectChanged. The will-change and
 * did-change methods feed gather, which keeps a list of objects and a map of masks in step;
 * _subjectChanged leaves both readable for the hook and then empties them. In delayed mode an
 * empty list means that no refresh is scheduled yet, so list and map have to be emptied together.
 */
#include "FBDelayedObserver.h"

#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBDelayedObserver, core::Object, "FBDelayedObserver") {}

FBDelayedObserver::FBDelayedObserver() : _changedObjects(core::MutableArray::with()) {}

FBDelayedObserver::~FBDelayedObserver() = default;

void FBDelayedObserver::gather(const core::Id &object, const core::Ref<core::Number> &mask)
{
    const unsigned bits = mask ? unsigned(mask->unsignedLongLongValue()) : 0u;
    // The map's key is a bare pointer; the list entry added beside it holds the object, so the key
    // stays valid for the burst. Masks 1 and then 4 for one object leave a single list entry and
    // mask 5.
    auto [at, added] = _maskDic.try_emplace(object.get(), bits);
    if (added)
        _changedObjects->addObject(object);
    else
        at->second |= bits;
}

void FBDelayedObserver::objectWillChangeMask(const core::Id &object,
                                             const core::Ref<core::Number> &mask)
{
    if (!_enabled)
        return;
    ++_changeCount;
    if (!_delayed || !object)
        return;
    // Tested before gather, which fills the list: the other way round the refresh would not be
    // scheduled.
    if (_changedObjects->isEmpty())
        core::RunLoop::currentRunLoop()->performAfterDelay(core::Id(this), 0.0,
                                                           [this] { _subjectChanged(); });
    gather(object, mask);
}

void FBDelayedObserver::objectDidChangeMask(const core::Id &object,
                                            const core::Ref<core::Number> &mask)
{
    if (!_enabled)
        return;
    --_changeCount;
    if (_delayed)
        return;
    // A nil object adds nothing but is still counted, here and in the will-change, so its pair
    // stays balanced.
    if (object)
        gather(object, mask);
    if (_changeCount == 0)
        _subjectChanged();
}

unsigned FBDelayedObserver::notificationMaskForObject(const core::Object *object) const
{
    auto it = _maskDic.find(object);
    return it == _maskDic.end() ? 0u : it->second;
}

core::Ref<core::Array> FBDelayedObserver::changedObjects() const
{
    return core::Array::with(_changedObjects->items());
}

core::Id FBDelayedObserver::firstChangedObject() const
{
    return _changedObjects->firstObject();
}

void FBDelayedObserver::_subjectChanged()
{
    if (_changedObjects->isEmpty())
        return;
    // Emptied however the hook ends: a burst left behind would never be scheduled again.
    struct EndOfBurst
    {
        FBDelayedObserver &observer;
        ~EndOfBurst()
        {
            observer._maskDic.clear();
            // Released after the field is empty: a changed object's destructor may call in.
            std::vector<core::Id> gone;
            gone.swap(observer._changedObjects->mutableItems());
        }
    } end{*this};
    subjectChanged();
}

void FBDelayedObserver::subjectChanged() {}

} // namespace keelstone
