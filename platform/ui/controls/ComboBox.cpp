/*
 * Joins an editable Qt combo box to a ComboBoxCell, which holds the items, the selection and the
 * value. Calls that change the items go to the cell and then refill the widget through fillList,
 * while selection calls need only updateWidget. In the other direction, a choice in the list
 * reaches chosen, which updates the cell, then the widget, and then sends the action; typing and
 * Return go to the editing methods of Control. The widget is filled again just before its list
 * opens.
 */
#include "ComboBox.h"

#include "ComboBoxCell.h"
#include "ControlWidgets_p.h"

#include <platform/ui/app/Guard_p.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <functional>

namespace ui {

CORE_DEFINE_CLASS(ComboBox, Control, "ComboBox")
{
    c.alias(QStringLiteral("NSComboBox"));
    c.method("reloadData", &ComboBox::reloadData);
    c.method("setUsesDataSource:", &ComboBox::setUsesDataSource);
    c.method("setDataSource:", [](ComboBox &b, const core::Id &s) { b.setDataSource(s.get()); });
    c.method("indexOfSelectedItem",
             [](ComboBox &b) -> long long { return b.indexOfSelectedItem(); });
    c.method("selectItemAtIndex:", [](ComboBox &b, long long i) { b.selectItemAtIndex(long(i)); });
}

namespace detail {

// The editable combo box that fills its list from the control when it opens and says when
// the list closes.
class ComboWidget final : public QComboBox
{
public:
    std::function<void()> opening;
    std::function<void()> closing;

    void showPopup() override
    {
        if (opening)
            guarded(opening);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        // Qt may call this with no list open; only a visible list counts as being dismissed. The
        // callback runs before the list is hidden.
        if (closing && view() && view()->isVisible())
            guarded(closing);
        QComboBox::hidePopup();
    }
};

} // namespace detail

struct ComboBox::Widgets
{
    // Becomes null by itself if Qt destroys the widget first, which is why the methods below test
    // it before use.
    QPointer<detail::ComboWidget> box;
    bool showing = false; // the widget is being filled by code
};

ComboBox::ComboBox() : Control(new detail::ComboWidget(), core::make<ComboBoxCell>())
{
    // With this pointer set, the cell asks its data source the combo box questions and passes this
    // object instead of itself.
    comboBoxCell()->_comboBox = this;
    _widgets = std::make_unique<Widgets>();
    detail::ComboWidget *box = static_cast<detail::ComboWidget *>(widget());
    _widgets->box = box;
    box->setEditable(true);
    // Otherwise Return would add the typed text as an item of the widget alone, and its indexes
    // would no longer match the cell's.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->opening = [this] { fillList(); };
    box->closing = [this] { dismissing(); };
    QObject::connect(box, &QComboBox::activated,
                     [this](int index) { detail::guarded([this, index] { chosen(index); }); });
    // textEdited comes only from the user's typing, so text put in by updateWidget does not start
    // an edit.
    QObject::connect(box->lineEdit(), &QLineEdit::textEdited,
                     [this] { detail::guarded([this] { userChangedText(); }); });
    QObject::connect(box->lineEdit(), &QLineEdit::returnPressed,
                     [this] { detail::guarded([this] { userEndedEditing(true); }); });
    updateWidget();
}

ComboBox::ComboBox(const core::Rect &frame) : ComboBox()
{
    setFrame(frame);
}

ComboBox::~ComboBox()
{
    // The callbacks and connections capture this object by bare pointer, and the widget may
    // outlive this destructor, so they are cut here.
    if (detail::ComboWidget *box = _widgets->box) {
        box->opening = nullptr;
        box->closing = nullptr;
        QObject::disconnect(box, nullptr, nullptr, nullptr);
        QObject::disconnect(box->lineEdit(), nullptr, nullptr, nullptr);
    }
    comboBoxCell()->_comboBox = nullptr;
}

core::Ref<ComboBoxCell> ComboBox::comboBoxCell() const
{
    return core::cast<ComboBoxCell>(cell());
}

bool ComboBox::usesDataSource() const
{
    return comboBoxCell()->usesDataSource();
}

void ComboBox::setUsesDataSource(bool flag)
{
    comboBoxCell()->setUsesDataSource(flag);
    fillList();
}

core::Object *ComboBox::dataSource() const
{
    return comboBoxCell()->dataSource();
}

void ComboBox::setDataSource(core::Object *source)
{
    comboBoxCell()->setDataSource(source);
    fillList();
}

void ComboBox::reloadData()
{
    fillList();
}

void ComboBox::addItemWithObjectValue(const core::Id &object)
{
    comboBoxCell()->addItemWithObjectValue(object);
    fillList();
}

void ComboBox::addItemsWithObjectValues(const core::Ref<core::Array> &objects)
{
    comboBoxCell()->addItemsWithObjectValues(objects);
    fillList();
}

void ComboBox::removeItemAtIndex(long index)
{
    comboBoxCell()->removeItemAtIndex(index);
    fillList();
}

void ComboBox::removeAllItems()
{
    comboBoxCell()->removeAllItems();
    fillList();
}

long ComboBox::numberOfItems() const
{
    return comboBoxCell()->numberOfItems();
}

core::Id ComboBox::itemObjectValueAtIndex(long index) const
{
    return comboBoxCell()->itemObjectValueAtIndex(index);
}

core::Ref<core::Array> ComboBox::objectValues() const
{
    return comboBoxCell()->objectValues();
}

long ComboBox::indexOfItemWithObjectValue(const core::Id &object) const
{
    return comboBoxCell()->indexOfItemWithObjectValue(object);
}

// An index outside the list clears the selection but leaves the cell's value, which the field then
// goes on showing.
void ComboBox::selectItemAtIndex(long index)
{
    comboBoxCell()->selectItemAtIndex(index);
    updateWidget();
}

void ComboBox::selectItemWithObjectValue(const core::Id &object)
{
    comboBoxCell()->selectItemWithObjectValue(object);
    updateWidget();
}

void ComboBox::deselectItemAtIndex(long index)
{
    comboBoxCell()->deselectItemAtIndex(index);
    updateWidget();
}

long ComboBox::indexOfSelectedItem() const
{
    return comboBoxCell()->indexOfSelectedItem();
}

core::Id ComboBox::objectValueOfSelectedItem() const
{
    return comboBoxCell()->objectValueOfSelectedItem();
}

void ComboBox::setNumberOfVisibleItems(long count)
{
    // Zero and negative counts become 1.
    _visibleItems = std::max(1L, count);
    if (_widgets->box)
        _widgets->box->setMaxVisibleItems(int(_visibleItems));
}

void ComboBox::fillList()
{
    QComboBox *box = _widgets ? _widgets->box.data() : nullptr;
    if (!box)
        return;
    const core::Ref<core::Array> items = comboBoxCell()->objectValues();
    _widgets->showing = true;
    const QString text = box->currentText();
    box->clear();
    // Row i of the widget is item i of the cell; chosen and updateWidget pass indexes across
    // without translating them.
    for (qsizetype i = 0; i < items->count(); ++i)
        box->addItem(comboBoxCell()->stringValueOfItem(items->objectAtIndex(i)));
    box->setEditText(text);
    _widgets->showing = false;
    updateWidget();
}

void ComboBox::updateWidget()
{
    QComboBox *box = _widgets ? _widgets->box.data() : nullptr;
    if (!box)
        return;
    const core::Ref<ComboBoxCell> c = comboBoxCell();
    _widgets->showing = true;
    // Qt rewrites the edit field with the item's text here, or empties it for -1, so the cell's
    // own string has to go in afterwards.
    box->setCurrentIndex(int(c->indexOfSelectedItem()));
    const QString text = c->stringValue();
    if (box->currentText() != text)
        box->setEditText(text);
    box->setFont(detail::qtFont(*c->font()));
    box->setEnabled(c->isEnabled());
    box->setMaxVisibleItems(int(_visibleItems));
    box->lineEdit()->setReadOnly(!c->isEditable());
    _widgets->showing = false;
}

// A combo box that is not editable still allows choices but has no typed text for Control to
// commit.
bool ComboBox::editsText() const
{
    return _widgets && _widgets->box && cell()->isEditable();
}

QString ComboBox::editedText() const
{
    return _widgets->box ? _widgets->box->currentText() : QString();
}

void ComboBox::dismissing()
{
    // A delegate or observer may release the last other reference to this object while it is being
    // told.
    core::Ref<ComboBox> keep(this);
    auto note = core::Notification::notificationWithNameObjectUserInfo(
        ComboBoxWillDismissNotification, keep);
    const core::Selector sel("comboBoxWillDismiss:");
    // The delegate hears first and the observers after it, both with the same notification object.
    if (core::Object *listener = delegate(); listener && listener->respondsToSelector(sel)) {
        core::Argument argument(note);
        listener->perform(sel, std::span<const core::Argument>(&argument, 1));
    }
    core::NotificationCenter::defaultCenter()->postNotification(note);
}

void ComboBox::chosen(int index)
{
    if (_widgets->showing)
        return;
    core::Ref<ComboBox> keep(this);
    comboBoxCell()->selectItemAtIndex(index);
    // The edit field must match the cell before the action goes out: during an active edit, a
    // target that reads the value makes Control commit the field's text first.
    updateWidget();
    userActed();
}

} // namespace ui
