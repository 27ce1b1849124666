// Drawing a zoskin specification on zolayout's picture instead of typing its
// pixel rectangles: a drag on a sheet's panel picks the source area, a
// second drag (on the same or another sheet) the target, and the finished
// line "a:x,y:wxh=b:x,y:wxh" (with "rot" when asked for) goes to `onLine`.
// From the keyboard, with the picture focused: the arrow keys move the area
// a pixel, with Shift they size it, with Ctrl they step 16 pixels; Page Up
// and Page Down choose the sheet, Enter takes the area, Escape starts over.
// A drag snaps to the grid chosen (whole pixels, 8, 16 or 32) and, within a
// few screen pixels of them, to the sheet's edges; the area's numbers show
// as it is drawn.

// A specification's pixels count on a sheet this wide and high.
const kSheetPixels = 256;
const kBigStep = 16;
// How near a sheet's edge, in screen pixels, a drag snaps to it.
const kEdgeSnap = 6;
const kSvgNamespace = 'http://www.w3.org/2000/svg';

const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

export const areaText = (area) => `${area.letter}:${area.x},${area.y}:${area.w}x${area.h}`;

export class SpecDrawing {
  constructor({ container, status, rotate, grid, onLine }) {
    this.container = container;
    this.status = status;
    this.rotate = rotate;
    this.grid = grid;
    this.onLine = onLine;
    this.source = null;  // the source area once it is taken
    this.area = null;    // the area being drawn or moved
    this.drag = null;
    this.lastLine = null;
    container.addEventListener('pointerdown', (event) => this.pointerDown(event));
    container.addEventListener('pointermove', (event) => this.pointerMove(event));
    container.addEventListener('pointerup', (event) => this.pointerUp(event));
    container.addEventListener('pointercancel', () => { this.drag = null; });
    container.addEventListener('keydown', (event) => this.key(event));
    container.addEventListener('focus', () => this.focused());
    this.tell();
  }

  // The panels of the picture on show: each lettered sheet's letter and its
  // square in the picture's own units.
  panels() {
    const svg = this.container.querySelector('svg');
    if (!svg) return [];
    const found = [];
    for (const panel of svg.querySelectorAll('g.panel[id^="sheet-"]')) {
      const letter = panel.id.slice('sheet-'.length).toLowerCase();
      if (!/^[a-j]$/.test(letter)) continue;
      const sheet = [...panel.children].find((child) => child.tagName === 'rect'
        && child.getAttribute('fill') === 'none');
      if (!sheet) continue;
      const [x, y, width, height] = ['x', 'y', 'width', 'height'].map((name) => Number(sheet.getAttribute(name)));
      found.push({ letter, x, y, scale: width / kSheetPixels, height });
    }
    return found;
  }

  // A point of the page in the picture's units.
  pictureAt(event) {
    const svg = this.container.querySelector('svg');
    const matrix = svg.getScreenCTM();
    if (!matrix) return null;
    const point = new DOMPoint(event.clientX, event.clientY).matrixTransform(matrix.inverse());
    return { x: point.x, y: point.y };
  }

  // The sheet under a point and the pixel of that sheet the point is on
  // (the sheet's edge for a point just outside it), or null.
  sheetPixel(point) {
    const margin = 24;
    for (const panel of this.panels()) {
      const size = kSheetPixels * panel.scale;
      if (point.x < panel.x - margin || point.x > panel.x + size + margin
          || point.y < panel.y - margin || point.y > panel.y + size + margin) continue;
      return { panel, x: this.snapped(point.x - panel.x, panel), y: this.snapped(point.y - panel.y, panel) };
    }
    return null;
  }

  // A distance from a sheet's edge, in the picture's units, as the sheet
  // pixel a drag takes: on the grid, or on the edge when that is near.
  snapped(offset, panel) {
    const pixels = offset / panel.scale;
    const screenScale = this.container.querySelector('svg')?.getScreenCTM()?.a || 1;
    const near = kEdgeSnap / (screenScale * panel.scale);
    if (Math.abs(pixels) <= near || pixels < 0) return 0;
    if (Math.abs(pixels - kSheetPixels) <= near || pixels > kSheetPixels) return kSheetPixels;
    const step = Number(this.grid?.value) || 1;
    return clamp(Math.round(pixels / step) * step, 0, kSheetPixels);
  }

  pointerDown(event) {
    if (event.button !== 0 || !this.container.querySelector('svg')) return;
    const point = this.pictureAt(event);
    const at = point && this.sheetPixel(point);
    if (!at) return;
    event.preventDefault();
    this.container.setPointerCapture?.(event.pointerId);
    this.drag = { letter: at.panel.letter, x: at.x, y: at.y };
    this.area = { letter: at.panel.letter, x: at.x, y: at.y, w: 0, h: 0 };
    this.draw();
  }

  pointerMove(event) {
    if (!this.drag) return;
    const point = this.pictureAt(event);
    if (!point) return;
    const panel = this.panels().find((candidate) => candidate.letter === this.drag.letter);
    if (!panel) return;
    const x = this.snapped(point.x - panel.x, panel);
    const y = this.snapped(point.y - panel.y, panel);
    this.area = {
      letter: this.drag.letter,
      x: Math.min(x, this.drag.x),
      y: Math.min(y, this.drag.y),
      w: Math.abs(x - this.drag.x),
      h: Math.abs(y - this.drag.y),
    };
    this.draw();
    this.tell();
  }

  pointerUp(event) {
    if (!this.drag) return;
    this.pointerMove(event);
    this.drag = null;
    if (!this.area.w || !this.area.h) {
      this.area = null;
      this.draw();
      this.tell('Drag across the sheet to draw an area: a click alone draws none.');
      return;
    }
    this.take();
  }

  focused() {
    if (this.area || this.drag) return;
    const panels = this.panels();
    if (!panels.length) return;
    this.area = { letter: panels[0].letter, x: 0, y: 0, w: 64, h: 64 };
    this.draw();
    this.tell();
  }

  key(event) {
    const panels = this.panels();
    if (!panels.length) return;
    if (event.key === 'Escape') {
      this.source = null;
      this.area = null;
      this.draw();
      this.tell('Started over.');
      event.preventDefault();
      return;
    }
    if (!this.area) this.focused();
    if (!this.area) return;
    const area = { ...this.area };
    const step = event.ctrlKey ? kBigStep : 1;
    const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    if (moves[event.key]) {
      const [dx, dy] = moves[event.key];
      if (event.shiftKey) {
        area.w = clamp(area.w + dx * step, 1, kSheetPixels - area.x);
        area.h = clamp(area.h + dy * step, 1, kSheetPixels - area.y);
      } else {
        area.x = clamp(area.x + dx * step, 0, kSheetPixels - area.w);
        area.y = clamp(area.y + dy * step, 0, kSheetPixels - area.h);
      }
    } else if (event.key === 'PageDown' || event.key === 'PageUp') {
      const at = panels.findIndex((panel) => panel.letter === area.letter);
      const next = (at + (event.key === 'PageDown' ? 1 : panels.length - 1)) % panels.length;
      area.letter = panels[next].letter;
    } else if (event.key === 'Enter') {
      event.preventDefault();
      this.take(true);
      return;
    } else {
      return;
    }
    event.preventDefault();
    this.area = area;
    this.draw();
    this.tell();
  }

  // Takes the area being drawn: as the source, or as the target, which
  // finishes the line.
  take(byKeyboard = false) {
    const area = this.area;
    if (!area) return;
    if (!this.source) {
      this.source = area;
      // The keyboard's next area starts where the source is.
      this.area = byKeyboard ? { ...area } : null;
      this.draw();
      this.tell();
      return;
    }
    const line = `${areaText(this.source)}=${areaText(area)}${this.rotate.checked ? 'rot' : ''}`;
    this.source = null;
    this.area = null;
    this.lastLine = line;
    this.draw();
    this.tell(`Written into the box: ${line}.`);
    this.onLine(line);
  }

  // The line last written, with "rot" as the toggle now says; null when
  // none was written.
  rotated() {
    if (!this.lastLine) return null;
    const plain = this.lastLine.replace(/rot$/, '');
    const line = this.rotate.checked ? `${plain}rot` : plain;
    const before = this.lastLine;
    this.lastLine = line;
    return { before, line };
  }

  tell(note = '') {
    let what;
    if (!this.source) {
      what = 'Drag on a sheet to pick the source area';
    } else {
      what = `Source ${areaText(this.source)}: now drag the target area, on this sheet or another`;
    }
    let current = '';
    if (this.area && this.drag) current = ` (drawing ${areaText(this.area)})`;
    else if (this.area) current = ` (at ${areaText(this.area)}; Enter takes it)`;
    this.status.textContent = `${note ? `${note} ` : ''}${what}${current}.`;
  }

  // The areas drawn over the picture, in its own units.
  draw() {
    const svg = this.container.querySelector('svg');
    if (!svg) return;
    svg.querySelector('g.draw-area')?.remove();
    const group = document.createElementNS(kSvgNamespace, 'g');
    group.setAttribute('class', 'draw-area');
    const panels = this.panels();
    const outline = (area, colour, dash) => {
      const panel = panels.find((candidate) => candidate.letter === area.letter);
      if (!panel) return;
      const rect = document.createElementNS(kSvgNamespace, 'rect');
      rect.setAttribute('x', String(panel.x + area.x * panel.scale));
      rect.setAttribute('y', String(panel.y + area.y * panel.scale));
      rect.setAttribute('width', String(area.w * panel.scale));
      rect.setAttribute('height', String(area.h * panel.scale));
      rect.setAttribute('fill', colour);
      rect.setAttribute('fill-opacity', '0.15');
      rect.setAttribute('stroke', colour);
      rect.setAttribute('stroke-width', '3');
      if (dash) rect.setAttribute('stroke-dasharray', '8 4');
      group.append(rect);
    };
    if (this.source) outline(this.source, '#d62728', false);
    if (this.area) outline(this.area, '#1a5fb4', true);
    // The area's numbers beside it while it is drawn.
    const panel = this.area && panels.find((candidate) => candidate.letter === this.area.letter);
    if (panel) {
      const label = document.createElementNS(kSvgNamespace, 'text');
      label.setAttribute('x', String(panel.x + this.area.x * panel.scale + 4));
      label.setAttribute('y', String(panel.y + (this.area.y + this.area.h) * panel.scale + 18));
      label.setAttribute('font-size', '16');
      label.setAttribute('fill', '#1a5fb4');
      label.setAttribute('stroke', '#ffffff');
      label.setAttribute('stroke-width', '0.6');
      label.setAttribute('class', 'draw-numbers');
      label.textContent = areaText(this.area);
      group.append(label);
    }
    svg.append(group);
  }

  // Starts afresh: no source, no area, no line to turn.
  reset() {
    this.source = null;
    this.area = null;
    this.drag = null;
    this.lastLine = null;
    this.draw();
    this.tell();
  }

  // A new picture came: the areas go over it again.
  layoutChanged() {
    this.draw();
  }
}
