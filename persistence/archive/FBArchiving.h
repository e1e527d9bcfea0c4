#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace keelstone {

class FBArchiver;
class FBUnarchiver;

// The name of the protocol that a class declares at registration
// (c.conformsTo("FBArchiving")) when its objects take part in the text archive. The
// reader creates objects by the class name of an archive only for such classes and for
// the platform values of the archive's vocabulary.
inline const QString FBArchivingProtocolName = QStringLiteral("FBArchiving");

// Implemented by every class of the system whose objects write themselves into the text
// archive and read themselves back. The reader makes the instance (the class's
// registered class operation "createObjectForFBUnarchiver:" when there is one, else its
// factory), registers it under its label so that references back to it resolve, and
// then asks it to read its fields.
class KEELSTONE_EXPORT FBArchiving
{
public:
    virtual ~FBArchiving();

    // Writes the object's fields through the archiver's writers.
    virtual void encodeWithFBArchiver(FBArchiver &archiver) const = 0;
    // Reads the fields into the receiver; answers the receiver, or another object that
    // takes its place in the graph.
    virtual core::Id initWithFBUnarchiver(FBUnarchiver &unarchiver) = 0;
    // The class whose name goes into "isa"; nullptr for the object's own class.
    [[nodiscard]] virtual core::Class *classForFBArchiver() const;
    // The object to archive in the receiver's place; nil for the receiver itself.
    [[nodiscard]] virtual core::Id replacementObjectForFBArchiver(FBArchiver &archiver) const;
    // Whether the object may cross the messaging layer by copy.
    [[nodiscard]] virtual bool isCodable() const;
};

// The archiving operations of every object: the platform values of the vocabulary
// (strings, arrays, dictionaries, data, numbers, calendar dates, exceptions, other
// values) answer them here, classes of the system through FBArchiving.

// The object to archive in place of `object` (normally the object itself).
[[nodiscard]] core::Id replacementObjectForFBArchiver(const core::Id &object, FBArchiver &archiver);
// The name written under "isa" for the object: "NSMutableArray" for every array,
// "NSString" or "NSMutableString" for texts, the registered class name for classes of the
// system.
[[nodiscard]] KEELSTONE_EXPORT QString archiveClassNameForObject(const core::Object *object);
// Writes the object's fields; raises the unrecognised-selector exception for an object
// that cannot be archived.
void encodeObjectWithFBArchiver(const core::Object *object, FBArchiver &archiver);
// YES for strings, data, numbers, calendar dates, exceptions and other values; for an
// array when every element is codable (else it logs "%@ is not codable!" with the class
// of the first element that is not); for a dictionary when its values are; for an
// object of the system what it answers; NO for everything else.
[[nodiscard]] KEELSTONE_EXPORT bool isCodable(const core::Object *object);
KEELSTONE_EXPORT inline bool isCodable(const core::Id &object)
{
    return isCodable(object.get());
}

} // namespace keelstone
