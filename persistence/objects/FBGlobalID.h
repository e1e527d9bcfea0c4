#pragma once

#include <persistence/KeelstoneExport.h>

#include <persistence/archive/FBArchiving.h>

#include <platform/core/runtime/Coding.h>
#include <platform/core/runtime/Object.h>

#include <QString>

#include <cstdint>

namespace keelstone {

class FBObject;

// The identity of a stored object inside one process: the entity's identifier in the
// process's entity table and one or two primary-key values (the second is -1 for entities
// with one key). A value: it never changes once made.
//
// Equality: a global ID is equal to any global ID (plain, temporary or object ID) with the
// same identifier and keys; the receiver's class decides, so a plain ID asked about an
// object ID with the same numbers answers YES. Hash: 1000 x first key + identifier (32-bit).
// String form "globalID_<identifier>_<key1>_<key2>".
//
// Both archivers carry it: the platform archiver with the entity's name (the pasteboard),
// the text archive with the bare identifier, which means the same entity only inside the
// process that wrote it; temporary IDs go into the text archive as plain ones.
class KEELSTONE_EXPORT FBGlobalID : public core::Object, public core::Coding, public FBArchiving
{
    CORE_OBJECT(FBGlobalID)
public:
    FBGlobalID() = default;
    FBGlobalID(std::int32_t identifier, std::int32_t primaryKey1, std::int32_t primaryKey2 = -1);

    // A temporary ID for an object without all its keys; otherwise a global ID of the
    // identifier of the object's entity name and its keys.
    static core::Ref<FBGlobalID> globalIDForObject(FBObject &object);
    // nil for a text that is not four "_"-separated parts beginning with "globalID"; a
    // number part that is no number counts 0.
    static core::Ref<FBGlobalID> globalIDWithString(const QString &string);
    static core::Ref<FBGlobalID> globalIDWithIdentifierPrimaryKey(std::int32_t identifier,
                                                                  std::int32_t primaryKey);
    // One or two numbers; otherwise logs why and answers nil.
    static core::Ref<FBGlobalID>
    globalIDWithIdentifierPrimaryKeys(std::int32_t identifier, const core::Ref<core::Array> &keys);

    // A key value as the ID keeps it: a number's value, a text's leading integer, else 0.
    [[nodiscard]] static std::int32_t intValueOfKey(const core::Id &value);

    [[nodiscard]] QString string() const;
    [[nodiscard]] std::int32_t identifier() const { return _identifier; }
    [[nodiscard]] std::int32_t primaryKey1() const { return _primaryKey1; }
    [[nodiscard]] std::int32_t primaryKey2() const { return _primaryKey2; }
    [[nodiscard]] std::int32_t primaryKey() const { return _primaryKey1; }
    [[nodiscard]] virtual bool isTemporary() const { return false; }
    // The entity table's name for the identifier.
    [[nodiscard]] virtual QString entityName() const;

    QString description() const override;
    // A new ID of the receiver's class with the same content.
    core::Id copy() const override;
    bool isEqual(const core::Object *other) const override;
    size_t hash() const override;

    void encodeWithCoder(core::Coder &coder) const override;
    void initWithCoder(core::Coder &coder) override;

    // Text archive: "identifier", "primaryKey1", "primaryKey2".
    void encodeWithFBArchiver(FBArchiver &archiver) const override;
    // A new global ID of the three numbers as written.
    static core::Ref<FBGlobalID> createObjectForFBUnarchiver(FBUnarchiver &unarchiver);
    core::Id initWithFBUnarchiver(FBUnarchiver &unarchiver) override;
    core::Class *classForFBArchiver() const override;
    bool isCodable() const override { return true; }

protected:
    // The two keys of an array of one or two numbers; false (after logging why) otherwise.
    static bool keysFromArray(const core::Ref<core::Array> &keys, std::int32_t *key1,
                              std::int32_t *key2);

    std::int32_t _identifier = 0;
    std::int32_t _primaryKey1 = 0;
    std::int32_t _primaryKey2 = 0;
};

} // namespace keelstone
