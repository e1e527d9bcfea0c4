#pragma once

#include <platform/ui/UIExport.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/ParagraphStyle.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QString>

namespace core {
class AttributedString;
class Dictionary;
} // namespace core

namespace ui {

class Color;
class Font;
class Formatter;
class Image;
class View;

// What a cell shows, the platform's values.
enum class CellType
{
    Null = 0,
    Text = 1,
    Image = 2
};

// A value object that a view draws in a rectangle of its own: tables, outlines and
// browsers draw one cell many times, matrices keep one per row, controls one for their
// value. It holds an object value (shown through its formatter when it has one), an image,
// a font (the system font of 12 points unless set), a text colour, an alignment, a state,
// a tag and flags. The control view is not owned; copy copies every attribute, the
// represented object and the formatter shared. Drawing goes into the current graphics
// context in the coordinates of the view given; subclasses draw themselves by overriding
// the two draw operations.
class UI_EXPORT Cell : public core::Object
{
    CORE_OBJECT(Cell)
public:
    Cell();
    Cell(const Cell &other);
    ~Cell() override;
    static core::Ref<Cell> initTextCell(const QString &string);
    static core::Ref<Cell> initImageCell(const core::Ref<Image> &image);

    [[nodiscard]] CellType type() const { return _type; }
    void setType(CellType type) { _type = type; }

    // nil when none. A text the formatter refused leaves the value nil and the text shown.
    [[nodiscard]] virtual core::Id objectValue() const;
    virtual void setObjectValue(const core::Id &object);
    [[nodiscard]] QString stringValue() const;
    void setStringValue(const QString &string);
    [[nodiscard]] int intValue() const;
    void setIntValue(int value);
    [[nodiscard]] float floatValue() const { return float(doubleValue()); }
    void setFloatValue(float value) { setDoubleValue(value); }
    [[nodiscard]] double doubleValue() const;
    void setDoubleValue(double value);
    // The string value in the cell's font and text colour.
    [[nodiscard]] core::Ref<core::AttributedString> attributedStringValue() const;
    void setAttributedStringValue(const core::Ref<core::AttributedString> &string);
    // The string value, except for cells with a title of their own (buttons).
    [[nodiscard]] virtual QString title() const;
    virtual void setTitle(const QString &title);

    [[nodiscard]] core::Ref<Image> image() const;
    virtual void setImage(const core::Ref<Image> &image);
    [[nodiscard]] core::Ref<Font> font() const;
    void setFont(const core::Ref<Font> &font);
    // Black unless set.
    [[nodiscard]] core::Ref<Color> textColor() const;
    void setTextColor(const core::Ref<Color> &color);
    [[nodiscard]] TextAlignment alignment() const { return _alignment; }
    void setAlignment(TextAlignment alignment);
    // OffState, OnState or MixedState (MenuItem.h).
    [[nodiscard]] int state() const { return _state; }
    virtual void setState(int state);
    [[nodiscard]] long tag() const { return _tag; }
    void setTag(long tag) { _tag = tag; }
    [[nodiscard]] core::Id representedObject() const { return _representedObject; }
    void setRepresentedObject(const core::Id &object) { _representedObject = object; }
    [[nodiscard]] core::Ref<Formatter> formatter() const;
    void setFormatter(const core::Ref<Formatter> &formatter);

    [[nodiscard]] bool isEditable() const { return _editable; }
    void setEditable(bool flag);
    // Editable cells are selectable too.
    [[nodiscard]] bool isSelectable() const { return _selectable || _editable; }
    void setSelectable(bool flag) { _selectable = flag; }
    [[nodiscard]] bool isEnabled() const { return _enabled; }
    void setEnabled(bool flag);
    [[nodiscard]] bool isHighlighted() const { return _highlighted; }
    void setHighlighted(bool flag) { _highlighted = flag; }
    [[nodiscard]] bool isBordered() const { return _bordered; }
    void setBordered(bool flag) { _bordered = flag; }
    [[nodiscard]] bool isBezeled() const { return _bezeled; }
    void setBezeled(bool flag) { _bezeled = flag; }
    [[nodiscard]] bool wraps() const { return _wraps; }
    void setWraps(bool flag) { _wraps = flag; }

    // The view the cell belongs to, redisplayed when a value changes; nullptr when none.
    [[nodiscard]] View *controlView() const { return _controlView; }
    void setControlView(View *view) { _controlView = view; }

    // The size the cell needs to show all of its content.
    [[nodiscard]] virtual core::Size cellSize() const;
    // The border (a bezel or a line when set), then the interior.
    virtual void drawWithFrameInView(const core::Rect &frame, View *view);
    // The content: the text, or the image of an image cell.
    virtual void drawInteriorWithFrameInView(const core::Rect &frame, View *view);

    core::Id copy() const override;
    QString description() const override;

protected:
    // The font and colour attributes the text draws with (grey when disabled).
    [[nodiscard]] core::Ref<core::Dictionary> textAttributes() const;
    // One line of text in the frame, centred vertically, aligned as the cell says (wrapped
    // from the top when the cell wraps).
    void drawText(const QString &text, const core::Rect &frame) const;
    // The control view shows the change.
    void noteChange() const;

private:
    CellType _type = CellType::Null;
    core::Id _objectValue;
    QString _refusedText; // a text the formatter refused, shown as typed
    core::Ref<Image> _image;
    core::Ref<Font> _font;
    core::Ref<Color> _textColor;
    TextAlignment _alignment = TextAlignment::Natural;
    int _state = 0;
    long _tag = 0;
    core::Id _representedObject;
    core::Ref<Formatter> _formatter;
    bool _editable = false;
    bool _selectable = false;
    bool _enabled = true;
    bool _highlighted = false;
    bool _bordered = false;
    bool _bezeled = false;
    bool _wraps = false;
    View *_controlView = nullptr; // not owned: the view owns its cells and clears this
};

} // namespace ui
