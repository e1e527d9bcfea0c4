/*
 * Carries a name, a reason and an optional object through C++ throws and through coders, and
 * registers accessors for them so they can be read by name. The text for what() is cached apart
 * from those fields, so code that replaces them also empties the cache.
 */
#include "Exception.h"

#include "Class.h"
#include "platform/core/values/Dictionary.h"

namespace core {

CORE_DEFINE_CLASS(Exception, Object, "Exception")
{
    c.alias(QStringLiteral("NSException"));
    c.method("name", &Exception::name);
    c.method("reason", &Exception::reason);
    c.method("userInfo", &Exception::userInfo);
}

Exception::Exception(QString name, QString reason, Id userInfo)
    : _name(std::move(name)), _reason(std::move(reason)), _userInfo(std::move(userInfo))
{
}

// The copy starts with an empty _what and, through Object's copy constructor, its own reference
// count of 0.
Exception::Exception(const Exception &other)
    : Object(other), Coding(other), std::exception(other), _name(other._name),
      _reason(other._reason), _userInfo(other._userInfo)
{
}

Exception &Exception::operator=(const Exception &other)
{
    _name = other._name;
    _reason = other._reason;
    _userInfo = other._userInfo;
    _what.clear();
    return *this;
}

Exception::~Exception() = default;

Ref<Dictionary> Exception::userInfo() const
{
    return cast<Dictionary>(_userInfo);
}

const char *Exception::what() const noexcept
{
    // The bytes stay in a member because the returned pointer must outlive this call; assigning or
    // decoding into the exception invalidates it. Name "A" with reason "b" gives "A: b".
    if (_what.isEmpty())
        const_cast<Exception *>(this)->_what = (_name + QStringLiteral(": ") + _reason).toUtf8();
    return _what.constData();
}

QString Exception::description() const
{
    return _reason;
}

void Exception::raise(const QString &name, const QString &reason, Id userInfo)
{
    throw Exception(name, reason, std::move(userInfo));
}

void raiseInvalidParameter(const char *condition)
{
    Exception::raise(
        InternalInconsistencyException,
        QStringLiteral("Invalid parameter not satisfying: %1").arg(QString::fromUtf8(condition)));
}

void Exception::encodeWithCoder(Coder &coder) const
{
    coder.encodeString(_name);
    coder.encodeString(_reason);
    coder.encodeObject(_userInfo);
}

void Exception::initWithCoder(Coder &coder)
{
    // Reads in the order encodeWithCoder writes: name, reason, object.
    _name = coder.decodeString();
    _reason = coder.decodeString();
    _userInfo = coder.decodeObject();
    _what.clear();
}

} // namespace core
