// Webweave <port>: the HTML page of a document or book, with its figures as bitmaps.
#include "MainController.h"

#include <tools/common/JobMain.h>

int main(int argc, char **argv)
{
    return jobtool::jobMain(
        argc, argv,
        {jobtool::ApplicationKind::Gui, [] { return core::make<webweave::MainController>(); }, {}});
}
