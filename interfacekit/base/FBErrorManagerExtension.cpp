/*
 * Shows an error text in an alert panel with a single button.
 */
#include "FBErrorManagerExtension.h"

#include <platform/ui/app/Alert.h>

namespace panelore {

void FBErrorManagerExtension::outputMessage(const QString &message)
{
    ui::runAlertPanel(QString(), message, QStringLiteral("OK"), QString(), QString());
}

} // namespace panelore
