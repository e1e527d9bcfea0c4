#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Object.h"

#include <QString>

namespace core {

// What a notification center delivers: a name, the object that posted it (nil allowed)
// and optional user information. Immutable once made.
class CORE_EXPORT Notification : public Object
{
    CORE_OBJECT(Notification)
public:
    Notification() = default;
    Notification(QString name, Id object, Ref<Dictionary> userInfo = {});
    static Ref<Notification>
    notificationWithNameObjectUserInfo(const QString &name, const Id &object,
                                       const Ref<Dictionary> &userInfo = {});

    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] const Id &object() const { return _object; }
    [[nodiscard]] const Ref<Dictionary> &userInfo() const { return _userInfo; }

    QString description() const override;

private:
    QString _name;
    Id _object;
    Ref<Dictionary> _userInfo;
};

} // namespace core
