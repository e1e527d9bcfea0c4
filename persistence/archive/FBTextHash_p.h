#pragma once

#include <QByteArrayView>
#include <QRandomGenerator>
#include <QString>
#include <QStringView>

#include <cstring>

namespace keelstone::detail {

// A fast keyed hash of texts for the archive's own tables (labels, class names). The key
// is drawn once per process, so archives from outside cannot aim at one bucket.
struct FBTextHash
{
    static quint64 key()
    {
        static const quint64 k = QRandomGenerator::system()->generate64() | 1;
        return k;
    }
    static quint64 mix(quint64 h)
    {
        h ^= h >> 32;
        h *= 0xd6e8feb86659fd93ull;
        h ^= h >> 32;
        return h;
    }
    size_t operator()(QStringView s) const noexcept
    {
        return bytes(s.utf16(), size_t(s.size()) * 2);
    }
    size_t operator()(const QString &s) const noexcept { return (*this)(QStringView(s)); }
    size_t operator()(QByteArrayView b) const noexcept { return bytes(b.data(), size_t(b.size())); }

    static size_t bytes(const void *data, size_t n) noexcept
    {
        const auto *p = static_cast<const unsigned char *>(data);
        quint64 h = key() ^ (n * 0x9e3779b97f4a7c15ull);
        while (n >= 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            h = mix(h ^ w) + key();
            p += 8;
            n -= 8;
        }
        quint64 w = 0;
        if (n > 0)
            std::memcpy(&w, p, n);
        return size_t(mix(h ^ w));
    }
};

} // namespace keelstone::detail
