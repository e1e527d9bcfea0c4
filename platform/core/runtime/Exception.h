#pragma once

#include "platform/core/CoreExport.h"

#include "Coding.h"
#include "Object.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace core {

// Names of the platform's exceptions that the system raises and catches by name.
inline const QString InternalInconsistencyException =
    QStringLiteral("NSInternalInconsistencyException");
inline const QString InvalidArgumentException = QStringLiteral("NSInvalidArgumentException");
inline const QString RangeException = QStringLiteral("NSRangeException");
inline const QString UnknownKeyException = QStringLiteral("NSUnknownKeyException");
inline const QString GenericException = QStringLiteral("NSGenericException");
inline const QString ParseErrorException = QStringLiteral("NSParseErrorException");
inline const QString ArchiverException = QStringLiteral("NSArchiverArchiveInconsistency");
inline const QString FileHandleOperationException =
    QStringLiteral("NSFileHandleOperationException");

// A named exception with a reason and optional user information. It is an object (it
// travels in messages and collections) and is thrown by value as a C++ exception.
class CORE_EXPORT Exception : public Object, public Coding, public std::exception
{
    CORE_OBJECT(Exception)
public:
    Exception() = default;
    Exception(QString name, QString reason, Id userInfo = {});
    Exception(const Exception &other);
    Exception &operator=(const Exception &other);
    ~Exception() override;

    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] const QString &reason() const { return _reason; }
    [[nodiscard]] Ref<Dictionary> userInfo() const;
    const char *what() const noexcept override;
    QString description() const override;
    void encodeWithCoder(Coder &coder) const override;
    void initWithCoder(Coder &coder) override;

    [[noreturn]] void raise() const { throw *this; }
    [[noreturn]] static void raise(const QString &name, const QString &reason, Id userInfo = {});

private:
    QString _name;
    QString _reason;
    Id _userInfo;
    QByteArray _what;
};

[[noreturn]] CORE_EXPORT void raiseInvalidParameter(const char *condition);

} // namespace core

// Programmer errors: raises the internal-inconsistency exception
// "Invalid parameter not satisfying: <condition>".
#define CORE_ASSERT(cond)                                                                          \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ::core::raiseInvalidParameter(#cond);                                                  \
    } while (0)
