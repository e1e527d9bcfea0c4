/*
 * Drives a find panel that searches and replaces in the text view holding the main window's focus.
 * The search string lives in the panel's field, in _findString and on the find pasteboard: it is
 * read from the pasteboard at the start and on activation, and written back on deactivation if it
 * changed. The find actions take over the field's text, search from the selection and record
 * whether they succeeded. The panel is loaded on first need, so its controls may still be null and
 * are checked before use.
 */
#include "TextFinder.h"

#include "StringTextFinding.h"

#include "ui_Find.h"

#include <app/application/AppStrings.h>
#include <app/windows/RadioChoices.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/text/TextStorage.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/String.h>

namespace quillary {

CORE_DEFINE_CLASS(TextFinder, core::Object, "TextFinder")
{
    c.method("setFindTextField:", [](TextFinder &o, const core::Id &v) {
        o.setFindTextField(core::cast<ui::TextField>(v));
    });
    c.method("setReplaceTextField:", [](TextFinder &o, const core::Id &v) {
        o.setReplaceTextField(core::cast<ui::TextField>(v));
    });
    c.method("setIgnoreCaseButton:", [](TextFinder &o, const core::Id &v) {
        o.setIgnoreCaseButton(core::cast<ui::Button>(v));
    });
    c.method("setFindNextButton:", [](TextFinder &o, const core::Id &v) {
        o.setFindNextButton(core::cast<ui::Button>(v));
    });
    c.method("setReplaceAllScopeMatrix:", [](TextFinder &o, const core::Id &v) {
        o.setReplaceAllScopeMatrix(core::cast<ui::Matrix>(v));
    });
    c.method("setStatusField:", [](TextFinder &o, const core::Id &v) {
        o.setStatusField(core::cast<ui::TextField>(v));
    });
    c.method("orderFrontFindPanel:", &TextFinder::orderFrontFindPanel);
    c.method("findNext:", &TextFinder::findNext);
    c.method("findPrevious:", &TextFinder::findPrevious);
    c.method("findNextAndOrderFindPanelOut:", &TextFinder::findNextAndOrderFindPanelOut);
    c.method("replace:", &TextFinder::replace);
    c.method("replaceAndFind:", &TextFinder::replaceAndFind);
    c.method("replaceAll:", &TextFinder::replaceAll);
    // These two names must match the selectors that init() registers with the notification center.
    c.method("appDidActivate:", &TextFinder::appDidActivate);
    c.method("appWillDeactivate:", &TextFinder::appWillDeactivate);
}

namespace {

const ui::NibRegistrar findFile("Find", "TextFinder", &ui::designerWidgets<Ui::Find>);
const QString findPanelTable = QStringLiteral("FindPanel");

// The scope of Replace All, by the tags of its matrix.
const char *const scopeTitles[] = {"Entire File", "Selection"};

// A plain pointer; the reference that owns the finder is made in sharedInstance(). It stays null
// until then, so loadUI() can compare against it without creating a finder.
TextFinder *&sharedFinder()
{
    static TextFinder *finder = nullptr;
    return finder;
}

} // namespace

TextFinder::TextFinder() = default;

TextFinder::~TextFinder()
{
    // Undoes the registrations of init(), so no notification is addressed to a destroyed finder.
    core::NotificationCenter::defaultCenter()->removeObserver(this);
}

// Returned by reference, so the name can be changed; loadUI() reads it at the moment it loads.
QString &TextFinder::interfaceName()
{
    static QString name = QStringLiteral("Find");
    return name;
}

TextFinder *TextFinder::sharedInstance()
{
    if (!sharedFinder()) {
        // Never freed: its panel must not outlive the application object.
        auto *made = new core::Ref<TextFinder>(core::make<TextFinder>());
        // Set before init() runs, so a nested call to sharedInstance() would get this finder
        // instead of making a second one.
        sharedFinder() = made->get();
        sharedFinder()->init();
    }
    return sharedFinder();
}

void TextFinder::init()
{
    core::NotificationCenter *center = core::NotificationCenter::defaultCenter();
    center->addObserverSelectorNameObject(this, core::Selector("appDidActivate:"),
                                          ui::ApplicationDidBecomeActiveNotification, nullptr);
    center->addObserverSelectorNameObject(this, core::Selector("appWillDeactivate:"),
                                          ui::ApplicationWillResignActiveNotification, nullptr);
    _findString.clear();
    loadFindStringFromPasteboard();
}

void TextFinder::setReplaceAllScopeMatrix(const core::Ref<ui::Matrix> &matrix)
{
    _replaceAllScopeMatrix = matrix;
    if (!matrix)
        return;
    // The titles keep the order of scopeTitles, on which replaceAll() depends: it takes tag 0 as
    // the whole text.
    QStringList titles;
    for (const char *title : scopeTitles)
        titles << localizedString(QString::fromLatin1(title), findPanelTable);
    fillRadioChoices(*matrix, titles, 90);
}

void TextFinder::loadUI()
{
    // The find field marks the interface as loaded. When loading fails it stays null, and the next
    // call tries again.
    if (!_findTextField) {
        if (!ui::loadNibNamed(interfaceName(), this)) {
            core::Log::warning(QStringLiteral("Failed to load Find.nib"));
            ui::Beep();
        }
    }
    if (!_findTextField)
        return;
    // Only the shared finder's panel stores its frame under this name, so another instance does
    // not overwrite it.
    if (this == sharedFinder())
        if (ui::Window *panel = _findTextField->window())
            panel->setFrameAutosaveName(QStringLiteral("Find"));
    // Brings in a string that was set before the field existed, such as the one read from the
    // pasteboard in init().
    _findTextField->setStringValue(_findString);
}

ui::Window *TextFinder::findPanel()
{
    if (!_findTextField)
        loadUI();
    return _findTextField ? _findTextField->window() : nullptr;
}

void TextFinder::setFindString(const QString &string)
{
    // An equal string leaves the changed flag alone. The actions take over the field's text each
    // time, and without this test every search would mark the string for writing to the
    // pasteboard.
    if (string == _findString)
        return;
    _findString = string;
    if (_findTextField) {
        _findTextField->setStringValue(string);
        _findTextField->selectText(nullptr);
    }
    _findStringChangedSinceLastPasteboardUpdate = true;
}

void TextFinder::loadFindStringFromPasteboard()
{
    const core::Ref<ui::Pasteboard> pasteboard = ui::Pasteboard::pasteboardWithName(ui::FindPboard);
    const core::Ref<core::String> string = pasteboard->stringForType(ui::StringPboardType);
    // With no string or an empty one on the pasteboard, the current search string is kept.
    if (!string || core::textOf(string).isEmpty())
        return;
    setFindString(core::textOf(string));
    // Has to follow setFindString(), which raises the flag on a change; a string that came from
    // the pasteboard need not go back there.
    _findStringChangedSinceLastPasteboardUpdate = false;
}

void TextFinder::loadFindStringToPasteboard()
{
    if (!_findStringChangedSinceLastPasteboardUpdate)
        return;
    const core::Ref<ui::Pasteboard> pasteboard = ui::Pasteboard::pasteboardWithName(ui::FindPboard);
    // The type has to be declared before its data can be set.
    pasteboard->declareTypesOwner({ui::StringPboardType}, nullptr);
    pasteboard->setStringForType(_findString, ui::StringPboardType);
    _findStringChangedSinceLastPasteboardUpdate = false;
}

void TextFinder::appDidActivate(const core::Ref<core::Notification> &)
{
    loadFindStringFromPasteboard();
}

void TextFinder::appWillDeactivate(const core::Ref<core::Notification> &)
{
    loadFindStringToPasteboard();
}

ui::TextView *TextFinder::textObjectToSearchIn() const
{
    // The main window is asked, not the key window, since the find panel makes itself key when
    // shown. A first responder that is no text view gives null, as does having no main window.
    ui::Window *window = ui::Application::sharedApplication()->mainWindow();
    return window ? dynamic_cast<ui::TextView *>(window->firstResponder()) : nullptr;
}

unsigned TextFinder::searchOptions(bool forwards) const
{
    unsigned options = forwards ? 0 : BackwardsSearch;
    // Without the button the search respects case. Backwards with the button on gives 4 | 1 = 5.
    if (_ignoreCaseButton && _ignoreCaseButton->state() != 0)
        options |= CaseInsensitiveSearch;
    return options;
}

void TextFinder::setStatus(const QString &text)
{
    if (_statusField)
        _statusField->setStringValue(text);
}

void TextFinder::takeFindFieldString()
{
    if (_findTextField)
        setFindString(_findTextField->stringValue());
}

bool TextFinder::find(bool forwards)
{
    // Cleared first, so an earlier success cannot survive a search that finds nothing. The result
    // is kept in a member because findNextAndOrderFindPanelOut() may start the search through a
    // button click, which hands back no result.
    _lastFindWasSuccessful = false;
    ui::TextView *text = textObjectToSearchIn();
    if (text && !text->string().isEmpty()) {
        // The selection itself is left out of the search, so selecting each match makes the next
        // call move on to another one. Wrapping is always on here.
        const core::Range found = findStringSelectedRangeOptionsWrap(
            text->string(), _findString, text->selectedRange(), searchOptions(forwards), true);
        if (found.length > 0) {
            text->setSelectedRange(found);
            text->scrollRangeToVisible(found);
            _lastFindWasSuccessful = true;
        }
    }
    if (!_lastFindWasSuccessful) {
        ui::Beep();
        setStatus(localizedString(QStringLiteral("Not found"), findPanelTable));
    } else {
        setStatus(QString());
    }
    return _lastFindWasSuccessful;
}

void TextFinder::orderFrontFindPanel(const core::Id &)
{
    ui::Window *panel = findPanel();
    if (!panel)
        return;
    // A non-null panel implies that the find field exists, because findPanel() gets the window
    // from it.
    _findTextField->selectText(nullptr);
    panel->makeKeyAndOrderFront(nullptr);
}

void TextFinder::findNext(const core::Id &)
{
    takeFindFieldString();
    find(true);
}

void TextFinder::findPrevious(const core::Id &)
{
    takeFindFieldString();
    find(false);
}

void TextFinder::findNextAndOrderFindPanelOut(const core::Id &)
{
    if (_findNextButton)
        _findNextButton->performClick(nullptr);
    else
        findNext(nullptr);
    // After a hit the panel goes away; after a miss it stays, with the search string selected for
    // retyping.
    if (_lastFindWasSuccessful) {
        if (ui::Window *panel = findPanel())
            panel->orderOut(nullptr);
    } else if (_findTextField) {
        _findTextField->selectText(nullptr);
    }
}

void TextFinder::replace(const core::Id &)
{
    ui::TextView *text = textObjectToSearchIn();
    if (!text) {
        ui::Beep();
        return;
    }
    const core::Range selection = text->selectedRange();
    // A missing replace field counts as empty text, which deletes the selection; with nothing
    // selected the replacement is inserted at the caret.
    const QString replacement = _replaceTextField ? _replaceTextField->stringValue() : QString();
    // The view is asked before its storage is touched, and it is told of the change only when one
    // was made.
    if (text->shouldChangeTextInRangeReplacementString(selection, core::str(replacement))) {
        text->textStorage()->replaceCharactersInRange(selection, replacement);
        text->didChangeText();
    }
    setStatus(QString());
}

void TextFinder::replaceAndFind(const core::Id &sender)
{
    // The replacement must come first: it acts on the current selection, which the search then
    // moves to the next match.
    replace(sender);
    findNext(sender);
}

void TextFinder::replaceAll(const core::Id &)
{
    ui::TextView *text = textObjectToSearchIn();
    if (!text) {
        ui::Beep();
        return;
    }
    const ui::ButtonCell *scope =
        _replaceAllScopeMatrix ? _replaceAllScopeMatrix->selectedCell() : nullptr;
    // With no matrix, no selected cell or tag 0 the whole text is covered, otherwise just the
    // selection.
    core::Range remaining =
        !scope || scope->tag() == 0 ? core::Range(0, text->string().size()) : text->selectedRange();
    // Passing false sets BackwardsSearch, which the loop below needs.
    const unsigned options = searchOptions(false);
    takeFindFieldString();
    const QString replacement = _replaceTextField ? _replaceTextField->stringValue() : QString();
    ui::TextStorage *storage = text->textStorage();
    int replaced = 0;
    // From the end backwards: the matches still to come keep their places.
    for (;;) {
        const core::Range found =
            rangeOfStringOptionsRange(text->string(), _findString, options, remaining);
        if (found.length == 0)
            break;
        if (text->shouldChangeTextInRangeReplacementString(found, core::str(replacement))) {
            // Editing is opened at the first accepted replacement, so it pairs with the
            // endEditing() below and a run without replacements leaves the storage alone.
            if (replaced == 0)
                storage->beginEditing();
            storage->replaceCharactersInRange(found, replacement);
            ++replaced;
        }
        // Keeps just the part before the match: a match at 12 within 0 to 20 leaves 0 to 12. This
        // also happens when the view refuses the change, so the loop ends either way, and inserted
        // text is not searched again even if "a" becomes "aa".
        remaining = core::Range(remaining.location, found.location - remaining.location);
    }
    if (replaced > 0) {
        // The grouped edits are closed before the view is told, once for all replacements.
        storage->endEditing();
        text->didChangeText();
        const core::Argument count[] = {core::Argument::fromInt(replaced)};
        setStatus(
            core::format(localizedString(QStringLiteral("%d replaced"), findPanelTable), count));
    } else {
        ui::Beep();
        setStatus(localizedString(QStringLiteral("Not found"), findPanelTable));
    }
}

} // namespace quillary
