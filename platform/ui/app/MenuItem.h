#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>
#include <platform/core/runtime/Selector.h>

#include <QString>

#include <memory>

namespace ui {

class Menu;

// Item states, the platform's values; an item that is on shows a check mark.
inline constexpr int OffState = 0;
inline constexpr int OnState = 1;
inline constexpr int MixedState = -1;

// One entry of a menu over a QAction that the item owns: a title, an action selector and a
// target (nil: the responder chain), a key equivalent with its modifier mask (Command, the
// Ctrl key, by default), a tag, a state, a represented object and a submenu. The target is
// not retained; the submenu and the represented object are. Changes show at once. Whether
// a shown item is enabled is decided when its menu is validated (Menu::update).
class UI_EXPORT MenuItem : public core::Object
{
    CORE_OBJECT(MenuItem)
public:
    MenuItem();
    ~MenuItem() override;
    static core::Ref<MenuItem> initWithTitleActionKeyEquivalent(const QString &title,
                                                                core::Selector action,
                                                                const QString &keyEquivalent);
    static core::Ref<MenuItem> separatorItem();

    [[nodiscard]] bool isSeparatorItem() const;
    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    [[nodiscard]] core::Selector action() const;
    void setAction(core::Selector action);
    [[nodiscard]] core::Object *target() const;
    void setTarget(core::Object *target);
    [[nodiscard]] QString keyEquivalent() const;
    void setKeyEquivalent(const QString &key);
    [[nodiscard]] unsigned keyEquivalentModifierMask() const;
    void setKeyEquivalentModifierMask(unsigned mask);
    [[nodiscard]] long tag() const;
    void setTag(long tag);
    [[nodiscard]] int state() const;
    void setState(int state);
    [[nodiscard]] core::Id representedObject() const;
    void setRepresentedObject(const core::Id &object);
    [[nodiscard]] bool isEnabled() const;
    void setEnabled(bool flag);
    [[nodiscard]] bool hasSubmenu() const;
    [[nodiscard]] Menu *submenu() const;
    void setSubmenu(const core::Ref<Menu> &menu);
    // The menu that holds the item; nullptr when none.
    [[nodiscard]] Menu *menu() const;

    QString description() const override;

    struct Impl;
    [[nodiscard]] Impl &impl() const { return *d; }

private:
    std::unique_ptr<Impl> d;
};

} // namespace ui
