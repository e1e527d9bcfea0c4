#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Coding.h"

#include <QByteArray>
#include <QHash>

#include <unordered_map>
#include <vector>

namespace core {

// Object graphs nested deeper than this (an object inside an object ...) are refused by
// the archiver and the unarchiver alike, so that neither reading nor releasing a graph
// can exhaust the stack.
inline constexpr int MaxArchiveDepth = 1000;

// The platform archiver: writes an object graph in our own versioned binary form. Each
// object is written once, with the registered name of its class; later occurrences
// refer to it, so shared objects and cycles keep their identity. Scalars carry their
// type code. Raises NSInvalidArgumentException for an object whose class does not
// implement Coding or cannot be made by name, and for a graph nested too deeply.
class CORE_EXPORT Archiver final : public Coder
{
public:
    Archiver();
    ~Archiver() override;

    [[nodiscard]] static QByteArray archivedDataWithRootObject(const Id &root);

    // The root object of the archive; call once.
    void encodeRootObject(const Id &root);
    [[nodiscard]] const QByteArray &archiverData() const { return _data; }

    bool isDecoding() const override { return false; }
    void encodeObject(const Id &object) override;
    void encodeValueOfObjCType(char type, const Argument &value) override;
    void encodeBytes(const QByteArray &bytes) override;
    // An archiver only writes: these raise NSInternalInconsistencyException.
    Id decodeObject() override;
    Argument decodeValueOfObjCType(char type) override;
    QByteArray decodeBytes() override;

private:
    QByteArray _data;
    std::unordered_map<const Object *, quint64> _objects;
    std::vector<Id> _written; // keeps every written object alive, so no address is reused
    QHash<const Class *, quint64> _classes;
    int _depth = 0;
    bool _rootWritten = false;
};

} // namespace core
