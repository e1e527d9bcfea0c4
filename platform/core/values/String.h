#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Coding.h"
#include "platform/core/runtime/Object.h"

#include <QString>
#include <QStringView>

namespace core {

// An immutable text (UTF-16, as the system counts characters).
class CORE_EXPORT String : public Object, public Coding
{
    CORE_OBJECT(String)
public:
    String() = default;
    String(QString s) : _s(std::move(s)) {}
    static Ref<String> with(QString s) { return Ref<String>(new String(std::move(s))); }

    [[nodiscard]] const QString &string() const { return _s; }
    [[nodiscard]] qsizetype length() const { return _s.size(); }
    [[nodiscard]] bool isEqualToString(QStringView s) const { return _s == s; }
    // The platform's ordering: by UTF-16 units.
    [[nodiscard]] int compare(const Ref<String> &other) const;
    [[nodiscard]] int caseInsensitiveCompare(const Ref<String> &other) const;
    [[nodiscard]] int intValue() const;
    [[nodiscard]] long long longLongValue() const;
    [[nodiscard]] double doubleValue() const;
    [[nodiscard]] bool boolValue() const;
    // In each run of non-blank characters the first letter upper case, the others lower
    // case: "birthDate" gives "Birthdate".
    [[nodiscard]] QString capitalizedString() const { return capitalizedString(_s); }
    [[nodiscard]] static QString capitalizedString(QStringView text);

    bool isEqual(const Object *other) const override;
    size_t hash() const override;
    QString description() const override { return _s; }
    Id copy() const override;
    Id mutableCopy() const override;
    void encodeWithCoder(Coder &coder) const override;
    void initWithCoder(Coder &coder) override;

    // The hash a String of this text answers, for look-ups by plain text.
    [[nodiscard]] static size_t hashOf(QStringView s) noexcept;

protected:
    QString _s;
};

class CORE_EXPORT MutableString : public String
{
    CORE_OBJECT(MutableString)
public:
    MutableString() = default;
    MutableString(QString s) : String(std::move(s)) {}
    static Ref<MutableString> with(QString s)
    {
        return Ref<MutableString>(new MutableString(std::move(s)));
    }

    void appendString(const QString &s) { _s.append(s); }
    void setString(const QString &s) { _s = s; }
    void replaceCharactersInRange(qsizetype location, qsizetype length, const QString &s);
    void insertStringAtIndex(const QString &s, qsizetype index);
    void deleteCharactersInRange(qsizetype location, qsizetype length);
    Id copy() const override;
};

// Shorthand for making a String object.
inline Ref<String> str(QString s)
{
    return String::with(std::move(s));
}

// The text of a String (null QString for nil); other objects give their description.
[[nodiscard]] CORE_EXPORT QString textOf(const Object *o);
CORE_EXPORT inline QString textOf(const Id &o)
{
    return textOf(o.get());
}

} // namespace core
