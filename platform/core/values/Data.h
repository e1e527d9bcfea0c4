/*
 * Holds a byte string as an object that can be compared, copied and archived, with a fixed class
 * and a changeable subclass sharing one array. Copying a MutableData gives a plain Data, so later
 * changes do not reach the copy.
 */
#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Coding.h"
#include "platform/core/runtime/Object.h"

#include <QByteArray>

namespace core {

class CORE_EXPORT Data : public Object, public Coding
{
    CORE_OBJECT(Data)
public:
    Data() = default;
    Data(QByteArray bytes) : _bytes(std::move(bytes)) {}
    static Ref<Data> with(QByteArray bytes) { return Ref<Data>(new Data(std::move(bytes))); }

    [[nodiscard]] const QByteArray &bytes() const { return _bytes; }
    [[nodiscard]] qsizetype length() const { return _bytes.size(); }

    bool isEqual(const Object *other) const override;
    size_t hash() const override;
    // "<0a1f2b3c 4d>" as the platform writes data.
    QString description() const override;
    Id copy() const override;
    Id mutableCopy() const override;
    void encodeWithCoder(Coder &coder) const override;
    void initWithCoder(Coder &coder) override;

protected:
    QByteArray _bytes;
};

class CORE_EXPORT MutableData : public Data
{
    CORE_OBJECT(MutableData)
public:
    MutableData() = default;
    MutableData(QByteArray bytes) : Data(std::move(bytes)) {}
    void appendData(const QByteArray &b) { _bytes.append(b); }
    void setData(const QByteArray &b) { _bytes = b; }
    // Growing fills the new bytes with zeros; shrinking cuts off the end.
    void setLength(qsizetype n) { _bytes.resize(n, '\0'); }
    // Changes made through this reference alter equality and hash, so avoid them while the object
    // is a key in a hashed collection.
    QByteArray &mutableBytes() { return _bytes; }
    Id copy() const override;
};

} // namespace core
