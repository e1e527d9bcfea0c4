#pragma once

#include "TextField.h"

namespace ui {

// A text field whose text shows as bullets: it cannot be copied, cut or dragged out, and its
// description never shows it.
class UI_EXPORT SecureTextField : public TextField
{
    CORE_OBJECT(SecureTextField)
public:
    SecureTextField();
    explicit SecureTextField(const core::Rect &frame);
    ~SecureTextField() override;

    QString description() const override;
};

} // namespace ui
