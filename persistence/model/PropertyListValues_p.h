#pragma once

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace keelstone::detail {

// Reading a model folder's property lists: a value of the wrong kind counts as missing.
inline QString plText(const core::Dictionary &d, const char *key)
{
    return core::cast<core::String>(d.objectForKey(key)) ? d.stringForKey(QString::fromLatin1(key))
                                                         : QString();
}

inline core::Ref<core::Array> plArray(const core::Dictionary &d, const char *key)
{
    return core::cast<core::Array>(d.objectForKey(key));
}

inline core::Ref<core::Dictionary> plDictionary(const core::Dictionary &d, const char *key)
{
    return core::cast<core::Dictionary>(d.objectForKey(key));
}

// Flags are "Y" or "N"; anything but "Y" reads as NO.
inline bool plFlag(const core::Dictionary &d, const char *key)
{
    return plText(d, key) == u"Y";
}

inline core::Id plYesNo(bool flag)
{
    return core::str(flag ? QStringLiteral("Y") : QStringLiteral("N"));
}

// Writing: a key is set only when the text has a value.
inline void plSetText(core::MutableDictionary &d, const char *key, const QString &text)
{
    if (!text.isNull())
        d.setObjectForKey(core::str(text), QString::fromLatin1(key));
}

inline core::Ref<core::Array> plTexts(const QStringList &texts)
{
    std::vector<core::Id> items;
    items.reserve(size_t(texts.size()));
    for (const QString &t : texts)
        items.push_back(core::str(t));
    return core::Array::with(std::move(items));
}

} // namespace keelstone::detail
