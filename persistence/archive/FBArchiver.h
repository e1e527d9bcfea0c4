#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBClassInfo.h"

#include <platform/core/values/Geometry.h>
#include <platform/core/runtime/Object.h>

#include <QHash>
#include <QString>

#include <unordered_map>
#include <unordered_set>

namespace keelstone {

// Writes a graph of objects as a text archive: a flat dictionary with "TopLevelObjects",
// "Version" = "1" and one field dictionary per object under its label (the top-level name,
// or "Object%5d" for every other object). Objects refer to each other by label only;
// equal objects share one label and one entry. A root write makes two passes: the first
// finds which conditionally referenced objects are also referenced unconditionally, the
// second writes. Raises NSInconsistentArchiveException for a root write begun inside
// another, the unrecognised-selector exception for an object that cannot be archived,
// and NSInvalidArgumentException for a graph nested deeper than MaxNesting.
class KEELSTONE_EXPORT FBArchiver : public core::Object
{
    CORE_OBJECT(FBArchiver)
public:
    // Writing recurses once per level of objects met for the first time.
    static constexpr int MaxNesting = 512;

    FBArchiver();
    ~FBArchiver() override;

    // A new archiver's property list of the object written as the root "rootObject".
    [[nodiscard]] static core::Ref<core::MutableDictionary>
    archivedPropertyList(const core::Id &object);
    // Writes the object as the root "RootObject" into the file (indented text form).
    static bool archiveRootObjectToFile(const core::Id &object, const QString &path);

    [[nodiscard]] const core::Ref<core::MutableDictionary> &propertyList() const
    {
        return _propertyList;
    }
    [[nodiscard]] QString newLabel();
    // Atomically; false when the file cannot be written.
    bool writeToFile(const QString &path) const;

    // The object under a top-level name; answers its label (nil for a nil name, which
    // logs "Can't encode top level object with a nil name!").
    QString encodeRootObjectWithName(const core::Id &object, const QString &name);
    // Archives the object and, for a non-null name, puts its label under the name in the
    // current field dictionary; answers the label, "nil" for a nil object.
    QString encodeObjectWithName(const core::Id &object, const QString &name);
    // As encodeObjectWithName, but the object is archived only when the graph also refers
    // to it unconditionally; otherwise the field gets "nil" (and the answer is nil).
    QString encodeConditionalObjectWithName(const core::Id &object, const QString &name);
    // A null QString or nil data writes "nil".
    void encodeStringWithName(const QString &string, const QString &name);
    void encodeDataWithName(const core::Ref<core::Data> &data, const QString &name);
    // The labels of the elements; nil writes "nil".
    core::Id encodeArrayWithName(const core::Ref<core::Array> &array, const QString &name);
    core::Id encodeDictionaryWithName(const core::Ref<core::Dictionary> &dictionary,
                                      const QString &name);
    void encodeClassWithName(const core::Class *cls, const QString &name);
    void encodeSelectorWithName(core::Selector selector, const QString &name);

    // Scalars as texts; nothing is written for a null name or in the first pass.
    void encodeCharWithName(char value, const QString &name);
    // The decimal value followed by the letter c ("200c").
    void encodeUnsignedCharWithName(unsigned char value, const QString &name);
    void encodeBOOLWithName(bool value, const QString &name);
    void encodeShortWithName(short value, const QString &name);
    void encodeUnsignedShortWithName(unsigned short value, const QString &name);
    void encodeIntWithName(int value, const QString &name);
    void encodeUnsignedIntWithName(unsigned int value, const QString &name);
    void encodeLongWithName(long long value, const QString &name);
    void encodeUnsignedLongWithName(unsigned long long value, const QString &name);
    void encodeFloatWithName(float value, const QString &name);
    void encodeDoubleWithName(double value, const QString &name);
    void encodePointWithName(core::Point value, const QString &name);
    void encodeSizeWithName(core::Size value, const QString &name);
    void encodeRectWithName(core::Rect value, const QString &name);

    // Type codes "c", "C" and "i" write the value under "value" in the current field
    // dictionary; every other type code writes nothing.
    void encodeValueOfObjCTypeAt(const char *type, const void *address);

    // Writer-side class-name substitutions (recorded; "isa" keeps the true name).
    void encodeClassNameIntoClassName(const QString &trueName, const QString &inArchiveName);
    [[nodiscard]] QString classNameEncodedForTrueClassName(const QString &trueName) const;

    [[nodiscard]] int level() const { return _level; }
    [[nodiscard]] bool isFindingConditionals() const { return _findingConditionals; }

private:
    // Equal objects are one object to the archive.
    struct EqualHash
    {
        size_t operator()(const core::Id &o) const;
    };
    struct EqualTest
    {
        bool operator()(const core::Id &a, const core::Id &b) const;
    };

    [[nodiscard]] core::Ref<core::String> nextLabel();
    // The label of the object (the nil marker for nil); nil for a top-level object without
    // a name.
    core::Ref<core::String> encodeObjectLabel(const core::Id &object, const QString &name);
    void putField(const QString &name, const core::Id &value);
    void putText(const QString &name, const QString &text);

    core::Ref<core::MutableDictionary> _propertyList;
    core::Ref<core::MutableArray> _topLevelObjects;
    core::Ref<core::MutableDictionary> _lastObjectRepresentation; // nil while detached
    // Kept alive while the archiver lives, so that an object compared later is never a
    // freed one.
    std::unordered_map<core::Id, core::Ref<core::String>, EqualHash, EqualTest> _objects;
    std::unordered_set<core::Id, EqualHash, EqualTest> _conditionals;
    QHash<QString, core::Ref<FBClassInfo>> _classes;
    int _counter = 0;
    int _level = 0;
    bool _writingRoot = false;
    bool _findingConditionals = false;
};

} // namespace keelstone
