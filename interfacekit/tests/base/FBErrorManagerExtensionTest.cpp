#include "../PaneloreTestEnvironment.h"

#include <persistence/foundation/FBErrorManager.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/runtime/Log.h>

#include <QFileInfo>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

using keelstone::FBErrorManager;

// Once the kit is initialised, an immediate message is an alert titled with the process
// name, its text as it stands (no format read into it), with the one button "OK"; the call
// returns once it is answered.
TEST(FBErrorManagerExtension, ImmediateMessagesAreAlerts)
{
    const QString text = QStringLiteral("Server said: %@ %d 100%");
    LogCapture log;
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::Log::processName(), text, ui::AlertDefaultReturn,
                      QStringLiteral("panelore_error_alert"));
        FBErrorManager::outputMessage(text);
        ASSERT_EQ(alerts.alerts().size(), 1u);
        EXPECT_EQ(alerts.alerts()[0].buttons, QStringList{QStringLiteral("OK")});
    }
    EXPECT_TRUE(QFileInfo::exists(ui::testing::snapshotFolder() +
                                  QStringLiteral("/panelore_error_alert.png")));
    EXPECT_TRUE(log.lines().isEmpty());

    // A numbered message shown at once comes the same way.
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::Log::processName(), panelore::Panelore::messageForErrorCode(3),
                      ui::AlertDefaultReturn);
        FBErrorManager::setRaiseImmediately(true);
        FBErrorManager::errorCodeProject(3, QStringLiteral("Panelore"));
    }
}
