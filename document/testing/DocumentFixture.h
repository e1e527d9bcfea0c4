#pragma once

// Each live test of the document model and of the layers above it: Tessaline's object model,
// converted, on the test's own database (livetest::live(): a private launcher and database,
// made "-create -rlpriv"), its schema brought up; contexts, the statement log and the query
// helpers of the context tests.
#include "DocumentDatabase.h"
#include "DocumentFixtures.h"

#include <persistence/testing/ContextFixture.h>

#include <gtest/gtest.h>

namespace documenttest {

using namespace contexttest;
using namespace documenttesting;

class LiveDocuments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(livetest::live().created);
        model = documentDatabaseModelFor(QStringLiteral("localhost"), livetest::DatabaseName,
                                         QStringLiteral("_SYSTEM"), QString());
        auto channel =
            FBDatabaseChannel::initWithConnectionDictionary(model->connectionDictionary());
        ASSERT_TRUE(channel);
        ASSERT_EQ(updateSchema(*channel, model), QString());
    }

    // The object of the entity with that key, fetched into the context.
    template <class T>
    static Ref<T> fetch(FBEditingContext &context, const QString &entityName, const Id &key)
    {
        return core::cast<T>(context.objectWithPrimaryKeyEntityName(key, entityName));
    }

    Ref<FBModel> model;
};

} // namespace documenttest
