#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Object.h"

#include <QString>

namespace core {

// The user's settings of one domain (by default the process name), kept in a
// property-list file per user and domain, <userConfigFolder>/<domain>.plist (mode 0600,
// written atomically). Reads look in the user's values, then in the registered
// defaults (factory values, never stored). An installed dictionary, when set, answers
// every read alone (a job tool installs the settings the application handed it); writes
// still go to the user's values. Values are property-list objects (texts, numbers, data,
// arrays, dictionaries); anything else raises InvalidArgumentException. Changes are
// written by synchronize(); a file that cannot be read is logged and set aside as
// <domain>.plist.unreadable before the next write, never overwritten.
class CORE_EXPORT UserDefaults : public Object
{
    CORE_OBJECT(UserDefaults)
public:
    explicit UserDefaults(QString domain);
    // The defaults of the process's own domain.
    static UserDefaults *standardUserDefaults();

    [[nodiscard]] const QString &domain() const { return _domain; }
    [[nodiscard]] QString filePath() const;

    [[nodiscard]] Id objectForKey(const QString &key);
    // A text (numbers give their text); null when absent or not a text.
    [[nodiscard]] QString stringForKey(const QString &key);
    // Numbers and texts convert; 0 / NO when absent.
    [[nodiscard]] long long integerForKey(const QString &key);
    [[nodiscard]] double doubleForKey(const QString &key);
    [[nodiscard]] bool boolForKey(const QString &key);
    // nil when absent or of another kind.
    [[nodiscard]] Ref<Array> arrayForKey(const QString &key);
    [[nodiscard]] Ref<Dictionary> dictionaryForKey(const QString &key);

    // nil removes.
    void setObjectForKey(const Id &value, const QString &key);
    void setIntegerForKey(long long value, const QString &key);
    void setBoolForKey(bool value, const QString &key);
    void removeObjectForKey(const QString &key);

    // Adds factory values (later registrations replace earlier ones per key).
    void registerDefaults(const Ref<Dictionary> &defaults);
    // The user's values over the registered defaults; never the installed dictionary.
    [[nodiscard]] Ref<Dictionary> dictionaryRepresentation();

    void setInstalledDictionary(const Ref<Dictionary> &dictionary);
    [[nodiscard]] const Ref<Dictionary> &installedDictionary() const { return _installed; }

    // Writes pending changes, or reads the file again when there are none; false when
    // the file cannot be written.
    bool synchronize();

private:
    void load();
    Id lookUp(const QString &key);

    QString _domain;
    Ref<MutableDictionary> _values;
    Ref<MutableDictionary> _registered;
    Ref<Dictionary> _installed;
    bool _loaded = false;
    bool _dirty = false;
    bool _unreadable = false;
};

} // namespace core
