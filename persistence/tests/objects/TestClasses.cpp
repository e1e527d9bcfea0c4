/*
 * Registers the test classes by name and binds selector strings to their methods, so they can be
 * called by name; FickleNote binds none, as it overrides a virtual method.
 */
#include "TestClasses.h"

#include <platform/core/runtime/Class.h>

namespace objectstest {

CORE_DEFINE_CLASS(TestDocument, FBObject, "TestDocument")
{
    c.method("summary", &TestDocument::summary);
    c.method("setNickname:", &TestDocument::setNickname);
}

CORE_DEFINE_CLASS(HistoryObject, FBObject, "HistoryObject")
{
    c.method("valueForKey:atTime:", &HistoryObject::valueForKeyAtTime);
    c.method("setHistoryAttributeFromDic:", &HistoryObject::setHistoryAttributeFromDic);
}

CORE_DEFINE_CLASS(FickleNote, FBObject, "FickleNote") {}

} // namespace objectstest
