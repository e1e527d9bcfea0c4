// What the converted models name resolves once Modelry is loaded: the operations of their
// actions and values on the stored objects, and the framework's fall-backs.
#include <objectmodel/converter/OBModelConverter.h>
#include <objectmodel/model/Modelry.h>
#include <objectmodel/model/OBModel.h>

#include <persistence/foundation/Keelstone.h>
#include <persistence/objects/FBObject.h>
#include <persistence/tests/registry/ModelRegistry.h>

#include <QFile>

using keelstone::FBObject;

// The sample model uses every category, a sub-class and a role of each mode. Its classes
// are the application's to register; where the process has none, its objects are
// FBObjects, and those must answer every action and value.
TEST(Registry, TheConvertedSampleModelResolves)
{
    keelstone::Keelstone::initialize_Keelstone();
    modelry::Modelry::initialize_Modelry();
    QFile file(
        QStringLiteral(QUILLARY_SOURCE_DIR "/objectmodel/tests/converter/data/sample.obmodel"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto obmodel = modelry::OBModel::readPropertyList(file.readAll());
    ASSERT_TRUE(obmodel.ok());
    auto model = modelry::OBModelConverter::fbmodelForOBModel(obmodel.value());
    ASSERT_TRUE(model);
    for (const auto &entity : model->entities()) {
        ASSERT_TRUE(entity->objectClass());
        entity->setClassName(entity->objectClass()->name());
    }
    registrytest::expectModelResolves(*model);
}

// Every operation the converter writes into actions and values, the sub-class's "become:"
// among them, and the two the framework asks for behind its responds-to tests.
TEST(Registry, TheConvertersOperationsResolveOnFBObject)
{
    for (const char *selector :
         {"takeValue:forKey:validFrom:", "takeRole:", "discardRole:", "takeRole:validFrom:",
          "discardRole:expireAt:", "role:", "hasRoleAsNumber:", "hasNotRoleAsNumber:", "become:",
          "setHistoryAttributeFromDic:", "valueForKey:atTime:"})
        registrytest::expectSelectorOf(FBObject::staticClass(), QString::fromLatin1(selector),
                                       QStringLiteral("Modelry"));
    EXPECT_TRUE(core::detail::classRegistrationCollisions().isEmpty());
}
