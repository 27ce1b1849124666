// Every SVG the page shows, zolayout's layout, zoscene's map or a picture
// opened as a file, goes through safeSvg: the picture stays, nothing in it
// can run or reach out. Scripts, foreign markup, event handlers and links
// that lead anywhere but inside the picture are taken out.
const kRemoved = new Set(['script', 'foreignobject', 'iframe', 'object', 'embed', 'style', 'set', 'animate',
  'animatemotion', 'animatetransform', 'discard', 'handler', 'listener']);
const utf8 = new TextDecoder('utf-8');

function safeLink(value) {
  return value.trim().startsWith('#') || /^data:image\/(png|jpeg|bmp|gif);/i.test(value.trim());
}

// The picture of `bytes` as an element of this document, or null when they
// are no SVG.
export function safeSvg(bytes) {
  const parsed = new DOMParser().parseFromString(typeof bytes === 'string' ? bytes : utf8.decode(bytes),
    'image/svg+xml');
  const svg = parsed.documentElement;
  if (svg.localName !== 'svg' || svg.namespaceURI !== 'http://www.w3.org/2000/svg') return null;
  for (const element of [svg, ...svg.querySelectorAll('*')]) {
    if (kRemoved.has(element.localName.toLowerCase())) {
      element.remove();
      continue;
    }
    for (const attribute of [...element.attributes]) {
      const name = attribute.localName.toLowerCase();
      if (name.startsWith('on') || ((name === 'href' || name === 'src') && !safeLink(attribute.value))) {
        element.removeAttributeNode(attribute);
      }
    }
  }
  return document.importNode(svg, true);
}
