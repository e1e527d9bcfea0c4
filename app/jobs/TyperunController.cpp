/*
 * Sets up one filter job on a file: the window is built in code, the filter pop-up is filled from
 * the user's settings, and the controls are later turned into the job's dictionary. The builder
 * registered for "Typerun" supplies the window when initWithPath loads that name, and the two
 * controls arrive as outlets. userInfo reads the controls at the moment it is called, so a choice
 * made up to then counts. From a successful initWithPath until just after its window closes, the
 * controller holds a reference to itself.
 */
#include "TyperunController.h"

#include "JobDictionary.h"

#include <app/application/AppStrings.h>

#include <document/settings/FBUserDefaults.h>

#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/PopUpButton.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <algorithm>

namespace quillary {

CORE_DEFINE_CLASS(TyperunController, SubprocessController, "TyperunController")
{
    // Gives the object itself, or nil when the window did not load, so a caller going by method
    // name can test the result.
    c.method("initWithPath:", [](TyperunController &o, const QString &path) {
        return o.initWithPath(path) ? core::Id(&o) : core::Id();
    });
    c.method("setFilterPopUp:", [](TyperunController &o, const core::Id &v) {
        o.setFilterPopUp(core::cast<ui::PopUpButton>(v));
    });
    c.method("setMakeIndexButton:", [](TyperunController &o, const core::Id &v) {
        o.setMakeIndexButton(core::cast<ui::Button>(v));
    });
}

namespace {

void buildTyperunWindow(ui::NibLoader &loader)
{
    // The controls are 26 high and start at 13, which centres them in the strip: 13 + 26 + 13 =
    // 52. The pop-up ends at 12 + 240 = 252, 12 before the switch at 264.
    constexpr double strip = 52;
    const core::Ref<ui::Window> window =
        SubprocessController::makeJobWindow(loader, core::Rect(120, 160, 560, 380), strip);
    window->setFrameAutosaveName(QStringLiteral("Typerun"));
    auto filters = core::make<ui::PopUpButton>(core::Rect(12, 13, 240, 26));
    window->contentView()->addSubview(filters);
    auto makeIndex = core::make<ui::Button>(core::Rect(264, 13, 160, 26));
    makeIndex->setButtonType(ui::ButtonType::Switch);
    makeIndex->setTitle(localizedString(QStringLiteral("MakeIndex")));
    window->contentView()->addSubview(makeIndex);
    // These names pair with setFilterPopUp: and setMakeIndexButton: in the class table, so both
    // places must change together.
    loader.addObject(filters, QStringLiteral("filterPopUp"));
    loader.addObject(makeIndex, QStringLiteral("makeIndexButton"));
}

const ui::NibRegistrar typerunFile("Typerun", "TyperunController", &buildTyperunWindow);

// The names of the "filters" setting in plain string order.
QStringList filterNames()
{
    QStringList names;
    const auto filters = core::cast<core::Array>(
        tessaline::FBUserDefaults::standardUserDefaults()->objectForKey(QStringLiteral("filters")));
    // An unset setting gives an empty list, and an entry that is no dictionary or has no text as
    // its name is passed over.
    if (filters)
        for (const core::Id &entry : *filters)
            if (auto filter = core::cast<core::Dictionary>(entry))
                if (auto name =
                        core::cast<core::String>(filter->objectForKey(QStringLiteral("name"))))
                    names << name->string();
    // The order is by character code, so "Zeta" comes before "alpha"; equal names both stay in the
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TyperunController::TyperunController() = default;

TyperunController::~TyperunController() = default;

bool TyperunController::initWithPath(const QString &path)
{
    _path = path;
    if (!initWithNibNamed(QStringLiteral("Typerun")))
        return false;
    _mainWin->setTitleWithRepresentedFilename(path);
    if (_filterPopUp) {
        _filterPopUp->removeAllItems();
        _filterPopUp->addItemsWithTitles(filterNames());
    }
    // Set last, so a failed load leaves no self-reference that would keep the controller alive.
    _openWindow = core::Ref<TyperunController>(this);
    return true;
}

core::Ref<core::Dictionary> TyperunController::userInfo()
{
    JobDictionary job;
    job.addUserDefaults().addProcessResource(QStringLiteral("Typerun"));
    if (_makeIndexButton)
        job.addSwitch(QStringLiteral("makeIndex"), _makeIndexButton->state());
    // A missing pop-up and an empty title both end as a null text for "filter".
    const QString filter = _filterPopUp ? _filterPopUp->titleOfSelectedItem() : QString();
    job.addString(QStringLiteral("filter"), filter.isEmpty() ? QString() : filter);
    job.addString(QStringLiteral("path"), _path);
    return job.dictionary();
}

void TyperunController::windowWillClose(const core::Ref<core::Notification> &)
{
    // Dropping the reference at once could destroy the controller while its window is still
    // calling it, so this waits for the run loop.
    core::RunLoop::currentRunLoop()->performAfterDelay(core::Id(this), 0.0,
                                                       [this] { _openWindow = nullptr; });
}

void TyperunController::setFilterPopUp(const core::Ref<ui::PopUpButton> &popUp)
{
    _filterPopUp = popUp;
}

void TyperunController::setMakeIndexButton(const core::Ref<ui::Button> &button)
{
    _makeIndexButton = button;
}

} // namespace quillary
