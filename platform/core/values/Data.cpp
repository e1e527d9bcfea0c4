/*
 * Compares, hashes, prints, copies and archives byte strings, all from the one array that Data
 * holds and MutableData inherits.
 */
#include "Data.h"

#include "platform/core/runtime/Class.h"

#include <QHashFunctions>

namespace core {

CORE_DEFINE_CLASS(Data, Object, "Data")
{
    c.alias(QStringLiteral("NSData"));
    c.method("length", [](Data &d) -> long long { return d.length(); });
}

CORE_DEFINE_CLASS(MutableData, Data, "MutableData")
{
    c.alias(QStringLiteral("NSMutableData"));
}

// The cast accepts subclasses, so a Data and a MutableData with the same bytes are equal, and hash
// agrees as it depends on the bytes alone.
bool Data::isEqual(const Object *other) const
{
    if (other == this)
        return true;
    auto *d = dynamic_cast<const Data *>(other);
    return d && d->_bytes == _bytes;
}

size_t Data::hash() const
{
    return qHash(_bytes);
}

QString Data::description() const
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(2 + _bytes.size() * 2 + _bytes.size() / 4);
    out += u'<';
    for (qsizetype i = 0; i < _bytes.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            out += u' ';
        // Without the unsigned type, a byte from 0x80 up could turn negative and index outside
        // hex.
        auto b = uchar(_bytes[i]);
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 15]);
    }
    out += u'>';
    return out;
}

Id Data::copy() const
{
    // Data offers no public way to change its bytes, so sharing the object serves as a copy.
    return Id(const_cast<Data *>(this));
}

Id Data::mutableCopy() const
{
    return Id(new MutableData(_bytes));
}

Id MutableData::copy() const
{
    return Id(new Data(_bytes));
}

void Data::encodeWithCoder(Coder &coder) const
{
    coder.encodeBytes(_bytes);
}

void Data::initWithCoder(Coder &coder)
{
    _bytes = coder.decodeBytes();
}

} // namespace core
