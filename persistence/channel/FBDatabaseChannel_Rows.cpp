/*
 * Moves row values between the form the model holds and the form the database takes, and passes
 * large objects to and from the server. On the way out a value first goes through its attribute's
 * own conversion, then the column type decides: large-object columns are written to the server and
 * replaced by a handle, character columns get their quotes doubled. On the way in, TIME texts
 * become calendar dates. Both directions copy the row at the first changed value and answer the
 * caller's own row when nothing changed. Large-object calls ask databaseConnection() for the
 * connection each time, so a dropped one can be reconnected here.
 */
#include "FBDatabaseChannel.h"

#include <persistence/model/FrontBaseTypes.h>

#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/sql/FBSQLFormatting.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBBlobHandle.h>
#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBNull.h>

namespace keelstone {

core::Ref<dbclient::FBBlobHandle> FBDatabaseChannel::writeBLOB(const core::Ref<core::Data> &data)
{
    // Empty data is written as an empty large object like any other value: only a
    // missing value is NULL.
    auto connection = databaseConnection();
    // A nil `data` and a missing connection both leave the handle nil and end in the exception
    // below, so a caller that gets an answer has a usable handle. A nil value has to be filtered
    // out before the call.
    core::Ref<dbclient::FBBlobHandle> handle =
        connection && data ? connection->writeBLOB(data) : core::Ref<dbclient::FBBlobHandle>();
    if (!handle)
        core::Exception::raise(core::InternalInconsistencyException,
                               QStringLiteral("writeBLOB returned nil"));
    return handle;
}

// Unlike writeBLOB this raises nothing: a missing connection and a refused text both come back as
// nil, and largeObject turns that nil into an exception.
core::Id FBDatabaseChannel::writeCLOB(const QString &text)
{
    auto connection = databaseConnection();
    return connection ? connection->writeCLOB(text) : core::Id();
}

// Answers nil without a connection, so nil does not prove that the object is missing on the
// server.
core::Ref<core::Data> FBDatabaseChannel::readBLOB(const core::Id &handle)
{
    auto connection = databaseConnection();
    return connection ? connection->readBLOB(handle) : core::Ref<core::Data>();
}

core::Ref<core::String> FBDatabaseChannel::readCLOB(const core::Id &handle)
{
    auto connection = databaseConnection();
    return connection ? connection->readCLOB(handle) : core::Ref<core::String>();
}

namespace {

// A large object as its handle. A value that is a handle already (one fetched and not
// read) stands for itself.
core::Id largeObject(FBDatabaseChannel &channel, const core::Id &value, FBColumnType type)
{
    // Tested before the column type, so it holds for BLOB and CLOB columns alike and nothing is
    // written a second time.
    if (core::cast<dbclient::FBBlobHandle>(value))
        return value;
    if (type == FBColumnType::Blob) {
        if (auto data = core::cast<core::Data>(value))
            return channel.writeBLOB(data);
        // A value that is no Data passes through as the same object. The caller compares
        // identities, so this leaves the row's entry as it was.
        return value;
    }
    auto text = core::cast<core::String>(value);
    if (!text)
        return value;
    core::Id handle = channel.writeCLOB(text->string());
    // A nil handle must not get back to the row, where it would take the place of a real text. An
    // empty text is still sent to writeCLOB like any other.
    if (!handle)
        core::Exception::raise(core::InternalInconsistencyException,
                               QStringLiteral("writeCLOB returned nil"));
    return handle;
}

} // namespace

core::Ref<core::Dictionary>
FBDatabaseChannel::convertRowToExternalEntity(const core::Ref<core::Dictionary> &row,
                                              const FBEntity &entity)
{
    CORE_ASSERT(row);
    core::Ref<core::MutableDictionary> copy;
    // The loop walks the original row while changes go into `copy`, so setting a key does not
    // disturb the iteration.
    for (const auto &e : row->entries()) {
        const core::Id &value = e.value;
        if (!value || dbclient::FBNull::isNull(value.get()))
            continue;
        // A key that names no attribute of the entity has no column type to convert by; its value
        // stays in the row unchanged.
        auto attribute = entity.attributeNamed(core::textOf(e.key));
        if (!attribute)
            continue;
        const FBColumnType type = FrontBaseTypes::columnTypeFor(attribute->externalType());
        // The attribute's conversion comes before the switch, so the cases below test the class of
        // the adaptor value, not that of the model's value.
        core::Id converted = attribute->adaptorValueByConvertingAttributeValue(value);
        switch (type) {
        case FBColumnType::Clob:
        case FBColumnType::Blob:
            converted = largeObject(*this, converted, type);
            break;
        case FBColumnType::Character:
        case FBColumnType::CharacterVarying:
            // The one doubling of single quotes: the literal writer relies on it.
            if (auto text = core::cast<core::String>(converted)) {
                // O'Brien becomes O''Brien here. Converting the result a second time would double
                // the quotes again, so a row may pass through this method once. A text without
                // quotes keeps its object, which lets the identity test below see no change.
                const QString prepared = FBSQLFormatting::preparedSQLString(text->string());
                if (prepared != text->string())
                    converted = core::str(prepared);
            }
            break;
        // These types need nothing beyond the attribute's conversion. They are listed without a
        // default label, so a compiler that checks enum switches can point here when a column type
        // is added.
        case FBColumnType::Unknown:
        case FBColumnType::Boolean:
        case FBColumnType::Integer:
        case FBColumnType::SmallInt:
        case FBColumnType::Float:
        case FBColumnType::Real:
        case FBColumnType::DoublePrecision:
        case FBColumnType::Numeric:
        case FBColumnType::Decimal:
        case FBColumnType::Bit:
        case FBColumnType::BitVarying:
        case FBColumnType::Date:
        case FBColumnType::Time:
        case FBColumnType::TimeWithTimeZone:
        case FBColumnType::Timestamp:
        case FBColumnType::TimestampWithTimeZone:
        case FBColumnType::IntervalYearToMonth:
        case FBColumnType::IntervalDayToSecond:
            break;
        }
        // Compares objects, not contents: an attribute conversion that answers a new but equal
        // object counts as a change and costs a copy of the row.
        if (converted.get() == value.get())
            continue;
        // The copy is made once, at the first change, and takes the later changes too; the
        // caller's row is not modified.
        if (!copy)
            copy = core::cast<core::MutableDictionary>(row->mutableCopy());
        copy->setObjectForKey(converted, e.key);
    }
    return copy ? core::Ref<core::Dictionary>(copy) : row;
}

namespace {

// A TIME value as the server sends it, "HH:MM:SS" with or without the fraction of a
// second; nil for any other text.
core::Ref<core::CalendarDate> timeOfDay(const QString &text)
{
    // The fraction is cut or padded to three digits, not rounded: "08:15:30.5" is parsed as
    // "08:15:30.500", and "08:15:30.123987" as "08:15:30.123". A bare point at the end gives
    // ".000".
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return core::CalendarDate::dateWithStringCalendarFormat(text, QStringLiteral("%H:%M:%S"));
    // Milliseconds are what a date keeps.
    QString millis = text.mid(point + 1).left(3);
    while (millis.size() < 3)
        millis += u'0';
    return core::CalendarDate::dateWithStringCalendarFormat(text.left(point) + u'.' + millis,
                                                            QStringLiteral("%H:%M:%S.%F"));
}

} // namespace

core::Ref<core::Array> FBDatabaseChannel::convertRowToInternalAttributes(
    const core::Ref<core::Array> &row, const std::vector<core::Ref<FBAttribute>> &attributes)
{
    CORE_ASSERT(row);
    core::Ref<core::MutableArray> copy;
    // Values and attributes are matched by position. When the lengths differ, the surplus on
    // either side is left alone.
    const qsizetype n = std::min(row->count(), qsizetype(attributes.size()));
    for (qsizetype i = 0; i < n; ++i) {
        const auto &attribute = attributes[size_t(i)];
        // A position without an attribute has no known type and is skipped like one whose type is
        // not TIME. TIME WITH TIME ZONE is a separate column type and is not converted here.
        if (!attribute ||
            FrontBaseTypes::columnTypeFor(attribute->externalType()) != FBColumnType::Time)
            continue;
        // Anything but a text, such as a null marker, keeps its place in the row.
        auto text = core::cast<core::String>(row->objectAtIndex(i));
        if (!text)
            continue;
        // A text that is no time of day stays as it came rather than be lost.
        auto date = timeOfDay(text->string());
        if (!date)
            continue;
        if (!copy)
            copy = core::cast<core::MutableArray>(row->mutableCopy());
        // Replacing in place keeps every position, so the row still lines up with `attributes`
        // afterwards.
        copy->replaceObjectAtIndexWithObject(i, date);
    }
    return copy ? core::Ref<core::Array>(copy) : row;
}

} // namespace keelstone
