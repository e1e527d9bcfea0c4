/*
 * Shows four author settings as rows of text fields and copies them between the fields and the
 * user defaults. One row index ties together a key, its label and its field, so the order in
 * keys() decides both the layout and which setting a field writes. Values are loaded when the
 * preferences window becomes key and stored when it resigns key; nothing is written in between.
 */
#include "AuthorPreferencesPageController.h"

#include <app/application/AppStrings.h>

#include <document/settings/FBUserDefaults.h>

#include <platform/ui/app/View.h>
#include <platform/ui/controls/TextField.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

namespace quillary {

CORE_DEFINE_CLASS(AuthorPreferencesPageController, core::Object, "AuthorPreferencesPageController")
{
    c.classMethod("controller",
                  [] { return core::Id(AuthorPreferencesPageController::controller()); });
    c.method("title", [](AuthorPreferencesPageController &o) { return o.title(); });
}

AuthorPreferencesPageController::AuthorPreferencesPageController() = default;

AuthorPreferencesPageController::~AuthorPreferencesPageController() = default;

const std::array<QString, 4> &AuthorPreferencesPageController::keys()
{
    // The array size is fixed at 4 here and in the header's _fields; a new setting needs both
    // changed, and a taller view.
    static const std::array<QString, 4> names{
        QStringLiteral("authorName"), QStringLiteral("authorOrganization"),
        QStringLiteral("authorThanks"), QStringLiteral("authorAddress")};
    return names;
}

// The fields are made here and not in the constructor, so a page has to come from this method
// before the two key-window methods may run.
core::Ref<AuthorPreferencesPageController> AuthorPreferencesPageController::controller()
{
    auto page = core::make<AuthorPreferencesPageController>();
    // A label and a field a row, from the top; the labels are the keys' localized texts.
    page->_view = core::make<ui::View>(core::Rect(0, 0, 400, 160));
    for (size_t row = 0; row < keys().size(); ++row) {
        // Counted from the bottom edge, the rows lie at 124, 88, 52 and 16.
        const double y = 124 - 36 * double(row);
        auto label = core::make<ui::TextField>(core::Rect(10, y, 110, 22));
        label->setStringValue(localizedString(keys().at(row)));
        label->setEditable(false);
        label->setSelectable(false);
        label->setBezeled(false);
        label->setDrawsBackground(false);
        page->_view->addSubview(label);
        auto field = core::make<ui::TextField>(core::Rect(126, y, 264, 24));
        // Only the field follows the width of the page; the label keeps its 110.
        field->setAutoresizingMask(ui::ViewWidthSizable);
        page->_view->addSubview(field);
        page->_fields.at(row) = field;
    }
    return page;
}

QString AuthorPreferencesPageController::title()
{
    return localizedString(QStringLiteral("Author"));
}

ui::View *AuthorPreferencesPageController::pageView()
{
    return _view.get();
}

// Each call overwrites the fields with the stored values, so a change made elsewhere shows up the
// next time the window becomes key.
void AuthorPreferencesPageController::preferencesDidBecomeKey()
{
    tessaline::FBUserDefaults *settings = tessaline::FBUserDefaults::standardUserDefaults();
    for (size_t row = 0; row < keys().size(); ++row)
        _fields.at(row)->setStringValue(core::textOf(settings->objectForKey(keys().at(row))));
}

// A cleared field is stored as an empty text and its key is not removed. The session's settingText
// treats that like an unset key, so an empty name falls back to the login's user.
void AuthorPreferencesPageController::preferencesDidResignKey()
{
    tessaline::FBUserDefaults *settings = tessaline::FBUserDefaults::standardUserDefaults();
    for (size_t row = 0; row < keys().size(); ++row)
        settings->setObjectForKey(core::Id(core::str(_fields.at(row)->stringValue())),
                                  keys().at(row));
}

void AuthorPreferencesPageController::registerDefaults(core::MutableDictionary *) {}

} // namespace quillary
