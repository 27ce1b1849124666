// Reads glTF files as a model viewer would, with glTF-Transform (Draco and
// meshopt decoded by the same decoders the tools encode with), and writes for
// each FILE the triangles it shows as FILE.json, in the game's space:
//
//   node corpus_read.mjs FILE...
//
// Every triangle of the default scene (else the first), each instance of an
// instanced node apart, as glTF 2.0 defines what it shows:
// - morph targets: the node's weights, else its mesh's, each target's
//   POSITION and NORMAL displacements added to the base, times its weight;
// - a skinned mesh (a node with a skin, a primitive with JOINTS_0): each
//   vertex through the sum of its joints' matrices (the joint's world
//   transform times its inverse bind matrix) by its weights (over their sum;
//   a vertex of no weight follows its first joint); the skinned node's own
//   transform plays no part;
// - otherwise the node's world transform.
// A triangle's corners come in the order that faces the viewer: glTF's
// counter-clockwise, clockwise where its transform mirrors (for a skinned
// one, the transform of its first corner); normals through the inverse
// transpose of the transform, then of unit length; a primitive without
// normals gets flat ones, each triangle its front face's. Texture
// coordinates of the set the base colour texture names, through its texture
// transform; colours as the game's ARGB words; the material. Triangles of no
// area are counted, not listed.
import fs from 'fs';
import { NodeIO } from '@gltf-transform/core';
import { ALL_EXTENSIONS } from '@gltf-transform/extensions';
import draco3d from 'draco3dgltf';
import { MeshoptDecoder } from 'meshoptimizer';

await MeshoptDecoder.ready;
const io = new NodeIO().registerExtensions(ALL_EXTENSIONS).registerDependencies({
    'draco3d.decoder': await draco3d.createDecoderModule(),
    'meshopt.decoder': MeshoptDecoder,
});

// Column-major 4 x 4 matrices, as glTF writes them.
function multiply(a, b) {
    const m = new Array(16).fill(0);
    for (let c = 0; c < 4; ++c)
        for (let r = 0; r < 4; ++r)
            for (let k = 0; k < 4; ++k) m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return m;
}

function compose(t, q, s) {
    const [x, y, z, w] = q;
    return [
        (1 - 2 * (y * y + z * z)) * s[0], 2 * (x * y + z * w) * s[0], 2 * (x * z - y * w) * s[0], 0,
        2 * (x * y - z * w) * s[1], (1 - 2 * (x * x + z * z)) * s[1], 2 * (y * z + x * w) * s[1], 0,
        2 * (x * z + y * w) * s[2], 2 * (y * z - x * w) * s[2], (1 - 2 * (x * x + y * y)) * s[2], 0,
        t[0], t[1], t[2], 1,
    ];
}

function determinant(m) {
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
}

function point(m, p) {
    return [0, 1, 2].map((r) => Math.fround(m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r]));
}

// The inverse transpose of the 3 x 3 part, up to a positive factor: the
// matrix of cofactors, with the determinant's sign.
function normalMatrix(m) {
    const a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    const cof = [[e * i - f * h, f * g - d * i, d * h - e * g],
                 [c * h - b * i, a * i - c * g, b * g - a * h],
                 [b * f - c * e, c * d - a * f, a * e - b * d]];
    const sign = determinant(m) < 0 ? -1 : 1;
    return (n) => [0, 1, 2].map((r) => sign * (cof[r][0] * n[0] + cof[r][1] * n[1] + cof[r][2] * n[2]));
}

function unit(v) {
    const length = Math.hypot(v[0], v[1], v[2]);
    return length > 1e-30 ? v.map((x) => x / length) : [0, 1, 0];
}

const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const game = (p) => [p[0], -p[1], -p[2]].map((x) => (x === 0 ? 0 : x));

// The triangles of a primitive's mode as lists of three vertex numbers.
function triangleCorners(primitive) {
    const indices = primitive.getIndices();
    const count = indices ? indices.getCount() : primitive.getAttribute('POSITION').getCount();
    const at = (i) => (indices ? indices.getScalar(i) : i);
    const out = [];
    const mode = primitive.getMode();
    if (mode === 4) {
        for (let i = 0; i + 2 < count; i += 3) out.push([at(i), at(i + 1), at(i + 2)]);
    } else if (mode === 5) {
        for (let i = 0; i + 2 < count; ++i)
            out.push(i % 2 ? [at(i + 1), at(i), at(i + 2)] : [at(i), at(i + 1), at(i + 2)]);
    } else if (mode === 6) {
        for (let i = 1; i + 1 < count; ++i) out.push([at(i), at(i + 1), at(0)]);
    } else {
        throw new Error(`mode ${mode} is no triangles`);
    }
    return out;
}

function uvReader(primitive) {
    const material = primitive.getMaterial();
    const info = material && material.getBaseColorTexture() ? material.getBaseColorTextureInfo() : null;
    let set = info ? info.getTexCoord() : 0;
    let transform = null;
    const extension = info ? info.getExtension('KHR_texture_transform') : null;
    if (extension) {
        if (extension.getTexCoord() !== null && extension.getTexCoord() !== undefined)
            set = extension.getTexCoord();
        const [ox, oy] = extension.getOffset();
        const r = extension.getRotation();
        const [sx, sy] = extension.getScale();
        transform = (u, v) => [Math.cos(r) * sx * u + Math.sin(r) * sy * v + ox,
                               -Math.sin(r) * sx * u + Math.cos(r) * sy * v + oy];
    }
    const accessor = primitive.getAttribute(`TEXCOORD_${set}`);
    return (v) => {
        if (!accessor) return [0, 0];
        const [u, w] = accessor.getElement(v, [0, 0]);
        return (transform ? transform(u, w) : [u, w]).map(Math.fround);
    };
}

function colorReader(primitive) {
    const accessor = primitive.getAttribute('COLOR_0');
    return (v) => {
        if (!accessor) return 0xFFFFFFFF;
        const c = accessor.getElement(v, new Array(accessor.getElementSize()).fill(0));
        // glTF's colours are linear; the game's bytes are sRGB, alpha linear.
        const srgb = (l) => (l <= 0.0031308 ? 12.92 * l : 1.055 * Math.pow(l, 1 / 2.4) - 0.055);
        const byte = [1, 1, 1, 1].map((one, k) => {
            const value = Math.min(Math.max(k < c.length ? c[k] : one, 0), 1);
            return Math.round(Math.min(Math.max(k < 3 ? srgb(value) : value, 0), 1) * 255);
        });
        return ((byte[3] << 24) | (byte[0] << 16) | (byte[1] << 8) | byte[2]) >>> 0;
    };
}

async function describe(file) {
    const document = await io.read(file);
    const root = document.getRoot();
    const materials = root.listMaterials();
    const scene = root.getDefaultScene() || root.listScenes()[0];
    const triangles = [];
    let degenerate = 0;
    // `node` places `mesh` through `world` (for a skinned mesh, unused).
    const place = (node, mesh, world) => {
        let weights = node.getWeights();
        if (!weights || weights.length === 0) weights = mesh.getWeights();
        const skin = node.getSkin();
        for (const primitive of mesh.listPrimitives()) {
            const positions = primitive.getAttribute('POSITION');
            const normals = primitive.getAttribute('NORMAL');
            const targets = primitive.listTargets();
            const corners = triangleCorners(primitive);
            // Morphed, in the mesh's own space.
            const local = (v) => {
                const p = positions.getElement(v, [0, 0, 0]);
                const n = normals ? normals.getElement(v, [0, 0, 0]) : null;
                targets.forEach((target, t) => {
                    const w = weights[t] || 0;
                    if (w === 0) return;
                    const dp = target.getAttribute('POSITION');
                    const dn = target.getAttribute('NORMAL');
                    if (dp) dp.getElement(v, [0, 0, 0]).forEach((d, k) => (p[k] += w * d));
                    if (dn && n) dn.getElement(v, [0, 0, 0]).forEach((d, k) => (n[k] += w * d));
                });
                return [p, n];
            };
            const skinned = skin && primitive.getAttribute('JOINTS_0');
            let jointMatrices = null;
            if (skinned) {
                const inverse = skin.getInverseBindMatrices();
                jointMatrices = skin.listJoints().map((joint, j) =>
                    multiply(joint.getWorldMatrix(),
                             inverse ? inverse.getElement(j, new Array(16).fill(0))
                                     : [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]));
            }
            const matrixOf = (v) => {
                if (!skinned) return world;
                const m = new Array(16).fill(0);
                let total = 0;
                let first = -1;
                for (let set = 0; primitive.getAttribute(`JOINTS_${set}`); ++set) {
                    const joints = primitive.getAttribute(`JOINTS_${set}`).getElement(v, [0, 0, 0, 0]);
                    const w = primitive.getAttribute(`WEIGHTS_${set}`).getElement(v, [0, 0, 0, 0]);
                    for (let k = 0; k < 4; ++k) {
                        if (first < 0) first = joints[k];
                        if (w[k] === 0) continue;
                        total += w[k];
                        for (let i = 0; i < 16; ++i) m[i] += w[k] * jointMatrices[joints[k]][i];
                    }
                }
                return total === 0 ? jointMatrices[first] : m.map((x) => x / total);
            };
            const where = [];
            const normal = [];
            const mirrors = [];
            for (let v = 0; v < positions.getCount(); ++v) {
                const m = matrixOf(v);
                const [p, n] = local(v);
                where.push(point(m, p));
                normal.push(n ? unit(normalMatrix(m)(n)) : null);
                mirrors.push(determinant(m) < 0);
            }
            const uv = uvReader(primitive);
            const color = colorReader(primitive);
            const material = primitive.getMaterial();
            for (const c of corners) {
                const f = cross(sub(where[c[1]], where[c[0]]), sub(where[c[2]], where[c[0]]));
                if (f[0] === 0 && f[1] === 0 && f[2] === 0) {
                    ++degenerate;
                    continue;
                }
                const front = mirrors[c[0]] ? [c[0], c[2], c[1]] : c;
                const flat = unit(cross(sub(where[front[1]], where[front[0]]),
                                        sub(where[front[2]], where[front[0]])));
                triangles.push({
                    material: material ? materials.indexOf(material) : -1,
                    corners: front.map((v) => ({
                        p: game(where[v]), n: game(normal[v] || flat), uv: uv(v), c: color(v),
                    })),
                });
            }
        }
    };
    scene.traverse((node) => {
        const mesh = node.getMesh();
        if (!mesh) return;
        const world = node.getWorldMatrix();
        const instancing = node.getExtension('EXT_mesh_gpu_instancing');
        if (!instancing || (node.getSkin() && mesh.listPrimitives().some((p) => p.getAttribute('JOINTS_0')))) {
            place(node, mesh, world);
            return;
        }
        const t = instancing.getAttribute('TRANSLATION');
        const r = instancing.getAttribute('ROTATION');
        const s = instancing.getAttribute('SCALE');
        const count = (t || r || s).getCount();
        for (let i = 0; i < count; ++i) {
            const local = compose(t ? t.getElement(i, [0, 0, 0]) : [0, 0, 0],
                                  r ? r.getElement(i, [0, 0, 0, 0]) : [0, 0, 0, 1],
                                  s ? s.getElement(i, [0, 0, 0]) : [1, 1, 1]);
            place(node, mesh, multiply(world, local));
        }
    });
    return {
        triangles,
        degenerate,
        materials: materials.map((m) => ({
            name: m.getName(),
            doubleSided: m.getDoubleSided(),
            blend: m.getAlphaMode() === 'BLEND',
            textured: !!m.getBaseColorTexture(),
        })),
    };
}

for (const file of process.argv.slice(2)) {
    fs.writeFileSync(file + '.json', JSON.stringify(await describe(file)));
}
