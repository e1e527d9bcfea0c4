#pragma once

// Window classes that record what the session asks of them, found through the session's
// window-class look-up in place of the windows later layers build.
#include <app/application/AppStrings.h>
#include <app/session/SessionController.h>
#include <app/windows/WindowController.h>

#include <persistence/objects/FBGlobalID.h>
#include <persistence/objects/FBObject.h>

#include <platform/ui/app/Window.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <QRegularExpression>
#include <QStringList>

namespace sessiontest {

// A description without the object's address.
inline QString described(const core::Id &id)
{
    if (!id)
        return QStringLiteral("nil");
    QString text = id->description();
    return text.remove(QRegularExpression(QStringLiteral("<[^>]*> ")));
}

class RecordingWindow : public quillary::WindowController
{
    CORE_OBJECT(RecordingWindow)
public:
    // What every recording window was asked, in order, as "<operation> <argument>".
    static QStringList &events()
    {
        static QStringList list;
        return list;
    }
    // The windows made, in order.
    static std::vector<core::Ref<RecordingWindow>> &made()
    {
        static std::vector<core::Ref<RecordingWindow>> list;
        return list;
    }

    core::Id _globalID;
    QString path;
    int shown = 0;
    bool mayClose = true;

    bool setUp(const QString &event)
    {
        events() << event;
        made().emplace_back(this);
        _mainWin = core::make<ui::Window>(core::Rect(300, 300, 240, 120), ui::StandardWindowMask);
        _mainWin->setTitle(QStringLiteral("Recording"));
        _mainWin->setDelegate(this);
        return true;
    }
    [[nodiscard]] core::Id globalID() const override { return _globalID; }
    bool representsPresentableRootObjectWithGlobalID(const core::Id &id) override
    {
        return _globalID && id && _globalID->isEqual(id.get());
    }
    void selectLinkTargetWithGlobalID(const core::Id &id) override
    {
        events() << QStringLiteral("select ") + described(id);
    }
    void showMainWin() override
    {
        ++shown;
        WindowController::showMainWin();
    }
    bool windowShouldClose(const core::Id &sender) override
    {
        return mayClose && WindowController::windowShouldClose(sender);
    }
};

inline QString joined(const core::Id &array)
{
    QStringList items;
    if (const auto list = core::cast<core::Array>(array))
        for (const core::Id &item : *list)
            items << described(item);
    return items.join(QLatin1Char(','));
}

// The application's text of the key.
inline QString text(const char *key)
{
    return quillary::localizedString(QString::fromLatin1(key));
}

// Points the session's look-up at the recording class for every window class, recording
// the names asked (a root asks for "<class of the root>Controller"); restores it after.
class RecordingLookup
{
public:
    QStringList asked;
    RecordingLookup() : _previous(quillary::SessionController::windowClassLookup())
    {
        RecordingWindow::events().clear();
        RecordingWindow::made().clear();
        quillary::SessionController::windowClassLookup() =
            [this](const QString &name, keelstone::FBObject *root) -> core::Class * {
            asked << (root ? root->className() + QStringLiteral("Controller") : name);
            return RecordingWindow::staticClass();
        };
    }
    ~RecordingLookup()
    {
        quillary::SessionController::windowClassLookup() = _previous;
        RecordingWindow::made().clear();
    }
    RecordingLookup(const RecordingLookup &) = delete;
    RecordingLookup &operator=(const RecordingLookup &) = delete;

private:
    quillary::SessionController::WindowClassLookup _previous;
};

} // namespace sessiontest
