/*
 * Adds the textures and materials of an export to the model. addSheetImages comes first, as
 * addMaterial finds a sheet's texture through the map it returns. For a binary file the pictures
 * also take regions in the shared BufferLayout, and their bytes have to be written later in that
 * same order.
 */
#include "gltf/export.h"
#include "gltf/files.h"

namespace zo {

namespace gltfparts {

// The flags are added in a fixed order, as in "solid double-sided transparent".
std::string materialName(const MaterialKey& key) {
    std::string name = key.kind == Kind::Sheet   ? sheetLabel(key.sheet)
                       : key.kind == Kind::Solid ? std::string("solid")
                                                 : std::string("invisible");
    if (key.doubleSided) name += " double-sided";
    if (key.transparent) name += " transparent";
    return name;
}

// `embedded` receives pointers into `images`, in layout order, so that vector must stay alive and
// unchanged until the bytes are written. The text form leaves both `layout` and `embedded` alone
// and refers to each picture by its URI.
std::map<int, int> addSheetImages(tinygltf::Model& model, GltfForm form,
                                  const std::vector<GltfSheetImage>& images, BufferLayout& layout,
                                  std::vector<const GltfSheetImage*>& embedded) {
    std::map<int, int> textureOfSheet;
    for (const GltfSheetImage& image : images) {
        tinygltf::Image gltfImage;
        gltfImage.name = sheetLabel(image.sheet);
        if (form == GltfForm::Binary) {
            gltfImage.bufferView =
                addView(model, layout.add(image.png.size()), image.png.size(), 0);
            embedded.push_back(&image);
            gltfImage.mimeType = "image/png";
        } else {
            gltfImage.uri = uriOf(image.uri);
        }
        model.images.push_back(gltfImage);
        tinygltf::Texture texture;
        texture.source = static_cast<int>(model.images.size() - 1);
        texture.name = gltfImage.name;
        model.textures.push_back(texture);
        // If a sheet occurs twice, both pictures stay in the model and the later one's texture is
        // used.
        textureOfSheet[image.sheet] = static_cast<int>(model.textures.size() - 1);
    }
    return textureOfSheet;
}

int addMaterial(tinygltf::Model& model, const MaterialKey& key,
                const std::map<int, int>& textureOfSheet) {
    tinygltf::Material material;
    material.name = materialName(key);
    material.doubleSided = key.doubleSided;
    material.alphaMode = key.transparent ? "BLEND" : "OPAQUE";
    // glTF's default metallic factor is 1, so leaving this out would make the surface a metal.
    material.pbrMetallicRoughness.metallicFactor = 0;
    material.pbrMetallicRoughness.roughnessFactor = 1;
    if (key.kind == Kind::Sheet) {
        tinygltf::Value::Object extras;
        // Stored whether or not the sheet has a picture, so the number survives in a material
        // without a texture.
        extras["sheet"] = tinygltf::Value(key.sheet);
        material.extras = tinygltf::Value(std::move(extras));
        const auto texture = textureOfSheet.find(key.sheet);
        if (texture != textureOfSheet.end())
            material.pbrMetallicRoughness.baseColorTexture.index = texture->second;
    }
    model.materials.push_back(material);
    return static_cast<int>(model.materials.size() - 1);
}

}  // namespace gltfparts

}  // namespace zo
