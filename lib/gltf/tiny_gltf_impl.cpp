// The glTF reader and writer's own code, compiled once. Images are neither
// decoded nor encoded here: the export embeds PNG files it is given, and the
// import has no use for pictures.

// The header part first, through the declaration of what this file adds;
// then the implementation, once.
#include "gltf/document.h"
#include "gltf/import_runs.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

// The writer's own serialisation, kept in memory: what
// TinyGLTF::WriteGltfSceneToStream does before it turns the document into
// text (pictures are never written: this build has no picture writer, so
// each keeps its URI).
nlohmann::json zo::gltfparts::gltfDocumentOf(const tinygltf::Model& model, bool binary) {
    using namespace tinygltf;
    json output;
    SerializeGltfModel(&model, output);
    if (!model.buffers.empty()) {
        json buffers;
        JsonReserveArray(buffers, model.buffers.size());
        for (std::size_t i = 0; i < model.buffers.size(); ++i) {
            json buffer;
            if (binary && i == 0 && model.buffers[i].uri.empty()) {
                std::vector<unsigned char> unused;
                SerializeGltfBufferBin(model.buffers[i], buffer, unused);
            } else {
                SerializeGltfBuffer(model.buffers[i], buffer);
            }
            JsonPushBack(buffers, std::move(buffer));
        }
        JsonAddMember(output, "buffers", std::move(buffers));
    }
    if (!model.images.empty()) {
        json images;
        JsonReserveArray(images, model.images.size());
        for (const Image& image : model.images) {
            json one;
            SerializeGltfImage(image, image.uri, one);
            JsonPushBack(images, std::move(one));
        }
        JsonAddMember(output, "images", std::move(images));
    }
    return output;
}

// The reader's conversion of extras, for a value the import read itself.
tinygltf::Value zo::gltfparts::gltfValueOf(const nlohmann::json& json) {
    tinygltf::Value value;
    tinygltf::ParseJsonAsValue(&value, json);
    return value;
}
