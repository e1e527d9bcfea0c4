#pragma once

#include <QString>

namespace tessaline {

// What follows the last dot of a file name; empty when there is none.
inline QString fileNameExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace tessaline
