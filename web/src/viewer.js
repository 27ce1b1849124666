// The 3-D view of a model: the glTF binary that zoexport writes, shown with
// three.js. Drag to turn, wheel or + and - to zoom, arrow keys to move;
// drawn only when something changed.
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';

export class ModelView {
  constructor(canvas) {
    this.canvas = canvas;
    this.renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
    this.renderer.setPixelRatio(window.devicePixelRatio || 1);
    this.scene = new THREE.Scene();
    this.scene.background = new THREE.Color(0xdfe3e8);
    this.scene.add(new THREE.HemisphereLight(0xffffff, 0x555566, 2.2));
    const sun = new THREE.DirectionalLight(0xffffff, 1.5);
    sun.position.set(1, 2, 3);
    this.scene.add(sun);
    this.camera = new THREE.PerspectiveCamera(45, 1, 0.01, 1000);
    this.controls = new OrbitControls(this.camera, canvas);
    this.controls.listenToKeyEvents(canvas);
    this.controls.addEventListener('change', () => this.render());
    canvas.addEventListener('keydown', (event) => {
      if (event.key === '+' || event.key === '=') this.zoom(0.8);
      else if (event.key === '-') this.zoom(1.25);
    });
    this.model = null;
    new ResizeObserver(() => this.resize()).observe(canvas);
    this.resize();
  }

  // Takes the canvas's size on the page; a hidden canvas, of no size, keeps
  // the one it had.
  resize() {
    const width = this.canvas.clientWidth;
    const height = this.canvas.clientHeight;
    if (width && height) {
      this.renderer.setSize(width, height, false);
      this.camera.aspect = width / height;
      this.camera.updateProjectionMatrix();
    }
    this.render();
  }

  zoom(factor) {
    const offset = this.camera.position.clone().sub(this.controls.target).multiplyScalar(factor);
    this.camera.position.copy(this.controls.target).add(offset);
    this.controls.update();
  }

  // Shows the model of a .glb file, or of a .gltf file whose buffers and
  // pictures are the files of `besides` (a Map from name to bytes) that it
  // names; rejects with the loader's message. With `frame` 'placements' the
  // view is framed on a track's placements (the nodes that carry a record
  // number), else on the whole model.
  async show(bytes, besides = new Map(), frame = null) {
    const manager = new THREE.LoadingManager();
    const made = [];
    manager.setURLModifier((url) => {
      if (url.startsWith('data:') || url.startsWith('blob:')) return url;
      const name = decodeURIComponent(url);
      if (!besides.has(name)) return url;
      made.push(URL.createObjectURL(new Blob([besides.get(name)])));
      return made[made.length - 1];
    });
    let gltf;
    try {
      gltf = await new GLTFLoader(manager).parseAsync(bytes.slice().buffer, '');
    } finally {
      for (const url of made) URL.revokeObjectURL(url);
    }
    if (this.model) {
      this.scene.remove(this.model);
      this.model.traverse((node) => {
        if (node.geometry) node.geometry.dispose();
        if (node.material) [node.material].flat().forEach((material) => material.dispose());
      });
    }
    this.model = gltf.scene;
    this.scene.add(this.model);
    if (this.marker) this.scene.remove(this.marker);
    this.marker = null;
    this.marked = null;
    // Frame the whole model (or the placements), seen from above and in front.
    const box = new THREE.Box3();
    if (frame === 'placements') {
      this.model.traverse((node) => {
        if (node.userData?.record !== undefined) box.expandByObject(node);
      });
    }
    if (box.isEmpty()) box.setFromObject(this.model);
    const size = box.isEmpty() ? 1 : Math.max(box.getSize(new THREE.Vector3()).length(), 1e-6);
    const centre = box.isEmpty() ? new THREE.Vector3() : box.getCenter(new THREE.Vector3());
    this.camera.near = size / 1000;
    this.camera.far = size * 100;
    // At this distance the sphere round the model fits the 45-degree view.
    this.camera.position.copy(centre).add(new THREE.Vector3(0.6, 0.5, 0.9).normalize()
      .multiplyScalar((frame === 'placements' ? 1.0 : 1.4) * size));
    this.camera.updateProjectionMatrix();
    this.controls.target.copy(centre);
    this.controls.update();
    // The canvas may have been hidden until now: drawn at the size it has.
    this.resize();
  }

  // Marks the placement of record `number` with a box round it; the node
  // of that record carries its number in its extras.
  mark(number) {
    if (!this.model) return;
    if (this.marker) {
      this.scene.remove(this.marker);
      this.marker.dispose?.();
      this.marker = null;
    }
    let found = null;
    this.model.traverse((node) => {
      if (node.userData?.record === number) found = node;
    });
    if (!found) return;
    this.marker = new THREE.BoxHelper(found, 0x000000);
    this.marker.material.depthTest = false;
    this.marker.renderOrder = 1;
    this.scene.add(this.marker);
    this.marked = number;
    this.render();
  }

  render() {
    this.renderer.render(this.scene, this.camera);
  }
}
