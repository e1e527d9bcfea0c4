#pragma once

#include <app/QuillaryAppExport.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace quillary {

// One row of the main menu: the menu it belongs to and the item's title (keys of the
// application's string table), its action, its key equivalent (empty: none; with Ctrl unless
// `plain`) and tag. An empty action is a separator.
struct MainMenuRow
{
    const char *menu;
    const char *title;
    const char *action;
    QString key;
    long tag = 0;
    bool plain = false;
    // Sent to the shared find panel rather than along the responder chain.
    bool toFinder = false;
};

// The rows of the main menu in order; "MainMenu" builds the menus from them.
[[nodiscard]] QUILLARYAPP_EXPORT const std::vector<MainMenuRow> &mainMenuRows();
// The letters (and signs) the menu takes with Ctrl, in order, once each: a letter that no
// menu takes reaches the focused text view as a control character.
[[nodiscard]] QUILLARYAPP_EXPORT QStringList mainMenuCtrlKeys();

} // namespace quillary
