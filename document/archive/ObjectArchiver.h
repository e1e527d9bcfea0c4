#pragma once

#include "ArchiveKind.h"

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Geometry.h>
#include <platform/core/values/Number.h>

#include <QByteArray>

#include <array>

namespace keelstone {
class FBObject;
}

namespace core {
class AttributedString;
}

namespace tessaline {

// The writer of a document archive. Objects write themselves into it (ObjectArchivingExtension.h):
// each is given its archive index (0, 1, 2 ... per kind, in the order first met) when the writer
// is first asked about it, so it is written once however often it is reached. A writer lives
// for one archive. Missing required values raise NSInvalidArgumentException; a context that
// cannot name its database raises NSInternalInconsistencyException, and no archive results.
class TESSALINE_EXPORT ObjectArchiver : public core::Object
{
    CORE_OBJECT(ObjectArchiver)
public:
    ObjectArchiver();
    ~ObjectArchiver() override;

    // The archive data of the roots (books, folders, sections and documents, bibliographies),
    // and of a range of the section editor's string.
    [[nodiscard]] static QByteArray archivedObjects(const core::Ref<core::Array> &roots);
    [[nodiscard]] static QByteArray
    archivedRangeInAttributedString(core::Range range, const core::AttributedString &string);
    // The same, answering the archive dictionary (25 keys; 23 and "textPropDic" for a range).
    [[nodiscard]] core::Ref<core::Dictionary> archiveOfObjects(const core::Ref<core::Array> &roots);
    [[nodiscard]] core::Ref<core::Dictionary> archiveOfRange(core::Range range,
                                                             const core::AttributedString &string);

    // Gives the object its index when it has none; YES when its fields are stored already.
    bool alreadyEncoded(ArchiveKind kind, keelstone::FBObject &object);
    // Stores the fields and the provenance records under the object's index; nil is ignored.
    void setPropertyListFor(ArchiveKind kind, const core::Ref<core::Dictionary> &fields,
                            keelstone::FBObject &object);
    // The object's index, the object writing itself first when it has none (a link only
    // looks up; a file lets its folder write itself first); nil for nil.
    core::Ref<core::Number> indexFor(ArchiveKind kind, keelstone::FBObject *object);
    // The indexes in the array's order; nil when one has none.
    core::Ref<core::Array> indexesFor(ArchiveKind kind, const core::Ref<core::Array> &objects);
    // Appends the index of the object with that identifying value to the kind's root list.
    void addRootId(ArchiveKind kind, const core::Id &key);
    void setPropertyListForTextFragment(const core::Ref<core::Dictionary> &fragment);
    // Gives each section an index, in order, without writing it.
    void registerSections(const core::Ref<core::Array> &sections);

    bool bookAlreadyEncoded(keelstone::FBObject &object)
    {
        return alreadyEncoded(ArchiveKind::Book, object);
    }
    void setPropertyListForBook(const core::Ref<core::Dictionary> &fields,
                                keelstone::FBObject &object)
    {
        setPropertyListFor(ArchiveKind::Book, fields, object);
    }
    core::Ref<core::Number> indexForBook(keelstone::FBObject *object)
    {
        return indexFor(ArchiveKind::Book, object);
    }
    core::Ref<core::Array> indexesForBooks(const core::Ref<core::Array> &objects)
    {
        return indexesFor(ArchiveKind::Book, objects);
    }
    void addBookRootId(const core::Id &key) { addRootId(ArchiveKind::Book, key); }
    bool folderAlreadyEncoded(keelstone::FBObject &object)
    {
        return alreadyEncoded(ArchiveKind::Folder, object);
    }
    void setPropertyListForFolder(const core::Ref<core::Dictionary> &fields,
                                  keelstone::FBObject &object)
    {
        setPropertyListFor(ArchiveKind::Folder, fields, object);
    }
    core::Ref<core::Number> indexForFolder(keelstone::FBObject *object)
    {
        return indexFor(ArchiveKind::Folder, object);
    }
    core::Ref<core::Array> indexesForFolders(const core::Ref<core::Array> &objects)
    {
        return indexesFor(ArchiveKind::Folder, objects);
    }
    void addFolderRootId(const core::Id &key) { addRootId(ArchiveKind::Folder, key); }
    bool chapterAlreadyEncoded(keelstone::FBObject &object)
    {
        return alreadyEncoded(ArchiveKind::Chapter, object);
    }
    void setPropertyListForChapter(const core::Ref<core::Dictionary> &fields,
                                   keelstone::FBObject &object)
    {
        setPropertyListFor(ArchiveKind::Chapter, fields, object);
    }
    core::Ref<core::Number> indexForChapter(keelstone::FBObject *object)
    {
        return indexFor(ArchiveKind::Chapter, object);
    }
    core::Ref<core::Array> indexesForChapters(const core::Ref<core::Array> &objects)
    {
        return indexesFor(ArchiveKind::Chapter, objects);
    }
    bool fileAlreadyEncoded(keelstone::FBObject &object)
    {
        return alreadyEncoded(ArchiveKind::File, object);
    }
    void setPropertyListForFile(const core::Ref<core::Dictionary> &fields,
                                keelstone::FBObject &object)
    {
        setPropertyListFor(ArchiveKind::File, fields, object);
    }
    core::Ref<core::Number> indexForFile(keelstone::FBObject *object)
    {
        return indexFor(ArchiveKind::File, object);
    }
    core::Ref<core::Array> indexesForFiles(const core::Ref<core::Array> &objects)
    {
        return indexesFor(ArchiveKind::File, objects);
    }
    bool sectionAlreadyEncoded(keelstone::FBObject &object)
    {
        return alreadyEncoded(ArchiveKind::Section, object);
    }
    void setPropertyListForSection(const core::Ref<core::Dictionary> &fields,
                                   keelstone::FBObject &object)
    {
        setPropertyListFor(ArchiveKind::Section, fields, object);
    }
    core::Ref<core::Number> indexForSection(keelstone::FBObject *object)
    {
        return indexFor(ArchiveKind::Section, object);
    }
    core::Ref<core::Array> indexesForSections(const core::Ref<core::Array> &objects)
    {
        return indexesFor(ArchiveKind::Section, objects);
    }
    void addSectionRootId(const core::Id &key) { addRootId(ArchiveKind::Section, key); }
    bool categoryAlreadyEncoded(keelstone::FBObject &object)
    {
        return alreadyEncoded(ArchiveKind::Category, object);
    }
    void setPropertyListForCategory(const core::Ref<core::Dictionary> &fields,
                                    keelstone::FBObject &object)
    {
        setPropertyListFor(ArchiveKind::Category, fields, object);
    }
    core::Ref<core::Number> indexForCategory(keelstone::FBObject *object)
    {
        return indexFor(ArchiveKind::Category, object);
    }
    core::Ref<core::Array> indexesForCategories(const core::Ref<core::Array> &objects)
    {
        return indexesFor(ArchiveKind::Category, objects);
    }
    bool bodyAlreadyEncoded(keelstone::FBObject &object)
    {
        return alreadyEncoded(ArchiveKind::Body, object);
    }
    void setPropertyListForBody(const core::Ref<core::Dictionary> &fields,
                                keelstone::FBObject &object)
    {
        setPropertyListFor(ArchiveKind::Body, fields, object);
    }
    core::Ref<core::Number> indexForBody(keelstone::FBObject *object)
    {
        return indexFor(ArchiveKind::Body, object);
    }
    core::Ref<core::Array> indexesForBodies(const core::Ref<core::Array> &objects)
    {
        return indexesFor(ArchiveKind::Body, objects);
    }
    bool propertyAlreadyEncoded(keelstone::FBObject &object)
    {
        return alreadyEncoded(ArchiveKind::Property, object);
    }
    void setPropertyListForProperty(const core::Ref<core::Dictionary> &fields,
                                    keelstone::FBObject &object)
    {
        setPropertyListFor(ArchiveKind::Property, fields, object);
    }
    core::Ref<core::Number> indexForProperty(keelstone::FBObject *object)
    {
        return indexFor(ArchiveKind::Property, object);
    }
    core::Ref<core::Array> indexesForProperties(const core::Ref<core::Array> &objects)
    {
        return indexesFor(ArchiveKind::Property, objects);
    }
    void addPropertyRootId(const core::Id &key) { addRootId(ArchiveKind::Property, key); }
    bool linkAlreadyEncoded(keelstone::FBObject &object)
    {
        return alreadyEncoded(ArchiveKind::Link, object);
    }
    void setPropertyListForLink(const core::Ref<core::Dictionary> &fields,
                                keelstone::FBObject &object)
    {
        setPropertyListFor(ArchiveKind::Link, fields, object);
    }
    core::Ref<core::Number> indexForLink(keelstone::FBObject *object)
    {
        return indexFor(ArchiveKind::Link, object);
    }
    core::Ref<core::Array> indexesForLinks(const core::Ref<core::Array> &objects)
    {
        return indexesFor(ArchiveKind::Link, objects);
    }
    bool bibliographyAlreadyEncoded(keelstone::FBObject &object)
    {
        return alreadyEncoded(ArchiveKind::Bibliography, object);
    }
    void setPropertyListForBibliography(const core::Ref<core::Dictionary> &fields,
                                        keelstone::FBObject &object)
    {
        setPropertyListFor(ArchiveKind::Bibliography, fields, object);
    }
    core::Ref<core::Number> indexForBibliography(keelstone::FBObject *object)
    {
        return indexFor(ArchiveKind::Bibliography, object);
    }
    core::Ref<core::Array> indexesForBibliographies(const core::Ref<core::Array> &objects)
    {
        return indexesFor(ArchiveKind::Bibliography, objects);
    }
    void addBibliographyRootId(const core::Id &key) { addRootId(ArchiveKind::Bibliography, key); }

private:
    struct KindState
    {
        core::Ref<core::MutableDictionary> indexes; // identifying value -> archive index
        core::Ref<core::MutableDictionary> fields;  // archive index -> field dictionary
        core::Ref<core::MutableDictionary> records; // archive index -> provenance records
        core::Ref<core::MutableArray> roots;        // nil for kinds without a root list
    };
    [[nodiscard]] core::Ref<core::Dictionary> archiveDictionary(bool ofRange) const;
    [[nodiscard]] core::Ref<core::Array> provenanceRecords(keelstone::FBObject &object);
    [[nodiscard]] static core::Id identifyingValue(ArchiveKind kind, keelstone::FBObject &object);

    std::array<KindState, ArchiveKindCount> _kinds;
    core::Ref<core::Dictionary> _textFragment;
};

} // namespace tessaline
