/*
 * Asks the user in an alert to confirm a deletion.
 */
#include "DeletionAlert.h"

#include "Panelore.h"

#include <platform/ui/app/Alert.h>

namespace panelore {

bool runDeletionAlert()
{
    const int answer = ui::runAlertPanel(
        Panelore::localizedString(QStringLiteral("Warning")), Panelore::messageForErrorCode(6),
        Panelore::localizedString(QStringLiteral("No")),
        Panelore::localizedString(QStringLiteral("Yes")), QString());
    // An answer other than the second button counts as a refusal.
    return answer == ui::AlertAlternateReturn;
}

} // namespace panelore
