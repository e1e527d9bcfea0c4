/*
 * Shows a text cell through a QLineEdit. The cell holds the state: setters write to it and then
 * call updateWidget, which copies the whole state into the line edit. Typing and Return go the
 * other way, from the line edit's signals to the handlers userChangedText and userEndedEditing,
 * with editedText giving the text as it stands in the widget. The line edit is held weakly, so
 * code that runs later checks it before use.
 */
#include "TextField.h"

#include "ControlWidgets_p.h"
#include "TextFieldCell.h"

#include <platform/ui/app/Guard_p.h>
#include <platform/ui/app/Window.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>

#include <QLineEdit>
#include <QPointer>

namespace ui {

CORE_DEFINE_CLASS(TextField, Control, "TextField")
{
    c.alias(QStringLiteral("NSTextField"));
    c.method("setEditable:", &TextField::setEditable);
    c.method("isEditable", &TextField::isEditable);
    c.method("setBackgroundColor:", [](TextField &field, const core::Id &color) {
        field.setBackgroundColor(core::cast<Color>(color));
    });
    c.method("backgroundColor", &TextField::backgroundColor);
    c.method("setDrawsBackground:", &TextField::setDrawsBackground);
    c.method("drawsBackground", &TextField::drawsBackground);
    c.method("selectText:", &TextField::selectText);
}

struct TextField::Widgets
{
    QPointer<QLineEdit> edit;
};

namespace {

// Password echo replaces the characters on screen; text() still returns the real ones, so
// editedText works for both kinds of field.
QLineEdit *newLineEdit(bool secure)
{
    auto *edit = new QLineEdit();
    if (secure)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// The background settings exist only from TextFieldCell down, so a field's cell has to be of that
// class; another kind fails the assertion.
core::Ref<TextFieldCell> fieldCell(const core::Ref<Cell> &cell)
{
    auto field = core::cast<TextFieldCell>(cell);
    CORE_ASSERT(field);
    return field;
}

} // namespace

TextField::TextField() : TextField(core::make<TextFieldCell>(), false) {}

TextField::TextField(const core::Rect &frame) : TextField()
{
    setFrame(frame);
}

// Control receives the line edit and the cell first. The edit pointer is then stored before
// connectWidget and updateWidget, which do nothing to the widget while it is null. The cell's
// defaults are set before updateWidget so that the first copy already shows them.
TextField::TextField(const core::Ref<Cell> &cell, bool secure)
    : Control(newLineEdit(secure), cell), _widgets(std::make_unique<Widgets>())
{
    _widgets->edit = static_cast<QLineEdit *>(widget());
    cell->setEditable(true);
    cell->setBezeled(true);
    fieldCell(cell)->setDrawsBackground(true);
    connectWidget();
    updateWidget();
}

TextField::~TextField() = default;

void TextField::connectWidget()
{
    QLineEdit *edit = _widgets->edit;
    if (!edit)
        return;
    // textEdited is emitted for the user's edits and not for setText, so updateWidget can write
    // the text without being taken for typing.
    QObject::connect(edit, &QLineEdit::textEdited,
                     [this] { detail::guarded([this] { userChangedText(); }); });
    QObject::connect(edit, &QLineEdit::returnPressed,
                     [this] { detail::guarded([this] { userEndedEditing(true); }); });
}

bool TextField::isEditable() const
{
    return cell()->isEditable();
}

void TextField::setEditable(bool flag)
{
    cell()->setEditable(flag);
    updateWidget();
}

bool TextField::isSelectable() const
{
    return cell()->isSelectable();
}

void TextField::setSelectable(bool flag)
{
    cell()->setSelectable(flag);
    updateWidget();
}

bool TextField::isBezeled() const
{
    return cell()->isBezeled();
}

void TextField::setBezeled(bool flag)
{
    cell()->setBezeled(flag);
    updateWidget();
}

bool TextField::isBordered() const
{
    return cell()->isBordered();
}

void TextField::setBordered(bool flag)
{
    cell()->setBordered(flag);
    updateWidget();
}

core::Ref<Color> TextField::backgroundColor() const
{
    return fieldCell(cell())->backgroundColor();
}

void TextField::setBackgroundColor(const core::Ref<Color> &color)
{
    fieldCell(cell())->setBackgroundColor(color);
    updateWidget();
}

bool TextField::drawsBackground() const
{
    return fieldCell(cell())->drawsBackground();
}

void TextField::setDrawsBackground(bool flag)
{
    fieldCell(cell())->setDrawsBackground(flag);
    updateWidget();
}

core::Ref<Color> TextField::textColor() const
{
    return cell()->textColor();
}

void TextField::setTextColor(const core::Ref<Color> &color)
{
    cell()->setTextColor(color);
    updateWidget();
}

void TextField::selectText(const core::Id &)
{
    // Focus comes first and the selection after it. A field in no window skips the focus step but
    // still selects its text.
    if (Window *w = window())
        w->makeFirstResponder(this);
    if (QLineEdit *edit = _widgets->edit)
        edit->selectAll();
}

// Copies the complete state each time instead of the changed part, so a setter needs no widget
// code of its own. Anything set directly on the line edit for these properties is overwritten by
// the next call.
void TextField::updateWidget()
{
    const core::Ref<TextFieldCell> field = fieldCell(cell());
    const QFont font = detail::qtFont(*field->font());
    const Qt::Alignment alignment = detail::qtAlignment(field->alignment());
    const QString text = field->stringValue();
    if (QLineEdit *edit = _widgets->edit) {
        // setText moves the cursor to the end and clears the selection and the undo history, so it
        // is skipped when the text is already the same.
        if (edit->text() != text)
            edit->setText(text);
        edit->setReadOnly(!field->isEditable());
        // A field that is not selectable takes no focus by click or Tab, which is how a label
        // behaves.
        edit->setFocusPolicy(field->isSelectable() ? Qt::StrongFocus : Qt::NoFocus);
        // The line edit has a single frame, drawn for a bezel or a border alike.
        edit->setFrame(field->isBezeled() || field->isBordered());
        edit->setFont(font);
        edit->setAlignment(alignment);
        edit->setEnabled(field->isEnabled());
        QPalette palette = edit->palette();
        // Base is the colour behind the text. A transparent one lets what lies under the field
        // show through when no background is drawn.
        palette.setColor(QPalette::Base, field->drawsBackground()
                                             ? field->backgroundColor()->qColor()
                                             : QColor(Qt::transparent));
        palette.setColor(QPalette::Text, field->textColor()->qColor());
        edit->setPalette(palette);
    }
}

bool TextField::editsText() const
{
    // False for a read-only field, and also once the line edit is gone.
    return _widgets->edit && cell()->isEditable();
}

QString TextField::editedText() const
{
    QLineEdit *edit = _widgets->edit;
    return edit ? edit->text() : QString();
}

} // namespace ui
