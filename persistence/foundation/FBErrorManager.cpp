/*
 * Turns error codes into texts and sends messages either straight to an output or into a list. One
 * process-wide state holds the list, the flag that chooses between the two ways, and the installed
 * output. A numbered message passes through messageForErrorCodeProject and inputMessage, where the
 * flag decides; raise sends the collected list later as one text.
 */
#include "FBErrorManager.h"

#include "FBBundleExtension.h"

#include <platform/core/system/Bundle.h>
#include <platform/core/runtime/Log.h>

#include <QFileInfo>
#include <QStringList>

namespace keelstone {

namespace {

struct State
{
    QStringList messages;
    bool raiseImmediately = true;
    QString applicationName =
        QFileInfo(core::Bundle::mainBundle()->bundlePath()).completeBaseName();
    FBErrorManager::Output output;
};

// Built at the first call, so the main bundle is asked for its path then and the name stays fixed
// afterwards.
State &state()
{
    static State s;
    return s;
}

} // namespace

QString FBErrorManager::applicationName()
{
    return state().applicationName;
}

void FBErrorManager::setRaiseImmediately(bool raiseImmediately)
{
    state().raiseImmediately = raiseImmediately;
    clear();
}

QString FBErrorManager::messageForErrorCodeProject(int code, const QString &project)
{
    core::Ref<core::Bundle> bundle = FBBundleExtension::resourcesBundleForKey(project);
    if (!bundle)
        bundle = core::Bundle::mainBundle();
    const QString key = QString::number(code);
    const QString fallback = QStringLiteral("%1 Error: %2").arg(project).arg(code);
    const QString text = bundle->localizedStringForKeyValueTable(key, fallback, QString());
    // An empty text would show as a blank message, so it is replaced by one built from project and
    // code.
    if (text.isEmpty())
        return QStringLiteral("%1 Error:  %2").arg(project).arg(code);
    return text;
}

void FBErrorManager::errorCodeProject(int code, const QString &project)
{
    inputMessage(messageForErrorCodeProject(code, project));
}

void FBErrorManager::inputMessage(const QString &message)
{
    if (state().raiseImmediately)
        outputMessage(message);
    else
        addMessage(message);
}

void FBErrorManager::outputMessage(const QString &message)
{
    if (const Output &output = state().output) {
        try {
            output(message);
            return;
        } catch (...) {
            // An output that fails must not take the caller with it: the log still has it.
        }
    }
    // Reached with no output installed and also after one has thrown, because only a completed
    // call returns above.
    core::Log::warning(message);
}

bool FBErrorManager::raise()
{
    if (state().messages.isEmpty())
        return false;
    // All messages go out in one call; a second raise without clear shows them again.
    outputMessage(errorMessage());
    return true;
}

void FBErrorManager::addMessage(const QString &message)
{
    state().messages.append(message);
}

QString FBErrorManager::errorMessage()
{
    return state().messages.join(u'\n');
}

void FBErrorManager::clear()
{
    state().messages.clear();
}

FBErrorManager::Output FBErrorManager::setOutput(Output output)
{
    return std::exchange(state().output, std::move(output));
}

} // namespace keelstone
