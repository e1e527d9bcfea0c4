#pragma once

#include <platform/core/Fwd.h>

#include <QString>

namespace keelstone {

class FBUnarchiver;

namespace detail {

// How the reader makes the object of an "isa" name.
struct ArchiveClass
{
    enum class Kind
    {
        Unknown,    // no class of that name
        NotArchived, // a class that takes no part in the archive
        System,     // a class of the system that declares FBArchiving
        String,
        MutableString,
        Array,
        Dictionary,
        Data,
        Number,
        CalendarDate,
        Exception,
        Value
    };
    Kind kind = Kind::Unknown;
    core::Class *cls = nullptr; // not owned: classes live for the process
};

[[nodiscard]] ArchiveClass archiveClassNamed(const QString &name);
// The new instance that the reader registers before the object's fields are read; the
// object's field dictionary is current. nil when the fields describe no object.
[[nodiscard]] core::Id createObjectForFBUnarchiver(const ArchiveClass &cls, FBUnarchiver &unarchiver);
// Reads the fields into the instance; answers it or the object that takes its place.
[[nodiscard]] core::Id initWithFBUnarchiver(const ArchiveClass &cls, const core::Id &object,
                                            FBUnarchiver &unarchiver);

} // namespace detail
} // namespace keelstone
