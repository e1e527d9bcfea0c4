#include "ModelFixture.h"

#include <persistence/channel/FrontBaseTypes.h>

#include <platform/core/Dictionary.h>
#include <platform/core/Log.h>

using namespace modeltest;

namespace {

QStringList joinNames(const Ref<FBRelationship> &r)
{
    QStringList out;
    for (const auto &j : r->joins())
        out.append(j->sourceAttribute()->name() + "->" + j->destinationAttribute()->name() + "@"
                   + j->destinationAttribute()->entity()->name());
    return out;
}

// Every field that a model folder carries, compared entity by entity.
void expectSameModel(const FBModel &read, const FBModel &written, bool withPasswords)
{
    auto connection = core::cast<core::MutableDictionary>(written.connectionDictionary()->mutableCopy());
    if (!withPasswords) {
        connection->removeObjectForKey(u"password");
        connection->removeObjectForKey(u"databasePassword");
    }
    EXPECT_TRUE(read.connectionDictionary()->isEqual(connection.get()))
        << read.connectionDictionary()->description().toStdString();
    EXPECT_EQ(read.entityNames().size(), written.entityNames().size());
    for (const auto &w : written.entities()) {
        SCOPED_TRACE(w->name().toStdString());
        auto r = read.entityNamed(w->name());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->className(), w->className());
        EXPECT_EQ(r->externalName(), w->externalName());
        EXPECT_TRUE(core::isEqual(r->userInfo() ? core::Id(r->userInfo()) : core::Id(core::make<core::Dictionary>()),
                                  w->userInfo() ? core::Id(w->userInfo()) : core::Id(core::make<core::Dictionary>())));
        EXPECT_EQ(r->parentEntity() ? r->parentEntity()->name() : QString(),
                  w->parentEntity() ? w->parentEntity()->name() : QString());
        EXPECT_EQ(r->primaryKeyAttributeNames(), w->primaryKeyAttributeNames());
        EXPECT_EQ(r->attributeNames().size(), w->attributeNames().size());
        for (const auto &wa : w->attributesIncludingFlattened()) {
            SCOPED_TRACE(wa->name().toStdString());
            auto ra = r->attributeNamed(wa->name());
            ASSERT_TRUE(ra);
            EXPECT_EQ(ra->isFlattened(), wa->isFlattened());
            EXPECT_EQ(ra->definition(), wa->definition());
            EXPECT_EQ(ra->columnName(), wa->columnName());
            EXPECT_EQ(ra->externalType(), wa->externalType());
            EXPECT_EQ(ra->valueClassName(), wa->valueClassName());
            EXPECT_EQ(ra->valueType(), wa->valueType());
            EXPECT_EQ(ra->valueFactoryMethodName(), wa->valueFactoryMethodName());
            EXPECT_EQ(ra->adaptorValueConversionMethodName(), wa->adaptorValueConversionMethodName());
            EXPECT_EQ(ra->allowsNull(), wa->allowsNull());
            if (FrontBaseTypes::hasWidth(wa->externalType())) {
                EXPECT_EQ(ra->width(), wa->width());
            }
            if (!wa->isFlattened()) {
                EXPECT_TRUE(core::isEqual(ra->userInfo(), wa->userInfo()));
                if (FrontBaseTypes::hasScale(wa->externalType())) {
                    EXPECT_EQ(ra->scale(), wa->scale());
                }
                if (FrontBaseTypes::hasPrecision(wa->externalType())) {
                    EXPECT_EQ(ra->precision(), wa->precision());
                }
            }
        }
        EXPECT_EQ(r->relationships().size(), w->relationships().size());
        for (const auto &wr : w->relationships()) {
            SCOPED_TRACE(wr->name().toStdString());
            auto rr = r->relationshipNamed(wr->name());
            ASSERT_TRUE(rr);
            EXPECT_EQ(rr->isFlattened(), wr->isFlattened());
            EXPECT_EQ(rr->definition(), wr->definition());
            EXPECT_EQ(rr->isToMany(), wr->isToMany());
            EXPECT_EQ(rr->isMandatory(), wr->isMandatory());
            EXPECT_EQ(rr->ownsDestination(), wr->ownsDestination());
            EXPECT_EQ(rr->propagatesPrimaryKey(), wr->propagatesPrimaryKey());
            EXPECT_EQ(rr->deleteRule(), wr->deleteRule());
            EXPECT_EQ(rr->destinationEntity() ? rr->destinationEntity()->name() : QString(),
                      wr->destinationEntity() ? wr->destinationEntity()->name() : QString());
            if (!wr->isFlattened()) {
                EXPECT_EQ(rr->joinSemantic(), wr->joinSemantic());
                EXPECT_EQ(joinNames(rr), joinNames(wr));
            }
        }
    }
}

// The fixture with every kind of field set to something other than its default.
FolderModel &richen(FolderModel &m)
{
    m.files->setDeleteRule(FBDeleteRuleCascade);
    m.files->setOwnsDestination(true);
    m.files->setPropagatesPrimaryKey(true);
    m.fileFormat->setJoinSemantic(FBLeftOuterJoin);
    m.versions->setDeleteRule(FBDeleteRuleDeny);
    m.versions->setJoinSemantic(FBRightOuterJoin);
    m.folderVersions->setDeleteRule(FBDeleteRuleNoAction);
    m.files->anyInverseRelationship();
    m.folder->setUserInfo(core::Dictionary::with({{"note", core::str("top level")}}));
    auto name = m.folder->attributeNamed("name");
    name->setAllowsNull(false);
    name->setUserInfo(core::Dictionary::with({{"format", core::str("%@")}}));
    name->setValueFactoryMethodName("initWithText:");
    name->setAdaptorValueConversionMethodName("storedText");
    auto amount = column("amount", "AMOUNT", "NUMERIC");
    amount->setPrecision(12);
    amount->setScale(-2);
    amount->setValueClassName("NSDecimalNumber");
    m.version->addAttribute(amount);
    auto stamp = column("stamp", "STAMP", "TIMESTAMP");
    stamp->setPrecision(6);
    m.version->addAttribute(stamp);
    return m;
}

} // namespace

TEST(FBModelFolder, PropertyListCarriesEveryFolderField)
{
    FolderModel m;
    richen(m);
    auto read = FBModel::initWithPropertyList(m.model->propertyList());
    ASSERT_TRUE(read);
    expectSameModel(*read, *m.model, true);
    // The property list keeps the passwords; the index file does not.
    EXPECT_EQ(read->connectionDictionary()->stringForKey(u"password"), "secret");
    auto index = m.model->indexFileProperties();
    auto connection = core::cast<core::Dictionary>(index->objectForKey("connectionDictionary"));
    EXPECT_EQ(connection->objectForKey("password"), nullptr);
    EXPECT_EQ(connection->objectForKey("databasePassword"), nullptr);
    EXPECT_EQ(connection->stringForKey(u"userName"), "ANNA");
    EXPECT_EQ(index->stringForKey(u"EOModelVersion"), "2.1");
    EXPECT_EQ(index->stringForKey(u"adaptorName"), "FrontBase");
    EXPECT_EQ(m.model->connectionDictionary()->stringForKey(u"password"), "secret");
}

TEST(FBModelFolder, EntryForms)
{
    FolderModel m;
    auto file = m.file->propertyList();
    EXPECT_EQ(file->stringForKey(u"parent"), QString());
    EXPECT_EQ(m.image->propertyList()->stringForKey(u"parent"), "FolderFile");
    EXPECT_TRUE(core::cast<core::Dictionary>(file->objectForKey("fetchSpecificationDictionary"))->isEmpty());
    EXPECT_TRUE(core::cast<core::Dictionary>(file->objectForKey("userInfo"))->isEmpty());

    auto fileName = m.file->attributeNamed("fileName")->propertyList();
    EXPECT_EQ(fileName->stringForKey(u"columnName"), "FILENAME");
    EXPECT_EQ(fileName->stringForKey(u"width"), "255");
    EXPECT_EQ(fileName->stringForKey(u"allowsNull"), "Y");
    EXPECT_EQ(fileName->objectForKey("definition"), nullptr);
    EXPECT_EQ(fileName->objectForKey("scale"), nullptr);
    EXPECT_EQ(fileName->objectForKey("valueType"), nullptr);
    auto formatName = m.file->attributeNamed("formatName")->propertyList();
    EXPECT_EQ(formatName->stringForKey(u"definition"), "format.name");
    EXPECT_EQ(formatName->objectForKey("columnName"), nullptr);

    auto files = m.files->propertyList();
    EXPECT_EQ(files->stringForKey(u"isToMany"), "Y");
    EXPECT_EQ(files->stringForKey(u"deleteRule"), "EODeleteRuleNullify");
    EXPECT_EQ(files->stringForKey(u"joinSemantic"), "EOInnerJoin");
    EXPECT_EQ(files->objectForKey("definition"), nullptr);
    auto join = core::cast<core::Dictionary>(core::cast<core::Array>(files->objectForKey("joins"))->firstObject());
    EXPECT_EQ(join->stringForKey(u"sourceAttribute"), "folderId");
    EXPECT_EQ(join->stringForKey(u"destinationAttribute"), "folderId");
    EXPECT_EQ(m.folderVersions->propertyList()->stringForKey(u"definition"), "files.versions");
    EXPECT_EQ(m.folderVersions->propertyList()->objectForKey("joins"), nullptr);
    // A relationship without joins or path still writes its (empty) definition.
    FBRelationship bare;
    EXPECT_EQ(bare.propertyList()->stringForKey(u"definition"), "");
    EXPECT_EQ(bare.propertyList()->objectForKey("name"), nullptr);
}
