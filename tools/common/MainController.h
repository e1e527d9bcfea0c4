#pragma once

#include <tools/common/JobtoolExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QString>

namespace core {
class Data;
class Dictionary;
} // namespace core
namespace keelstone {
class FBConnection;
class FBProxy;
} // namespace keelstone
namespace ui {
class Image;
}

namespace jobtool {

// The base of every job tool's controller: the client connection to the application's job
// window and the gate reached through it. Every report of the job goes through the gate; a
// call through a connection that has gone raises, so a tool whose application went away
// takes the exception path of the entry point. Releasing the controller closes the
// connection, which the job window takes for the end of the job.
class JOBTOOL_EXPORT MainController : public core::Object
{
    CORE_OBJECT(MainController)
public:
    ~MainController() override;

    // Connects to the port on the loopback interface and takes the root proxy under
    // ProcessGateProtocol; NO when nothing (or a server of another user) listens there.
    bool initWithPort(int port);

    // The job operation.
    virtual void runJob() = 0;

    // The job dictionary, asked anew; nil when the gate answers no dictionary.
    [[nodiscard]] core::Ref<core::Dictionary> userInfo();
    void printString(const QString &text);
    void printLocalizedString(const QString &key);
    void printLocalizedStringArgument(const QString &key, const core::Id &argument);
    // The image rendered as TIFF by the application; nil when it answers none.
    [[nodiscard]] core::Ref<core::Data> TIFFRepresentationForImage(const ui::Image &image);

protected:
    MainController();

    core::Ref<keelstone::FBConnection> _connection;
    core::Ref<keelstone::FBProxy> _rootProxy; // the gate; its connection cuts it off when gone
};

} // namespace jobtool
