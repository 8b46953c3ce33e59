#pragma once

// The repair operations as values: what orlenta-cli takes on its command
// line, what a recipe holds in each step and what the window records. Each
// value holds every setting of its menu command, so running it repeats the
// command exactly. Each alternative has its definition (Definition.h) in
// src/commands/ops/; the order here is the order of orlenta-cli's help.

#include <cstddef>
#include <string_view>
#include <utility>
#include <variant>

#include "commands/Definition.h"
#include "commands/ops/DefectRemoval.h"
#include "commands/ops/Mask.h"
#include "commands/ops/Palette.h"
#include "commands/ops/Rotation.h"
#include "commands/ops/Stretch.h"
#include "image/LineErrorElimination.h"
#include "image/MissingPixelCompletion.h"
#include "image/PixelErrorElimination.h"
#include "image/RowFilling.h"

namespace orlenta::commands {

using Operation = std::variant<PixelErrorParams, MissingPixelParams, MaskParams, LineErrorParams,
                               RowFillingParams, StretchParams, PaletteParams, RotationParams,
                               DefectRemovalParams>;

// Each operation's definition, in src/commands/ops/ under its name.
template <>
const Definition<PixelErrorParams>& definition<PixelErrorParams>();
template <>
const Definition<MissingPixelParams>& definition<MissingPixelParams>();
template <>
const Definition<MaskParams>& definition<MaskParams>();
template <>
const Definition<LineErrorParams>& definition<LineErrorParams>();
template <>
const Definition<RowFillingParams>& definition<RowFillingParams>();
template <>
const Definition<StretchParams>& definition<StretchParams>();
template <>
const Definition<PaletteParams>& definition<PaletteParams>();
template <>
const Definition<RotationParams>& definition<RotationParams>();
template <>
const Definition<DefectRemovalParams>& definition<DefectRemovalParams>();

// f(definition<P>()) for every operation, in the order above.
template <typename F>
void forEachDefinition(F&& f) {
    [&f]<std::size_t... I>(std::index_sequence<I...>) {
        (f(definition<std::variant_alternative_t<I, Operation>>()), ...);
    }
    (std::make_index_sequence<std::variant_size_v<Operation>>{});
}

// f(definition, params) for the operation's alternative.
template <typename F>
decltype(auto) withDefinition(const Operation& operation, F&& f) {
    return std::visit(
        [&f](const auto& params) -> decltype(auto) {
            using P = std::decay_t<decltype(params)>;
            return f(definition<P>(), params);
        },
        operation);
}

// The operation's name, as its words begin.
inline std::string_view operationName(const Operation& operation) {
    return withDefinition(operation, [](const auto& d, const auto&) { return d.name; });
}

}  // namespace orlenta::commands
