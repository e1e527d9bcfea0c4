#pragma once

#include "Pasteboard.h"

#include <QHash>
#include <QMimeData>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>

namespace ui {

namespace detail {

// One declaration's contents: the types in order, the data given so far, and who provides
// the rest. Shared by the pasteboard and the QMimeData that carries them (the clipboard's
// or a drag's), which may outlive the pasteboard's interest in them.
struct PasteboardContents
{
    QStringList types;
    QHash<QString, QByteArray> data;
    QHash<QString, PasteboardOwner *> owners; // not owned; checked with isAlive
    QSet<QString> asked;                      // types whose owner was asked already
};

// The contents as Qt carries them: each type under its MIME type, lazy data provided on
// the first read, whoever reads.
class PasteboardMimeData final : public QMimeData
{
public:
    PasteboardMimeData(Pasteboard *board, std::shared_ptr<PasteboardContents> contents);
    [[nodiscard]] Pasteboard *board() const { return _board; }
    [[nodiscard]] const std::shared_ptr<PasteboardContents> &contents() const { return _contents; }

    [[nodiscard]] QStringList formats() const override;
    [[nodiscard]] bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    Pasteboard *_board; // not owned: pasteboards live as long as the process
    std::shared_ptr<PasteboardContents> _contents;
};

} // namespace detail

struct Pasteboard::Impl
{
    Pasteboard *self; // not owned: the pasteboard this is part of
    QString name;
    long changeCount = 0;
    bool general = false;
    std::shared_ptr<detail::PasteboardContents> contents;
    // Contents that another program offers (the clipboard's, a drop's); read as they come.
    QPointer<const QMimeData> foreign;
    bool foreignIsSet = false;
    // Where the data an owner provides goes while it provides.
    std::shared_ptr<detail::PasteboardContents> providing;

    // What reads go to: our own contents, or another program's data.
    struct Source
    {
        std::shared_ptr<detail::PasteboardContents> own;
        const QMimeData *foreign = nullptr;
    };
    [[nodiscard]] Source source() const;
    // Asks the owner of a lazily declared type for its data, once.
    void provide(const std::shared_ptr<detail::PasteboardContents> &contents, const QString &type);
    [[nodiscard]] std::optional<QByteArray> bytesForType(const QString &type);

    // The drag pasteboard: the QMimeData a drag of ours carries, and the data of a drag
    // coming in (ours or another program's) while it is over a view.
    [[nodiscard]] QMimeData *mimeDataForDrag();
    void takeIncomingDrag(const QMimeData *mime);
};

} // namespace ui
