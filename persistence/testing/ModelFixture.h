/*
 * Builds an in-memory model of folders, files, formats and versions for tests, with small helpers
 * for columns, entities, keys and joins. Constructing a FolderModel does all the work: member
 * initialisers create the entities, then the constructor adds columns, keys, the sub-entity and
 * joins, and last the derived attribute and relationship that run over those joins. Tests reach
 * the pieces through the public fields and can reduce attribute or relationship lists to names.
 */
#pragma once

#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/testing/ModelBuilders.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/String.h>

#include <QString>

#include <gtest/gtest.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Raised.h>
#include <tests/support/Printers.h>

namespace modeltest {

using namespace keelstone;
using core::Ref;

// The value class depends on an exact match with INTEGER: column("folderId", "FOLDERID") gets
// NSNumber, value type "i" and width 0, while column("name", "NAME", "VARCHAR", 100) gets
// NSString, a null value type and width 100. Another numeric type, such as NUMERIC, would get
// NSString too.
inline Ref<FBAttribute> column(const QString &name, const QString &column,
                               const QString &type = "INTEGER", unsigned width = 0)
{
    auto a = core::make<FBAttribute>();
    a->setName(name);
    a->setColumnName(column);
    a->setExternalType(type);
    a->setValueClassName(type == "INTEGER" ? "NSNumber" : "NSString");
    a->setValueType(type == "INTEGER" ? "i" : QString());
    a->setWidth(width);
    return a;
}

inline Ref<FBEntity> entity(const QString &name, const QString &table)
{
    return testkit::entity(name, table, name);
}

inline void setKeys(const Ref<FBEntity> &e, std::initializer_list<QString> names)
{
    testkit::keyedBy(*e, names, false);
}

inline Ref<FBRelationship> joined(const Ref<FBEntity> &from, const QString &name,
                                  const Ref<FBEntity> &to, testkit::Joins pairs, bool toMany)
{
    return testkit::relationship(from, name, to, pairs, toMany);
}

// Folders of files: Folder (key FOLDERID) holds FolderFiles through the to-many "files",
// which has no inverse; ImageFile is a sub-entity of FolderFile; FileVersion has two key
// attributes; "versions" of Folder is flattened over "files.versions".
struct FolderModel
{
    // These members are initialised in declaration order before the constructor body runs, so the
    // body can fill the entities at once. The relationship fields are assigned only in the body.
    Ref<FBModel> model = core::make<FBModel>();
    Ref<FBEntity> folder = entity("Folder", "FOLDER");
    Ref<FBEntity> file = entity("FolderFile", "FOLDERFILE");
    Ref<FBEntity> image = entity("ImageFile", "IMAGEFILE");
    Ref<FBEntity> format = entity("FileFormat", "FILEFORMAT");
    Ref<FBEntity> version = entity("FileVersion", "FILEVERSION");
    Ref<FBRelationship> files, fileFormat, versions, versionFile, folderVersions;

    FolderModel()
    {
        folder->addAttribute(column("folderId", "FOLDERID"));
        folder->addAttribute(column("name", "NAME", "VARCHAR", 100));
        setKeys(folder, {"folderId"});

        file->addAttribute(column("fileId", "FILEID"));
        file->addAttribute(column("folderId", "FOLDERID"));
        file->addAttribute(column("fileName", "FILENAME", "VARCHAR", 255));
        file->addAttribute(column("formatId", "FORMATID"));
        setKeys(file, {"fileId"});

        image->addAttribute(column("fileId", "FILEID"));
        image->addAttribute(column("pixelWidth", "PIXELWIDTH"));
        setKeys(image, {"fileId"});

        format->addAttribute(column("formatId", "FORMATID"));
        format->addAttribute(column("name", "NAME", "VARCHAR", 40));
        setKeys(format, {"formatId"});

        version->addAttribute(column("comment", "COMMENT", "VARCHAR", 200));
        version->addAttribute(column("fileId", "FILEID"));
        version->addAttribute(column("version", "VERSION"));
        // Neither attribute identifies a row alone: versions 1 and 2 of file 7 share the fileId
        // and differ in version.
        setKeys(version, {"fileId", "version"});

        for (const auto &e : {folder, file, image, format, version})
            model->addEntity(e);
        file->addSubEntity(image);

        // Each pair names the source attribute, then the destination attribute, so the joins rely
        // on the columns added above.
        files = joined(folder, "files", file, {{"folderId", "folderId"}}, true);
        fileFormat = joined(file, "format", format, {{"formatId", "formatId"}}, false);
        fileFormat->setIsMandatory(true);
        versions = joined(file, "versions", version, {{"fileId", "fileId"}}, true);
        versionFile = joined(version, "file", file, {{"fileId", "fileId"}}, false);

        auto formatName = core::make<FBAttribute>();
        formatName->setName("formatName");
        file->addAttribute(formatName);
        // The attribute has a path instead of a column: from a file over format to the name of its
        // FileFormat.
        formatName->setDefinition("format.name");

        folderVersions = core::make<FBRelationship>();
        folderVersions->setName("versions");
        folder->addRelationship(folderVersions);
        // Both steps are to-many: a folder with two files of three versions each reaches six
        // versions.
        folderVersions->setDefinition("files.versions");

        model->setHostDatabasePortUsernamePasswordDatabasePassword(
            "db.example", "Veritome", QString(), "ANNA", "secret", "dbsecret");
        model->setSessionName("writer");
    }
};

inline QStringList namesOf(const std::vector<Ref<FBAttribute>> &list)
{
    // Keeps the order and any duplicates of the list, so comparing the result with expected names
    // also checks their order.
    QStringList out;
    for (const auto &a : list)
        out.append(a->name());
    return out;
}

inline QStringList namesOf(const std::vector<Ref<FBRelationship>> &list)
{
    QStringList out;
    for (const auto &r : list)
        out.append(r->name());
    return out;
}

} // namespace modeltest
