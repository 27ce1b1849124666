// The glTF reader and writer's own code, compiled once. Images are neither
// decoded nor encoded here: the export embeds PNG files it is given, and the
// import has no use for pictures.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>
