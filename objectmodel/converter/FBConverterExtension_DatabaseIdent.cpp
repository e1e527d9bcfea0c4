/*
 * Finds the identifier of a context's database with one fetch and keeps it in the context, so
 * later calls need no further fetch. A static registrar adds the same function to the context's
 * runtime class, so calls by name and direct calls share the stored value.
 */
#include "FBConverterExtension.h"

#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/String.h>

namespace modelry {

using keelstone::FBEditingContext;

QString databaseIdent(FBEditingContext &context)
{
    // An empty field means not read yet; an empty identifier is never stored, because it raises
    // below.
    if (!context.databaseIdentField().isEmpty())
        return context.databaseIdentField();
    auto qualifier = keelstone::FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
        QStringLiteral("name"), core::Selector("isEqualTo:"), core::str(QStringLiteral("_SYSTEM")));
    // No sort ordering is passed, and the last row of the result is the one read.
    auto rows = context.objectsWithFetchSpecification(
        keelstone::FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
            QStringLiteral("_Model_"), qualifier, nullptr));
    // Only a text counts: a NULL column reads as the null marker.
    auto value = rows && !rows->isEmpty()
                     ? core::cast<core::String>(
                           rows->lastObject()->valueForKey(QStringLiteral("databaseIdent")))
                     : nullptr;
    const QString ident = value ? value->string() : QString();
    if (ident.isEmpty())
        core::Exception::raise(
            core::InternalInconsistencyException,
            QStringLiteral("FBEditingContext could not determine databaseident!"));
    // Reached only with a usable identifier, so after a failure the field is still empty and the
    // next call fetches again.
    context.setDatabaseIdentField(ident);
    return ident;
}

namespace {

// The context's operation by name, for the layers that reach it through the runtime.
core::Class *addContextOperations()
{
    core::Class *c = FBEditingContext::staticClass();
    core::ClassBuilder<FBEditingContext>(c).method(
        "databaseIdent", [](FBEditingContext &context) { return databaseIdent(context); });
    return c;
}

// A namespace-scope object, so static initialization sets up the registration without an explicit
// call.
const core::ClassRegistrar contextOperations{&addContextOperations};

} // namespace

} // namespace modelry
