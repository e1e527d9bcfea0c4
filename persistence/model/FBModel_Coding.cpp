#include "FBModel.h"

#include "FBAttribute.h"
#include "FBEntity.h"
#include "FBJoin.h"
#include "FBRelationship.h"
#include "ModelCoding_p.h"

#include <persistence/model/FBAction.h>
#include <persistence/model/FBValue.h>

#include <unordered_set>

// The coded form in which a model travels to a job tool: every field in a fixed order,
// shared objects and cycles kept by the coder.

namespace keelstone {

namespace {

struct DecodingState
{
    int models = 0;                              // models being read, innermost last
    std::vector<FBRelationship *> relationships; // not owned: the archive being read holds them
};

DecodingState &decoding()
{
    static DecodingState state;
    return state;
}

} // namespace

void detail::noteDecodedRelationship(FBRelationship *relationship)
{
    if (decoding().models > 0)
        decoding().relationships.push_back(relationship);
}

void FBModel::encodeWithCoder(core::Coder &coder) const
{
    coder.encodeString(_path);
    coder.encodeString(_name);
    coder.encodeString(_adaptorName);
    coder.encodeObject(_entityDic);
    coder.encodeObject(_connectionDic);
    coder.encodeObject(_userInfo);
}

void FBModel::initWithCoder(core::Coder &coder)
{
    using namespace detail;
    DecodingState &state = decoding();
    const size_t mark = state.relationships.size();
    ++state.models;
    auto finish = [&] {
        state.relationships.resize(mark);
        --state.models;
    };
    try {
        _path = coder.decodeString();
        _name = coder.decodeString();
        _adaptorName = coder.decodeString();
        _entityDic = decodeTable<FBEntity>(coder);
        auto connection = coder.decodeObjectOfClass<core::Dictionary>();
        _connectionDic = connection ? core::cast<core::MutableDictionary>(connection->mutableCopy())
                                    : core::make<core::MutableDictionary>();
        _userInfo = coder.decodeObjectOfClass<core::Dictionary>();
    } catch (...) {
        // The objects read so far go when the archive does; links between entities
        // would keep them alive.
        for (size_t i = mark; i < state.relationships.size(); ++i)
            state.relationships[i]->_destination = nullptr;
        finish();
        throw;
    }
    finish();
    linkDecodedGraph();
}

// Back references are plain pointers, so each must point at its owner in the graph
// read: one left pointing at an object that nothing holds would dangle once the archive
// is gone. For an archive the model wrote this changes nothing.
void FBModel::linkDecodedGraph()
{
    std::vector<FBEntity *> entities;
    std::unordered_set<FBEntity *> live;
    auto reach = [&](FBEntity *e) {
        if (e && live.insert(e).second)
            entities.push_back(e);
    };
    for (const auto &e : this->entities())
        reach(e.get());
    for (size_t i = 0; i < entities.size(); ++i) {
        FBEntity *e = entities[i];
        for (const auto &sub : e->_subEntities)
            reach(sub.get());
        for (const auto &r : e->relationships())
            reach(r->_destination.get());
    }

    for (FBEntity *e : entities) {
        e->_model = nullptr;
        e->_parentEntity = nullptr;
    }
    for (const auto &e : this->entities())
        e->_model = this;
    auto checkEntity = [&](FBEntity *&back) {
        if (back && !live.count(back))
            back = nullptr;
    };
    for (FBEntity *e : entities) {
        for (const auto &sub : e->_subEntities)
            sub->_parentEntity = e;
        // Properties held elsewhere (keys, joins) must not point outside the graph.
        auto checkArray = [&](const core::Ref<core::Array> &list) {
            if (!list)
                return;
            for (const core::Id &p : *list) {
                if (auto a = core::cast<FBAttribute>(p))
                    checkEntity(a->_entity);
                else if (auto r = core::cast<FBRelationship>(p))
                    checkEntity(r->_entity);
            }
        };
        checkArray(e->_classProperties);
        checkArray(e->_primaryKeyAttributes);
        checkArray(e->_lockingAttributes);
        for (const auto &r : e->relationships())
            for (const auto &j : r->joins())
                for (FBAttribute *a : {j->sourceAttribute().get(), j->destinationAttribute().get()})
                    if (a) // nil only while a join is still being read
                        checkEntity(a->_entity);
    }
    // The tables' owners last: they win over whatever the entries said.
    for (FBEntity *e : entities) {
        for (const auto &a : e->attributesIncludingFlattened())
            a->setEntity(e);
        for (const auto &r : e->relationships())
            r->setEntity(e);
        for (const auto &a : e->actions())
            a->setEntity(e);
        for (const auto &v : e->values())
            v->setEntity(e);
    }
}

} // namespace keelstone
