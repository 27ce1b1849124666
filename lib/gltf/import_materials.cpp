/*
 * Turns a glTF material into the texture number, flags and texture coordinate handling of the
 * polygons that use it. The sheet comes from the material's extras, else from its name, else from
 * a counter that numbers textured materials as they are first asked for. That counter lives in the
 * MaterialTable, so the numbers depend on the order of the traitsOf calls.
 */
#include "gltf/import_materials.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "gltf/accessors.h"

namespace zo {

namespace gltfparts {

namespace {

// The sheet a material's name gives: sheetLabel's "sheet A" to "sheet Z", or "sheet" and a
// number, followed by nothing, a space or a '.' (as modellers add ".001").
std::optional<int> sheetOfName(const std::string& name) {
    // The length test guarantees that name[6] exists.
    if (name.rfind("sheet ", 0) != 0 || name.size() < 7) return std::nullopt;
    const auto endsWord = [&](std::size_t at) {
        return at == name.size() || name[at] == ' ' || name[at] == '.';
    };
    const char c = name[6];
    if (c >= 'A' && c < sheetLetter(kLabelLetters) && endsWord(7)) return c - 'A';
    std::size_t at = 6;
    long value = 0;
    // Stopping once the value passes 32767 keeps a long run of digits from overflowing. "sheet
    // 12.001" gives 12, while "sheet 32768" is rejected below.
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && value <= 32767)
        value = value * 10 + (name[at++] - '0');
    if (at > 6 && value <= 32767 && endsWord(at)) return static_cast<int>(value);
    return std::nullopt;
}

// The numbers of a JSON array of `n` numbers into `out`; false, `out`
// untouched, for anything else.
bool numbersOf(const tinygltf::Value& object, const char* key, double* out, int n) {
    if (!object.Has(key)) return false;
    const tinygltf::Value& v = object.Get(key);
    if (!v.IsArray() || v.ArrayLen() != static_cast<std::size_t>(n)) return false;
    // All elements are checked before the first is written, so the caller's defaults survive a bad
    // array whole.
    for (int i = 0; i < n; ++i)
        if (!v.Get(i).IsNumber()) return false;
    for (int i = 0; i < n; ++i) out[i] = v.Get(i).GetNumberAsDouble();
    return true;
}

// Which coordinates a base colour texture reads, and how they are moved.
void readTextureInfo(const tinygltf::TextureInfo& info, MaterialTraits& traits) {
    traits.uvSet = info.texCoord >= 0 ? info.texCoord : 0;
    const auto it = info.extensions.find("KHR_texture_transform");
    if (it == info.extensions.end() || !it->second.IsObject()) return;
    const tinygltf::Value& t = it->second;
    double offset[2] = {0, 0}, scale[2] = {1, 1}, rotation = 0;
    numbersOf(t, "offset", offset, 2);
    numbersOf(t, "scale", scale, 2);
    if (t.Has("rotation") && t.Get("rotation").IsNumber())
        rotation = t.Get("rotation").GetNumberAsDouble();
    if (t.Has("texCoord") && t.Get("texCoord").IsInt() && t.Get("texCoord").Get<int>() >= 0)
        traits.uvSet = t.Get("texCoord").Get<int>();
    // Scales first, then rotates, then offsets. With no rotation, scale 2, 2 and offset 0.5, 0,
    // the coordinates 0.25, 0.25 become 1, 0.5.
    const double c = std::cos(rotation), s = std::sin(rotation);
    traits.uvTransform.m[0][0] = c * scale[0];
    traits.uvTransform.m[0][1] = s * scale[1];
    traits.uvTransform.m[0][2] = offset[0];
    traits.uvTransform.m[1][0] = -s * scale[0];
    traits.uvTransform.m[1][1] = c * scale[1];
    traits.uvTransform.m[1][2] = offset[1];
}

}  // namespace

MaterialTraits MaterialTable::traitsOf(int material) {
    if (material < 0 || static_cast<std::size_t>(material) >= model_.materials.size())
        return MaterialTraits{MeshPolygon::kTextureSolid, 0, 0, {}};
    const tinygltf::Material& m = model_.materials[static_cast<std::size_t>(material)];
    MaterialTraits traits{MeshPolygon::kTextureSolid, 0, 0, {}};
    if (m.pbrMetallicRoughness.baseColorTexture.index >= 0)
        readTextureInfo(m.pbrMetallicRoughness.baseColorTexture, traits);
    if (m.doubleSided) traits.flags |= MeshPolygon::kDoubleSided;
    if (m.alphaMode == "BLEND") traits.flags |= MeshPolygon::kTransparent;
    long sheet;
    // A number outside 0 to 32767 is ignored, and the name is tried next.
    if (hasNumber(m.extras, "sheet", sheet) && sheet >= 0 && sheet <= 32767) {
        traits.texture = static_cast<std::int16_t>(sheet);
    } else if (const auto named = sheetOfName(m.name)) {
        traits.texture = static_cast<std::int16_t>(*named);
    } else if (m.pbrMetallicRoughness.baseColorTexture.index >= 0) {
        // Keyed by material, not by texture: asking for materials 5, 2 and 5 gives sheets 0, 1 and
        // 0.
        const auto [it, added] = firstUse_.try_emplace(material, nextSheet_);
        if (added) ++nextSheet_;
        // Held to the largest 16-bit value, so any materials past it share sheet 32767.
        traits.texture = static_cast<std::int16_t>(std::min(it->second, 32767));
    }
    return traits;
}

}  // namespace gltfparts

}  // namespace zo
