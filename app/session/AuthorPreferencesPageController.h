#pragma once

#include <app/QuillaryAppExport.h>

#include <interfacekit/panels/PreferencesPageProtocol.h>

#include <platform/core/runtime/Object.h>

#include <array>

namespace ui {
class TextField;
class View;
} // namespace ui

namespace quillary {

// The "Author" page of the preferences window: the name, organization, thanks and address
// under which the user signs ("authorName", "authorOrganization", "authorThanks",
// "authorAddress"). The fields are a working copy, written when the window resigns key;
// there are no factory values (without a name the session signs with the login's user).
class QUILLARYAPP_EXPORT AuthorPreferencesPageController : public core::Object,
                                                           public panelore::PreferencesPageProtocol
{
    CORE_OBJECT(AuthorPreferencesPageController)
public:
    AuthorPreferencesPageController();
    ~AuthorPreferencesPageController() override;

    // A new page with its view built; the caller keeps it.
    static core::Ref<AuthorPreferencesPageController> controller();

    QString title() override;
    ui::View *pageView() override;
    void preferencesDidBecomeKey() override;
    void preferencesDidResignKey() override;
    void registerDefaults(core::MutableDictionary *defaults) override;

    // The settings the page edits, in the order of its fields.
    [[nodiscard]] static const std::array<QString, 4> &keys();
    [[nodiscard]] ui::TextField *field(size_t index) const { return _fields.at(index).get(); }

private:
    core::Ref<ui::View> _view;
    std::array<core::Ref<ui::TextField>, 4> _fields;
};

} // namespace quillary
