// Writes glTF files with three.js's GLTFExporter, as a web page would save
// its scene, into FOLDER:
//
//   node corpus_three.mjs FOLDER
//
// three_group.glb: a rotated group of coloured boxes, one of them turned and
//   scaled in it, and a mirrored one;
// three_instanced.glb: an InstancedMesh of three boxes, each moved, turned
//   and scaled (EXT_mesh_gpu_instancing, which the exporter makes required);
// three_morph.glb: a box with two morph targets at influences 0.3 and 0.8,
//   and a copy of it at 1 and 0, moved;
// three_skinned.glb: a moved SkinnedMesh, a column of boxes on two bones,
//   the upper bone turned after binding.
import fs from 'fs';
import path from 'path';
import * as THREE from 'three';
import { GLTFExporter } from 'three/examples/jsm/exporters/GLTFExporter.js';

// The exporter reads its blobs with the browser's FileReader, which node
// lacks.
globalThis.FileReader = class {
    readAsArrayBuffer(blob) {
        blob.arrayBuffer().then((bytes) => {
            this.result = bytes;
            this.onloadend();
        });
    }
    readAsDataURL(blob) {
        blob.arrayBuffer().then((bytes) => {
            this.result = `data:${blob.type || 'application/octet-stream'};base64,` +
                          Buffer.from(bytes).toString('base64');
            this.onloadend();
        });
    }
};

const folder = process.argv[2];

function colouredBox(width, height, depth) {
    const geometry = new THREE.BoxGeometry(width, height, depth);
    const count = geometry.getAttribute('position').count;
    const colours = new Float32Array(count * 3);
    for (let i = 0; i < count; ++i) colours.set([(i % 4) / 3, (i % 3) / 2, ((i * 7) % 5) / 4], i * 3);
    geometry.setAttribute('color', new THREE.BufferAttribute(colours, 3));
    return geometry;
}

async function save(scene, name) {
    const bytes = await new GLTFExporter().parseAsync(scene, { binary: true });
    fs.writeFileSync(path.join(folder, name), Buffer.from(bytes));
}

{
    const scene = new THREE.Scene();
    const group = new THREE.Group();
    group.position.set(3, 1, -2);
    group.rotation.set(0.3, Math.PI / 6, -0.2);
    scene.add(group);
    const material = new THREE.MeshStandardMaterial({ vertexColors: true });
    const plain = new THREE.Mesh(colouredBox(1, 2, 0.5), material);
    plain.position.set(-1, 0, 0);
    group.add(plain);
    const turned = new THREE.Mesh(colouredBox(1, 1, 1), material);
    turned.position.set(2, 0.5, 0);
    turned.rotation.set(0, 0, Math.PI / 4);
    turned.scale.set(2, 0.5, 1);
    group.add(turned);
    const mirrored = new THREE.Mesh(colouredBox(1, 1, 1), new THREE.MeshStandardMaterial({ side: THREE.DoubleSide }));
    mirrored.position.set(0, 3, 0);
    mirrored.scale.set(-1, 1, 1);
    group.add(mirrored);
    await save(scene, 'three_group.glb');
}

{
    const scene = new THREE.Scene();
    const boxes = new THREE.InstancedMesh(new THREE.BoxGeometry(1, 1, 1),
                                          new THREE.MeshStandardMaterial({ color: 0x8080ff }), 3);
    const matrix = new THREE.Matrix4();
    const placements = [
        [new THREE.Vector3(0, 0, 0), new THREE.Euler(0, 0, 0), new THREE.Vector3(1, 1, 1)],
        [new THREE.Vector3(3, 0, 0), new THREE.Euler(0, Math.PI / 6, 0), new THREE.Vector3(2, 0.5, 1)],
        [new THREE.Vector3(0, 4, 1), new THREE.Euler(0.5, 0, 0.25), new THREE.Vector3(1, 1, 3)],
    ];
    placements.forEach(([at, turn, size], i) => {
        matrix.compose(at, new THREE.Quaternion().setFromEuler(turn), size);
        boxes.setMatrixAt(i, matrix);
    });
    boxes.position.set(0, 0, -5);
    scene.add(boxes);
    await save(scene, 'three_instanced.glb');
}

{
    const scene = new THREE.Scene();
    const geometry = new THREE.BoxGeometry(1, 1, 1, 1, 1, 1);
    const base = geometry.getAttribute('position');
    const stretch = new Float32Array(base.count * 3);
    const lift = new Float32Array(base.count * 3);
    for (let i = 0; i < base.count; ++i) {
        const [x, y, z] = [base.getX(i), base.getY(i), base.getZ(i)];
        stretch.set([x * 2, y, z], i * 3);
        lift.set([x, y > 0 ? y + 0.6 : y, z + x * y], i * 3);
    }
    geometry.morphAttributes.position = [new THREE.BufferAttribute(stretch, 3),
                                         new THREE.BufferAttribute(lift, 3)];
    const material = new THREE.MeshStandardMaterial({ color: 0xff8040 });
    const box = new THREE.Mesh(geometry, material);
    box.morphTargetInfluences = [0.3, 0.8];
    box.rotation.set(0, 0.4, 0);
    scene.add(box);
    const other = new THREE.Mesh(geometry, material);
    other.morphTargetInfluences = [1, 0];
    other.position.set(3, 0, 0);
    scene.add(other);
    await save(scene, 'three_morph.glb');
}

{
    const scene = new THREE.Scene();
    const geometry = new THREE.BoxGeometry(1, 2, 1, 1, 4, 1);
    const position = geometry.getAttribute('position');
    const joints = new Uint16Array(position.count * 4);
    const weights = new Float32Array(position.count * 4);
    for (let i = 0; i < position.count; ++i) {
        const up = Math.min(Math.max((position.getY(i) + 0.5) / 1.5, 0), 1);
        joints.set([0, 1, 0, 0], i * 4);
        weights.set([1 - up, up, 0, 0], i * 4);
    }
    geometry.setAttribute('skinIndex', new THREE.Uint16BufferAttribute(joints, 4));
    geometry.setAttribute('skinWeight', new THREE.Float32BufferAttribute(weights, 4));
    const mesh = new THREE.SkinnedMesh(geometry, new THREE.MeshStandardMaterial({ color: 0x40c040 }));
    const root = new THREE.Bone();
    root.position.set(0, -1, 0);
    const upper = new THREE.Bone();
    upper.position.set(0, 1, 0);
    root.add(upper);
    mesh.add(root);
    mesh.position.set(1, 0.5, -2);
    scene.add(mesh);
    scene.updateMatrixWorld(true);
    mesh.bind(new THREE.Skeleton([root, upper]));
    upper.rotation.set(0, 0, 0.6);
    root.position.set(0.2, -1, 0);
    scene.updateMatrixWorld(true);
    await save(scene, 'three_skinned.glb');
}
