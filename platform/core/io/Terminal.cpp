/*
 * Reads one line from standard input, with terminal echo off only between the two tcsetattr calls.
 */
#include "Terminal.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace core {

QString readSecretLine(const QString &prompt, bool onlyFromTerminal)
{
    const bool tty = ::isatty(0);
    if (!tty && onlyFromTerminal)
        return {};
    termios old{};
    if (tty) {
        std::fprintf(stderr, "%s", prompt.toLocal8Bit().constData());
        ::tcgetattr(0, &old);
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(0, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    // The saved settings go back before returning; the user's own Enter was not echoed, so a
    // newline ends the prompt's line.
    if (tty) {
        ::tcsetattr(0, TCSANOW, &old);
        std::fprintf(stderr, "\n");
    }
    return QString::fromStdString(line);
}

} // namespace core
