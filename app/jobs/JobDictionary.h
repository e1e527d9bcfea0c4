#pragma once

#include <app/QuillaryAppExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/runtime/Ref.h>

#include <QString>

namespace core {
class Dictionary;
class MutableDictionary;
} // namespace core

namespace keelstone {
class FBEditingContext;
}

namespace quillary {

// A job dictionary, built by a job window's userInfo: its keys in the order they are added,
// a missing value leaving out its own key and nothing else. Switch states travel as the
// numbers 1 and 0. What it holds (the settings, the session's connection dictionary with its
// passwords) is never logged.
class QUILLARYAPP_EXPORT JobDictionary
{
public:
    JobDictionary();

    // "userDefaults": the application's settings over their factory values.
    JobDictionary &addUserDefaults();
    // "processResource": the tool to start.
    JobDictionary &addProcessResource(const QString &name);
    // "model": the platform archiver's data of the context's database model, its connection
    // dictionary included; left out without a context or model.
    JobDictionary &addModel(const keelstone::FBEditingContext *context);
    // A null text leaves the key out.
    JobDictionary &addString(const QString &key, const QString &value);
    // nil leaves the key out.
    JobDictionary &addObject(const QString &key, const core::Id &value);
    // 1 for a switch that is on (a state above 0), else 0.
    JobDictionary &addSwitch(const QString &key, int state);

    [[nodiscard]] core::Ref<core::Dictionary> dictionary() const;

private:
    core::Ref<core::MutableDictionary> _job;
};

} // namespace quillary
