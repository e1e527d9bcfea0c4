#pragma once

// The set-up every Panelore test program shares: the libraries initialised as the
// application does it at launch (resources bundles registered, error messages shown as
// alerts), and the bundle of test resources (images, print templates) on request.
#include <interfacekit/base/Panelore.h>

#include <persistence/foundation/FBBundleExtension.h>
#include <persistence/foundation/Keelstone.h>

#include <platform/core/system/Bundle.h>

#include <gtest/gtest.h>

class PaneloreTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        keelstone::Keelstone::initialize_Keelstone();
        panelore::Panelore::initialize_Panelore();
    }

    // Registers Bundles/PaneloreTest.bundle under "PaneloreTest"; NO when it is missing.
    static bool registerTestBundle()
    {
        const QString key = QStringLiteral("PaneloreTest");
        keelstone::FBBundleExtension::registerResourceBundleForKey(
            keelstone::FBBundleExtension::bundleNamed(key), key);
        return keelstone::FBBundleExtension::resourcesBundleForKey(key) != nullptr;
    }
};

inline ::testing::Environment *const paneloreTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new PaneloreTestEnvironment);
