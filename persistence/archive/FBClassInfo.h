#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>

namespace keelstone {

// A class-name substitution of the archive writer: the name to write for a class, its
// version, and whether it was written.
class KEELSTONE_EXPORT FBClassInfo : public core::Object
{
    CORE_OBJECT(FBClassInfo)
public:
    FBClassInfo() = default;
    FBClassInfo(QString className, int version)
        : _className(std::move(className)), _version(version)
    {
    }
    static core::Ref<FBClassInfo> classInfoWithClassNameVersion(const QString &className,
                                                                int version);

    [[nodiscard]] const QString &className() const { return _className; }
    [[nodiscard]] int version() const { return _version; }
    void setWasWritten(bool written) { _written = written; }
    [[nodiscard]] bool wasWritten() const { return _written; }

private:
    QString _className;
    int _version = 0;
    bool _written = false;
};

} // namespace keelstone
