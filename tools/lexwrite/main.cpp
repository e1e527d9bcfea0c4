// Lexwrite <port>: the LaTeX tree of a document or book, and its filter run.
#include "MainController.h"

#include <tools/common/JobMain.h>

int main(int argc, char **argv)
{
    return jobtool::jobMain(
        argc, argv,
        {jobtool::ApplicationKind::Gui, [] { return core::make<lexwrite::MainController>(); }, {}});
}
