#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBDeleteRule.h"
#include "FBJoinSemantic.h"

#include <platform/core/runtime/Coding.h>
#include <platform/core/values/Dictionary.h>

#include <QStringList>

#include <vector>

namespace keelstone {

class FBAttribute;
class FBEntity;
class FBJoin;

// How objects of one entity reach objects of another: by joins pairing source and
// destination attributes, or flattened along a dotted path of relationships. Holds its
// joins and its destination entity; the source entity back reference is set by the
// entity's addRelationship and cleared when that entity goes away. A model breaks the
// destination links of its entities when it goes away, since relationships and their
// inverses hold each other's entities.
class KEELSTONE_EXPORT FBRelationship : public core::Object, public core::Coding
{
    CORE_OBJECT(FBRelationship)
public:
    FBRelationship() = default;

    [[nodiscard]] const QString &name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    [[nodiscard]] FBEntity *entity() const { return _entity; }
    void setEntity(FBEntity *entity) { _entity = entity; }
    [[nodiscard]] const core::Ref<FBEntity> &destinationEntity() const { return _destination; }
    [[nodiscard]] bool isToMany() const { return _isToMany; }
    void setToMany(bool toMany) { _isToMany = toMany; }
    [[nodiscard]] core::Ref<core::Dictionary> userInfo() const { return _userInfo; }
    void setUserInfo(const core::Ref<core::Dictionary> &userInfo) { _userInfo = userInfo; }
    [[nodiscard]] FBJoinSemantic joinSemantic() const { return _joinSemantic; }
    void setJoinSemantic(FBJoinSemantic semantic) { _joinSemantic = semantic; }
    [[nodiscard]] FBDeleteRule deleteRule() const { return _deleteRule; }
    void setDeleteRule(FBDeleteRule rule) { _deleteRule = rule; }
    [[nodiscard]] bool isMandatory() const { return _isMandatory; }
    void setIsMandatory(bool mandatory) { _isMandatory = mandatory; }
    [[nodiscard]] bool propagatesPrimaryKey() const { return _propagatesPrimaryKey; }
    void setPropagatesPrimaryKey(bool propagates) { _propagatesPrimaryKey = propagates; }
    [[nodiscard]] bool ownsDestination() const { return _ownsDestination; }
    void setOwnsDestination(bool owns) { _ownsDestination = owns; }

    [[nodiscard]] const std::vector<core::Ref<FBJoin>> &joins() const { return _joins; }
    // Appends the join; its destination attribute's entity becomes the destination.
    void addJoin(const core::Ref<FBJoin> &join);
    // Removes the join; the destination stays.
    void removeJoin(const core::Ref<FBJoin> &join);
    [[nodiscard]] std::vector<core::Ref<FBAttribute>> sourceAttributes() const;
    [[nodiscard]] std::vector<core::Ref<FBAttribute>> destinationAttributes() const;
    // Those of the first join; nil without joins.
    [[nodiscard]] core::Ref<FBAttribute> sourceAttribute() const;
    [[nodiscard]] core::Ref<FBAttribute> destinationAttribute() const;

    // Flattening: relationship names joined by "."; sets the destination and the to-many
    // flag. Raises the internal-inconsistency exception for a path on a relationship
    // without entity.
    void setDefinition(const QString &definition);
    [[nodiscard]] QString definition() const { return _definitionArray.join(u'.'); }
    [[nodiscard]] const QStringList &definitionArray() const { return _definitionArray; }
    [[nodiscard]] bool isFlattened() const { return _isFlattened; }

    // The destination entity's own relationship that leads back; nil when there is none.
    // For a flattened relationship: the flattened one whose path is the inverses of this
    // one's steps in reverse order.
    [[nodiscard]] core::Ref<FBRelationship> inverseRelationship() const;
    // The inverse, or a new "backTo_<entity>_<name>" relationship added to the
    // destination entity; nil for a flattened relationship without inverse and for one
    // without destination. Raises the name-clash exception when the destination has a
    // property of the generated name that is no inverse.
    core::Ref<FBRelationship> anyInverseRelationship();

    QString description() const override;
    // The relationship's entry of an entity file in a model folder, and its joins'.
    [[nodiscard]] core::Ref<core::Dictionary> propertyList() const;
    [[nodiscard]] core::Ref<core::Array> joinsPropertyList() const;

    void encodeWithCoder(core::Coder &coder) const override;
    void initWithCoder(core::Coder &coder) override;

private:
    friend class FBEntity;
    friend class FBModel;

    QString _name;
    FBEntity *_entity = nullptr; // not owned: the entity owns its relationships and clears this
    core::Ref<FBEntity> _destination;
    QStringList _definitionArray;
    bool _isFlattened = false;
    bool _isToMany = false;
    std::vector<core::Ref<FBJoin>> _joins;
    core::Ref<core::Dictionary> _userInfo;
    FBJoinSemantic _joinSemantic = FBInnerJoin;
    FBDeleteRule _deleteRule = FBDeleteRuleNullify;
    bool _isMandatory = false;
    bool _propagatesPrimaryKey = false;
    bool _ownsDestination = false;
};

} // namespace keelstone
