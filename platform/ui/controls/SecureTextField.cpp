#include "SecureTextField.h"

#include "TextFieldCell.h"

#include <platform/core/runtime/Class.h>

namespace ui {

CORE_DEFINE_CLASS(SecureTextField, TextField, "SecureTextField")
{
    c.alias(QStringLiteral("NSSecureTextField"));
}

// Qt's password echo already refuses copy, cut and drags out of the line edit.
SecureTextField::SecureTextField() : TextField(core::make<SecureTextFieldCell>(), true) {}

SecureTextField::SecureTextField(const core::Rect &frame) : SecureTextField()
{
    setFrame(frame);
}

SecureTextField::~SecureTextField() = default;

QString SecureTextField::description() const
{
    return QStringLiteral("<%1>").arg(className());
}

} // namespace ui
