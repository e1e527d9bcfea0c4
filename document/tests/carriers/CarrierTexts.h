#pragma once

// What the carrier tests share: keys as texts, the carrier under an attribute, a property
// added to a body, and the attributes of a woken stretch as one line per run.
#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Theorem.h>
#include <document/numbering/CountCenter.h>
#include <document/testing/DocumentFixtures.h>
#include <document/text/TextAttributeNames.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QStringList>

#include <utility>
#include <vector>

namespace carriertest {

inline QString keyOf(const core::Ref<keelstone::FBObject> &object)
{
    return core::textOf(object->primaryKey());
}

inline core::Id keyNumber(const QString &key)
{
    return core::Number::withLongLong(key.toLongLong());
}

// The carrier of the class under its attribute at the index.
template <class T>
T *carrierAt(const core::AttributedString &s, const QString &attribute, qsizetype index)
{
    return dynamic_cast<T *>(s.attributeAtIndex(attribute, index, nullptr).get());
}

// A new object of the entity in the body's "properties".
template <class T>
core::Ref<T> addProperty(keelstone::FBEditingContext &context, tessaline::Body &body,
                         const QString &entity)
{
    auto object = documenttesting::insert<T>(context, entity);
    body.addObjectToBothSidesOfRelationshipWithKey(object, QStringLiteral("properties"));
    return object;
}

// A saved fixture document with one theorem in its body.
struct Paper
{
    core::Ref<tessaline::Document> document;
    core::Ref<tessaline::Body> body;
    core::Ref<tessaline::Theorem> theorem;
    QString key; // the theorem's
};

inline Paper paperWithTheorem(keelstone::FBEditingContext &context)
{
    Paper p;
    p.document = documenttesting::makeFixtureDocument(context, 1);
    p.body = p.document->body();
    p.theorem = addProperty<tessaline::Theorem>(context, *p.body, QStringLiteral("Theorem"));
    context.saveChanges();
    p.key = keyOf(p.theorem);
    return p;
}

// The stretch as runs of equal flags, "text|flags": each attribute named in `letters` that the
// character carries adds its letter when its value is the expected object, "?" otherwise.
struct Flag
{
    QString attribute;
    char letter;
    const void *value;
};

inline QStringList layout(const core::AttributedString &s, core::Range range,
                          const std::vector<Flag> &flags)
{
    QStringList runs;
    QString previous;
    for (qsizetype i = range.location; i < range.max(); ++i) {
        QString set;
        for (const Flag &flag : flags)
            if (const core::Id value = s.attributeAtIndex(flag.attribute, i, nullptr))
                set += static_cast<const void *>(value.get()) == flag.value
                           ? QString(QLatin1Char(flag.letter))
                           : QStringLiteral("?");
        if (i == range.location || set != previous)
            runs << QStringLiteral("|") + set;
        runs.last().insert(runs.last().size() - set.size() - 1, s.string().at(i));
        previous = set;
    }
    return runs;
}

} // namespace carriertest
