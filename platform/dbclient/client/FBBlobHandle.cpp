/*
 * Keeps a large object in memory as either bytes or text and renders it as the SQL literal that
 * stands for it. The two factories decide which form is used, and _isText then steers rendering,
 * comparison, hashing and description.
 */
#include "FBBlobHandle.h"

#include <platform/core/runtime/Class.h>

namespace dbclient {

CORE_DEFINE_CLASS(FBBlobHandle, core::Object, "FBBlobHandle")
{
    c.method("handle", &FBBlobHandle::handle);
}

core::Ref<FBBlobHandle> FBBlobHandle::withData(QByteArray data)
{
    core::Ref<FBBlobHandle> h(new FBBlobHandle());
    h->_data = std::move(data);
    return h;
}

core::Ref<FBBlobHandle> FBBlobHandle::withText(QString text)
{
    core::Ref<FBBlobHandle> h(new FBBlobHandle());
    h->_isText = true;
    h->_text = std::move(text);
    return h;
}

// The bytes 01 AB give X'01AB', and the text it's gives 'it''s'.
QString FBBlobHandle::handle() const
{
    if (_isText) {
        QString quoted = _text;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + quoted + QLatin1Char('\'');
    }
    // The FrontBase bit-string form: statements stay in the language the client translates.
    return QLatin1String("X'") + QString::fromLatin1(_data.toHex().toUpper()) + QLatin1Char('\'');
}

// The form counts as well: an empty BLOB and an empty CLOB are not equal.
bool FBBlobHandle::isEqual(const core::Object *other) const
{
    auto *o = dynamic_cast<const FBBlobHandle *>(other);
    return o && o->_isText == _isText && o->_data == _data && o->_text == _text;
}

size_t FBBlobHandle::hash() const
{
    return _isText ? qHash(_text) : qHash(_data);
}

QString FBBlobHandle::description() const
{
    return _isText ? QStringLiteral("<CLOB %1 characters>").arg(_text.size())
                   : QStringLiteral("<BLOB %1 bytes>").arg(_data.size());
}

} // namespace dbclient
