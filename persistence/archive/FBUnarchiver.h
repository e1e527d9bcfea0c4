#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/values/Geometry.h>
#include <platform/core/runtime/Object.h>

#include <QString>

#include <unordered_map>
#include <vector>

namespace keelstone {

// Reads a text archive (see FBArchiver) back into objects. Every object made is
// registered under its label before its fields are read, so shared objects and cycles
// come back as one graph, and reading a label again answers the same object. Classes are
// found by the name in "isa": the platform values of the vocabulary and the classes of
// the system that declare FBArchiving; any other name that names no such class logs
// "Class %@ not linked into application!" and reads as nil, a class that exists but takes
// no part raises the unrecognised-selector exception. Problems with single fields are
// logged and read as nil or zero. Archives from outside cannot exhaust the stack: a chain
// of objects owned one by another longer than MaxNesting raises
// NSArchiverArchiveInconsistency.
class KEELSTONE_EXPORT FBUnarchiver : public core::Object
{
    CORE_OBJECT(FBUnarchiver)
public:
    static constexpr int MaxNesting = 512;

    // Over a root dictionary (a copy is kept); nil reads nothing. Raises
    // NSInvalidArgumentException for a root that is not a dictionary.
    explicit FBUnarchiver(const core::Id &propertyList = {});
    ~FBUnarchiver() override;

    // The object under "rootObject".
    [[nodiscard]] static core::Id unarchivedPropertyList(const core::Id &propertyList);
    [[nodiscard]] static core::Id
    unarchiveObjectWithNameFromPropertyList(const QString &name, const core::Id &propertyList);
    // nil when the file cannot be read or holds no property list.
    [[nodiscard]] static core::Ref<FBUnarchiver> unarchiverWithContentsOfFile(const QString &path);
    [[nodiscard]] static core::Id unarchiveObjectWithNameFromFile(const QString &name,
                                                                  const QString &path);

    // Process-wide substitutions of class names found in archives.
    static void decodeClassNameAsClassName(const QString &inArchiveName, const QString &trueName);
    [[nodiscard]] static QString classNameDecodedForArchiveClassName(const QString &inArchiveName);

    // A field of the current object, a label, or a top-level name; nil when there is none.
    [[nodiscard]] core::Id decodeObjectWithName(const QString &name);
    // A null QString for nil, a missing field or a field that is not a text.
    [[nodiscard]] QString decodeStringWithName(const QString &name);
    [[nodiscard]] core::Ref<core::Data> decodeDataWithName(const QString &name);
    [[nodiscard]] core::Ref<core::MutableArray> decodeArrayWithName(const QString &name);
    [[nodiscard]] core::Ref<core::MutableDictionary> decodeDictionaryWithName(const QString &name);
    // nullptr / the null selector for nil or an unknown name.
    [[nodiscard]] core::Class *decodeClassWithName(const QString &name);
    [[nodiscard]] core::Selector decodeSelectorWithName(const QString &name);

    // Scalars from their texts; a null name or a missing field reads as zero.
    [[nodiscard]] char decodeCharWithName(const QString &name);
    [[nodiscard]] unsigned char decodeUnsignedCharWithName(const QString &name);
    [[nodiscard]] bool decodeBOOLWithName(const QString &name);
    [[nodiscard]] short decodeShortWithName(const QString &name);
    [[nodiscard]] unsigned short decodeUnsignedShortWithName(const QString &name);
    [[nodiscard]] int decodeIntWithName(const QString &name);
    [[nodiscard]] unsigned int decodeUnsignedIntWithName(const QString &name);
    [[nodiscard]] long long decodeLongWithName(const QString &name);
    [[nodiscard]] unsigned long long decodeUnsignedLongWithName(const QString &name);
    [[nodiscard]] float decodeFloatWithName(const QString &name);
    [[nodiscard]] double decodeDoubleWithName(const QString &name);
    [[nodiscard]] core::Point decodePointWithName(const QString &name);
    [[nodiscard]] core::Size decodeSizeWithName(const QString &name);
    [[nodiscard]] core::Rect decodeRectWithName(const QString &name);

    // Type codes "c", "C" and "i" store the field "value" of the current field dictionary
    // at the address; every other type code stores nothing.
    void decodeValueOfObjCTypeAt(const char *type, void *address);

    // The archive's "Version" as an integer (0 when absent).
    [[nodiscard]] int systemVersion() const { return _version; }
    [[nodiscard]] bool isAtEnd() const { return false; }
    [[nodiscard]] int versionForClassName(const QString &) const { return 1; }
    [[nodiscard]] int level() const { return _level; }

private:
    [[nodiscard]] core::Id field(const QString &name) const;
    [[nodiscard]] QString scalarText(const QString &name) const;
    core::Id makeObject(const QString &label, const core::Ref<core::Dictionary> &fields);
    void noteHeight(int height);

    // An object made for a label, and how long a chain of objects read one inside another
    // hangs below it (0 while it is being read).
    struct Made
    {
        core::Id object;
        int height = 0;
    };
    // The object registered under the name, noting its height for the object being read.
    core::Id known(const QString &name);
    struct TextHash
    {
        size_t operator()(const QString &text) const noexcept;
    };

    core::Ref<core::Dictionary> _propertyList;
    core::Ref<core::Dictionary> _currentDecodedObjectRepresentation;
    std::unordered_map<QString, Made, TextHash> _namesToObjects;
    int _level = 0;
    int _version = 0;
    // The tallest chain met so far by each object being read.
    std::vector<int> _frames;
};

} // namespace keelstone
