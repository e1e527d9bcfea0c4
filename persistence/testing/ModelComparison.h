/*
 * Checks that a model survives being written and read back, and that its object graph is closed in
 * itself. richen fills a fixture with distinctive settings; expectSameModel compares what a folder
 * carries, and expectSameCodedModel runs that first and then adds the fields of the coded form.
 * Both walk the written model and look up each counterpart by name in the read one, because the
 * two models hold separate objects. graphFaults needs one model only and returns its findings as
 * text instead of failing the test itself.
 */
#pragma once

#include <persistence/testing/ModelFixture.h>

#include <persistence/model/FrontBaseTypes.h>
#include <persistence/model/FBAction.h>
#include <persistence/model/FBValue.h>

#include <platform/core/values/Dictionary.h>

namespace modeltest {

inline QStringList joinNames(const Ref<FBRelationship> &r)
{
    // Gives each join as text, such as "pk->folderKey@File" for a join from pk to folderKey of
    // entity File. Joins of two models can then be compared without comparing their objects. The
    // list keeps join order, so the same joins in another order count as a difference.
    QStringList out;
    for (const auto &j : r->joins())
        out.append(j->sourceAttribute()->name() + "->" + j->destinationAttribute()->name() + "@" +
                   j->destinationAttribute()->entity()->name());
    return out;
}

// Every field that a model folder carries, compared entity by entity.
inline void expectSameModel(const FBModel &read, const FBModel &written, bool withPasswords)
{
    // The expectation is edited in a mutable copy, which leaves the written model's own dictionary
    // as it was.
    auto connection =
        core::cast<core::MutableDictionary>(written.connectionDictionary()->mutableCopy());
    // Without passwords the read dictionary has to lack both keys altogether; an empty password
    // left in it would still be a difference.
    if (!withPasswords) {
        connection->removeObjectForKey(u"password");
        connection->removeObjectForKey(u"databasePassword");
    }
    EXPECT_TRUE(read.connectionDictionary()->isEqual(connection.get()))
        << read.connectionDictionary()->description().toStdString();
    // The loop below visits only entities of the written model, so a surplus entity in the read
    // one shows up through this count alone. The attribute and relationship counts further down
    // serve the same purpose.
    EXPECT_EQ(read.entityNames().size(), written.entityNames().size());
    for (const auto &w : written.entities()) {
        SCOPED_TRACE(w->name().toStdString());
        auto r = read.entityNamed(w->name());
        // A missing entity ends this whole function, since the lines after it dereference r; later
        // entities then go uncompared. Differences found by EXPECT let the comparison go on.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->className(), w->className());
        EXPECT_EQ(r->externalName(), w->externalName());
        // An entity with no user information equals one with an empty dictionary. Attributes get
        // no such allowance below.
        EXPECT_TRUE(core::isEqual(
            r->userInfo() ? core::Id(r->userInfo()) : core::Id(core::make<core::Dictionary>()),
            w->userInfo() ? core::Id(w->userInfo()) : core::Id(core::make<core::Dictionary>())));
        // Parents are compared by name, as the pointers belong to different models; a root entity
        // counts as an empty name.
        EXPECT_EQ(r->parentEntity() ? r->parentEntity()->name() : QString(),
                  w->parentEntity() ? w->parentEntity()->name() : QString());
        EXPECT_EQ(r->primaryKeyAttributeNames(), w->primaryKeyAttributeNames());
        EXPECT_EQ(r->attributeNames().size(), w->attributeNames().size());
        for (const auto &wa : w->attributesIncludingFlattened()) {
            SCOPED_TRACE(wa->name().toStdString());
            auto ra = r->attributeNamed(wa->name());
            ASSERT_TRUE(ra);
            EXPECT_EQ(ra->isFlattened(), wa->isFlattened());
            EXPECT_EQ(ra->definition(), wa->definition());
            EXPECT_EQ(ra->columnName(), wa->columnName());
            EXPECT_EQ(ra->externalType(), wa->externalType());
            EXPECT_EQ(ra->valueClassName(), wa->valueClassName());
            EXPECT_EQ(ra->valueType(), wa->valueType());
            EXPECT_EQ(ra->valueFactoryMethodName(), wa->valueFactoryMethodName());
            EXPECT_EQ(ra->adaptorValueConversionMethodName(),
                      wa->adaptorValueConversionMethodName());
            EXPECT_EQ(ra->allowsNull(), wa->allowsNull());
            // Width counts only where the external type has one, so a value set on another type
            // may get lost in a folder without failing here. Scale and precision follow the same
            // rule.
            if (FrontBaseTypes::hasWidth(wa->externalType())) {
                EXPECT_EQ(ra->width(), wa->width());
            }
            if (!wa->isFlattened()) {
                EXPECT_TRUE(core::isEqual(ra->userInfo(), wa->userInfo()));
                if (FrontBaseTypes::hasScale(wa->externalType())) {
                    EXPECT_EQ(ra->scale(), wa->scale());
                }
                if (FrontBaseTypes::hasPrecision(wa->externalType())) {
                    EXPECT_EQ(ra->precision(), wa->precision());
                }
            }
        }
        EXPECT_EQ(r->relationships().size(), w->relationships().size());
        for (const auto &wr : w->relationships()) {
            SCOPED_TRACE(wr->name().toStdString());
            auto rr = r->relationshipNamed(wr->name());
            ASSERT_TRUE(rr);
            EXPECT_EQ(rr->isFlattened(), wr->isFlattened());
            EXPECT_EQ(rr->definition(), wr->definition());
            EXPECT_EQ(rr->isToMany(), wr->isToMany());
            EXPECT_EQ(rr->isMandatory(), wr->isMandatory());
            EXPECT_EQ(rr->ownsDestination(), wr->ownsDestination());
            EXPECT_EQ(rr->propagatesPrimaryKey(), wr->propagatesPrimaryKey());
            EXPECT_EQ(rr->deleteRule(), wr->deleteRule());
            EXPECT_EQ(rr->destinationEntity() ? rr->destinationEntity()->name() : QString(),
                      wr->destinationEntity() ? wr->destinationEntity()->name() : QString());
            // A flattened relationship is described by its definition, compared above; only direct
            // ones have their joins and join semantic checked.
            if (!wr->isFlattened()) {
                EXPECT_EQ(rr->joinSemantic(), wr->joinSemantic());
                EXPECT_EQ(joinNames(rr), joinNames(wr));
            }
        }
    }
}

// The fixture with every kind of field set to something other than its default.
inline FolderModel &richen(FolderModel &m)
{
    // Changes the caller's fixture in place and returns the same object, so the call can be nested
    // in another expression.
    m.files->setDeleteRule(FBDeleteRuleCascade);
    m.files->setOwnsDestination(true);
    m.files->setPropagatesPrimaryKey(true);
    m.fileFormat->setJoinSemantic(FBLeftOuterJoin);
    m.versions->setDeleteRule(FBDeleteRuleDeny);
    m.versions->setJoinSemantic(FBRightOuterJoin);
    m.folderVersions->setDeleteRule(FBDeleteRuleNoAction);
    m.files->anyInverseRelationship();
    // The text mixes characters inside Latin-1 (ü, ß) with one outside it (Ω), so a reader or
    // writer limited to Latin-1 would not bring it back intact.
    m.folder->setUserInfo(
        core::Dictionary::with({{"note", core::str(QStringLiteral("Grüße, Ωmega"))}}));
    auto name = m.folder->attributeNamed("name");
    name->setAllowsNull(false);
    name->setUserInfo(core::Dictionary::with({{"format", core::str("%@")}}));
    name->setValueFactoryMethodName("initWithText:");
    name->setAdaptorValueConversionMethodName("storedText");
    auto amount = column("amount", "AMOUNT", "NUMERIC");
    amount->setPrecision(12);
    // A negative scale shows up a reader or writer that drops the sign: 2 would not equal -2.
    amount->setScale(-2);
    amount->setValueClassName("NSDecimalNumber");
    m.version->addAttribute(amount);
    auto stamp = column("stamp", "STAMP", "TIMESTAMP");
    stamp->setPrecision(6);
    m.version->addAttribute(stamp);
    return m;
}

// What the coded form carries beyond a folder: formats, flags, user information, names,
// actions and values.
inline void expectSameCodedModel(const FBModel &read, const FBModel &written)
{
    // Passes true, so the coded form has to keep the passwords. A fatal failure in there returns
    // only from expectSameModel, which is why the lookups below assert again.
    expectSameModel(read, written, true);
    EXPECT_EQ(read.name(), written.name());
    EXPECT_EQ(read.path(), written.path());
    EXPECT_EQ(read.adaptorName(), written.adaptorName());
    EXPECT_TRUE(core::isEqual(read.userInfo(), written.userInfo()));
    for (const auto &w : written.entities()) {
        SCOPED_TRACE(w->name().toStdString());
        auto r = read.entityNamed(w->name());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->isAbstractEntity(), w->isAbstractEntity());
        EXPECT_EQ(r->classPropertyNames(), w->classPropertyNames());
        EXPECT_EQ(r->primaryKeyAttributeNames(), w->primaryKeyAttributeNames());
        // The count is enough here, because expectSameModel has already matched each entity's
        // parent by name.
        EXPECT_EQ(r->subEntities().size(), w->subEntities().size());
        for (const auto &wa : w->attributesIncludingFlattened()) {
            auto ra = r->attributeNamed(wa->name());
            ASSERT_TRUE(ra);
            EXPECT_EQ(ra->readFormat(), wa->readFormat());
            EXPECT_EQ(ra->writeFormat(), wa->writeFormat());
            EXPECT_EQ(ra->isReadOnly(), wa->isReadOnly());
            // Unlike in expectSameModel, width, precision and scale are compared for every
            // attribute, whatever its type and even when it is flattened.
            EXPECT_EQ(ra->width(), wa->width());
            EXPECT_EQ(ra->precision(), wa->precision());
            EXPECT_EQ(ra->scale(), wa->scale());
            EXPECT_TRUE(core::isEqual(ra->userInfo(), wa->userInfo()));
        }
        for (const auto &wr : w->relationships()) {
            auto rr = r->relationshipNamed(wr->name());
            ASSERT_TRUE(rr);
            // Compared for flattened relationships too, which expectSameModel leaves out.
            EXPECT_EQ(rr->joinSemantic(), wr->joinSemantic());
            EXPECT_TRUE(core::isEqual(rr->userInfo(), wr->userInfo()));
        }
        ASSERT_EQ(r->actions().size(), w->actions().size());
        for (const auto &wa : w->actions()) {
            auto ra = r->actionNamed(wa->name());
            ASSERT_TRUE(ra);
            EXPECT_EQ(ra->selector(), wa->selector());
            // All four argument positions, 0 to 3, are compared, including those the action leaves
            // unset.
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(core::isEqual(ra->argumentAtIndex(i), wa->argumentAtIndex(i)));
        }
        ASSERT_EQ(r->values().size(), w->values().size());
        for (const auto &wv : w->values()) {
            auto rv = r->valueNamed(wv->name());
            ASSERT_TRUE(rv);
            EXPECT_EQ(rv->selector(), wv->selector());
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(core::isEqual(rv->argumentAtIndex(i), wv->argumentAtIndex(i)));
        }
    }
}

// Where the back references of a model do not point into the model itself: each entity
// at its model, each property at the entity whose table holds it, each sub-entity at its
// parent, each destination and join attribute at the objects the tables hold.
inline QStringList graphFaults(const FBModel &model)
{
    // An empty result means no fault was found. Each entry names the place and the broken
    // reference, such as "Folder.files: destination", and the search goes on after a fault so that
    // one run lists them all.
    QStringList faults;
    auto fault = [&](const QString &what) { faults.append(what); };
    for (const auto &e : model.entities()) {
        const QString n = e->name();
        if (e->model() != &model)
            fault(n + ": model");
        for (const auto &a : e->attributesIncludingFlattened())
            if (a->entity() != e.get())
                fault(n + "." + a->name() + ": entity");
        // The named Ref keeps the array alive for the whole loop; a temporary one inside the range
        // expression could be released before the first key is read.
        const core::Ref<core::Array> keys = e->primaryKeyAttributes();
        // Each key attribute is looked up again under its own name, so a duplicate standing
        // outside the entity's attribute table is reported.
        for (const core::Id &k : *keys)
            if (k != e->attributeNamed(core::cast<FBAttribute>(k)->name()))
                fault(n + ": key attribute");
        // Both directions have to hold: the sub-entity points back to this parent, and the model
        // holds that same object under its name. Breaking both still gives one entry.
        for (const auto &sub : e->subEntities())
            if (sub->parentEntity() != e.get() || sub != model.entityNamed(sub->name()))
                fault(n + ": sub-entity " + sub->name());
        if (e->parentEntity() &&
            e->parentEntity() != model.entityNamed(e->parentEntity()->name()).get())
            fault(n + ": parent");
        for (const auto &r : e->relationships()) {
            const QString rn = n + "." + r->name();
            if (r->entity() != e.get())
                fault(rn + ": entity");
            const auto &d = r->destinationEntity();
            // A relationship without a destination is no fault by itself, but each join it has is
            // then reported below.
            if (d && d != model.entityNamed(d->name()))
                fault(rn + ": destination");
            for (const auto &j : r->joins()) {
                if (j->sourceAttribute() != e->attributeNamed(j->sourceAttribute()->name()))
                    fault(rn + ": join source");
                // The test of d comes first because the lookup after it dereferences d.
                if (!d || j->destinationAttribute() !=
                              d->attributeNamed(j->destinationAttribute()->name()))
                    fault(rn + ": join destination");
            }
        }
        for (const auto &a : e->actions())
            if (a->entity() != e.get())
                fault(n + "." + a->name() + ": action entity");
        for (const auto &v : e->values())
            if (v->entity() != e.get())
                fault(n + "." + v->name() + ": value entity");
    }
    return faults;
}

} // namespace modeltest
