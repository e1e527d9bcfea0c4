/*
 * Holds the data of one menu item and mirrors what is visible into a QAction that it owns. Setters
 * of visible data store the value and call changed(), which refreshes the action through show()
 * and then tells the containing menu; action, target, tag and represented object are just stored
 * and read when needed. The key equivalent serves twice: show() prints it beside the title, and
 * matches() compares it with a key event. Both read an uppercase letter as including Shift.
 */
#include "MenuItem.h"

#include "Event.h"
#include "Menu.h"
#include "Menu_p.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

#include <QKeySequence>

namespace ui {

CORE_DEFINE_CLASS(MenuItem, core::Object, "MenuItem")
{
    c.alias(QStringLiteral("NSMenuItem"));
    c.method("title", [](MenuItem &i) { return core::Id(core::str(i.title())); });
    // A null argument clears the title; another object supplies its description.
    c.method("setTitle:",
             [](MenuItem &i, const core::Id &t) { i.setTitle(t ? t->description() : QString()); });
    c.method("tag", [](MenuItem &i) -> long long { return i.tag(); });
    c.method("setTag:", [](MenuItem &i, long long tag) { i.setTag(long(tag)); });
    c.method("state", &MenuItem::state);
    c.method("setState:", &MenuItem::setState);
    c.method("representedObject", &MenuItem::representedObject);
    c.method("setRepresentedObject:", &MenuItem::setRepresentedObject);
    c.method("isEnabled", &MenuItem::isEnabled);
    c.method("setEnabled:", &MenuItem::setEnabled);
    c.method("action", &MenuItem::action);
    c.method("setAction:", &MenuItem::setAction);
    c.method("target", [](MenuItem &i) { return core::Id(i.target()); });
    c.method("setTarget:", [](MenuItem &i, const core::Id &t) { i.setTarget(t.get()); });
}

namespace {

// The Qt key that a key equivalent's character stands for.
int qtKeyFor(QChar c)
{
    switch (c.unicode()) {
    case CarriageReturnCharacter:
        return Qt::Key_Return;
    case EnterCharacter:
        return Qt::Key_Enter;
    case EscapeCharacter:
        return Qt::Key_Escape;
    case TabCharacter:
        return Qt::Key_Tab;
    case BackspaceCharacter:
        return Qt::Key_Backspace;
    case DeleteFunctionKey:
        return Qt::Key_Delete;
    case UpArrowFunctionKey:
        return Qt::Key_Up;
    case DownArrowFunctionKey:
        return Qt::Key_Down;
    case LeftArrowFunctionKey:
        return Qt::Key_Left;
    case RightArrowFunctionKey:
        return Qt::Key_Right;
    case HomeFunctionKey:
        return Qt::Key_Home;
    case EndFunctionKey:
        return Qt::Key_End;
    case PageUpFunctionKey:
        return Qt::Key_PageUp;
    case PageDownFunctionKey:
        return Qt::Key_PageDown;
    default:
        break;
    }
    // Covers F1 to F12: F1FunctionKey + 4 gives Qt::Key_F1 + 4, which is F5.
    if (c.unicode() >= F1FunctionKey && c.unicode() <= F1FunctionKey + 11)
        return Qt::Key_F1 + (c.unicode() - F1FunctionKey);
    // Qt's codes for Latin letters are those of the capitals, so "s" must become "S" (0x53) to
    // equal Qt::Key_S.
    return c.toUpper().unicode();
}

} // namespace

void MenuItem::Impl::show()
{
    // A separator has nothing to display, so later setter calls leave its action as
    // separatorItem() made it.
    if (separator)
        return;
    QString text = title;
    // Qt takes a single ampersand as the mark of a mnemonic; doubled, "Cut & Paste" appears as
    // written.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (!keyEquivalent.isEmpty()) {
        unsigned mask = modifierMask;
        const QChar key = keyEquivalent.at(0);
        if (key.isLetter() && key.isUpper())
            mask |= ShiftKeyMask;
        // Reverses the mapping of modifierFlagsOf(): Command becomes Qt::CTRL and Control becomes
        // Qt::META. The key "S" with the Command mask thus gives CTRL, SHIFT and Key_S, shown as
        // Ctrl+Shift+S on Linux. QMenu puts the text after the tab in its shortcut column.
        int combination = qtKeyFor(key);
        if (mask & CommandKeyMask)
            combination |= Qt::CTRL;
        if (mask & ControlKeyMask)
            combination |= Qt::META;
        if (mask & AlternateKeyMask)
            combination |= Qt::ALT;
        if (mask & ShiftKeyMask)
            combination |= Qt::SHIFT;
        // Shown beside the title only: the window's key handling fires the equivalents.
        text += QLatin1Char('\t') + QKeySequence(combination).toString(QKeySequence::NativeText);
    }
    action->setText(text);
    // A state that is neither off nor on leaves the action checkable but unchecked.
    action->setCheckable(state != OffState);
    action->setChecked(state == OnState);
    action->setEnabled(enabled);
}

bool MenuItem::Impl::matches(const Event &event) const
{
    if (separator || keyEquivalent.isEmpty())
        return false;
    // Other flags, such as those for keypad and function keys, are masked out so that they cannot
    // prevent a match.
    const unsigned relevant = ShiftKeyMask | ControlKeyMask | AlternateKeyMask | CommandKeyMask;
    unsigned needed = modifierMask & relevant;
    QString key = keyEquivalent;
    if (key.size() == 1 && key.at(0).isLetter() && key.at(0).isUpper())
        needed |= ShiftKeyMask;
    const unsigned flags = event.modifierFlags() & relevant;
    // The modifiers must be equal, not merely included: "S" with the Command mask needs
    // Command+Shift, and "s" with that mask does not fire while Shift is held.
    if (flags != needed)
        return false;
    const QString typed = event.charactersIgnoringModifiers();
    // Case can be ignored because Shift was already compared through the flags.
    return typed.compare(key, Qt::CaseInsensitive) == 0;
}

MenuItem::MenuItem() : d(std::make_unique<Impl>())
{
    d->self = this;
    // Created without a parent, so clearing a QMenu does not delete it; the destructor does.
    d->action = new QAction();
    d->modifierMask = CommandKeyMask;
    d->show();
}

MenuItem::~MenuItem()
{
    // The submenu may live on through other references and must not point to a deleted item.
    if (d->submenu)
        d->submenu->impl().superitem = nullptr;
    delete d->action;
}

core::Ref<MenuItem> MenuItem::initWithTitleActionKeyEquivalent(const QString &title,
                                                               core::Selector action,
                                                               const QString &keyEquivalent)
{
    auto item = core::make<MenuItem>();
    // Fields are written directly, so the action is refreshed once; a new item is in no menu that
    // would need telling.
    item->d->title = title;
    item->d->itemAction = action;
    item->d->keyEquivalent = keyEquivalent;
    item->d->show();
    return item;
}

core::Ref<MenuItem> MenuItem::separatorItem()
{
    auto item = core::make<MenuItem>();
    item->d->separator = true;
    // Menu::update() skips separators, so this stays false unless setEnabled() is called.
    item->d->enabled = false;
    item->d->action->setSeparator(true);
    return item;
}

bool MenuItem::isSeparatorItem() const
{
    return d->separator;
}

namespace {
// Refreshes the action before the menu's listeners run, so they already see the new state. An item
// outside a menu notifies nobody.
void changed(MenuItem::Impl &d)
{
    d.show();
    if (d.menu)
        d.menu->itemChanged(d.self);
}
} // namespace

QString MenuItem::title() const
{
    return d->title;
}

void MenuItem::setTitle(const QString &title)
{
    d->title = title;
    changed(*d);
}

core::Selector MenuItem::action() const
{
    return d->itemAction;
}

void MenuItem::setAction(core::Selector action)
{
    // Nothing visible depends on the action, so no refresh is needed; the menu reads it when it
    // validates or performs the item.
    d->itemAction = action;
}

core::Object *MenuItem::target() const
{
    return d->target;
}

void MenuItem::setTarget(core::Object *target)
{
    d->target = target;
}

QString MenuItem::keyEquivalent() const
{
    return d->keyEquivalent;
}

void MenuItem::setKeyEquivalent(const QString &key)
{
    d->keyEquivalent = key;
    changed(*d);
}

unsigned MenuItem::keyEquivalentModifierMask() const
{
    return d->modifierMask;
}

void MenuItem::setKeyEquivalentModifierMask(unsigned mask)
{
    // Replaces the whole mask, including the Command default. With 0, the equivalent fires for the
    // plain key, though a single uppercase letter still requires Shift.
    d->modifierMask = mask;
    changed(*d);
}

long MenuItem::tag() const
{
    return d->tag;
}

void MenuItem::setTag(long tag)
{
    d->tag = tag;
}

int MenuItem::state() const
{
    return d->state;
}

void MenuItem::setState(int state)
{
    d->state = state;
    changed(*d);
}

core::Id MenuItem::representedObject() const
{
    return d->representedObject;
}

void MenuItem::setRepresentedObject(const core::Id &object)
{
    d->representedObject = object;
}

bool MenuItem::isEnabled() const
{
    return d->enabled;
}

void MenuItem::setEnabled(bool flag)
{
    // Menu::update() calls this for each item it validates, so without the early return each
    // validation would notify the listeners even if nothing changed.
    if (d->enabled == flag)
        return;
    d->enabled = flag;
    changed(*d);
}

bool MenuItem::hasSubmenu() const
{
    return bool(d->submenu);
}

Menu *MenuItem::submenu() const
{
    return d->submenu.get();
}

void MenuItem::setSubmenu(const core::Ref<Menu> &menu)
{
    // Done before the assignment below, which may release the last reference to the old submenu.
    // Setting the same menu again works, as its back pointer is restored further down.
    if (d->submenu)
        d->submenu->impl().superitem = nullptr;
    d->submenu = menu;
    // QAction::setMenu() does not take ownership: the QMenu still belongs to the Menu, which the
    // submenu reference keeps alive.
    d->action->setMenu(menu ? menu->impl().menu : nullptr);
    if (menu) {
        menu->impl().superitem = this;
        // An untitled item takes the submenu's title at this moment; a later change of the
        // submenu's title does not carry over. Stored directly, as changed() follows anyway.
        if (d->title.isEmpty())
            d->title = menu->title();
    }
    changed(*d);
}

Menu *MenuItem::menu() const
{
    return d->menu;
}

QString MenuItem::description() const
{
    return QStringLiteral("<MenuItem \"%1\">").arg(d->title);
}

} // namespace ui
