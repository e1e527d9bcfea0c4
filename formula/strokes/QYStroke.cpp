/*
 * Builds keystrokes and classifies their codes. The factories lead to one of two constructors, so
 * a stroke made through them carries parameters or a font, not both. The member tests look only at
 * the stored code; the static ones look at the first character of a key-down text and need no
 * stroke.
 */
#include "QYStroke.h"

#include <persistence/foundation/FBStringExtension.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/CharacterSet.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

namespace tessaline {

CORE_DEFINE_CLASS(QYStroke, core::Object, "QYStroke") {}

QYStroke::QYStroke(char16_t unicode, core::Ref<core::Array> parameters)
    : _strokecode(unicode), _parameters(std::move(parameters))
{
}

QYStroke::QYStroke(char16_t unicode, const QString &fontName, const QString &fontSize)
    : _strokecode(unicode), _fontName(core::str(fontName)), _fontSize(core::str(fontSize))
{
}

QYStroke::~QYStroke() = default;

core::Ref<QYStroke> QYStroke::strokeWithUnicode(char16_t unicode)
{
    return core::make<QYStroke>(unicode, core::Ref<core::Array>());
}

core::Ref<QYStroke> QYStroke::strokeWithUnicodeParameters(char16_t unicode,
                                                          core::Ref<core::Array> parameters)
{
    return core::make<QYStroke>(unicode, std::move(parameters));
}

core::Ref<QYStroke> QYStroke::strokeWithUnicodeFontNameFontSize(char16_t unicode,
                                                                const QString &fontName,
                                                                const QString &fontSize)
{
    return core::make<QYStroke>(unicode, fontName, fontSize);
}

QString QYStroke::string() const
{
    return keelstone::stringWithCharacter(_strokecode);
}

float QYStroke::fontSize() const
{
    // The size is kept as text and parsed on each call, so a missing size and the text "0" both
    // give 0.
    return _fontSize ? float(_fontSize->doubleValue()) : 0.0f;
}

core::Ref<core::String> QYStroke::parameterAtIndex(int index) const
{
    // A negative index gives nil too, and the array is not touched until the index is known to be
    // in range. An element that is no string comes back nil from the cast.
    if (!_parameters || index < 0 || index >= _parameters->count())
        return {};
    return core::cast<core::String>(_parameters->objectAtIndex(index));
}

QString QYStroke::description() const
{
    return QStringLiteral("%1\n%2\n%3\n%4\n")
        .arg(QString::number(_strokecode), core::describe(_fontName), core::describe(_fontSize),
             core::describe(_parameters));
}

bool QYStroke::isPrintable() const
{
    const char16_t c = _strokecode;
    // For example, 0x41 passes, while 0xE00F (a matrix command) and 0xF700 (cursor up) do not.
    // Private codes between the two excluded blocks, such as 0xE100, count as printable.
    return !(c <= 0x1F || c == 0x7F || (c >= 0xE000 && c <= 0xE0FF) ||
             (c >= 0xF700 && c <= 0xF8FF));
}

bool QYStroke::isDecimalDigit() const
{
    return core::CharacterSet::decimalDigitCharacterSet()->characterIsMember(QChar(_strokecode));
}

bool QYStroke::isAllowedInNumber() const
{
    // Signs and commas are refused here: "-" is an operator, not part of a number.
    return _strokecode == u'.' || isDecimalDigit();
}

bool QYStroke::isAllowedInIdentifier() const
{
    return core::CharacterSet::letterCharacterSet()->characterIsMember(QChar(_strokecode));
}

bool QYStroke::isOperator() const
{
    return QStringView(u"+-*/").contains(QChar(_strokecode));
}

bool QYStroke::isCarriageReturn(const QString &characters)
{
    // The empty test must come first, because front() needs at least one character.
    return !characters.isEmpty() && characters.front() == QChar(CarriageReturn);
}

bool QYStroke::isCursorUp(const QString &characters)
{
    return !characters.isEmpty() && characters.front() == QChar(UpArrowKey);
}

bool QYStroke::isCursorDown(const QString &characters)
{
    return !characters.isEmpty() && characters.front() == QChar(DownArrowKey);
}

} // namespace tessaline
