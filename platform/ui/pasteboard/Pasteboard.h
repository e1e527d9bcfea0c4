#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QString>
#include <QStringList>

#include <memory>

class QMimeData;

namespace ui {

class PasteboardOwner;

// The type names, the platform's values: callers and other programs of this system name
// them so.
inline const QString StringPboardType = QStringLiteral("NSStringPboardType");
inline const QString RTFPboardType = QStringLiteral("NSRTFPboardType");
inline const QString FilenamesPboardType = QStringLiteral("NSFilenamesPboardType");
inline const QString TIFFPboardType = QStringLiteral("NSTIFFPboardType");
inline const QString GeneralPboard = QStringLiteral("NSGeneralPboard");
inline const QString DragPboard = QStringLiteral("NSDragPboard");
inline const QString FindPboard = QStringLiteral("NSFindPboard");

// A named place for typed data. The general pasteboard is the desktop's clipboard, the
// drag pasteboard holds the data of the drag in progress (ours or another program's), and
// every other name, the find pasteboard included, stays inside the process and is never
// written anywhere. Pasteboards live as long as the process.
//
// declareTypesOwner starts new contents: the types in order, no data yet. A type declared
// with an owner and given no data is provided by the owner when it is first read, by this
// process or by another program through the clipboard; the owner is asked once per type
// and is not retained. Reads answer nil for a type that is not on the pasteboard or whose
// data nobody provided.
class UI_EXPORT Pasteboard : public core::Object
{
    CORE_OBJECT(Pasteboard)
public:
    ~Pasteboard() override;

    static core::Ref<Pasteboard> generalPasteboard();
    static core::Ref<Pasteboard> pasteboardWithName(const QString &name);
    [[nodiscard]] const QString &name() const;

    // Both answer the change count after the change.
    long declareTypesOwner(const QStringList &types, PasteboardOwner *owner);
    long addTypesOwner(const QStringList &types, PasteboardOwner *owner);
    [[nodiscard]] long changeCount() const;

    // In declared order.
    [[nodiscard]] QStringList types() const;
    // The first type of the list that the pasteboard holds; empty when none.
    [[nodiscard]] QString availableTypeFromArray(const QStringList &types) const;

    // NO when the type was not declared.
    bool setDataForType(const core::Ref<core::Data> &data, const QString &type);
    bool setStringForType(const QString &string, const QString &type);
    // The file-name type takes an array of paths.
    bool setPropertyListForType(const core::Id &plist, const QString &type);
    [[nodiscard]] core::Ref<core::Data> dataForType(const QString &type);
    [[nodiscard]] core::Ref<core::String> stringForType(const QString &type);
    // The file-name type answers an array of the local paths of the list.
    [[nodiscard]] core::Id propertyListForType(const QString &type);

    // The MIME type a type travels as, and back (empty when no type maps to it).
    [[nodiscard]] static QString mimeTypeForType(const QString &type);
    [[nodiscard]] static QString typeForMimeType(const QString &mimeType);

    struct Impl;
    [[nodiscard]] Impl &impl() const { return *d; }

private:
    explicit Pasteboard(const QString &name);
    std::unique_ptr<Impl> d;
};

} // namespace ui
