#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>

namespace core {
class Number;
}

namespace tessaline {

// One entry of the binding table: the formula part class (by its registered name) that a
// command keystroke or a MathML function element makes. Entries never change once made.
class TESSALINE_EXPORT Binding : public core::Object
{
    CORE_OBJECT(Binding)
public:
    Binding() = default;
    Binding(const QString &className, const QString &mathml, char16_t stroke);
    static core::Ref<Binding> bindingWithClassNameMathmlStroke(const QString &className,
                                                               const QString &mathml,
                                                               char16_t stroke);

    // The part class's name ("PowerPart"). It hides Object::className, the name of this
    // object's own class, which classObject()->name() still gives.
    [[nodiscard]] const QString &className() const { return _className; }
    [[nodiscard]] const QString &mathml() const { return _mathml; }
    [[nodiscard]] char16_t stroke() const { return _stroke; }
    // The keystroke code as a number object.
    [[nodiscard]] core::Ref<core::Number> strokeNumber() const;

    QString description() const override;

private:
    QString _className;
    QString _mathml;
    char16_t _stroke = 0;
};

} // namespace tessaline
