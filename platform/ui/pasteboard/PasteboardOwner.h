#pragma once

#include <platform/ui/UIExport.h>

#include <QString>

namespace ui {

class Pasteboard;

// What declares types on a pasteboard without their data and provides it when a type is
// first read. A pasteboard never owns its owner; it knows whether the owner still lives,
// and a destroyed owner provides nothing.
class UI_EXPORT PasteboardOwner
{
public:
    PasteboardOwner();
    PasteboardOwner(const PasteboardOwner &);
    PasteboardOwner &operator=(const PasteboardOwner &) = default;
    virtual ~PasteboardOwner();

    // Puts the data of the type on the pasteboard (setData:forType: and the like); it may
    // read other types of the same pasteboard meanwhile.
    virtual void pasteboardProvideDataForType(Pasteboard *sender, const QString &type) = 0;

    [[nodiscard]] static bool isAlive(const PasteboardOwner *owner);
};

} // namespace ui
