// Inbringer <port>: a document archive file imported into the session's database.
#include "MainController.h"

#include <tools/common/JobMain.h>

#include <document/settings/InfoCenter.h>

int main(int argc, char **argv)
{
    // The preference pages register the factory values; they need the widgets application,
    // which the entry point makes on the offscreen platform, so no display is needed.
    return jobtool::jobMain(argc, argv,
                            {jobtool::ApplicationKind::Widgets,
                             [] { return core::make<inbringer::MainController>(); },
                             [] { tessaline::InfoCenter::registerDefaults(); }});
}
