/*
 * Carries strings through a coder as String objects, and supplies the wrong-class error and the
 * default hook that keeps the decoded object.
 */
#include "Coding.h"

#include "Exception.h"
#include "platform/core/values/String.h"

namespace core {

Coder::~Coder() = default;

void Coder::encodeString(const QString &s)
{
    // A null string is written as nil, which decodeString turns back into null.
    encodeObject(s.isNull() ? Id() : Id(str(s)));
}

QString Coder::decodeString()
{
    Ref<String> s = decodeObjectOfClass<String>();
    return s ? s->string() : QString();
}

void Coder::raiseWrongClass(const Object *got)
{
    Exception::raise(ArchiverException,
                     QStringLiteral("unexpected object of class %1").arg(got->className()));
}

Coding::~Coding() = default;

Id Coding::awakeAfterUsingCoder(Coder &)
{
    return {};
}

} // namespace core
