/*
 * Keeps a table from each observed object's address to its observers and sends will-change and
 * did-change announcements through it. The public methods edit that table or hand over to
 * deliver(), which either collects the announcement while postponing is on or calls a snapshot of
 * the observers. A second table holds silenced observers, which go back to the first when the
 * object's next delivery ends. All of this lives in one shared state, so any observer called from
 * here may change the tables in the middle of a delivery.
 */
#include "FBObserverCenter.h"

#include "FBObserving.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace keelstone {

FBObserving::~FBObserving() = default;

void FBObserving::objectWillChange(const core::Id &object)
{
    // The mask-less form falls back to the mask form with a null number, so an observer that
    // overrides only the mask form hears both and must accept null.
    objectWillChangeMask(object, {});
}

void FBObserving::objectDidChange(const core::Id &object)
{
    objectDidChangeMask(object, {});
}

std::optional<bool> FBObserving::shouldDisplayGroupChangeSelection(FBDisplayGroup &)
{
    // An empty optional gives neither yes nor no, so the caller can tell it from an explicit
    // false.
    return std::nullopt;
}

namespace {

struct Registered
{
    // This reference keeps the raw pointer below valid; the two must be moved and dropped
    // together.
    core::Id observer;
    FBObserving *observing = nullptr; // the same object, cast once at registration
};

using Observers = std::vector<Registered>;

struct Postponed
{
    core::Id object; // held until the release delivers it
    unsigned mask = 0;
};

// An observer silenced for an object moves from the first table to the second. The keys are bare
// addresses, so neither table keeps an observed object alive, while a postponed entry does.
struct State
{
    std::unordered_map<const core::Object *, Observers> observers;
    std::unordered_map<const core::Object *, Observers> silenced;
    std::vector<Postponed> postponed;
    // Index of the object's entry in the postponed list. It stays right because that list only
    // grows until both are cleared together.
    std::unordered_map<const core::Object *, size_t> postponedAt;
    bool postponing = false;
};

State &state()
{
    // Never destroyed: observers may still remove themselves while the process exits.
    static State *s = new State;
    return *s;
}

Observers::iterator find(Observers &list, const core::Object *observer)
{
    return std::find_if(list.begin(), list.end(),
                        [observer](const Registered &r) { return r.observer.get() == observer; });
}

bool contains(Observers &list, const core::Object *observer)
{
    return find(list, observer) != list.end();
}

// Moves the observer out of the list into `gone`, whose references go once the tables are
// consistent again: an observer's destructor may come back to the center.
void moveOut(Observers &list, const core::Object *observer, Observers &gone)
{
    if (auto at = find(list, observer); at != list.end()) {
        gone.push_back(std::move(*at));
        list.erase(at);
    }
}

// The boxed masks in use are shared: announcements come in bursts.
core::Ref<core::Number> boxed(unsigned mask)
{
    // Built once, on the first call, for masks 0 to 7: mask 5 returns the shared small[5], while
    // mask 8 makes a new number.
    static const std::array<core::Ref<core::Number>, 8> small = [] {
        std::array<core::Ref<core::Number>, 8> out;
        for (unsigned m = 0; m < out.size(); ++m)
            out[m] = core::Number::withUnsignedLongLong(m);
        return out;
    }();
    return mask < small.size() ? small[mask] : core::Number::withUnsignedLongLong(mask);
}

// Puts the object's silenced observers back; runs also when an observer raised.
class SilencedRestore
{
public:
    explicit SilencedRestore(const core::Object *object) : _object(object) {}
    ~SilencedRestore()
    {
        State &s = state();
        // Nothing silenced, the common case: nothing to look up.
        if (s.silenced.empty())
            return;
        auto it = s.silenced.find(_object);
        if (it == s.silenced.end())
            return;
        // Moved out before the erase, which would destroy the list the iterator refers to.
        Observers back = std::move(it->second);
        s.silenced.erase(it);
        if (back.empty())
            return;
        // Creates the entry again if it was dropped while its observers were silenced.
        Observers &list = s.observers[_object];
        // An observer registered again while silenced is in both tables, and the test keeps it
        // from being listed twice. Restored observers go to the end: with A, B, C registered and A
        // silenced, the order afterwards is B, C, A.
        for (Registered &r : back)
            if (!contains(list, r.observer.get()))
                list.push_back(std::move(r));
    }
    SilencedRestore(const SilencedRestore &) = delete;
    SilencedRestore &operator=(const SilencedRestore &) = delete;

private:
    const core::Object *_object;
};

void deliver(const core::Id &object, unsigned mask, bool will)
{
    if (!object)
        return;
    State &s = state();
    const core::Object *key = object.get();
    if (s.postponing) {
        // The release makes its own will-change for each collected object, so this one can be
        // dropped.
        if (will)
            return;
        auto at = s.postponedAt.find(key);
        if (at != s.postponedAt.end()) {
            // Masks add up in the first entry, which keeps its place: a change of 1 followed by 4
            // is delivered once as 5.
            s.postponed[at->second].mask |= mask;
        } else {
            s.postponedAt.emplace(key, s.postponed.size());
            s.postponed.push_back({object, mask});
        }
        return;
    }
    auto it = s.observers.find(key);
    if (it == s.observers.end() || it->second.empty()) {
        // With every observer silenced there is nobody to tell, but the announcement still counts
        // as the missed one, so they are restored here.
        if (s.silenced.count(key) != 0)
            SilencedRestore restore(key);
        return;
    }
    // Created before the loop so that the observers return on every way out, after the last one
    // has been told.
    SilencedRestore restore(key);
    // A snapshot: observers may come and go while they are told.
    const QVarLengthArray<Registered, 4> snapshot(it->second.begin(), it->second.end());
    const core::Ref<core::Number> number = mask ? boxed(mask) : core::Ref<core::Number>();
    for (const Registered &r : snapshot) {
        // Looked up again for each observer, because one told earlier may silence a later one.
        // That one misses the rest of this delivery and is restored at its end.
        if (!s.silenced.empty()) {
            auto silent = s.silenced.find(key);
            if (silent != s.silenced.end() && contains(silent->second, r.observer.get()))
                continue;
        }
        if (will) {
            if (mask)
                r.observing->objectWillChangeMask(object, number);
            else
                r.observing->objectWillChange(object);
        } else {
            if (mask)
                r.observing->objectDidChangeMask(object, number);
            else
                r.observing->objectDidChange(object);
        }
    }
}

} // namespace

void FBObserverCenter::addObserverForObject(const core::Id &observer, const core::Id &object)
{
    CORE_ASSERT(observer && object);
    // The cast is done here once, so deliveries can call through the stored pointer.
    auto *observing = dynamic_cast<FBObserving *>(observer.get());
    CORE_ASSERT(observing != nullptr);
    Observers &list = state().observers[object.get()];
    // Looks only at the active list. A silenced observer added again is listed here too, yet stays
    // silent until the restore.
    if (!contains(list, observer.get()))
        list.push_back({observer, observing});
}

void FBObserverCenter::addObserverForObjects(const core::Id &observer,
                                             const core::Ref<core::Array> &objects)
{
    if (!observer || !objects)
        return;
    for (const core::Id &object : objects->items())
        addObserverForObject(observer, object);
}

void FBObserverCenter::removeObserverForObject(const core::Object *observer,
                                               const core::Object *object)
{
    if (!observer || !object)
        return;
    State &s = state();
    Observers gone;
    if (auto it = s.observers.find(object); it != s.observers.end()) {
        moveOut(it->second, observer, gone);
        if (it->second.empty())
            s.observers.erase(it);
    }
    // A silenced observer would come back after the next announcement.
    if (auto it = s.silenced.find(object); it != s.silenced.end()) {
        moveOut(it->second, observer, gone);
        if (it->second.empty())
            s.silenced.erase(it);
    }
}

void FBObserverCenter::removeObserverForObjects(const core::Object *observer,
                                                const core::Ref<core::Array> &objects)
{
    if (!observer || !objects)
        return;
    for (const core::Id &object : objects->items())
        removeObserverForObject(observer, object.get());
}

void FBObserverCenter::removeObserver(const core::Object *observer)
{
    if (!observer)
        return;
    State &s = state();
    Observers gone;
    for (auto &entry : s.observers)
        moveOut(entry.second, observer, gone);
    // Erasing invalidates the iterator, so the loop continues from the one erase returns.
    for (auto it = s.silenced.begin(); it != s.silenced.end();) {
        moveOut(it->second, observer, gone);
        it = it->second.empty() ? s.silenced.erase(it) : std::next(it);
    }
}

core::Ref<core::Array> FBObserverCenter::observersForObject(const core::Object *object)
{
    State &s = state();
    auto it = s.observers.find(object);
    if (!object || it == s.observers.end())
        return {};
    std::vector<core::Id> out;
    out.reserve(it->second.size());
    for (const Registered &r : it->second)
        out.push_back(r.observer);
    return core::Array::with(std::move(out));
}

core::Id FBObserverCenter::observerForObjectOfClass(const core::Object *object,
                                                    const core::Class *cls)
{
    State &s = state();
    auto it = s.observers.find(object);
    if (!object || it == s.observers.end())
        return {};
    // Compares the class object itself, and silenced observers are not found since they are in the
    // other table.
    for (const Registered &r : it->second)
        if (r.observer->classObject() == cls)
            return r.observer;
    return {};
}

void FBObserverCenter::temporarilyDisableObserversForObject(const core::Ref<core::Array> &observers,
                                                            const core::Object *object)
{
    State &s = state();
    if (s.postponing || !observers || observers->isEmpty() || !object)
        return;
    auto it = s.observers.find(object);
    if (it == s.observers.end())
        return;
    // The entry stays even when its list becomes empty, so the iterator remains valid through the
    // loop. An observer named twice is no longer found the second time and is skipped.
    for (const core::Id &observer : observers->items()) {
        auto at = find(it->second, observer.get());
        if (at == it->second.end())
            continue;
        Observers &silent = s.silenced[object];
        silent.push_back(std::move(*at));
        it->second.erase(at);
    }
}

void FBObserverCenter::postponeNotifications()
{
    state().postponing = true;
}

void FBObserverCenter::releaseNotifications()
{
    State &s = state();
    // Must be cleared before delivering, or deliver() would drop the will-changes and collect the
    // did-changes again.
    s.postponing = false;
    // Taken out first: an observer may postpone again while it is told.
    const std::vector<Postponed> entries = std::move(s.postponed);
    s.postponed.clear();
    // The indexes refer to the list just taken out and would be wrong for entries collected from
    // now on.
    s.postponedAt.clear();
    // By now the changes have already happened, so an observer told "will change" here sees the
    // new state. If one postpones again during these loops, the remaining will-changes are dropped
    // and the remaining did-changes wait for the next release.
    for (const Postponed &e : entries)
        deliver(e.object, e.mask, true);
    for (const Postponed &e : entries)
        deliver(e.object, e.mask, false);
}

void FBObserverCenter::notifyObserversObjectWillChangeMask(const core::Id &object, unsigned mask)
{
    deliver(object, mask, true);
}

void FBObserverCenter::notifyObserversObjectDidChangeMask(const core::Id &object, unsigned mask)
{
    deliver(object, mask, false);
}

void FBObserverCenter::notifyObserversObjectWillChange(const core::Id &object)
{
    deliver(object, DisplayGroupAllChanges, true);
}

void FBObserverCenter::notifyObserversObjectDidChange(const core::Id &object)
{
    deliver(object, DisplayGroupAllChanges, false);
}

} // namespace keelstone
