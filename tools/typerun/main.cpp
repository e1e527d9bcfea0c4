// Typerun <port>: the LaTeX filter run of a job window.
#include "MainController.h"

#include <tools/common/JobMain.h>

int main(int argc, char **argv)
{
    // Made of the gate library alone: it starts without the document model and the GUI layers.
    return jobtool::coreJobMain(
        argc, argv,
        {jobtool::ApplicationKind::Core, [] { return core::make<typerun::MainController>(); }, {}});
}
