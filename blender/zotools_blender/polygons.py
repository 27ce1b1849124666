"""A game model's polygons in Blender's mesh, and back.

The import builds each object's mesh from zoexport's file itself: one
Blender vertex per game vertex (so a grab moves the neighbours too), one
face per polygon (a quad stays a quad), and what glTF cannot say kept in
mesh attributes, which Blender's edit tools carry to the faces they make:

  zo_flags    (face)    the polygon's flag bits
  zo_texture  (face)    its texture value: a sheet, -1 solid, -2 invisible
  zo_surface  (face)    the .i-p surface type
  zo_extra    (face)    the .i-p extra value
  zo_uv       (corner)  the texture coordinate exactly, as the game holds it
  the colour attribute  (corner, byte colour) each corner's colour bytes

The export writes the selected meshes as zoexport's own form of the model,
which zoimport reads exactly: positions and normals as Blender holds them,
the rest from these attributes and the faces' materials.
"""

import json
import math
import re
import struct

FLAGS = "zo_flags"
TEXTURE = "zo_texture"
SURFACE = "zo_surface"
EXTRA = "zo_extra"
EXACT_UV = "zo_uv"
COLOUR = "Color"

QUAD = 0x0001
DOUBLE_SIDED = 0x0002
TRANSPARENT = 0x0004
SOLID = -1
INVISIBLE = -2
MOST = 65535

_GLB_MAGIC = 0x46546C67
_JSON_CHUNK = 0x4E4F534A
_BIN_CHUNK = 0x004E4942
_RECORD = struct.Struct("<HhIiHH4IIff")
_UNUSED = struct.Struct("<I6f")


class ModelError(Exception):
    """What keeps a mesh from being a model, as one line."""


# ---------------------------------------------------------------------------
# Colours: the game's bytes are sRGB, glTF's COLOR_0 linear (as zoexport
# and zoimport hold them).

def linear_of_byte(byte):
    c = byte / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def byte_of_linear(value):
    value = min(max(value, 0.0), 1.0)
    c = 12.92 * value if value <= 0.0031308 else 1.055 * value ** (1 / 2.4) - 0.055
    return int(math.floor(min(max(c, 0.0), 1.0) * 255.0 + 0.5))


def byte_of_fraction(value):
    return int(math.floor(min(max(value, 0.0), 1.0) * 255.0 + 0.5))


def argb(rgba_bytes):
    r, g, b, a = rgba_bytes
    return a << 24 | r << 16 | g << 8 | b


def rgba_of(word):
    return (word >> 16 & 0xFF, word >> 8 & 0xFF, word & 0xFF, word >> 24 & 0xFF)


def _f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


# ---------------------------------------------------------------------------
# Reading zoexport's file.

def read_glb(data):
    """The JSON document and the binary chunk of a .glb's bytes."""
    if len(data) < 20 or struct.unpack_from("<I", data, 0)[0] != _GLB_MAGIC:
        raise ValueError("no .glb file")
    at, document, binary = 12, None, b""
    while at + 8 <= len(data):
        length, kind = struct.unpack_from("<II", data, at)
        chunk = data[at + 8:at + 8 + length]
        if kind == _JSON_CHUNK and document is None:
            document = json.loads(chunk.decode("utf-8"))
        elif kind == _BIN_CHUNK and not binary:
            binary = bytes(chunk)
        at += 8 + length
    if document is None:
        raise ValueError("no JSON chunk")
    return document, binary


_COMPONENTS = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4}
_FORMATS = {5126: "f", 5123: "H", 5125: "I", 5121: "B"}


def _accessor(document, binary, index):
    """The elements of an accessor, as tuples (tightly packed, as zoexport
    writes them)."""
    a = document["accessors"][index]
    view = document["bufferViews"][a["bufferView"]]
    n = _COMPONENTS[a["type"]]
    fmt = "<%d%s" % (n, _FORMATS[a["componentType"]])
    size = struct.calcsize(fmt)
    at = view.get("byteOffset", 0) + a.get("byteOffset", 0)
    return [struct.unpack_from(fmt, binary, at + size * i) for i in range(a["count"])]


class GameModel:
    """A model as zoexport's file holds it: game vertices (position, normal,
    in the game's space), polygons and the node each polygon belongs to."""

    def __init__(self):
        self.positions = []
        self.normals = []
        self.unused = set()
        # Per polygon: flags, texture, surface, extra, corners (game vertex,
        # ARGB colour, (u, v)), the node's name and its material's name.
        self.polygons = []


def read_model(data):
    """The game model of zoexport's .glb (its bytes)."""
    document, binary = read_glb(data)
    block = document["extras"]["zotools"]
    model = GameModel()
    vertices = block["vertices"]
    model.positions = [(0.0, 0.0, 0.0)] * vertices
    model.normals = [(0.0, 0.0, 1.0)] * vertices
    primitives = []  # (node name, primitive) in the file's order
    for node in document.get("nodes", []):
        if "mesh" in node:
            for primitive in document["meshes"][node["mesh"]]["primitives"]:
                primitives.append((node.get("name", ""), primitive))
    view = document["bufferViews"][block["bufferView"]] if block["bufferView"] >= 0 else None
    at = view.get("byteOffset", 0) if view else 0
    counts = struct.unpack_from("<%dI" % block["primitives"], binary, at)
    at += 4 * block["primitives"]
    records = [_RECORD.unpack_from(binary, at + _RECORD.size * i) for i in range(block["polygons"])]
    at += _RECORD.size * block["polygons"]
    game_of = struct.unpack_from("<%dH" % block["gltfVertices"], binary, at)
    at += 2 * block["gltfVertices"]
    at += -at % 4
    for u in range(block["unusedVertices"]):
        index, *numbers = _UNUSED.unpack_from(binary, at + _UNUSED.size * u)
        model.positions[index] = tuple(numbers[0:3])
        model.normals[index] = tuple(numbers[3:6])
        model.unused.add(index)
    first, data_of = 0, []
    for (_, primitive), count in zip(primitives, counts):
        attributes = primitive["attributes"]
        positions = _accessor(document, binary, attributes["POSITION"])
        normals = _accessor(document, binary, attributes["NORMAL"])
        uvs = _accessor(document, binary, attributes["TEXCOORD_0"])
        colours = _accessor(document, binary, attributes["COLOR_0"])
        for v in range(count):
            game = game_of[first + v]
            x, y, z = positions[v]
            model.positions[game] = (x, -y, -z)
            x, y, z = normals[v]
            model.normals[game] = (x, -y, -z)
        data_of.append((first, uvs, colours))
        first += count
    materials = document.get("materials", [])
    for flags, texture, extra, surface, p, _spare, c0, c1, c2, c3, _colour, _u, _v in records:
        node, primitive = primitives[p]
        start, uvs, colours = data_of[p]
        corners = []
        for v in (c0, c1, c2, c3)[:4 if flags & QUAD else 3]:
            r, g, b, a = colours[v]
            colour = argb((byte_of_linear(r / 65535), byte_of_linear(g / 65535),
                           byte_of_linear(b / 65535), byte_of_fraction(a / 65535)))
            corners.append((game_of[start + v], colour, uvs[v]))
        material = materials[primitive["material"]]["name"] if "material" in primitive else ""
        model.polygons.append((flags, texture, surface, extra, corners, node, material))
    return model


# ---------------------------------------------------------------------------
# The import: meshes built from the model.

def _base_name(name):
    return re.sub(r"\.[0-9]{3,}$", "", name)


def _blender_point(p):
    """The game's (x, y, z) in Blender's space: glTF's half turn about x,
    then its y-up to Blender's z-up."""
    return (p[0], p[2], -p[1])


def build_meshes(bpy, objects, model):
    """Gives each imported object of the model ("model" and "invisible", as
    the nodes are named) a mesh of the model's polygons with their
    attributes, in place of the glTF importer's triangles."""
    for obj in objects:
        if obj.type != "MESH":
            continue
        node = _base_name(obj.name)
        polygons = [p for p in model.polygons if p[5] == node]
        used = sorted({c[0] for p in polygons for c in p[4]} |
                      (model.unused if node == "model" else set()))
        _replace_mesh(bpy, obj, model, polygons, used)


def _replace_mesh(bpy, obj, model, polygons, used):
    old = obj.data
    slot_of = {}
    for index, material in enumerate(old.materials):
        if material is not None:
            slot_of.setdefault(_base_name(material.name), index)
    colour_name = COLOUR
    if old.color_attributes:
        colour_name = old.color_attributes[0].name
    uv_name = old.uv_layers[0].name if old.uv_layers else "UVMap"

    blender_of = {game: i for i, game in enumerate(used)}
    mesh = bpy.data.meshes.new(old.name)
    faces = []
    for p in polygons:
        corners = [blender_of[c[0]] for c in p[4]]
        # The game lists a polygon's corners the other way round from
        # Blender's front face: the first corner stays first.
        faces.append([corners[0]] + corners[:0:-1])
    mesh.from_pydata([_blender_point(model.positions[g]) for g in used], [], faces)
    for material in old.materials:
        mesh.materials.append(material)

    # Each new layer may move the others: they are looked up once all are made.
    for name in (FLAGS, TEXTURE, SURFACE, EXTRA):
        mesh.attributes.new(name, "INT", "FACE")
    mesh.attributes.new(EXACT_UV, "FLOAT_VECTOR", "CORNER")
    mesh.color_attributes.new(colour_name, "BYTE_COLOR", "CORNER")
    mesh.uv_layers.new(name=uv_name)
    flags, texture, surface, extra, exact = (
        mesh.attributes[name] for name in (FLAGS, TEXTURE, SURFACE, EXTRA, EXACT_UV))
    colour = mesh.color_attributes[colour_name]
    uv = mesh.uv_layers[uv_name]
    solid_colours = {}
    for face, p in zip(mesh.polygons, polygons):
        p_flags, p_texture, p_surface, p_extra, corners, _, material = p
        i = face.index
        flags.data[i].value = p_flags
        texture.data[i].value = p_texture
        surface.data[i].value = p_surface
        # The extra value is 32 bits without a sign; Blender's are signed.
        extra.data[i].value = p_extra - (1 << 32) if p_extra >= 1 << 31 else p_extra
        face.material_index = slot_of.get(material, 0)
        order = [0] + list(range(len(corners) - 1, 0, -1))
        for loop, k in zip(face.loop_indices, order):
            _, word, (u, v) = corners[k]
            exact.data[loop].vector = (u, v, 0.0)
            uv.data[loop].uv = (u, 1.0 - v)
            colour.data[loop].color_srgb = tuple(b / 255.0 for b in rgba_of(word))
            if p_texture < 0:
                solid_colours.setdefault(face.material_index, []).append(rgba_of(word))
    index = mesh.color_attributes.find(colour_name)
    mesh.color_attributes.active_color_index = index
    mesh.color_attributes.render_color_index = index

    # Each vertex's normal, as the model has it; no edge splits the normals
    # but those marked sharp.
    if hasattr(mesh, "use_auto_smooth"):
        mesh.use_auto_smooth = True
        mesh.auto_smooth_angle = math.pi
    for face in mesh.polygons:
        face.use_smooth = True
    mesh.normals_split_custom_set_from_vertices(
        [_unit(_blender_point(model.normals[g])) for g in used])
    mesh.update()

    # Solid shading shows a material's colour: a solid material's is the
    # mean of its polygons' colours.
    for slot, colours in solid_colours.items():
        if slot < len(mesh.materials) and mesh.materials[slot] is not None:
            mean = [sum(c[k] for c in colours) / len(colours) for k in range(3)]
            mesh.materials[slot].diffuse_color = tuple(
                linear_of_byte(round(m)) for m in mean) + (1.0,)

    obj.data = mesh
    name = old.name
    bpy.data.meshes.remove(old)
    mesh.name = name


def _unit(n):
    length = math.sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2])
    if not length > 1e-30 or not math.isfinite(length):
        return (0.0, 0.0, 1.0)
    return (n[0] / length, n[1] / length, n[2] / length)


# ---------------------------------------------------------------------------
# The export.

_SHEET_NAME = re.compile(r"sheet (?:([A-Z])|([0-9]+))(?:[ .]|$)")


def material_traits(material):
    """What a face's material says of its polygon: the kind of texture
    ("sheet", "solid", "invisible", or None when its name says none), the
    sheet, and whether it is double-sided and transparent. Double-sided
    only by the name ("sheet A double-sided", as the import names them):
    Blender's new materials have backface culling off, and the game's
    models are mostly single-sided."""
    if material is None:
        return None, 0, False, False
    name = _base_name(material.name)
    double = "double-sided" in name
    transparent = "transparent" in name or material.blend_method == "BLEND"
    match = _SHEET_NAME.match(name)
    if match:
        sheet = ord(match.group(1)) - ord("A") if match.group(1) else int(match.group(2))
        return "sheet", min(sheet, 32767), double, transparent
    for kind in ("solid", "invisible"):
        if name == kind or name.startswith(kind + " "):
            return kind, 0, double, transparent
    return None, 0, double, transparent


def _has_picture(material):
    tree = getattr(material, "node_tree", None)
    return tree is not None and any(node.type == "TEX_IMAGE" for node in tree.nodes)


def _layer(mesh, name, domain):
    attribute = mesh.attributes.get(name)
    if attribute is None or attribute.domain != domain:
        return None
    values = [0] * len(attribute.data)
    attribute.data.foreach_get("value", values)
    return values


class _Counts:
    """What the export could not keep, counted, for one line each."""

    def __init__(self):
        self.split = 0
        self.split_into = 0
        self.lost_quads = 0

    def lines(self):
        lines = []
        if self.split:
            lines.append("Warning: %d polygon%s of more than four corners %s split into "
                         "%d triangles." % (self.split, "" if self.split == 1 else "s",
                                            "was" if self.split == 1 else "were",
                                            self.split_into))
        if self.lost_quads == 1:
            lines.append("Warning: 1 polygon that was a quad is a triangle now; its quad flag "
                         "is cleared.")
        elif self.lost_quads:
            lines.append("Warning: %d polygons that were quads are triangles now; their quad "
                         "flag is cleared." % self.lost_quads)
        return lines


def _corner_colours(mesh):
    """Each corner's colour as the game's ARGB word, from the mesh's colour
    attribute for rendering (face corners or vertices, bytes or floats);
    white without one."""
    attributes = mesh.color_attributes
    count = len(mesh.loops)
    if not attributes:
        return [0xFFFFFFFF] * count
    index = attributes.render_color_index
    attribute = attributes[index if 0 <= index < len(attributes) else 0]
    values = [0.0] * (4 * len(attribute.data))
    attribute.data.foreach_get("color_srgb", values)
    words = [argb([byte_of_fraction(values[4 * i + k]) for k in range(4)])
             for i in range(len(attribute.data))]
    if attribute.domain == "POINT":
        vertex_of = [0] * count
        mesh.loops.foreach_get("vertex_index", vertex_of)
        return [words[v] for v in vertex_of]
    return words


def _corner_uvs(mesh):
    """Each corner's texture coordinate as the game holds it: the exact one
    the import kept while Blender's UV map still holds it, else the UV map's
    (whose v runs the other way)."""
    count = len(mesh.loops)
    shown = [0.0] * (2 * count)
    if mesh.uv_layers.active is not None:
        mesh.uv_layers.active.data.foreach_get("uv", shown)
    exact = None
    attribute = mesh.attributes.get(EXACT_UV)
    if attribute is not None and attribute.domain == "CORNER" and attribute.data_type == "FLOAT_VECTOR":
        exact = [0.0] * (3 * count)
        attribute.data.foreach_get("vector", exact)
    uvs = []
    for i in range(count):
        u, v = shown[2 * i], shown[2 * i + 1]
        if exact is not None:
            eu, ev = exact[3 * i], exact[3 * i + 1]
            if _f32(eu) == u and _f32(1.0 - ev) == v:
                uvs.append((eu, ev))
                continue
        uvs.append((u, _f32(1.0 - v)))
    return uvs


def _loop_normals(mesh):
    count = len(mesh.loops)
    normals = [0.0] * (3 * count)
    if hasattr(mesh, "calc_normals_split"):
        mesh.calc_normals_split()
        mesh.loops.foreach_get("normal", normals)
    else:
        mesh.corner_normals.foreach_get("vector", normals)
    return [tuple(normals[3 * i:3 * i + 3]) for i in range(count)]


def gather(objects, depsgraph):
    """The model of these objects, each in its own space: vertices
    [(position, normal)] in the game's space, unused vertices, polygons
    [(flags, texture, surface, extra, [(vertex, colour, uv)])], and the
    lines of what could not be kept."""
    # In one order however Blender lists them: the invisible polygons' own
    # object after the others.
    objects = sorted((o for o in objects if o.type == "MESH"),
                     key=lambda o: (_base_name(o.name) == "invisible", o.name))
    for obj in objects[1:]:
        first = objects[0]
        if obj.matrix_world != first.matrix_world:
            raise ModelError(
                "The object '%s' is placed apart from '%s': a model is written in its own "
                "space, so export them one at a time, or join them first." % (obj.name, first.name))
    vertices, unused, polygons = [], [], []
    counts = _Counts()
    sheet_of_material = {}
    for obj in objects:
        evaluated = obj.evaluated_get(depsgraph)
        mesh = evaluated.to_mesh()
        try:
            _gather_mesh(mesh, vertices, unused, polygons, counts, sheet_of_material)
        finally:
            evaluated.to_mesh_clear()
    if len(polygons) > MOST:
        raise ModelError("The model has %d polygons; a model holds at most %d." %
                         (len(polygons), MOST))
    if len(vertices) > MOST:
        raise ModelError("The model has %d vertices; a model holds at most %d." %
                         (len(vertices), MOST))
    return vertices, unused, polygons, counts.lines()


def _gather_mesh(mesh, vertices, unused, polygons, counts, sheet_of_material):
    normals = _loop_normals(mesh)
    colours = _corner_colours(mesh)
    uvs = _corner_uvs(mesh)
    flags_of = _layer(mesh, FLAGS, "FACE")
    texture_of = _layer(mesh, TEXTURE, "FACE")
    surface_of = _layer(mesh, SURFACE, "FACE")
    extra_of = _layer(mesh, EXTRA, "FACE")
    triangles_of = {}
    if any(len(face.loop_indices) > 4 for face in mesh.polygons):
        mesh.calc_loop_triangles()
        for triangle in mesh.loop_triangles:
            triangles_of.setdefault(triangle.polygon_index, []).append(tuple(triangle.loops))

    # A game vertex per Blender vertex and normal: where the normals of a
    # vertex's corners differ (a sharp edge), the game needs one of each.
    # Normals within a hundredth of a degree are one: Blender keeps custom
    # normals to about 1e-4, and a vertex's may differ by that between its
    # faces. The game's vertices keep the order of Blender's, loose ones
    # among them.
    loop_vertex = [0] * len(mesh.loops)
    mesh.loops.foreach_get("vertex_index", loop_vertex)
    normals_of = {}  # per Blender vertex: its distinct normals
    normal_of_loop = [0] * len(mesh.loops)
    for loop, v in enumerate(loop_vertex):
        n = _unit(normals[loop])
        known = normals_of.setdefault(v, [])
        for k, m in enumerate(known):
            if n[0] * m[0] + n[1] * m[1] + n[2] * m[2] > 0.99999998:
                normal_of_loop[loop] = k
                break
        else:
            normal_of_loop[loop] = len(known)
            known.append(n)
    first_of = {}
    for v in mesh.vertices:
        co = v.co
        if v.index not in normals_of:
            n = v.normal
            unused.append(len(vertices))
            vertices.append(((co.x, -co.z, co.y), (n.x, -n.z, n.y)))
            continue
        first_of[v.index] = len(vertices)
        for n in normals_of[v.index]:
            vertices.append(((co.x, -co.z, co.y), (n[0], -n[2], n[1])))

    def game_vertex(loop):
        return first_of[loop_vertex[loop]] + normal_of_loop[loop]

    for face in mesh.polygons:
        i = face.index
        flags = flags_of[i] if flags_of else 0
        texture = texture_of[i] if texture_of else SOLID
        material = mesh.materials[face.material_index] if face.material_index < len(
            mesh.materials) else None
        kind, sheet, double, transparent = material_traits(material)
        if kind is None and material is not None and _has_picture(material):
            kind = "sheet"
            sheet = sheet_of_material.setdefault(material.name, len(sheet_of_material))
        if kind == "sheet" and texture != sheet:
            texture = sheet
        elif kind == "solid" and (texture >= 0 or texture == INVISIBLE):
            texture = SOLID
        elif kind == "invisible":
            texture = INVISIBLE
        if material is not None:
            flags = flags & ~(DOUBLE_SIDED | TRANSPARENT)
            flags |= (DOUBLE_SIDED if double else 0) | (TRANSPARENT if transparent else 0)
        surface = surface_of[i] if surface_of else 0
        extra = (extra_of[i] & 0xFFFFFFFF) if extra_of else 0
        loops = list(face.loop_indices)
        if len(loops) > 4:
            pieces = triangles_of.get(i, [])
            counts.split += 1
            counts.split_into += len(pieces)
        else:
            pieces = [tuple(loops)]
        for piece in pieces:
            if len(piece) == 3 and flags & QUAD and len(loops) <= 4:
                counts.lost_quads += 1
            piece_flags = (flags | QUAD) if len(piece) == 4 else (flags & ~QUAD)
            # Back to the game's order of corners: the first stays first.
            order = [piece[0]] + list(piece[:0:-1])
            corners = [(game_vertex(loop), colours[loop], uvs[loop]) for loop in order]
            polygons.append((piece_flags & 0xFFFF, texture, surface, extra, corners))


def write_model(objects, depsgraph):
    """zoexport's form of the model these objects make (a .glb's bytes,
    which zoimport reads exactly) and the lines of what it could not keep."""
    vertices, unused, polygons, lines = gather(objects, depsgraph)
    return encode(vertices, unused, polygons), lines


def encode(vertices, unused, polygons):
    """The .glb of one primitive holding a glTF vertex per corner, and the
    side block that makes the game model of them."""
    corners = [c for p in polygons for c in p[4]]
    n = len(corners)
    turned = [(vertices[c[0]][0], vertices[c[0]][1]) for c in corners]
    blob = bytearray()
    views, accessors = [], []

    def add(data, component, kind, count, normalized=False, bounds=None, target=34962):
        while len(blob) % 4:
            blob.append(0)
        view = {"buffer": 0, "byteOffset": len(blob), "byteLength": len(data)}
        if target:
            view["target"] = target
        views.append(view)
        blob.extend(data)
        accessor = {"bufferView": len(views) - 1, "componentType": component, "type": kind,
                    "count": count}
        if normalized:
            accessor["normalized"] = True
        if bounds:
            accessor["min"], accessor["max"] = bounds
        accessors.append(accessor)
        return len(accessors) - 1

    document = {"asset": {"version": "2.0", "generator": "zotools Blender add-on"}}
    mesh_nodes = []
    if polygons:
        positions = [(p[0], -p[1], -p[2]) for p, _ in turned]
        normals = [(q[0], -q[1], -q[2]) for _, q in turned]
        bounds = ([min(p[k] for p in positions) for k in range(3)],
                  [max(p[k] for p in positions) for k in range(3)])
        bounds = ([_f32(b) for b in bounds[0]], [_f32(b) for b in bounds[1]])
        attributes = {
            "POSITION": add(struct.pack("<%df" % (3 * n), *[x for p in positions for x in p]),
                            5126, "VEC3", n, bounds=bounds),
            "NORMAL": add(struct.pack("<%df" % (3 * n), *[x for q in normals for x in q]),
                          5126, "VEC3", n),
            "TEXCOORD_0": add(struct.pack("<%df" % (2 * n), *[x for c in corners for x in c[2]]),
                              5126, "VEC2", n),
            "COLOR_0": add(struct.pack("<%dH" % (4 * n), *[x for c in corners
                                                            for x in _colour_shorts(c[1])]),
                           5123, "VEC4", n, normalized=True),
        }
        indices, at = [], 0
        for p in polygons:
            k = len(p[4])
            indices += [at, at + 1, at + 2] + ([at, at + 2, at + 3] if k == 4 else [])
            at += k
        index = add(struct.pack("<%dI" % len(indices), *indices), 5125, "SCALAR", len(indices),
                    target=34963)
        document["meshes"] = [{"name": "model", "primitives": [
            {"attributes": attributes, "indices": index, "mode": 4}]}]
        mesh_nodes = [{"name": "model", "mesh": 0}]
    else:
        mesh_nodes = [{"name": "model"}]

    block = bytearray()
    primitives = 1 if polygons else 0
    if primitives:
        block += struct.pack("<I", n)
    at = 0
    for flags, texture, surface, extra, cs in polygons:
        slots = list(range(at, at + len(cs))) + [0] * (4 - len(cs))
        block += _RECORD.pack(flags, texture, extra, surface, 0, 0, *slots, 0, 0.0, 0.0)
        at += len(cs)
    block += struct.pack("<%dH" % n, *[c[0] for c in corners])
    while len(block) % 4:
        block.append(0)
    for index in unused:
        position, normal = vertices[index]
        block += _UNUSED.pack(index, *position, *normal)
    view = -1
    if block:
        while len(blob) % 4:
            blob.append(0)
        views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(block)})
        blob.extend(block)
        view = len(views) - 1
    document["extras"] = {"zotools": {
        "version": 1, "polygons": len(polygons), "vertices": len(vertices),
        "primitives": primitives, "gltfVertices": n, "unusedVertices": len(unused),
        "normals": 0, "bufferView": view}}
    document["nodes"] = mesh_nodes
    document["scenes"] = [{"nodes": [0]}]
    document["scene"] = 0
    if blob:
        while len(blob) % 4:
            blob.append(0)
        document["buffers"] = [{"byteLength": len(blob)}]
        document["bufferViews"] = views
        document["accessors"] = accessors
    text = json.dumps(document, separators=(",", ":"), sort_keys=True).encode("utf-8")
    text += b" " * (-len(text) % 4)
    chunks = struct.pack("<II", len(text), _JSON_CHUNK) + text
    if blob:
        chunks += struct.pack("<II", len(blob), _BIN_CHUNK) + bytes(blob)
    return struct.pack("<III", _GLB_MAGIC, 2, 12 + len(chunks)) + chunks


def _colour_shorts(word):
    r, g, b, a = rgba_of(word)
    return (int(math.floor(linear_of_byte(r) * 65535 + 0.5)),
            int(math.floor(linear_of_byte(g) * 65535 + 0.5)),
            int(math.floor(linear_of_byte(b) * 65535 + 0.5)), a * 257)
