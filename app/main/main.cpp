/*
 * Hands the command line to applicationMain and returns its result as the exit status.
 */
#include <app/application/ApplicationMain.h>

int main(int argc, char **argv)
{
    return quillary::applicationMain(argc, argv);
}
