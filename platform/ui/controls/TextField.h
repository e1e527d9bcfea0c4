#pragma once

#include "Control.h"

namespace ui {

class Color;

// A field of one line of text over a line edit: editable (the default), or a label when
// neither editable nor selectable (and without bezel and background). A formatter shows and reads
// its value. Return ends the edit and sends the action.
class UI_EXPORT TextField : public Control
{
    CORE_OBJECT(TextField)
public:
    TextField();
    explicit TextField(const core::Rect &frame);
    ~TextField() override;

    [[nodiscard]] bool isEditable() const;
    void setEditable(bool flag);
    [[nodiscard]] bool isSelectable() const;
    void setSelectable(bool flag);
    [[nodiscard]] bool isBezeled() const;
    void setBezeled(bool flag);
    [[nodiscard]] bool isBordered() const;
    void setBordered(bool flag);
    // White unless set; shown only while drawsBackground is set.
    [[nodiscard]] core::Ref<Color> backgroundColor() const;
    void setBackgroundColor(const core::Ref<Color> &color);
    [[nodiscard]] bool drawsBackground() const;
    void setDrawsBackground(bool flag);
    [[nodiscard]] core::Ref<Color> textColor() const;
    void setTextColor(const core::Ref<Color> &color);

    // Selects the whole text and makes the field first responder.
    void selectText(const core::Id &sender);

    struct Widgets;

protected:
    TextField(const core::Ref<Cell> &cell, bool secure);

    void updateWidget() override;
    [[nodiscard]] bool editsText() const override;
    [[nodiscard]] QString editedText() const override;

private:
    void connectWidget();
    std::unique_ptr<Widgets> _widgets;
};

} // namespace ui
