// Typerun <port>: the LaTeX filter run of a job window.
#include "MainController.h"

#include <tools/common/JobMain.h>

int main(int argc, char **argv)
{
    return jobtool::jobMain(
        argc, argv,
        {jobtool::ApplicationKind::Core, [] { return core::make<typerun::MainController>(); }, {}});
}
