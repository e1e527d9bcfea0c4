#pragma once

#include <platform/core/runtime/Fwd.h>

#include <QByteArrayView>
#include <QString>

namespace keelstone {

class FBUnarchiver;

namespace detail {

// What the text archive carries of a scalar under "value" (FBSerializer's values by type
// code): a char as its character, an unsigned char as its number with "c" behind, an int as
// its number. The other scalar types have no form there: nothing is written, nothing read.
enum class ArchivedScalarForm
{
    None,
    Character,
    UnsignedCharacter,
    Integer,
};

inline ArchivedScalarForm archivedScalarForm(char code)
{
    if (code == 'c')
        return ArchivedScalarForm::Character;
    if (code == 'C')
        return ArchivedScalarForm::UnsignedCharacter;
    return code == 'i' ? ArchivedScalarForm::Integer : ArchivedScalarForm::None;
}

// How the reader makes the object of an "isa" name.
struct ArchiveClass
{
    enum class Kind
    {
        Unknown,     // no class of that name
        NotArchived, // a class that takes no part in the archive
        System,      // a class of the system that declares FBArchiving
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
// The hash under which the archive finds equal objects (texts by a hash of its own), and
// its equality test (collections that contain each other count as distinct).
[[nodiscard]] size_t archiveHashOf(const core::Object *object);
[[nodiscard]] bool archiveEqual(const core::Id &a, const core::Id &b);
// What the archive writes of an object: a value of the vocabulary, System for an object
// of the system (FBArchiving), Unknown for anything else.
[[nodiscard]] ArchiveClass::Kind archiveKindOf(const core::Object *object);
// Whether the process reads this class name of archives as another.
[[nodiscard]] bool classNameIsSubstituted(QByteArrayView name);
// The new instance that the reader registers before the object's fields are read; the
// object's field dictionary is current. nil when the fields describe no object.
[[nodiscard]] core::Id createObjectForFBUnarchiver(const ArchiveClass &cls,
                                                   FBUnarchiver &unarchiver);
// Reads the fields into the instance; answers it or the object that takes its place.
[[nodiscard]] core::Id initWithFBUnarchiver(const ArchiveClass &cls, const core::Id &object,
                                            FBUnarchiver &unarchiver);

} // namespace detail
} // namespace keelstone
