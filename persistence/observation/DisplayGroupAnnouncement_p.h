#pragma once

#include "FBDisplayGroup.h"
#include "FBObserverCenter.h"

#include <platform/core/runtime/Log.h>

#include <QString>

#include <exception>

namespace keelstone {

inline const QString ObjectDidChangeNotification = QStringLiteral("FBObjectDidChangeNotification");
inline const QString InvalidatedAllObjectsNotification =
    QStringLiteral("FBInvalidatedAllObjectsInStoreNotification");

// The will-change half at once, the did-change half when the scope ends, however it ends:
// observers in balanced mode count on the pair.
class FBDisplayGroup::Announcement
{
public:
    Announcement(FBDisplayGroup &group, unsigned mask) : _group(group), _mask(mask)
    {
        FBObserverCenter::notifyObserversObjectWillChangeMask(core::Id(&_group), _mask);
    }
    ~Announcement()
    {
        try {
            FBObserverCenter::notifyObserversObjectDidChangeMask(core::Id(&_group), _mask);
        } catch (const std::exception &e) {
            core::Log::error(QStringLiteral("FBDisplayGroup: an observer raised: ") +
                             QString::fromUtf8(e.what()));
        }
    }
    Announcement(const Announcement &) = delete;
    Announcement &operator=(const Announcement &) = delete;

private:
    FBDisplayGroup &_group;
    unsigned _mask;
};

} // namespace keelstone
