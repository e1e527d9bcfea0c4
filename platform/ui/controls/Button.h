#pragma once

#include "ButtonCell.h"
#include "Control.h"

namespace ui {

// A push button, a switch (a check box) or a radio button, after its button type; the state
// is 1 on, 0 off. A click by the user, or performClick, turns the state of a switch or radio
// button and sends the action; setState sends nothing. A key equivalent presses the button
// when its window gets the key: "\r" (Return) makes the default button, "\e" a button that
// Escape presses.
class UI_EXPORT Button : public Control
{
    CORE_OBJECT(Button)
public:
    Button();
    explicit Button(const core::Rect &frame);
    ~Button() override;

    [[nodiscard]] ButtonType buttonType() const;
    void setButtonType(ButtonType type);
    [[nodiscard]] int state() const;
    void setState(int state);
    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    [[nodiscard]] core::Ref<Image> image() const;
    void setImage(const core::Ref<Image> &image);
    [[nodiscard]] QString keyEquivalent() const;
    void setKeyEquivalent(const QString &key);

    // As if the user clicked the button.
    void performClick(const core::Id &sender);
    bool performKeyEquivalent(const core::Ref<Event> &event) override;

    struct Widgets;

protected:
    void updateWidget() override;

private:
    void makeButtonWidget();
    void clicked();
    std::unique_ptr<Widgets> _widgets;
};

} // namespace ui
