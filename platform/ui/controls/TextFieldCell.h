#pragma once

#include "ActionCell.h"

namespace ui {

// The cell of a text field, and of the text columns of tables: a text with an optional
// background colour, drawn only when drawsBackground is set.
class UI_EXPORT TextFieldCell : public ActionCell
{
    CORE_OBJECT(TextFieldCell)
public:
    TextFieldCell();
    TextFieldCell(const TextFieldCell &other);
    ~TextFieldCell() override;
    static core::Ref<TextFieldCell> initTextCell(const QString &string);

    // White unless set.
    [[nodiscard]] core::Ref<Color> backgroundColor() const;
    void setBackgroundColor(const core::Ref<Color> &color);
    [[nodiscard]] bool drawsBackground() const { return _drawsBackground; }
    void setDrawsBackground(bool flag);

    void drawWithFrameInView(const core::Rect &frame, View *view) override;
    core::Id copy() const override;

private:
    core::Ref<Color> _backgroundColor;
    bool _drawsBackground = false;
};

// The cell of a secure text field: it draws a bullet for each character, and its
// description never shows the text.
class UI_EXPORT SecureTextFieldCell : public TextFieldCell
{
    CORE_OBJECT(SecureTextFieldCell)
public:
    SecureTextFieldCell() = default;
    SecureTextFieldCell(const SecureTextFieldCell &other) = default;
    ~SecureTextFieldCell() override;

    void drawInteriorWithFrameInView(const core::Rect &frame, View *view) override;
    core::Id copy() const override;
    QString description() const override;
};

} // namespace ui
