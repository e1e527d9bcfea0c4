/*
 * Builds notifications and describes them as text; the fields are set in the constructor and only
 * read afterwards.
 */
#include "Notification.h"

#include "platform/core/runtime/Class.h"
#include "platform/core/values/Dictionary.h"

namespace core {

CORE_DEFINE_CLASS(Notification, Object, "Notification")
{
    c.alias(QStringLiteral("NSNotification"));
}

Notification::Notification(QString name, Id object, Ref<Dictionary> userInfo)
    : _name(std::move(name)), _object(std::move(object)), _userInfo(std::move(userInfo))
{
}

Ref<Notification> Notification::notificationWithNameObjectUserInfo(const QString &name,
                                                                   const Id &object,
                                                                   const Ref<Dictionary> &userInfo)
{
    // An empty name is accepted here; NotificationCenter refuses it when the notification is
    // posted.
    return make<Notification>(name, object, userInfo);
}

QString Notification::description() const
{
    // One arg() call fills all three places together, so a "%2" inside the name is not replaced.
    return QStringLiteral("<Notification %1: object %2, userInfo %3>")
        .arg(_name, describe(_object), describe(_userInfo.get()));
}

} // namespace core
