#pragma once

#include "platform/core/runtime/ScalarTypes.h"

#include <QByteArray>

namespace core::archive {

// The binary form of the platform archiver:
//   "QARC" version
//   item:  'N'                          nil object
//          'O' class body... 'E'        a new object: its class, what it encoded, an end mark
//          'R' varint                   an object written before, by number (from 0)
//          'V' type value               a scalar: c s i q as zig-zag varints, C S I Q B as
//                                       varints, f d as little-endian IEEE bytes (the
//                                       codes and their ranges: runtime/ScalarTypes.h)
//          'B' varint bytes             a byte string
//   class: varint number; a number one past the classes seen so far introduces a new
//          class and is followed by varint length and the UTF-8 name.
inline constexpr char Magic[4] = {'Q', 'A', 'R', 'C'};
inline constexpr char Version = 1;

enum Tag : char
{
    Nil = 'N',
    NewObject = 'O',
    Reference = 'R',
    EndObject = 'E',
    Scalar = 'V',
    Bytes = 'B',
};

inline void putVarint(QByteArray &out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char(v | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

} // namespace core::archive
