#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Coding.h"
#include "platform/core/serialization/Archiver.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <vector>

namespace core {

class Class;

// Reads what Archiver wrote. Each object is made by its class's registered factory
// (Class::named, so aliases read too), registered, and then given initWithCoder, so that
// references back to it (cycles) resolve. Damaged or hostile input (truncated, wrong
// counts or kinds, unknown classes, references to objects not yet made, lengths beyond
// the data, nesting beyond MaxArchiveDepth) raises NSArchiverArchiveInconsistency; no
// input makes it crash or allocate more than a small multiple of the input's size.
// What a reader of outside archives allows beyond the format's own checks. Each refusal
// raises NSArchiverArchiveInconsistency before the refused object exists.
struct UnarchiverLimits
{
    QStringList classes;            // the only classes made (registered names); empty: any
    bool uniqueContainers = false;  // refuse a reference back to an array, dictionary or set
    int maxDepth = MaxArchiveDepth; // objects nested inside one another, the root counting 1
};

class CORE_EXPORT Unarchiver final : public Coder
{
public:
    // Checks the header; raises as above.
    explicit Unarchiver(QByteArrayView data);
    ~Unarchiver() override;

    // The root object; raises as above, also for bytes left after it. Any other named
    // exception raised while objects read themselves is raised as the archiver's.
    [[nodiscard]] static Id unarchiveObjectWithData(QByteArrayView data);
    [[nodiscard]] static Id unarchiveObjectWithData(QByteArrayView data,
                                                    const UnarchiverLimits &limits);

    void setLimits(const UnarchiverLimits &limits) { _limits = limits; }

    [[nodiscard]] bool isAtEnd() const { return _p == _end; }

    bool isDecoding() const override { return true; }
    // An unarchiver only reads: these raise NSInternalInconsistencyException.
    void encodeObject(const Id &object) override;
    void encodeValueOfObjCType(char type, const Argument &value) override;
    void encodeBytes(const QByteArray &bytes) override;
    Id decodeObject() override;
    Argument decodeValueOfObjCType(char type) override;
    QByteArray decodeBytes() override;

private:
    [[noreturn]] void fail(const QString &what) const;
    unsigned char byte(const char *what);
    quint64 varint();
    Class *readClass();
    Id readNewObject(int &height);

    const unsigned char *_begin;
    const unsigned char *_p;
    const unsigned char *_end;
    std::vector<Id> _objects;
    // How long a chain of owned objects hangs below each object, -1 while it is read.
    std::vector<int> _heights;
    std::vector<Class *> _classes; // not owned: classes live for the process
    std::vector<int> _frames;      // the tallest child seen by each object being read
    UnarchiverLimits _limits;
};

} // namespace core
