/*
 * Links the live scopes through their outer pointers, with one static pointer to the innermost and
 * a counter that rises whenever a scope starts or ends.
 */
#include "TestFontScope.h"

namespace ui {

namespace {
const TestFontScope *&current()
{
    static const TestFontScope *scope = nullptr;
    return scope;
}
int &generationCounter()
{
    static int counter = 0;
    return counter;
}
} // namespace

TestFontScope::TestFontScope(QStringList leftOutFamilies)
    : _outer(current()), _leftOut(std::move(leftOutFamilies))
{
    current() = this;
    ++generationCounter();
}

TestFontScope::~TestFontScope()
{
    // The saved pointer is put back unconditionally, so scopes must end in the reverse order of
    // their start.
    current() = _outer;
    ++generationCounter();
}

const TestFontScope *TestFontScope::innermost()
{
    return current();
}

int TestFontScope::generation()
{
    return generationCounter();
}

} // namespace ui
