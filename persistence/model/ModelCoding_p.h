#pragma once

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Coding.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/String.h>

#include <QStringList>

// Reading the model's coded form: every object must be of the kind its field holds, or
// the archive is refused with the archiver exception.

namespace keelstone {
class FBRelationship;
}

namespace keelstone::detail {

// A relationship read while a model is read, so that a model whose reading fails can
// break the links between its entities (relationships hold their destinations).
void noteDecodedRelationship(FBRelationship *relationship);

[[noreturn]] inline void raiseDamagedModel(const QString &what)
{
    core::Exception::raise(core::ArchiverException,
                           QStringLiteral("damaged model archive: %1").arg(what));
}

inline void encodeStringList(core::Coder &coder, const QStringList &list)
{
    std::vector<core::Id> items;
    for (const QString &s : list)
        items.push_back(core::str(s));
    coder.encodeObject(core::MutableArray::with(std::move(items)));
}

inline QStringList decodeStringList(core::Coder &coder)
{
    QStringList list;
    auto array = coder.decodeObjectOfClass<core::Array>();
    if (!array)
        return list;
    for (const core::Id &item : *array) {
        auto s = core::cast<core::String>(item);
        if (!s)
            raiseDamagedModel(QStringLiteral("a path holds no text"));
        list.append(s->string());
    }
    return list;
}

// A table of name -> T; an empty mutable one for nil.
template <class T> core::Ref<core::MutableDictionary> decodeTable(core::Coder &coder)
{
    auto table = coder.decodeObjectOfClass<core::Dictionary>();
    if (!table)
        return core::make<core::MutableDictionary>();
    for (const auto &e : *table)
        if (!core::cast<core::String>(e.key) || !core::cast<T>(e.value))
            raiseDamagedModel(QStringLiteral("a table holds an entry of the wrong kind"));
    if (auto m = core::cast<core::MutableDictionary>(table))
        return m;
    return core::cast<core::MutableDictionary>(table->mutableCopy());
}

// A back reference: the object read stays alive while the archive is read; the model
// read links every back reference to its owner afterwards.
template <class T> T *decodeBackReference(core::Coder &coder)
{
    return coder.decodeObjectOfClass<T>().get();
}

inline bool decodeFlag(core::Coder &coder)
{
    return coder.decodeBool();
}

} // namespace keelstone::detail
