// The record viewer. Everything it shows comes from the data element, the decoder's
// JSON: the records as `qordd decode --json` prints them, with each record's bytes.
// Record texts are the records' own, so they are only ever set as text, never as markup.
'use strict';

const data = JSON.parse(document.getElementById('qordd-data').textContent);
const records = data.records;
const area = data.work_area;
const SVG = 'http://www.w3.org/2000/svg';
// Bytes a line of the byte pane: the most of these that fits the pane's width.
const ROWS = [16, 8, 4];
const MAP_ROW = 128;       // bytes a line of the map
const MAP_CELL = 2;        // pixels a byte across
const MAP_LABELS = 108;    // pixels right of the map for the labels that do not fit inside
const LABEL_LINE = 10;     // pixels down a label takes
const MAP_LINE = 5;        // pixels a line down
const ENTRY_HEADER = 8;    // an entry's length and key, before its data

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function svgElement(tag, attributes) {
  const e = document.createElementNS(SVG, tag);
  for (const name in attributes) e.setAttribute(name, attributes[name]);
  return e;
}

function bytesOf(hex) {
  const out = new Uint8Array(hex.length / 2);
  for (let i = 0; i < out.length; ++i) out[i] = parseInt(hex.substr(2 * i, 2), 16);
  return out;
}

function hex2(b) { return (b < 16 ? '0' : '') + b.toString(16); }
function hexWord(n, digits) { return '0x' + n.toString(16).padStart(digits, '0'); }

// A key or a code as the filters take it: 0x0901, 2305, or a key's name.
function numberOf(text) {
  if (/^0x[0-9a-f]+$/i.test(text)) return parseInt(text.slice(2), 16);
  if (/^[0-9]+$/.test(text)) return parseInt(text, 10);
  return null;
}

function fieldNamed(item, name) {
  return (item.fields || []).find(f => f.name === name);
}

function entriesOf(record, keyHex) { return record.entries.filter(e => e.key_hex === keyHex); }

// The list's columns: what each shows of a record, and how it sorts.
function firstShown(record, keyHex) {
  const e = entriesOf(record, keyHex)[0];
  return e ? String(e.value !== null && typeof e.value !== 'object' ? e.value : e.shown) : '';
}
// The short form's one text, or the long form's five texts.
function product(record) {
  const texts = record.entries.filter(x => x.name === 'product_id' || /^product_text_[1-5]$/.test(x.name));
  return texts.map(e => String(e.value !== null && typeof e.value !== 'object' ? e.value : e.shown)).join(' ');
}
function errorCodes(record) {
  return entriesOf(record, '0x0901').map(e => {
    const code = fieldNamed(e, 'code');
    return code ? code.shown : e.shown;
  }).join(' ');
}
function alertType(record) {
  const out = [];
  for (const e of entriesOf(record, '0x0406')) {
    const t = fieldNamed(e, 'alert_type');
    // The type's name only: the rest of its note (where it came from) is the tree's.
    out.push(t ? t.shown + (t.note ? ' ' + t.note.split(';')[0] : '') : 'work area cut short');
  }
  out.push(...entriesOf(record, '0x0401').map(() => 'empty alert block'));
  return out.join('; ');
}
// The contents mask in hexadecimal, as its entry's text holds it and the tree shows it.
function contentsMask(record) {
  const e = entriesOf(record, '0x0118')[0];
  return e && typeof e.value === 'number' ? e.value : firstShown(record, '0x0118');
}
function when(record) {
  if (record.timestamp) return record.timestamp.replace('T', ' ');
  return [firstShown(record, '0x0101'), firstShown(record, '0x0102')].filter(x => x).join(' ');
}

const columns = [
  {title: '#', value: r => r.index, number: true},
  {title: 'file', value: r => r.file, many: true},
  {title: 'length', value: r => r.length, number: true},
  {title: 'contents mask', value: contentsMask, number: true,
   text: v => typeof v === 'number' ? '0x' + v.toString(16) : v},
  {title: 'probe', value: r => numberOf(firstShown(r, '0x0009')) ?? firstShown(r, '0x0009'), number: true},
  {title: 'date and time', value: when},
  {title: 'product', value: product},
  {title: 'error codes', value: errorCodes},
  {title: 'alert type', value: alertType},
];
const manyFiles = data.inputs.length > 1;
const shownColumns = columns.filter(c => !c.many || manyFiles);

// The list, as the filters and the sort leave it: positions into `records`.
let order = records.map((_, i) => i);
let sortColumn = null;
let sortDown = false;
let picked = -1;  // the position in `records` of the record shown below the list
const rowOf = [];

function describeInputs() {
  const parts = data.inputs.map(i => i.file + ': ' + i.records + (i.records === 1 ? ' record' : ' records') +
                                     (i.cut_short ? ' (cut short: ' + i.cut_short + ')' : ''));
  document.getElementById('inputs').textContent = parts.join('; ');
  document.title = 'qordd: ' + data.inputs.map(i => i.file).join(', ');
}

function buildColumns() {
  const head = document.getElementById('columns');
  for (const c of shownColumns) {
    const th = element('th');
    const b = element('button', '', c.title);
    b.addEventListener('click', () => sortBy(c));
    th.appendChild(b);
    head.appendChild(th);
  }
}

function buildRows() {
  const body = document.getElementById('rows');
  records.forEach((r, i) => {
    const tr = element('tr');
    tr.tabIndex = -1;
    tr.dataset.position = i;
    if (!r.sound) tr.classList.add('unsound');
    for (const c of shownColumns) tr.appendChild(element('td', '', c.text ? c.text(c.value(r)) : String(c.value(r))));
    tr.addEventListener('click', () => pickRecord(i, true));
    rowOf[i] = tr;
    body.appendChild(tr);
  });
  body.addEventListener('keydown', listKey);
}

function sortBy(column) {
  sortDown = sortColumn === column ? !sortDown : false;
  sortColumn = column;
  applyList();
}

function matchesKeys(record, terms) {
  return terms.length === 0 || record.entries.some(e => terms.some(t => {
    const n = numberOf(t);
    return n !== null ? e.key === n : e.name === t;
  }));
}
function matchesCodes(record, terms) {
  if (terms.length === 0) return true;
  const codes = terms.map(numberOf);
  return entriesOf(record, '0x0901').some(e => {
    const code = fieldNamed(e, 'code');
    return code && codes.includes(code.value);
  });
}
function terms(id) { return document.getElementById(id).value.split(/[\s,]+/).filter(t => t); }

function applyList() {
  const keys = terms('filter-key');
  const codes = terms('filter-code');
  order = records.map((_, i) => i).filter(i => matchesKeys(records[i], keys) && matchesCodes(records[i], codes));
  if (sortColumn) {
    const c = sortColumn;
    order.sort((a, b) => {
      const x = c.value(records[a]), y = c.value(records[b]);
      const by = c.number && typeof x === 'number' && typeof y === 'number' ? x - y : String(x).localeCompare(String(y));
      return (sortDown ? -by : by) || a - b;
    });
  }
  const body = document.getElementById('rows');
  const kept = new Set(order);
  for (const i of order) body.appendChild(rowOf[i]);
  rowOf.forEach((tr, i) => { tr.hidden = !kept.has(i); });
  document.getElementById('shown-count').textContent = order.length + ' of ' + records.length + ' records shown';
  if (!kept.has(picked) && order.length) pickRecord(order[0], false);
}

function listKey(event) {
  const at = order.indexOf(picked);
  if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
    const next = at + (event.key === 'ArrowDown' ? 1 : -1);
    if (next >= 0 && next < order.length) pickRecord(order[next], true);
    event.preventDefault();
  } else if (event.key === 'Home' || event.key === 'End') {
    if (order.length) pickRecord(order[event.key === 'Home' ? 0 : order.length - 1], true);
    event.preventDefault();
  } else if (event.key === 'Enter') {
    openTree();
    event.preventDefault();
  }
}

function pickRecord(i, focus) {
  if (picked >= 0) {
    rowOf[picked].classList.remove('picked');
    rowOf[picked].tabIndex = -1;
  }
  picked = i;
  const tr = rowOf[i];
  tr.classList.add('picked');
  tr.tabIndex = 0;
  if (focus) tr.focus();
  tr.scrollIntoView({block: 'nearest'});
  showRecord(records[i]);
}

// The field tree of the record shown, its nodes in document order.
let nodes = [];
let current = null;

function lineOf(item, isEntry) {
  const line = element('div', 'line');
  line.appendChild(element('span', 'toggle', item.fields && item.fields.length ? '\u25b8' : ''));
  line.appendChild(element('span', 'offset', String(item.offset).padStart(6) + ' ' + String(item.length).padStart(6) + ' '));
  if (isEntry) line.appendChild(element('span', 'key', item.key_hex + ' '));
  else if (item.at !== null && item.at !== undefined) line.appendChild(element('span', 'offset', '+' + item.at + ' '));
  line.appendChild(element('span', 'label', item.label));
  if (item.shown) line.appendChild(element('span', 'value', ': ' + item.shown));
  if (item.note) line.appendChild(element('span', 'note', ' [' + item.note + ']'));
  if (item.anomalies.length) line.appendChild(element('span', 'anomaly', ' !!'));
  return line;
}

function addNode(item, parent, depth, list, entry) {
  const li = element('li', 'node closed');
  li.setAttribute('role', 'treeitem');
  const node = {item, li, parent, depth, entry: entry || item, children: []};
  nodes.push(node);
  li.appendChild(lineOf(item, !entry));
  for (const a of item.anomalies) li.appendChild(element('div', 'anomaly', '!! ' + a));
  li.firstChild.addEventListener('click', () => { toggle(node); pickNode(node, true); });
  if (item.fields && item.fields.length) {
    li.setAttribute('aria-expanded', 'false');
    const ul = element('ul');
    ul.setAttribute('role', 'group');
    for (const f of item.fields) node.children.push(addNode(f, node, depth + 1, ul, entry || item));
    li.appendChild(ul);
  }
  list.appendChild(li);
  return node;
}

function toggle(node, open) {
  if (!node.children.length) return;
  const now = open === undefined ? node.li.classList.contains('closed') : open;
  node.li.classList.toggle('closed', !now);
  node.li.setAttribute('aria-expanded', String(now));
  node.li.firstChild.firstChild.textContent = now ? '\u25be' : '\u25b8';
}

function visible(node) {
  for (let p = node.parent; p; p = p.parent) if (p.li.classList.contains('closed')) return false;
  return true;
}

function buildTree(record) {
  const tree = document.getElementById('tree');
  tree.textContent = '';
  nodes = [];
  current = null;
  for (const a of record.anomalies) tree.appendChild(element('li', 'anomaly', '!! ' + a));
  for (const e of record.entries) addNode(e, null, 0, tree, null);
  if (!record.entries.length) tree.appendChild(element('li', 'empty-note', 'no entries'));
}

function openTree() {
  const tree = document.getElementById('tree');
  if (!current && nodes.length) pickNode(nodes[0], false);
  tree.focus();
}

function pickNode(node, fromTree) {
  if (current) current.li.classList.remove('picked');
  current = node;
  for (let p = node.parent; p; p = p.parent) toggle(p, true);
  node.li.classList.add('picked');
  node.li.firstChild.scrollIntoView({block: 'nearest'});
  highlight(node.item.offset, node.item.length);
  showMapFor(node);
  if (fromTree) document.getElementById('tree').focus();
}

function treeKey(event) {
  if (!current) {
    if (nodes.length) pickNode(nodes[0], false);
    return;
  }
  const at = nodes.indexOf(current);
  const step = d => {
    for (let i = at + d; i >= 0 && i < nodes.length; i += d)
      if (visible(nodes[i])) return pickNode(nodes[i], false);
  };
  const open = current.children.length && !current.li.classList.contains('closed');
  switch (event.key) {
    case 'ArrowDown': step(1); break;
    case 'ArrowUp': step(-1); break;
    case 'ArrowRight':
      if (current.children.length && !open) toggle(current, true);
      else if (open) pickNode(current.children[0], false);
      break;
    case 'ArrowLeft':
      if (open) toggle(current, false);
      else if (current.parent) pickNode(current.parent, false);
      break;
    case 'Enter': case ' ': toggle(current); break;
    case 'Escape': if (picked >= 0) rowOf[picked].focus(); break;
    default: return;
  }
  event.preventDefault();
}

// The byte pane: every byte of the record in hexadecimal, then as ASCII and as EBCDIC.
let byteCells = [];   // per byte: its hex cell, its ASCII cell, its EBCDIC cell
let lit = [0, 0];
let bytesRow = ROWS[0];  // bytes a line, as the pane is laid out now

function printable(c) { return c >= 0x20 && c < 0x7f ? String.fromCharCode(c) : '.'; }

// The bytes at the widest row that fits the pane, so that no line hides its end behind
// a sideways scroll; the narrowest if none does.
function buildBytes(record) {
  const scroll = document.getElementById('hex-scroll');
  for (const perRow of ROWS) {
    layBytes(record, perRow);
    if (scroll.scrollWidth <= scroll.clientWidth) break;
  }
  cursor = -1;
  bytesRoom = roomOfBytes();
  document.getElementById('bytes-title').textContent = 'bytes: ' + byteCells.length + ' (' + record.file + ', record ' + record.index + ')';
}

function layBytes(record, perRow) {
  const bytes = bytesOf(record.bytes);
  const pane = document.getElementById('hex');
  pane.textContent = '';
  pane.dataset.row = perRow;
  bytesRow = perRow;
  byteCells = [];
  lit = [0, 0];
  const header = new Uint8Array(bytes.length);
  for (const e of record.entries)
    for (let o = e.offset; o < Math.min(e.offset + ENTRY_HEADER, bytes.length); ++o) header[o] = 1;
  const legend = element('div', 'row legend');
  legend.appendChild(element('span', 'off', 'offset'));
  legend.appendChild(element('span', '', 'hex'.padEnd(perRow * 3 - 1)));
  legend.appendChild(element('span', '', 'ASCII'.padEnd(perRow)));
  legend.appendChild(element('span', '', 'EBCDIC'));
  pane.appendChild(legend);
  for (let at = 0; at < bytes.length; at += perRow) {
    const line = element('div', 'row');
    line.appendChild(element('span', 'off', hexWord(at, 4)));
    const hx = element('span', 'hx'), asc = element('span', 'asc'), ebc = element('span', 'ebc');
    for (let o = at; o < at + perRow; ++o) {
      if (o >= bytes.length) {
        hx.appendChild(document.createTextNode('   '));
        continue;
      }
      const b = element('span', header[o] ? 'b hdr' : 'b', hex2(bytes[o]));
      b.dataset.o = o;
      hx.appendChild(b);
      if (o + 1 < at + perRow) hx.appendChild(document.createTextNode(' '));
      const a = element('span', 'c', printable(bytes[o]));
      a.dataset.o = o;
      asc.appendChild(a);
      const x = element('span', 'c', printable(data.ebcdic[bytes[o]]));
      x.dataset.o = o;
      ebc.appendChild(x);
      byteCells.push([b, a, x]);
    }
    line.appendChild(hx);
    line.appendChild(asc);
    line.appendChild(ebc);
    pane.appendChild(line);
  }
  // The lines' laid-out width as the least the pane takes: the grid sizes the pane by an
  // estimate of its content's width, which can fall a few pixels short of the lines.
  pane.style.minWidth = '';
  pane.style.minWidth = Math.max(...[...pane.children].slice(0, 2).map(r => r.scrollWidth)) + 'px';
}

// The bytes laid out again when the pane's room may have changed (the window, a splitter),
// with the highlight and the cursor kept. Only then: the pane's width follows its rows, so
// a change of the rows must not lay them out again.
let bytesRoom = '';
function roomOfBytes() {
  const main = document.querySelector('main');
  return [main.clientWidth, main.style.getPropertyValue('--bytes-width'), main.style.getPropertyValue('--map-width')].join(' ');
}
function refitBytes() {
  if (roomOfBytes() === bytesRoom || picked < 0) return;
  const [from, to] = lit, at = cursor;
  buildBytes(records[picked]);
  if (to > from) highlight(from, to - from);
  if (at >= 0) moveCursor(at);
}

function highlight(offset, length) {
  for (let o = lit[0]; o < lit[1]; ++o) for (const c of byteCells[o]) c.classList.remove('hl');
  const end = Math.min(offset + length, byteCells.length);
  lit = [Math.min(offset, end), end];
  for (let o = lit[0]; o < lit[1]; ++o) for (const c of byteCells[o]) c.classList.add('hl');
  if (lit[1] > lit[0]) byteCells[lit[0]][0].scrollIntoView({block: 'center'});
}

// The innermost field that covers byte `o`: the deepest, and of those the shortest.
function fieldAt(o) {
  let best = null;
  for (const n of nodes) {
    const it = n.item;
    if (it.length === 0 || o < it.offset || o >= it.offset + it.length) continue;
    if (!best || n.depth > best.depth || (n.depth === best.depth && it.length < best.item.length)) best = n;
  }
  return best;
}

// The bytes by keyboard: the arrows move a cursor over them, a line at a time up and
// down, and Enter selects the innermost field over the byte under it.
let cursor = -1;

function moveCursor(to) {
  if (!byteCells.length) return;
  if (cursor >= 0 && cursor < byteCells.length) byteCells[cursor][0].classList.remove('cursor');
  cursor = Math.max(0, Math.min(byteCells.length - 1, to));
  byteCells[cursor][0].classList.add('cursor');
  byteCells[cursor][0].scrollIntoView({block: 'nearest', inline: 'nearest'});
}

function bytesKey(event) {
  const at = cursor < 0 || cursor >= byteCells.length ? (lit[1] > lit[0] ? lit[0] : 0) : cursor;
  const fresh = cursor < 0 || cursor >= byteCells.length;
  const moves = {ArrowLeft: -1, ArrowRight: 1, ArrowUp: -bytesRow, ArrowDown: bytesRow, PageUp: -16 * bytesRow, PageDown: 16 * bytesRow};
  if (event.key in moves) moveCursor(fresh ? at : at + moves[event.key]);
  else if (event.key === 'Home' || event.key === 'End') moveCursor(event.key === 'Home' ? 0 : byteCells.length - 1);
  else if (event.key === 'Enter' && !fresh) {
    const node = fieldAt(cursor);
    if (node) pickNode(node, false);
  } else if (event.key === 'Escape') {
    document.getElementById('tree').focus();
  } else return;
  event.preventDefault();
}

function byteClick(event) {
  const o = event.target.dataset ? event.target.dataset.o : undefined;
  if (o === undefined) return;
  const node = fieldAt(Number(o));
  if (node) pickNode(node, true);
}

// The map of the alert work area of the entry shown, its regions to scale.
let mapEntry = null;
let regionShapes = new Map();

function rangePath(at, length) {
  const end = at + length;
  const r0 = Math.floor(at / MAP_ROW), c0 = at % MAP_ROW;
  const r1 = Math.floor((end - 1) / MAP_ROW), c1 = (end - 1) % MAP_ROW + 1;
  const p = (c, r) => (c * MAP_CELL) + ',' + (r * MAP_LINE);
  if (r0 === r1) return 'M' + p(c0, r0) + 'H' + c1 * MAP_CELL + 'V' + (r0 + 1) * MAP_LINE + 'H' + c0 * MAP_CELL + 'Z';
  return 'M' + [p(c0, r0), p(MAP_ROW, r0), p(MAP_ROW, r1), p(c1, r1), p(c1, r1 + 1), p(0, r1 + 1), p(0, r0 + 1),
                p(c0, r0 + 1)].join('L') + 'Z';
}

function anyNonZero(bytes, from, length) {
  for (let o = from; o < Math.min(from + length, bytes.length); ++o) if (bytes[o]) return true;
  return false;
}

function topField(entryNode, name) { return entryNode.children.find(n => n.item.name === name); }

function showMap(entryNode) {
  const pane = document.getElementById('map');
  pane.textContent = '';
  regionShapes = new Map();
  mapEntry = entryNode;
  const legend = document.getElementById('map-legend');
  legend.textContent = '';
  if (!entryNode) {
    pane.appendChild(element('p', 'empty-note', 'this record has no alert work area (key 0x0406)'));
    document.getElementById('map-title').textContent = 'alert work area';
    return;
  }
  const record = records[picked];
  const bytes = bytesOf(record.bytes);
  const base = entryNode.item.offset + ENTRY_HEADER;  // byte 0 of the work area in the record
  const lines = Math.ceil(area.size / MAP_ROW);
  const width = MAP_ROW * MAP_CELL + MAP_LABELS, height = lines * MAP_LINE + LABEL_LINE;
  const svg = svgElement('svg', {width, height, viewBox: '0 0 ' + width + ' ' + height, role: 'group',
                                 'aria-label': 'alert work area map'});
  pane.appendChild(svg);  // in the page, so that its labels can be measured
  svg.appendChild(svgElement('path', {class: 'gap', d: rangePath(0, area.size)}));
  for (const region of area.regions) {
    const filled = anyNonZero(bytes, base + region.at, region.length);
    const shape = svgElement('path', {class: 'region' + (filled ? ' filled' : ''), d: rangePath(region.at, region.length),
                                      tabindex: '0', role: 'button', 'data-name': region.name,
                                      'aria-label': region.label});
    const title = svgElement('title', {});
    title.textContent = region.label + ': +' + region.at + ', ' + region.length + ' bytes' + (filled ? '' : ', empty');
    shape.appendChild(title);
    shape.addEventListener('click', () => pickRegion(region));
    shape.addEventListener('keydown', e => {
      if (e.key === 'Enter' || e.key === ' ') { pickRegion(region); e.preventDefault(); }
    });
    svg.appendChild(shape);
    regionShapes.set(region.name, shape);
    for (const [at, length] of partsOf(region, entryNode)) {
      const part = svgElement('path', {class: 'part' + (anyNonZero(bytes, base + at, length) ? ' filled' : ''),
                                       d: rangePath(at, length)});
      // A slot or a subvector selects the innermost field over its first byte.
      part.addEventListener('click', () => {
        const node = fieldAt(base + at);
        if (node) pickNode(node, true);
      });
      svg.appendChild(part);
    }
  }
  labelRegions(svg);
  svg.appendChild(svgElement('path', {class: 'outline', d: '', visibility: 'hidden'}));
  document.getElementById('map-title').textContent = 'alert work area: entry at ' + entryNode.item.offset +
                                                     ', ' + area.size + ' bytes';
  const swatch = (color, text, title) => {
    const item = element('span', 'item');
    item.title = title;
    const s = element('span', 'swatch');
    s.style.background = color;
    item.appendChild(s);
    item.appendChild(document.createTextNode(text));
    legend.appendChild(item);
  };
  swatch('#3b7dd8', 'in use', 'a region that holds a byte other than zero');
  swatch('#9aa7b8', 'empty', 'a region of zeros');
  swatch('#f0a43a', 'slot in use', 'a qualifier slot or a subvector that holds a byte other than zero');
  swatch('#e3e6ea', 'slot empty', 'a qualifier slot of zeros');
  swatch('#f6f7f8', 'reserved', 'bytes of no region');
}

// Every region's label on the region's first line: inside the region where the rest of
// that line and the line below hold it, else right of the map, joined to the region's
// first line by a leader, each below the one before.
function labelRegions(svg) {
  const right = MAP_ROW * MAP_CELL;
  let below = 0;  // the lowest pixel the labels right of the map have taken
  for (const region of area.regions) {
    const row = Math.floor(region.at / MAP_ROW), column = region.at % MAP_ROW;
    const label = svgElement('text', {'data-for': region.name});
    label.textContent = region.label;
    svg.appendChild(label);
    const room = (MAP_ROW - column) * MAP_CELL - 4;
    const twoLines = region.at + region.length >= (row + 2) * MAP_ROW + column;
    if (twoLines && label.getComputedTextLength() <= room) {
      label.setAttribute('class', 'inside');
      label.setAttribute('x', column * MAP_CELL + 2);
      label.setAttribute('y', row * MAP_LINE + 8);
      continue;
    }
    const y = Math.max(row * MAP_LINE + 8, below + LABEL_LINE);
    below = y;
    label.setAttribute('x', right + 10);
    label.setAttribute('y', y);
    const lastColumn = Math.min(MAP_ROW, column + region.length);
    const from = (row + 1 === Math.floor((region.at + region.length - 1) / MAP_ROW) + 1 ? lastColumn : MAP_ROW) * MAP_CELL;
    svg.insertBefore(svgElement('polyline', {class: 'leader', 'data-for': region.name,
                                             points: [from, row * MAP_LINE + MAP_LINE / 2, right + 4, y - 3, right + 8, y - 3].join(' ')}),
                     label);
  }
}

// The parts the map draws within a region: a cause block's qualifier slots, the
// subvectors the subvector data holds.
function partsOf(region, entryNode) {
  if (region.kind === 'cause_block') {
    const out = [];
    for (let k = 0; k < area.qualifier_slots; ++k)
      out.push([region.at + area.qualifier_slots_at + k * area.qualifier_slot_size, area.qualifier_slot_size]);
    return out;
  }
  if (region.kind === 'subvector_data') {
    const field = topField(entryNode, 'subvector_data');
    return field ? field.children.filter(n => n.item.at !== null).map(n => [n.item.at, n.item.length]) : [];
  }
  return [];
}

function regionOf(at) { return area.regions.find(r => at >= r.at && at < r.at + r.length); }

function markRegion(region) {
  for (const [name, shape] of regionShapes) shape.classList.toggle('picked', region !== null && name === region.name);
  const outline = document.querySelector('#map svg .outline');
  if (outline) {
    outline.setAttribute('d', region ? rangePath(region.at, region.length) : '');
    outline.setAttribute('visibility', region ? 'visible' : 'hidden');
    outline.dataset.name = region ? region.name : '';
  }
  for (const n of nodes) n.li.classList.remove('in-region');
  if (!region || !mapEntry) return;
  for (const name of region.fields) {
    const f = topField(mapEntry, name);
    if (f) f.li.classList.add('in-region');
  }
}

function pickRegion(region) {
  const fields = region.fields.map(name => topField(mapEntry, name)).filter(f => f);
  if (!fields.length) return;
  pickNode(fields[0], false);
  const first = fields[0].item, last = fields[fields.length - 1].item;
  highlight(first.offset, last.offset + last.length - first.offset);
  markRegion(region);
}

function showMapFor(node) {
  const entryNode = nodeOfEntry(node);
  if (entryNode && entryNode.item.key_hex === '0x0406' && entryNode !== mapEntry) showMap(entryNode);
  const at = node.item.at;
  markRegion(mapEntry && entryNode === mapEntry && at !== null && at !== undefined ? regionOf(at) || null : null);
}

function nodeOfEntry(node) {
  let n = node;
  while (n.parent) n = n.parent;
  return n;
}

function showRecord(record) {
  buildTree(record);
  document.getElementById('tree-title').textContent = 'fields: record ' + record.index + ' of ' + record.file + ', ' +
                                                      record.entries.length + ' entries' + (record.sound ? '' : ' !!');
  const work = nodes.find(n => n.parent === null && n.item.key_hex === '0x0406');
  mapEntry = null;
  showMap(work || null);
  buildBytes(record);  // after the map, whose width leaves the bytes their room
}

// A splitter sets the width (or the height) of the pane after it (or before it): by
// dragging, or by the arrows while it has the focus.
function splitter(id, pane, variable, vertical, after) {
  const bar = document.getElementById(id);
  const target = document.getElementById(pane);
  const size = () => (vertical ? target.getBoundingClientRect().width : target.getBoundingClientRect().height);
  const set = px => {
    const value = Math.max(60, Math.round(px)) + 'px';
    if (variable) document.querySelector('main').style.setProperty(variable, value);
    else { target.style.height = value; target.style.maxHeight = 'none'; }
    refitBytes();
  };
  bar.addEventListener('pointerdown', down => {
    const start = vertical ? down.clientX : down.clientY, from = size();
    bar.setPointerCapture(down.pointerId);
    const move = e => set(from + ((vertical ? e.clientX : e.clientY) - start) * (after ? -1 : 1));
    bar.addEventListener('pointermove', move);
    bar.addEventListener('pointerup', () => bar.removeEventListener('pointermove', move), {once: true});
    down.preventDefault();
  });
  bar.addEventListener('keydown', e => {
    const step = {ArrowLeft: -16, ArrowRight: 16, ArrowUp: -16, ArrowDown: 16}[e.key];
    if (step === undefined) return;
    set(size() + step * (after ? -1 : 1));
    e.preventDefault();
  });
}

describeInputs();
splitter('list-splitter', 'list-pane', null, false, false);
splitter('tree-splitter', 'bytes-pane', '--bytes-width', true, true);
splitter('bytes-splitter', 'map-pane', '--map-width', true, true);
buildColumns();
buildRows();
document.getElementById('tree').addEventListener('keydown', treeKey);
document.getElementById('hex').addEventListener('click', byteClick);
document.getElementById('hex-scroll').addEventListener('keydown', bytesKey);
document.getElementById('filter-key').addEventListener('input', applyList);
document.getElementById('filter-code').addEventListener('input', applyList);
window.addEventListener('resize', refitBytes);
applyList();
if (records.length) rowOf[order[0]].focus();
else document.getElementById('tree').appendChild(element('li', 'empty-note', 'no records'));
