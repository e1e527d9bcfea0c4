/*
 * Gives the object-model tests a start-up step and short ways to turn property-list text into a
 * model and a class into the names of its attributes.
 */
#pragma once

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <objectmodel/model/Modelry.h>
#include <objectmodel/model/OBAttribute.h>
#include <objectmodel/model/OBClass.h>
#include <objectmodel/model/OBModel.h>
#include <objectmodel/model/OBType.h>

#include <persistence/foundation/FBErrorManager.h>
#include <persistence/foundation/Keelstone.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

using namespace modelry;
using core::Ref;

namespace modeltest {

inline void initialize()
{
    keelstone::Keelstone::initialize_Keelstone();
    Modelry::initialize_Modelry();
}

// An object model read from property-list text; fails the test when it does not read.
inline Ref<OBModel> readModel(const char *text)
{
    // Start-up runs first, so a test that goes through here needs no set-up of its own.
    initialize();
    auto read = OBModel::readPropertyList(QByteArray(text));
    EXPECT_TRUE(read.ok()) << read.error().toStdString();
    // EXPECT does not end the test, so after a failed read the caller gets an empty model to work
    // on, not a null reference.
    return read.ok() ? read.value() : core::make<OBModel>();
}

inline QStringList attributeNames(const OBClass &c)
{
    QStringList names;
    for (const auto &a : c.attributes())
        names << a->name();
    return names;
}

} // namespace modeltest
