// The controls take over the widgets of interface files: line edits and labels become text
// fields, push buttons, check boxes and radio buttons become buttons, combo boxes pop-up
// buttons (or combo boxes when editable), tab widgets tab views. What the file set on the
// widget (text, state, items, alignment, the colours of its palette) is kept.
#include "Button.h"
#include "ComboBox.h"
#include "PopUpButton.h"
#include "SecureTextField.h"
#include "TabView.h"
#include "TabViewItem.h"
#include "TextField.h"

#include "ControlWidgets_p.h"

#include <platform/ui/app/AdoptedViews_p.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/graphics/Color.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace ui {

namespace {

// The colour of a palette role the file set on the widget; nil when it set none.
core::Ref<Color> fileColor(const QWidget *widget, QPalette::ColorRole role)
{
    // Both tests are needed. WA_SetPalette tells that the widget has a palette of its own, and
    // isBrushSet tells that this role was set in it. Without them a colour inherited from the
    // parent or the style would be copied onto the control as if the file had chosen it.
    if (!widget->testAttribute(Qt::WA_SetPalette) ||
        !widget->palette().isBrushSet(QPalette::Active, role))
        return nullptr;
    return Color::colorWithQColor(widget->palette().color(QPalette::Active, role));
}

// Shared end of the adopters for line edits, labels, buttons and combo boxes, run once the control
// has its value and before the old widget is replaced.
void takeCommon(const QWidget *widget, Control &control)
{
    control.setEnabled(widget->isEnabled());
    // Qt also reports a widget as hidden when it has merely not been shown yet, which is usual
    // while a file is loading. The explicit attribute narrows this to widgets that were told to
    // hide; without it, controls of a window not yet shown would stay hidden.
    control.setHidden(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

// Copies value, look and state from the line edit into a text field, then puts the field's widget
// in its place. The line edit is read only before that last step. makeView has to give a TextField
// or a subclass, since the result is used straight away.
core::Ref<View> adoptLineEdit(QWidget *widget, NibLoader &loader)
{
    auto *edit = static_cast<QLineEdit *>(widget);
    // Only the Password echo mode asks for the secure class; the other modes ask for a plain text
    // field.
    auto field = core::cast<TextField>(loader.makeView(edit, edit->echoMode() == QLineEdit::Password
                                                                 ? SecureTextField::staticClass()
                                                                 : TextField::staticClass()));
    field->setStringValue(edit->text());
    field->setEditable(!edit->isReadOnly());
    field->setBezeled(edit->hasFrame());
    field->setAlignment(detail::alignmentOf(edit->alignment()));
    if (auto background = fileColor(edit, QPalette::Base)) {
        field->setBackgroundColor(background);
        // A fully transparent base colour is how a file asks for no background: the colour is
        // stored, but with alpha 0 drawing is switched off.
        field->setDrawsBackground(background->alphaComponent() > 0);
    }
    if (auto text = fileColor(edit, QPalette::Text))
        field->setTextColor(text);
    takeCommon(edit, *field);
    detail::replaceDesignerWidget(edit, field->widget(), false);
    return field;
}

// A label becomes a text field that cannot be edited, without bezel or background. The background
// comes back further down only when the label really painted one.
core::Ref<View> adoptLabel(QWidget *widget, NibLoader &loader)
{
    auto *label = static_cast<QLabel *>(widget);
    auto field = core::cast<TextField>(loader.makeView(label, TextField::staticClass()));
    field->setEditable(false);
    field->setSelectable(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    field->setBezeled(false);
    field->setDrawsBackground(false);
    field->setStringValue(label->text());
    field->setAlignment(detail::alignmentOf(label->alignment()));
    // Qt fills a child widget with its Window colour only when autoFillBackground is on, so a
    // colour set without that flag was not visible and is not taken over.
    if (auto background = fileColor(label, QPalette::Window);
        background && label->autoFillBackground()) {
        field->setBackgroundColor(background);
        field->setDrawsBackground(true);
    }
    if (auto text = fileColor(label, QPalette::WindowText))
        field->setTextColor(text);
    takeCommon(label, *field);
    detail::replaceDesignerWidget(label, field->widget(), false);
    return field;
}

// Handles push buttons, check boxes and radio buttons alike, telling them apart by their Qt class.
core::Ref<View> adoptButton(QWidget *widget, NibLoader &loader)
{
    auto *qt = static_cast<QAbstractButton *>(widget);
    auto button = core::cast<Button>(loader.makeView(qt, Button::staticClass()));
    // The class tests come before isCheckable because check boxes and radio buttons are checkable
    // too and would otherwise become PushOnPushOff. A plain push button matches no branch and
    // keeps the type the new button starts with.
    if (qobject_cast<QCheckBox *>(qt))
        button->setButtonType(ButtonType::Switch);
    else if (qobject_cast<QRadioButton *>(qt))
        button->setButtonType(ButtonType::Radio);
    else if (qt->isCheckable())
        button->setButtonType(ButtonType::PushOnPushOff);
    button->setTitle(qt->text());
    button->setState(qt->isChecked() ? 1 : 0);
    // Return triggers the default button of a Qt dialog; the carriage return as key equivalent
    // carries that over.
    if (auto *push = qobject_cast<QPushButton *>(qt); push && push->isDefault())
        button->setKeyEquivalent(QStringLiteral("\r"));
    takeCommon(qt, *button);
    detail::replaceDesignerWidget(qt, button->widget(), false);
    return button;
}

// Editable boxes become a ComboBox and the others a PopUpButton. Both end up in one Control
// reference, so the common steps and the replacement are written once.
core::Ref<View> adoptComboBox(QWidget *widget, NibLoader &loader)
{
    auto *box = static_cast<QComboBox *>(widget);
    core::Ref<Control> control;
    if (box->isEditable()) {
        auto combo = core::cast<ComboBox>(loader.makeView(box, ComboBox::staticClass()));
        for (int i = 0; i < box->count(); ++i)
            combo->addItemWithObjectValue(core::str(box->itemText(i)));
        // The text is copied rather than an index, because the text of an editable box need not be
        // one of its items.
        combo->setStringValue(box->currentText());
        control = combo;
    } else {
        auto popUp = core::cast<PopUpButton>(loader.makeView(box, PopUpButton::staticClass()));
        for (int i = 0; i < box->count(); ++i)
            popUp->addItemWithTitle(box->itemText(i));
        // currentIndex is -1 when nothing is chosen, and is passed on as it is.
        popUp->selectItemAtIndex(box->currentIndex());
        control = popUp;
    }
    takeCommon(box, *control);
    detail::replaceDesignerWidget(box, control->widget(), false);
    return control;
}

// The pages become the items' views, their widgets adopted as the file's views.
core::Ref<View> adoptTabWidget(QWidget *widget, NibLoader &loader)
{
    auto *qt = static_cast<QTabWidget *>(widget);
    auto tabs = core::cast<TabView>(loader.makeView(qt, TabView::staticClass()));
    // Read before the loop, since taking out pages changes the current index of the Qt widget.
    const int current = qt->currentIndex();
    // Page 0 is taken until none is left, so the order is kept. Page and label must be read before
    // removeTab, after which index 0 is the next page. removeTab does not delete the page widget,
    // so the new view can wrap it.
    while (qt->count() > 0) {
        QWidget *page = qt->widget(0);
        const QString label = qt->tabText(0);
        qt->removeTab(0);
        auto view = core::make<detail::WidgetView>(page);
        auto item = TabViewItem::initWithIdentifier(core::str(page->objectName()));
        item->setLabel(label);
        item->setView(view);
        tabs->addTabViewItem(item);
        loader.adoptChildWidgets(page, view.get());
        // The tab widget sizes its pages; what the file placed keeps its distance from
        // the top, as it was drawn.
        auto subviews = view->subviews();
        // The flag is added to the mask, so the resizing behaviour a view already has is kept.
        for (qsizetype i = 0; i < subviews->count(); ++i)
            if (auto sub = core::cast<View>(subviews->objectAtIndex(i)))
                sub->setAutoresizingMask(sub->autoresizingMask() | ViewMinYMargin);
    }
    // An empty tab widget reports -1, in which case nothing is selected.
    if (current >= 0 && current < tabs->numberOfTabViewItems())
        tabs->selectTabViewItemAtIndex(current);
    detail::replaceDesignerWidget(qt, tabs->widget(), false);
    return tabs;
}

// Ties Qt class names to the adopters above. Each adopter casts its widget without a check, so it
// relies on being called only for the class it is registered under or a subclass of it.
struct ControlAdopters
{
    ControlAdopters()
    {
        NibRegistry::registerWidgetAdopter(QStringLiteral("QLineEdit"), adoptLineEdit);
        NibRegistry::registerWidgetAdopter(QStringLiteral("QLabel"), adoptLabel);
        NibRegistry::registerWidgetAdopter(QStringLiteral("QAbstractButton"), adoptButton);
        NibRegistry::registerWidgetAdopter(QStringLiteral("QComboBox"), adoptComboBox);
        NibRegistry::registerWidgetAdopter(QStringLiteral("QTabWidget"), adoptTabWidget);
    }
};

// Constructing this object during static initialisation does the registration. The language does
// not fix the order against statics of other source files, so the registry has to work that early.
const ControlAdopters controlAdopters;

} // namespace

} // namespace ui
