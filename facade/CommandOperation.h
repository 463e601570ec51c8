#pragma once
// How a command record names its operation and predicate: a function of one
// of the facade's command families and the arguments it is bound to,
// Operation<&Modelling::Boolean, SgBoolean::kDifference>, found on the
// facade the command runs on. Only what builds the record
// tables or runs a family function as a record's operation includes this.
#include <type_traits>

#include "facade/CDrevon.h"
#include "facade/Annotations.h"
#include "facade/Creation.h"
#include "facade/DialogTable.h"
#include "facade/Modelling.h"
#include "facade/Playback.h"
#include "facade/SceneFiles.h"
#include "facade/SelectionEditing.h"
#include "facade/Viewing.h"
#include "facade/DrevonExport.h"

namespace drevon {

// The command family of a facade (the facade itself for what it runs on
// its own).
template <class Family>
DREVON_API Family &FamilyOf(CDrevon &facade);
template <>
inline CDrevon &FamilyOf<CDrevon>(CDrevon &facade) { return facade; }
template <>
inline SceneFiles &FamilyOf<SceneFiles>(CDrevon &facade) { return facade.GetFiles(); }
template <>
inline Playback &FamilyOf<Playback>(CDrevon &facade) { return facade.GetPlayback(); }
template <>
inline SelectionEditing &FamilyOf<SelectionEditing>(CDrevon &facade) { return facade.GetSelectionEditing(); }
template <>
inline Creation &FamilyOf<Creation>(CDrevon &facade) { return facade.GetCreation(); }
template <>
inline Annotations &FamilyOf<Annotations>(CDrevon &facade) { return facade.GetAnnotations(); }
template <>
inline Viewing &FamilyOf<Viewing>(CDrevon &facade) { return facade.GetViewing(); }
template <>
inline DialogTable &FamilyOf<DialogTable>(CDrevon &facade) { return facade.GetDialogs(); }
template <>
inline Modelling &FamilyOf<Modelling>(CDrevon &facade) { return facade.GetModelling(); }

template <class Member>
struct CommandFamilyOfMember;
template <class Family, class Result, class... Params>
struct CommandFamilyOfMember<Result (Family::*)(Params...)> {
    using type = Family;
};
template <class Family, class Result, class... Params>
struct CommandFamilyOfMember<Result (Family::*)(Params...) const> {
    using type = Family;
};

// Calls Function with the bound arguments; a function that takes one int
// more than is bound gets the button index last, which it only uses to
// show its state on the button it ran from.
template <auto Function, auto... Bound>
decltype(auto) CallBound(CDrevon &facade, int button)
{
    using Family = typename CommandFamilyOfMember<decltype(Function)>::type;
    Family &family = FamilyOf<Family>(facade);
    if constexpr (std::is_invocable_v<decltype(Function), Family &, decltype(Bound)...>)
        return (family.*Function)(Bound...);
    else
        return (family.*Function)(Bound..., button);
}

template <auto Function, auto... Bound>
void Operation(CDrevon &facade, int button)
{
    CallBound<Function, Bound...>(facade, button);
}
template <auto Function, auto... Bound>
bool Predicate(CDrevon &facade, int button)
{
    return CallBound<Function, Bound...>(facade, button);
}

} // namespace drevon
