#pragma once

#include "ActionCell.h"

namespace ui {

// Kinds of buttons, the platform's values. Switches and radio buttons keep a state that a
// click turns; the others are pressed and let go.
enum class ButtonType
{
    MomentaryLight = 0,
    PushOnPushOff = 1,
    Toggle = 2,
    Switch = 3,
    Radio = 4,
    MomentaryChange = 5,
    OnOff = 6,
    MomentaryPushIn = 7
};

// The cell of a button and of the rows of a matrix: a title of its own, an image, a state
// that is its object value (a number: 1 on, 0 off), and a key equivalent.
class UI_EXPORT ButtonCell : public ActionCell
{
    CORE_OBJECT(ButtonCell)
public:
    ButtonCell();
    ButtonCell(const ButtonCell &other) = default;
    ~ButtonCell() override;
    static core::Ref<ButtonCell> initTextCell(const QString &title);

    [[nodiscard]] ButtonType buttonType() const { return _buttonType; }
    void setButtonType(ButtonType type);
    // Whether a click turns the state (switches, radio buttons, toggles).
    [[nodiscard]] bool keepsState() const;
    // The state a click gives: radio buttons stay on, the others turn.
    [[nodiscard]] int nextState() const;

    [[nodiscard]] core::Id objectValue() const override;
    void setObjectValue(const core::Id &object) override;
    [[nodiscard]] QString title() const override { return _title; }
    void setTitle(const QString &title) override;
    // "\r" makes the default button of its window; empty when none.
    [[nodiscard]] const QString &keyEquivalent() const { return _keyEquivalent; }
    void setKeyEquivalent(const QString &key) { _keyEquivalent = key; }

    [[nodiscard]] core::Size cellSize() const override;
    void drawWithFrameInView(const core::Rect &frame, View *view) override;
    void drawInteriorWithFrameInView(const core::Rect &frame, View *view) override;
    core::Id copy() const override;
    QString description() const override;

private:
    ButtonType _buttonType = ButtonType::MomentaryPushIn;
    QString _title;
    QString _keyEquivalent;
};

} // namespace ui
