#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>

namespace core {
class Array;
class String;
} // namespace core

namespace tessaline {

// The command codes of the private range. No other code of the range has a name.
enum StrokeCode : char16_t
{
    subscriptStroke = 0xE000,
    superscriptStroke = 0xE001,
    subsupStroke = 0xE002,
    fractionStroke = 0xE003,
    integralStroke = 0xE004,
    upgradeStroke = 0xE005,
    downgradeStroke = 0xE006,
    vectorStroke = 0xE00E, // parameter 0: the rows
    matrixStroke = 0xE00F, // parameters 0 and 1: the rows and the columns
    rootStroke = 0xE010,
    vectorAccentStroke = 0xE013
};

// Delete backwards and forwards.
inline constexpr char16_t BACKSPACE = 127;
inline constexpr char16_t DELETE = 4;
// The carriage return, which also ends a parameter stroke.
inline constexpr char16_t CarriageReturn = 13;
// The platform's arrow keys, as key-downs of the editor carry them.
inline constexpr char16_t UpArrowKey = 0xF700;
inline constexpr char16_t DownArrowKey = 0xF701;
inline constexpr char16_t LeftArrowKey = 0xF702;
inline constexpr char16_t RightArrowKey = 0xF703;

// One keystroke handed to a formula: a typed character (a UTF-16 code unit) or a command
// code, with the strings typed as its parameters (nil when it has none). The font name
// and size are nil unless the stroke was made with a font. A stroke never changes once
// made.
class TESSALINE_EXPORT QYStroke : public core::Object
{
    CORE_OBJECT(QYStroke)
public:
    QYStroke() = default;
    // initWithUnicode:parameters: keeps the array itself (nil: no parameters).
    QYStroke(char16_t unicode, core::Ref<core::Array> parameters);
    // initWithUnicode:fontName:fontSize: copies both texts.
    QYStroke(char16_t unicode, const QString &fontName, const QString &fontSize);
    ~QYStroke() override;

    static core::Ref<QYStroke> strokeWithUnicode(char16_t unicode);
    static core::Ref<QYStroke> strokeWithUnicodeParameters(char16_t unicode,
                                                           core::Ref<core::Array> parameters);
    static core::Ref<QYStroke> strokeWithUnicodeFontNameFontSize(char16_t unicode,
                                                                 const QString &fontName,
                                                                 const QString &fontSize);

    // The code as a one-character text.
    [[nodiscard]] QString string() const;
    [[nodiscard]] char16_t strokecode() const { return _strokecode; }
    [[nodiscard]] const core::Ref<core::String> &fontName() const { return _fontName; }
    // The stored size text read as a number; 0 without one.
    [[nodiscard]] float fontSize() const;
    [[nodiscard]] const core::Ref<core::Array> &parameters() const { return _parameters; }
    // The parameter at the index; nil when the index is not below their number.
    [[nodiscard]] core::Ref<core::String> parameterAtIndex(int index) const;

    // "%d\n%@\n%@\n%@\n": the code, the font name, the size text, the parameters.
    QString description() const override;

    // NO for 0x00-0x1F, 0x7F, the command codes (U+E000-U+E0FF) and the platform's
    // function keys (U+F700-U+F8FF).
    [[nodiscard]] bool isPrintable() const;
    // The platform's decimal digits (any script).
    [[nodiscard]] bool isDecimalDigit() const;
    // A decimal digit or ".".
    [[nodiscard]] bool isAllowedInNumber() const;
    // The platform's letters and marks.
    [[nodiscard]] bool isAllowedInIdentifier() const;
    // One of "+-*/".
    [[nodiscard]] bool isOperator() const;

    // Tests of a key-down's characters by their first one; NO for an empty text.
    [[nodiscard]] static bool isCarriageReturn(const QString &characters);
    [[nodiscard]] static bool isCursorUp(const QString &characters);
    [[nodiscard]] static bool isCursorDown(const QString &characters);

private:
    char16_t _strokecode = 0;
    core::Ref<core::String> _fontName;
    core::Ref<core::String> _fontSize;
    core::Ref<core::Array> _parameters;
};

} // namespace tessaline
