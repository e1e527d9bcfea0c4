/*
 * Turns message keys into localized texts with their arguments filled in and raises them as
 * exceptions; two thin helpers pass resource look-ups and error messages on to the foundation
 * classes. A text comes from a bundle's string table, with built-in English as the default and as
 * the fallback when a translation cannot be formatted.
 */
#include "ModelResources_p.h"

#include <persistence/foundation/FBBundleExtension.h>
#include <persistence/foundation/FBErrorManager.h>

#include <platform/core/system/Bundle.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/String.h>

#include <QHash>

#include <vector>

namespace keelstone::detail {

namespace {

// The English texts, for a table that lacks the key.
QString englishText(const QString &key)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("EntityExistsMessage"),
         QStringLiteral("An entity named %@ exists already.")},
        {QStringLiteral("PropertyExistsMessage"),
         QStringLiteral("A property named %@ exists already in the entity %@.")},
        {QStringLiteral("RelationshipExistsMessage"),
         QStringLiteral("A relationship to %@ cannot be added under the name %@: the entity %@ has "
                        "a property of that "
                        "name already.")},
    };
    // An unknown key answers itself, so the message still shows which text was asked for.
    return texts.value(key, key);
}

QString fill(const QString &format, const std::vector<core::Argument> &args)
{
    return core::format(format, std::span<const core::Argument>(args.data(), args.size()));
}

} // namespace

QString localizedModelText(const QString &key, const QStringList &arguments)
{
    // The library's own table; in a process that registered nothing (a job tool), the
    // main bundle's, as the error manager does.
    core::Ref<core::Bundle> bundle =
        FBBundleExtension::resourcesBundleForKey(QStringLiteral("Keelstone"));
    if (!bundle)
        bundle = core::Bundle::mainBundle();
    // Fetched up front because it serves twice: as the default for the look-up and as the format
    // to fall back on.
    const QString english = englishText(key);
    const QString text =
        bundle ? bundle->localizedStringForKeyValueTable(key, english, QString()) : english;
    std::vector<core::Argument> args;
    // A null text becomes nil; an empty one stays a string.
    for (const QString &a : arguments)
        args.emplace_back(a.isNull() ? core::Id() : core::Id(core::str(a)));
    try {
        // PropertyExistsMessage with "age" and "Person" gives, in English, "A property named age
        // exists already in the entity Person."
        return fill(text, args);
    } catch (const core::Exception &) {
        // A translation whose placeholders do not fit its arguments.
        return fill(english, args);
    }
}

void raiseModelText(const QString &key, const QStringList &arguments)
{
    core::Exception::raise(core::InternalInconsistencyException,
                           localizedModelText(key, arguments));
}

QString pathForModelResource(const QString &name, const QString &type)
{
    return FBBundleExtension::pathForResourceOfType(name, type);
}

void addModelErrorMessage(const QString &text)
{
    FBErrorManager::addMessage(text);
}

} // namespace keelstone::detail
