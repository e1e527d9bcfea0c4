#include "ModelResources_p.h"

#include <platform/core/Array.h>
#include <platform/core/Bundle.h>
#include <platform/core/Exception.h>
#include <platform/core/Format.h>
#include <platform/core/Log.h>
#include <platform/core/String.h>

#include <QHash>

#include <vector>

namespace keelstone::detail {

namespace {

// Until the library's string table is reachable through its resources bundle, the
// English texts are built in.
QString builtInText(const QString &key)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("EntityExistsMessage"), QStringLiteral("An entity named %@ exists already.")},
        {QStringLiteral("PropertyExistsMessage"), QStringLiteral("A property named %@ exists already in the entity %@.")},
        {QStringLiteral("RelationshipExistsMessage"),
         QStringLiteral("The relationship to %@ cannot be added as %@: the entity %@ has a property of that name already.")},
    };
    return texts.value(key, key);
}

} // namespace

QString localizedModelText(const QString &key, const QStringList &arguments)
{
    std::vector<core::Argument> args;
    for (const QString &a : arguments)
        args.emplace_back(a.isNull() ? core::Id() : core::Id(core::str(a)));
    return core::format(builtInText(key), args);
}

void raiseModelText(const QString &key, const QStringList &arguments)
{
    core::Exception::raise(core::InternalInconsistencyException, localizedModelText(key, arguments));
}

QString pathForModelResource(const QString &name, const QString &type)
{
    QString path = core::Bundle::mainBundle()->pathForResourceOfType(name, type);
    if (!path.isNull())
        return path;
    const core::Ref<core::Array> frameworks = core::Bundle::allFrameworks();
    for (const core::Id &b : *frameworks) {
        path = core::cast<core::Bundle>(b)->pathForResourceOfType(name, type);
        if (!path.isNull())
            return path;
    }
    core::Log::error(QStringLiteral("pathForResource: %1 failed!").arg(name));
    return {};
}

void addModelErrorMessage(const QString &text)
{
    core::Log::error(text);
}

} // namespace keelstone::detail
