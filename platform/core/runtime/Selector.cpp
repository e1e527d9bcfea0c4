/*
 * Interns operation names in one table, so equal names share a record and comparing two selectors
 * only compares pointers. Records are not removed while the program runs, which keeps the pointer
 * held by each selector valid. An empty name gives the null selector, which reads back as an empty
 * name with no arguments.
 */
#include "Selector.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace core {

struct Selector::Data
{
    std::string name;
    int arguments = 0;
};

namespace {

struct Table
{
    std::unordered_map<std::string_view, std::unique_ptr<Selector::Data>> byName;
};

Table &table()
{
    static Table t;
    return t;
}

} // namespace

Selector::Selector(std::string_view name)
{
    if (name.empty())
        return;
    auto &t = table();
    auto it = t.byName.find(name);
    if (it == t.byName.end()) {
        auto d = std::make_unique<Data>();
        d->name = std::string(name);
        for (char c : d->name)
            if (c == ':')
                ++d->arguments;
        // The key views the string inside the record. Moving the owning pointer leaves the record
        // where it is, so the view stays valid.
        std::string_view key(d->name);
        it = t.byName.emplace(key, std::move(d)).first;
    }
    _d = it->second.get();
}

Selector::Selector(const QString &name) : Selector(std::string_view(name.toUtf8().constData())) {}

const char *Selector::name() const noexcept
{
    return _d ? _d->name.c_str() : "";
}

QString Selector::string() const
{
    return _d ? QString::fromUtf8(_d->name) : QString();
}

int Selector::argumentCount() const noexcept
{
    return _d ? _d->arguments : 0;
}

} // namespace core
