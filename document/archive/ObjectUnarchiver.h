#pragma once

#include "ArchiveKind.h"
#include "ArchiveStructure.h"
#include "OlderArchiveLayout.h"

#include <document/bodytext/ObjectUnarchiverProtocol.h>

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>

#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <array>

namespace core {
class MutableAttributedString;
class MutableArray;
class MutableDictionary;
} // namespace core

namespace keelstone {
class FBEditingContext;
class FBObject;
} // namespace keelstone

namespace tessaline {

class Body;
class CountCenter;

// The reader of a document archive: rebuilds its objects in an editing context, reusing the
// stored object that an object's provenance names in that context's database (it is then
// updated from the archive) and making new ones for the rest, keeps the provenance as
// `Record`s, and deletes the subsections that updated sections lost. A reader serves one
// read; it never saves.
//
// Archive data and dictionaries are outside input: the bytes go through readDocumentArchive
// and the dictionary through ArchiveStructure::check before the first object is touched; a
// refusal raises NSInvalidArgumentException with the reason and leaves the context as it
// was. A database whose identifier cannot be told raises NSInternalInconsistencyException,
// also before any change. In a paste, objects that identity finds keep their stored values.
class TESSALINE_EXPORT ObjectUnarchiver : public core::Object, public ObjectUnarchiverProtocol
{
    CORE_OBJECT(ObjectUnarchiver)
public:
    ObjectUnarchiver();
    ~ObjectUnarchiver() override;

    // The rebuilt roots: books, sections, properties, bibliographies, folders, each kind in
    // its root list's order and only when all its roots were rebuilt.
    [[nodiscard]] static core::Ref<core::Array> unarchivedObjectsEditingContextIgnoreRecords(
        QByteArrayView data, const core::Ref<keelstone::FBEditingContext> &context,
        bool ignoreRecords);
    // The pasted text for the body (nil without data or body, or without a text fragment);
    // `subsections`, when given, receives the fragment's top sections (nil when one was not
    // rebuilt).
    [[nodiscard]] static core::Ref<core::MutableAttributedString>
    attributedStringFromArchiveBodyEditingContextSubsectionsCountCenter(
        QByteArrayView data, const core::Ref<Body> &body,
        const core::Ref<keelstone::FBEditingContext> &context, core::Ref<core::Array> *subsections,
        CountCenter *countCenter);

    [[nodiscard]] core::Ref<core::Array> unarchivedObjectsEditingContextIgnoreRecords(
        const core::Ref<core::Dictionary> &archive,
        const core::Ref<keelstone::FBEditingContext> &context, bool ignoreRecords);
    [[nodiscard]] core::Ref<core::Array>
    unarchivedObjectsEditingContext(const core::Ref<core::Dictionary> &archive,
                                    const core::Ref<keelstone::FBEditingContext> &context);
    [[nodiscard]] core::Ref<core::MutableAttributedString>
    attributedStringFromArchiveBodyEditingContextSubsectionsCountCenter(
        const core::Ref<core::Dictionary> &archive, const core::Ref<Body> &body,
        const core::Ref<keelstone::FBEditingContext> &context, core::Ref<core::Array> *subsections,
        CountCenter *countCenter);

    // Per kind: the object map, the entry, its provenance records (nil when records are
    // ignored) and the key identity finds in the context's database (nil for none).
    void setObjectForIndex(ArchiveKind kind, const core::Ref<keelstone::FBObject> &object,
                           int index);
    [[nodiscard]] core::Ref<keelstone::FBObject> objectForIndex(ArchiveKind kind, int index) const;
    [[nodiscard]] core::Ref<core::Dictionary> propForIndex(ArchiveKind kind, int index) const;
    [[nodiscard]] core::Ref<core::Array> recordsForIndex(ArchiveKind kind, int index) const;
    [[nodiscard]] core::Id idForIndex(ArchiveKind kind, int index) const;

    // Whether the object must be made new: records ignored, or inside the pasted fragment.
    [[nodiscard]] bool shouldCreateNewPropertyForPropertyIndex(int index) const;
    [[nodiscard]] bool shouldCreateNewLinkForLinkIndex(int index) const;
    [[nodiscard]] bool shouldCreateNewBodyForBodyIndex(int index) const;
    [[nodiscard]] bool shouldCreateNewSectionForSectionIndex(int index) const;

    // Adds a `Record` for each provenance record of another database that the object lacks.
    void updateRecordsForObjectRecords(keelstone::FBObject &object,
                                       const core::Ref<core::Array> &records);
    void addSuperflousSections(const core::Ref<core::Array> &sections);
    void addNeededSection(const core::Ref<keelstone::FBObject> &section);

    // The reader's own dictionaries, which the older layout's conversion changes in place.
    [[nodiscard]] const core::Ref<core::MutableDictionary> &emphasisDic() const
    {
        return _older.emphasisDic;
    }
    [[nodiscard]] const core::Ref<core::MutableDictionary> &attachmentDic() const
    {
        return _older.attachmentDic;
    }
    [[nodiscard]] const core::Ref<core::MutableDictionary> &propertyPropDic() const
    {
        return _kinds[size_t(ArchiveKind::Property)].fields;
    }
    [[nodiscard]] const core::Ref<core::MutableDictionary> &linkPropDic() const
    {
        return _kinds[size_t(ArchiveKind::Link)].fields;
    }
    [[nodiscard]] OlderLayoutState &olderLayout() { return _older; }
    [[nodiscard]] const core::Ref<keelstone::FBEditingContext> &editingContext() const
    {
        return _context;
    }

    // The object an entry is rebuilt into: the mapped one; else, unless `createNew`, the
    // stored object identity finds when it is of `entityName`; else a new one of
    // `entityName`, inserted. It is entered in the map at once and its records kept up.
    // `keep` tells the caller to leave its values and relationships alone (a paste
    // reusing a stored object).
    struct Target
    {
        core::Ref<keelstone::FBObject> object;
        bool found = false; // already in the map: nothing more to do
        bool keep = false;
    };
    [[nodiscard]] Target targetForIndex(ArchiveKind kind, int index, const QString &lookupEntity,
                                        const QString &entityName, bool createNew);

    // For the kinds identity alone decides (books, folders, chapters, files, categories,
    // bibliographies): the entry and the object to fill from it; no entry, or nothing to
    // fill when the object was had already or a paste keeps it. `object` is the answer.
    struct Fill
    {
        core::Ref<core::Dictionary> entry; // nil: nothing to fill
        core::Ref<keelstone::FBObject> object;
    };
    [[nodiscard]] Fill fillForIndex(ArchiveKind kind, int index, const QString &entityName);

    // ObjectUnarchiverProtocol: the link and the property of an archive index.
    [[nodiscard]] core::Ref<Link> linkForLinkIndex(const core::Id &linkIndex) override;
    [[nodiscard]] core::Ref<keelstone::FBObject> propertyForPropertyIndexEditingContext(
        const core::Id &propertyIndex,
        const core::Ref<keelstone::FBEditingContext> &context) override;

private:
    struct KindState
    {
        core::Ref<core::MutableDictionary> fields;  // index -> field dictionary
        core::Ref<core::MutableDictionary> records; // index -> provenance records
        QList<int> order;                           // the indexes in the archive's order
        QHash<int, core::Ref<keelstone::FBObject>> map;
    };
    void load(const core::Ref<core::Dictionary> &archive,
              const core::Ref<keelstone::FBEditingContext> &context, bool ignoreRecords);
    void rebuildAll();
    [[nodiscard]] core::Ref<core::Array> roots(const core::Ref<core::Dictionary> &archive) const;
    void deleteSuperfluousSections();
    [[nodiscard]] bool insideFragment(ArchiveObject object) const;

    std::array<KindState, ArchiveKindCount> _kinds;
    ArchiveStructure _structure;
    core::Ref<keelstone::FBEditingContext> _context;
    QString _databaseIdent;
    bool _ignoreRecords = false;
    core::Ref<core::Dictionary> _textFragment;
    QHash<quint64, bool> _fragmentTops; // (kind, index) named by the fragment
    core::Ref<core::MutableArray> _superfluousSections;
    core::Ref<core::MutableArray> _neededSections;
    OlderLayoutState _older;
};

} // namespace tessaline
