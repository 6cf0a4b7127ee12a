// The sample pane: the user's own handwriting on screen beside the
// questions, gauges laid on it, and what was measured on it as suggestions
// at their groups. The picture and all that is measured stay in this page's
// memory; nothing is sent or stored. Loaded by samplestart.js when the
// first sample is added; the measuring runs in a worker where the page is
// served (on the page's thread where it is opened from a folder).

// The pane's texts, written in from the core's when the site is built.
const sampleTexts = { texts: null, groupsShown: [] }; // @texts

// Its look, fetched with its code; resolved once applied (or failed: the
// pane still works, plainer).
function sampleLook() {
    const link = document.createElement('link');
    link.rel = 'stylesheet';
    link.href = 'sample-view.css';
    const done = new Promise((resolve) => {
        link.onload = link.onerror = resolve;
    });
    document.head.append(link);
    return done;
}
// Wires the pane and gives the function that opens a photo (a File).
export function wireSample() {
    // Each figure with why it is what it is.
    const LIMITS = {
        // The measuring sees at most this many pixels: a page of writing
        // keeps its strokes a few pixels wide at this size, and a phone's
        // 12 or 50 megapixels would only cost time and memory.
        workPixels: 2_000_000,
        // A picture is said to be scaled down only from this much larger on:
        // a shade over the working size is not worth a word.
        scaledNote: 1.05,
        // A suggestion is called sure, likely or unsure by its confidence.
        sure: 0.75,
        likely: 0.5,
        // Zooming: the steps of a key or button, the wheel's rate per pixel
        // it scrolls, and how far in and out (of the fit) one may go.
        zoomStep: 1.25,
        wheelRate: 0.0015,
        zoomMin: 0.5,
        zoomMax: 12,
        // Arrow keys move the picture or a gauge this many screen pixels,
        // ten times as far with Shift; gauges turn by a degree (five with
        // Shift).
        keyMove: 8,
        keyTurn: 1,
        // The millimetre scale is ten millimetres long once the scale is
        // known, with its marks at 3 mm and 6 mm (the questionnaire's 6 mm
        // capitals, the walkthrough's 3 mm rule).
        scaleMm: 10,
        marksMm: [3, 6],
        // A length marked by the user is one 5 mm square unless changed.
        knownMm: 5,
    };

    const $ = (id) => document.getElementById(id);
    const T = sampleTexts.texts;
    const looking = sampleLook();
    const form = $('questionnaire');
    const pane = $('Sample');
    if (!pane || !form || !T) return;
    const view = $('SampleView');
    const stage = $('SampleStage');
    const canvas = $('SampleCanvas');
    const overlay = $('SampleOverlay');
    const statusLine = $('SampleStatus');
    const list = $('SampleSuggestions');
    // Figures as Russian writes them; a small negative rounded to nothing is
    // nothing, not "-0".
    const figures = (digits) => {
        const format = new Intl.NumberFormat('ru-RU', { maximumFractionDigits: digits });
        return { format: (value) => format.format(Number(value.toFixed(digits)) || 0) };
    };
    const number = figures(1);
    const whole = figures(0);
    const fill = (text, ...values) => text.replace(/%(\d)/g, (_, i) => values[i - 1] ?? '');

    // The sample now shown, or null: its size (as shown, turned the right
    // way up) and the last measurement; its bytes are the pipeline's.
    let sample = null;
    let generation = 0; // a newer sample makes an older one's answers stale
    // Groups the user decided alone (by choosing an option or applying that
    // group's suggestion) since the page opened or was cleared: applying
    // all suggestions leaves them as they are.
    const decided = new Set();
    let applying = false;

    const status = (...texts) => {
        statusLine.textContent = texts.filter(Boolean).join(' ');
    };
    const state = (value) => {
        pane.dataset.state = value;
    };
    // Done with a sample (or its measuring again), whatever came of it: a
    // count that only grows.
    let settled = 0;
    const settle = () => {
        pane.dataset.settled = String(++settled);
    };

    // ---- The way from photo to measurement (measure_worker.js), in a
    // worker where one can be started, else on this thread; started once,
    // when the first sample is added. Either way it answers prepare(bitmap,
    // workPixels) with the picture at the working size, and measure(options)
    // with what was measured (and the picture again where it was turned).
    let pipeline = null;
    const script = (src) =>
        new Promise((resolve, reject) => {
            const element = document.createElement('script');
            element.src = src;
            element.onload = () => resolve();
            element.onerror = () => reject(new Error(src));
            document.head.append(element);
        });
    async function onThisThread(moduleSrc) {
        await script('measure_worker.js');
        const p = window.pocherkonPipeline;
        // Without the module the picture is still shown and the gauges work.
        const loading = script(moduleSrc).then(() => p.load(window.createMeasure));
        loading.catch(() => {});
        return {
            prepare: (bitmap, workPixels) => p.prepare(bitmap, workPixels),
            measure: async (options) => {
                await loading;
                return p.measure(options);
            },
        };
    }
    function inWorker() {
        return new Promise((resolve, reject) => {
            const worker = new Worker('measure_worker.js');
            const waiting = new Map();
            let next = 1;
            const call = (kind, payload, transfer = []) =>
                new Promise((done, fail) => {
                    const id = next++;
                    waiting.set(id, { done, fail });
                    worker.postMessage({ id, kind, ...payload }, transfer);
                });
            worker.onerror = (event) => {
                event.preventDefault();
                reject(new Error('worker'));
                for (const { fail } of waiting.values()) fail(new Error('worker'));
                waiting.clear();
            };
            worker.onmessage = ({ data }) => {
                if (data.ready)
                    return resolve({
                        prepare: (bitmap, workPixels) => call('prepare', { bitmap, workPixels }, [bitmap]),
                        measure: (options) => call('measure', { options }),
                    });
                const waiter = waiting.get(data.id);
                waiting.delete(data.id);
                if (!data.error) return waiter?.done(data.answer);
                const error = new Error(data.error);
                if (data.memory) error.name = 'RangeError';
                waiter?.fail(error);
            };
        });
    }
    function startPipeline() {
        pipeline ??= (
            location.protocol === 'file:' ? onThisThread('local-measure.js') : inWorker().catch(() => onThisThread('measure.js'))
        ).catch((error) => {
            pipeline = null; // tried again with the next sample
            throw error;
        });
        return pipeline;
    }

    // ---- Opening a picture.
    // What the file's first bytes say it is, whatever its name claims.
    function kindOf(head) {
        const starts = (...bytes) => bytes.every((b, i) => head[i] === b);
        if (starts(0xff, 0xd8, 0xff)) return 'jpeg';
        if (starts(0x89, 0x50, 0x4e, 0x47)) return 'png';
        if (starts(0x47, 0x49, 0x46)) return 'gif';
        if (starts(0x42, 0x4d)) return 'bmp';
        if (starts(0x52, 0x49, 0x46, 0x46) && String.fromCharCode(...head.slice(8, 12)) === 'WEBP') return 'webp';
        if (String.fromCharCode(...head.slice(4, 8)) === 'ftyp') return 'heif';
        return null;
    }

    // The photo as the camera held it: browsers turn it by its EXIF
    // orientation when asked "from-image" (and by default where the option
    // is not known).
    async function decode(file) {
        try {
            return await createImageBitmap(file, { imageOrientation: 'from-image' });
        } catch (error) {
            if (error?.name !== 'TypeError') throw error;
            return createImageBitmap(file);
        }
    }

    async function open(file) {
        const mine = ++generation;
        performance.clearMarks('sample-chosen');
        performance.mark('sample-chosen');
        state('opening');
        status(T.Opening);
        // Started while the photo is decoded.
        const starting = startPipeline();
        starting.catch(() => {});
        const kind = kindOf(new Uint8Array(await file.slice(0, 16).arrayBuffer()));
        let bitmap;
        try {
            bitmap = await decode(file);
        } catch (error) {
            if (mine !== generation) return;
            const tooLarge = error?.name === 'RangeError' || /memory/i.test(String(error?.message));
            return refuse(mine, tooLarge ? T.TooLarge : kind ? T.Damaged : T.NotAnImage);
        }
        if (mine !== generation) return bitmap.close();
        let prepared;
        try {
            prepared = await (await starting).prepare(bitmap, LIMITS.workPixels);
        } catch (error) {
            if (mine !== generation) return;
            return refuse(mine, error?.name === 'RangeError' ? T.TooLarge : T.MeasureFailed);
        }
        if (mine !== generation) return;
        const { width, height, pixels } = prepared;
        const notes = [];
        if (pixels > LIMITS.workPixels * LIMITS.scaledNote)
            notes.push(fill(T.ScaledDown, number.format(pixels / 1e6), number.format((width * height) / 1e6)));
        sample = { width, height, result: null, notes };
        await looking;
        if (mine !== generation) return;
        show(prepared.picture);
        performance.mark('sample-decoded');
        await measure(mine, {});
    }

    function refuse(mine, message) {
        state('refused');
        status(message, T.Untouched);
        settle();
    }

    // ---- Measuring, and again with a length the user marked.
    async function measure(mine, options) {
        state('measuring');
        status(...sample.notes, T.Measuring);
        let answer;
        try {
            answer = await (await startPipeline()).measure(options);
        } catch {
            if (mine !== generation) return;
            state('shown');
            status(...sample.notes, T.NoMeasuring);
            return settle();
        }
        if (mine !== generation) return;
        performance.mark('sample-measured');
        const { result } = answer;
        if (!result) {
            state('shown');
            status(...sample.notes, T.MeasureFailed);
            return settle();
        }
        if (answer.picture) {
            // Put right: shown the way the measuring read it.
            sample.width = answer.picture.width;
            sample.height = answer.picture.height;
            show(answer.picture);
            sample.notes = [...sample.notes, result.turn === 180 ? T.TurnedOver : T.TurnedSideways];
        }
        const notes = sample.notes;
        sample.result = result;
        clearSuggestions();
        if (result.failure !== 'none') {
            drawOverlays(null);
            placeGauges(null);
            state('nowriting');
            status(...notes, result.failure === 'empty' ? T.EmptyPage : T.NotWriting, T.Untouched);
            return settle();
        }
        drawOverlays(result);
        placeGauges(result);
        summarise(result);
        suggest(result);
        state('measured');
        status(...notes, T.Measured);
        // On screen once the browser has painted what was drawn.
        requestAnimationFrame(() =>
            setTimeout(() => {
                if (mine !== generation) return;
                performance.clearMarks('sample-shown');
                performance.mark('sample-shown');
                pane.dataset.shown = String(mine);
                settle();
            }),
        );
    }

    // ---- The picture on screen: zoom and pan.
    const zoom = { scale: 1, x: 0, y: 0, fit: 1 };
    function applyZoom() {
        stage.style.transform = `translate(${zoom.x}px, ${zoom.y}px) scale(${zoom.scale})`;
    }
    function fit() {
        if (!sample) return;
        const box = view.getBoundingClientRect();
        zoom.fit = Math.min(box.width / sample.width, box.height / sample.height) || 1;
        zoom.scale = zoom.fit;
        zoom.x = (box.width - sample.width * zoom.scale) / 2;
        zoom.y = (box.height - sample.height * zoom.scale) / 2;
        applyZoom();
    }
    function zoomAt(clientX, clientY, factor) {
        const box = view.getBoundingClientRect();
        const scale = Math.min(zoom.fit * LIMITS.zoomMax, Math.max(zoom.fit * LIMITS.zoomMin, zoom.scale * factor));
        const px = clientX - box.left;
        const py = clientY - box.top;
        zoom.x = px - ((px - zoom.x) * scale) / zoom.scale;
        zoom.y = py - ((py - zoom.y) * scale) / zoom.scale;
        zoom.scale = scale;
        applyZoom();
    }
    const zoomCentre = (factor) => {
        const box = view.getBoundingClientRect();
        zoomAt(box.left + box.width / 2, box.top + box.height / 2, factor);
    };
    const pan = (dx, dy) => {
        zoom.x += dx;
        zoom.y += dy;
        applyZoom();
    };

    function show(picture) {
        const { width, height } = picture;
        canvas.width = width;
        canvas.height = height;
        canvas.getContext('2d').drawImage(picture, 0, 0);
        picture.close?.(); // a copy for this canvas: its pixels are drawn now
        stage.style.width = `${width}px`;
        stage.style.height = `${height}px`;
        overlay.setAttribute('viewBox', `0 0 ${width} ${height}`);
        overlay.setAttribute('width', width);
        overlay.setAttribute('height', height);
        overlay.replaceChildren();
        $('SampleWork').hidden = false;
        $('SampleRemove').hidden = false;
        pane.classList.add('loaded');
        document.body.classList.add('with-sample');
        placeGauges(null);
        fit();
    }

    view.addEventListener(
        'wheel',
        (event) => {
            if (!sample) return;
            event.preventDefault();
            zoomAt(event.clientX, event.clientY, Math.exp(-event.deltaY * LIMITS.wheelRate));
        },
        { passive: false },
    );
    // One finger or the mouse pans; two fingers pinch.
    const pointers = new Map();
    view.addEventListener('pointerdown', (event) => {
        if (!sample || event.target.closest('.gauge') || event.button > 0) return;
        view.setPointerCapture(event.pointerId);
        pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
    });
    view.addEventListener('pointermove', (event) => {
        const before = pointers.get(event.pointerId);
        if (!before) return;
        const [a, b] = [...pointers.values()];
        pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
        if (pointers.size === 1) return pan(event.clientX - before.x, event.clientY - before.y);
        const other = a === before ? b : a;
        const was = Math.hypot(before.x - other.x, before.y - other.y);
        const now = Math.hypot(event.clientX - other.x, event.clientY - other.y);
        pan((event.clientX - before.x) / 2, (event.clientY - before.y) / 2);
        if (was > 0) zoomAt((event.clientX + other.x) / 2, (event.clientY + other.y) / 2, now / was);
    });
    for (const type of ['pointerup', 'pointercancel']) view.addEventListener(type, (event) => pointers.delete(event.pointerId));
    view.addEventListener('keydown', (event) => {
        if (!sample || event.altKey || event.ctrlKey || event.metaKey) return;
        const step = LIMITS.keyMove * (event.shiftKey ? 10 : 1);
        const action = {
            '+': () => zoomCentre(LIMITS.zoomStep),
            '=': () => zoomCentre(LIMITS.zoomStep),
            '-': () => zoomCentre(1 / LIMITS.zoomStep),
            0: fit,
            ArrowLeft: () => pan(step, 0),
            ArrowRight: () => pan(-step, 0),
            ArrowUp: () => pan(0, step),
            ArrowDown: () => pan(0, -step),
        }[event.key];
        if (!action) return;
        event.preventDefault();
        action();
    });
    $('SampleZoomIn').addEventListener('click', () => zoomCentre(LIMITS.zoomStep));
    $('SampleZoomOut').addEventListener('click', () => zoomCentre(1 / LIMITS.zoomStep));
    $('SampleZoomFit').addEventListener('click', fit);
    new ResizeObserver(() => sample && fit()).observe(view);

    // ---- What was found, drawn over the picture.
    const SVG = 'http://www.w3.org/2000/svg';
    const svg = (name, attributes, parent) => {
        const element = document.createElementNS(SVG, name);
        for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
        parent?.append(element);
        return element;
    };
    const pairs = (flat) => flat.reduce((out, v, i) => (i % 2 ? out + `,${v} ` : out + v), '');
    function drawOverlays(result) {
        overlay.replaceChildren();
        if (!result) return;
        const width = Math.max(1.5, sample.width / 500);
        const lines = svg('g', { class: 'found-lines', 'stroke-width': width }, overlay);
        for (const line of result.lines) {
            const b = line.bounds;
            svg('rect', { x: b.x, y: b.y, width: b.width, height: b.height, class: 'line-box' }, lines);
            svg('polyline', { points: pairs(line.baseline), class: 'baseline' }, lines);
        }
        const strokes = svg('g', { class: 'found-strokes', 'stroke-width': width }, overlay);
        for (const [bx, by, tx, ty] of result.slant?.strokes ?? []) svg('line', { x1: bx, y1: by, x2: tx, y2: ty }, strokes);
        const joins = svg('g', { class: 'found-joins' }, overlay);
        const r = Math.max(2.5, (result.xHeightPx || 20) * 0.18);
        for (const word of result.words)
            for (let i = 0; i + 1 < word.joins.length; i += 2) svg('circle', { cx: word.joins[i], cy: word.joins[i + 1], r }, joins);
        showLayers();
    }
    function showLayers() {
        for (const [box, layer] of [
            ['SampleShowLines', '.found-lines'],
            ['SampleShowStrokes', '.found-strokes'],
            ['SampleShowJoins', '.found-joins'],
        ])
            overlay.querySelector(layer)?.toggleAttribute('hidden', !$(box).checked);
        // An SVG element takes "hidden" as an attribute only: the style sheet
        // hides it.
    }
    for (const id of ['SampleShowLines', 'SampleShowStrokes', 'SampleShowJoins']) $(id).addEventListener('change', showLayers);

    function summarise(result) {
        const slant = result.slant;
        $('SampleSummary').textContent = fill(
            slant ? T.Summary : T.SummaryNoSlant,
            result.lines.length,
            slant ? whole.format(slant.angleDeg) : '',
            slant ? whole.format(slant.spreadDeg) : '',
            number.format(result.baselineDeg),
            number.format(result.stroke.widthPx),
            whole.format(result.connectedRatio * 100),
        );
    }

    // ---- Gauges: each moved by touch, mouse or keys.
    const gauges = {
        protractor: { element: $('GaugeProtractor'), x: 0, y: 0, angle: 0, size: 100 },
        ruler: { element: $('GaugeRuler'), x: 0, y: 0, angle: 0, size: 100 },
        scale: { element: $('GaugeScale'), x: 0, y: 0, angle: 0, size: 100 },
    };
    const mmPerPx = () => sample?.result?.scale?.mmPerPx ?? null;

    function drawGauge(name) {
        const g = gauges[name];
        const art = g.element.querySelector('svg');
        art.replaceChildren();
        const s = g.size;
        const line = Math.max(1.5, (sample?.width ?? 1000) / 400);
        const font = Math.max(10, Math.min(s / 9, (sample?.width ?? 1000) / 50));
        art.setAttribute('stroke-width', line);
        art.setAttribute('font-size', font);
        if (name === 'protractor') {
            // A half disc of clear plastic, as the real one: held anywhere.
            svg('path', { d: `M ${s * 0.6} 0 A ${s * 0.6} ${s * 0.6} 0 0 0 ${-s * 0.6} 0 Z`, class: 'gauge-body' }, art);
            svg('line', { x1: -s, y1: 0, x2: s, y2: 0, class: 'gauge-base' }, art);
            svg('path', { d: `M ${s * 0.35} 0 A ${s * 0.35} ${s * 0.35} 0 0 0 ${-s * 0.35} 0`, class: 'gauge-arc' }, art);
            for (const degrees of [45, 90, 125]) {
                const a = (degrees * Math.PI) / 180;
                const [x, y] = [Math.cos(a) * s, -Math.sin(a) * s];
                svg('line', { x1: 0, y1: 0, x2: x, y2: y, class: 'gauge-ray' }, art);
                svg('text', { x: x * 1.08, y: y * 1.08, 'text-anchor': 'middle' }, art).textContent = `${degrees}°`;
            }
            svg('circle', { cx: s, cy: 0, r: font * 0.6, class: 'gauge-handle', 'data-part': 'turn' }, art);
        } else if (name === 'ruler') {
            // Laid under the line: its upper edge is the baseline.
            svg('rect', { x: 0, y: 0, width: s, height: font * 0.8, class: 'gauge-body' }, art);
            for (let i = 0; i <= 20; i++) svg('line', { x1: (s * i) / 20, y1: 0, x2: (s * i) / 20, y2: font * (i % 5 ? 0.3 : 0.6) }, art);
            svg('circle', { cx: s, cy: 0, r: font * 0.6, class: 'gauge-handle', 'data-part': 'turn' }, art);
        } else {
            const known = mmPerPx();
            svg('rect', { x: 0, y: -font * 0.9, width: s, height: font * 0.9, class: 'gauge-body' }, art);
            if (known) {
                const mm = 1 / known;
                for (let i = 0; i <= LIMITS.scaleMm; i++) {
                    const mark = LIMITS.marksMm.includes(i);
                    svg('line', { x1: i * mm, y1: 0, x2: i * mm, y2: -font * (mark ? 0.9 : i % 5 ? 0.35 : 0.6), class: mark ? 'gauge-mark' : '' }, art);
                    if (mark) svg('text', { x: i * mm, y: -font * 1.1, 'text-anchor': 'middle' }, art).textContent = `${i}`;
                }
            } else {
                svg('line', { x1: 0, y1: 0, x2: 0, y2: -font * 0.9, class: 'gauge-mark' }, art);
                svg('line', { x1: s, y1: 0, x2: s, y2: -font * 0.9, class: 'gauge-mark' }, art);
                svg('text', { x: s / 2, y: -font * 1.1, 'text-anchor': 'middle' }, art).textContent = fill(T.Millimetres, $('SampleKnownMm').value);
                svg('circle', { cx: s, cy: 0, r: font * 0.6, class: 'gauge-handle', 'data-part': 'stretch' }, art);
            }
        }
        place(name);
    }
    function place(name) {
        const g = gauges[name];
        g.element.style.transform = `translate(${g.x}px, ${g.y}px) rotate(${-g.angle}deg)`;
    }

    // Where the gauges start, apart: the ruler under the first line found,
    // the protractor on a stroke measured in the middle of the page, the
    // millimetres under the last line; the first two turned with the lines.
    function placeGauges(result) {
        if (!sample) return;
        const { width, height } = sample;
        const line = result?.lines?.[0];
        const last = result?.lines?.at(-1);
        const angle = result ? result.baselineDeg : 0;
        const baselineY = (l) => (l.baseline.length ? l.baseline[1] : l.bounds.y + l.bounds.height);
        const at = line ? { x: line.bounds.x, y: baselineY(line) } : { x: width * 0.1, y: height * 0.3 };
        const strokes = result?.slant?.strokes ?? [];
        const stroke = strokes[Math.floor(strokes.length / 2)];
        Object.assign(gauges.protractor, {
            x: stroke ? stroke[0] : at.x + width * 0.15,
            y: stroke ? stroke[1] : at.y,
            angle,
            size: Math.max(40, (result?.xHeightPx || height / 20) * 6),
        });
        Object.assign(gauges.ruler, { x: at.x, y: at.y, angle, size: line ? line.bounds.width : width * 0.8 });
        const known = result?.scale?.mmPerPx;
        Object.assign(gauges.scale, {
            x: last ? last.bounds.x : at.x,
            y: Math.min(height - 4, (last ? last.bounds.y + last.bounds.height : height * 0.7) + (result?.xHeightPx || height / 20) * 1.5),
            angle: 0,
            size: known ? LIMITS.scaleMm / known : Math.max(30, width / 12),
        });
        for (const name of Object.keys(gauges)) drawGauge(name);
        describeScale();
    }

    function describeScale() {
        const result = sample?.result;
        const known = result?.scale?.mmPerPx;
        const source = result?.scale?.source;
        $('SampleScaleNote').textContent = !known
            ? T.ScaleUnknown
            : fill(source === 'user' || source === 'given' ? T.ScaleFromUser : T.ScaleFromPaper, number.format(1 / known));
    }

    // A point on the screen in the picture's pixels.
    function toPicture(clientX, clientY) {
        const box = stage.getBoundingClientRect();
        return { x: (clientX - box.left) / zoom.scale, y: (clientY - box.top) / zoom.scale };
    }

    for (const [name, g] of Object.entries(gauges)) {
        let grip = null;
        g.element.addEventListener('pointerdown', (event) => {
            if (event.button > 0) return;
            event.preventDefault();
            event.stopPropagation();
            g.element.focus();
            g.element.setPointerCapture(event.pointerId);
            const p = toPicture(event.clientX, event.clientY);
            grip = { part: event.target.dataset?.part ?? 'move', id: event.pointerId, dx: p.x - g.x, dy: p.y - g.y };
        });
        g.element.addEventListener('pointermove', (event) => {
            if (!grip || grip.id !== event.pointerId) return;
            const p = toPicture(event.clientX, event.clientY);
            if (grip.part === 'move') {
                g.x = p.x - grip.dx;
                g.y = p.y - grip.dy;
                place(name);
            } else if (grip.part === 'turn') {
                g.angle = (-Math.atan2(p.y - g.y, p.x - g.x) * 180) / Math.PI;
                place(name);
            } else {
                g.size = Math.max(4, Math.hypot(p.x - g.x, p.y - g.y));
                drawGauge(name);
            }
        });
        for (const type of ['pointerup', 'pointercancel'])
            g.element.addEventListener(type, () => {
                grip = null;
            });
        g.element.addEventListener('keydown', (event) => {
            if (event.altKey || event.ctrlKey || event.metaKey) return;
            const stretching = name === 'scale' && !mmPerPx();
            const move = (LIMITS.keyMove * (event.shiftKey && !stretching ? 10 : 1)) / zoom.scale;
            const turn = LIMITS.keyTurn * (event.shiftKey ? 5 : 1);
            const stretch = (by) => {
                g.size = Math.max(4, g.size + by / zoom.scale);
                drawGauge(name);
            };
            const action = {
                ArrowLeft: () => (stretching && event.shiftKey ? stretch(-1) : (g.x -= move)),
                ArrowRight: () => (stretching && event.shiftKey ? stretch(1) : (g.x += move)),
                ArrowUp: () => (g.y -= move),
                ArrowDown: () => (g.y += move),
                PageUp: () => (name === 'scale' ? stretching && stretch(LIMITS.keyMove) : (g.angle += turn)),
                PageDown: () => (name === 'scale' ? stretching && stretch(-LIMITS.keyMove) : (g.angle -= turn)),
            }[event.key];
            if (!action) return;
            event.preventDefault();
            event.stopPropagation();
            action();
            place(name);
        });
    }
    for (const [box, name] of [
        ['SampleGaugeProtractor', 'protractor'],
        ['SampleGaugeRuler', 'ruler'],
        ['SampleGaugeScale', 'scale'],
    ]) {
        const toggle = () => {
            gauges[name].element.hidden = !$(box).checked;
        };
        $(box).addEventListener('change', toggle);
        toggle();
    }
    $('SampleKnownMm').addEventListener('input', () => drawGauge('scale'));
    // Under the picture, the keys of what has the focus in it: the picture's
    // own, or a gauge's.
    view.addEventListener('focusin', (event) => {
        const keys = event.target.closest('.gauge') ? `${event.target.closest('.gauge').id}Keys` : 'SampleViewKeys';
        for (const note of pane.querySelectorAll('.sample-keys')) note.hidden = note.id !== keys;
    });

    // The scale from the length the millimetre gauge spans now.
    $('SampleSetScale').addEventListener('click', () => {
        const mm = Number(String($('SampleKnownMm').value).replace(',', '.'));
        if (!sample || !(mm > 0)) return;
        const g = gauges.scale;
        let size = g.size;
        // A scale already known: the gauge spans its ten millimetres.
        if (mmPerPx()) size = mm / mmPerPx();
        const a = (-g.angle * Math.PI) / 180;
        const known = { x1: g.x, y1: g.y, x2: g.x + Math.cos(a) * size, y2: g.y + Math.sin(a) * size, mm };
        measure(generation, { known });
    });

    // ---- Suggestions at their groups.
    const groupCaption = (name) => form.querySelector(`#${name} > legend`)?.textContent ?? name;
    const optionLabel = (name, option) => form.querySelector(`#${name} input[value="${option}"]`)?.closest('label')?.textContent ?? '';
    const confidenceWord = (c) => (c >= LIMITS.sure ? T.Sure : c >= LIMITS.likely ? T.Likely : T.Unsure);
    function evidence(group, result) {
        const shape = { straight: T.ShapeStraight, wavy: T.ShapeWavy, arched: T.ShapeArched };
        const mm = result.scale.mmPerPx;
        const trends = result.words.filter((w) => w.letters > 2).map((w) => w.heightTrend);
        const trend = trends.length ? trends.reduce((a, b) => a + b, 0) / trends.length : 0;
        const capitals = result.capitalHeightPx;
        switch (group) {
            case 'RG1':
                return fill(T.EvidenceRG1, number.format(result.stroke.widthPx), whole.format(result.stroke.ratioToXHeight * 100), whole.format(result.stroke.darkness * 100));
            case 'RG2':
                return fill(T.EvidenceRG2, shape[result.lineShape], number.format(result.baselineDeg));
            case 'RG3':
                return fill(T.EvidenceRG3, whole.format(result.slant?.angleDeg ?? 0), whole.format(result.slant?.spreadDeg ?? 0));
            case 'RG4':
                return fill(T.EvidenceRG4, whole.format(result.connectedRatio * 100));
            case 'RG9':
                return fill(
                    T.EvidenceRG9,
                    capitals == null ? '' : mm ? fill(T.Millimetres, number.format(capitals * mm)) : fill(T.PixelsOnly, whole.format(capitals)),
                );
            case 'RG13':
                return fill(T.EvidenceRG13, whole.format(trend * 100));
        }
        return '';
    }

    let suggestions = []; // {group, option, radio, note, item, apply}
    function clearSuggestions() {
        for (const s of suggestions) {
            s.radio.removeAttribute('aria-describedby');
            s.radio.closest('label').classList.remove('suggested');
            s.note.remove();
        }
        suggestions = [];
        list.replaceChildren();
        $('SampleCannot').textContent = '';
        $('SampleApplyAll').hidden = true;
        $('SampleSummary').textContent = '';
    }

    function suggest(result) {
        for (const { group, option, confidence } of result.suggestions) {
            const radio = form.querySelector(`input[name="${group}"][value="${option}"]`);
            if (!radio) continue;
            const text = fill(T.Suggests, optionLabel(group, option), evidence(group, result), confidenceWord(confidence));
            // At the option itself: what a screen reader hears with it, and
            // on a narrow screen a line under the group's options.
            const note = document.createElement('p');
            note.id = `SampleNote-${group}`;
            note.className = 'suggestion-note';
            note.textContent = text;
            radio.closest('fieldset').append(note);
            radio.setAttribute('aria-describedby', note.id);
            radio.closest('label').classList.add('suggested');

            const item = document.createElement('li');
            item.dataset.group = group;
            const caption = document.createElement('strong');
            caption.textContent = groupCaption(group);
            const words = document.createElement('span');
            words.textContent = ` ${text} `;
            const apply = document.createElement('button');
            apply.type = 'button';
            apply.textContent = T.Apply;
            apply.setAttribute('aria-label', fill(T.ApplyTo, groupCaption(group), optionLabel(group, option)));
            const outcome = document.createElement('span');
            outcome.className = 'outcome';
            outcome.setAttribute('aria-live', 'polite');
            item.append(caption, words, apply, outcome);
            list.append(item);
            const s = { group, option, radio, note, item, outcome };
            apply.addEventListener('click', () => {
                tick(s);
                decided.add(group);
                outcome.textContent = T.Applied;
            });
            suggestions.push(s);
        }
        $('SampleApplyAll').hidden = suggestions.length === 0;
        const shown = new Set(suggestions.map((s) => s.group));
        const unseen = [...form.querySelectorAll('fieldset')].filter((f) => !shown.has(f.id)).map((f) => f.querySelector('legend').textContent);
        $('SampleCannot').textContent = [suggestions.length ? '' : T.NothingSuggested, fill(T.CannotShow, unseen.join('; '))].filter(Boolean).join(' ');
    }

    function tick(s) {
        applying = true;
        try {
            s.radio.checked = true;
            // Whoever listens to the form hears of it as of any other choice.
            s.radio.dispatchEvent(new Event('input', { bubbles: true }));
            s.radio.dispatchEvent(new Event('change', { bubbles: true }));
        } finally {
            applying = false;
        }
    }

    // All at once: every group the user has not decided alone.
    $('SampleApplyAll').addEventListener('click', () => {
        const kept = [];
        let applied = 0;
        for (const s of suggestions) {
            if (decided.has(s.group) && !s.radio.checked) {
                kept.push(groupCaption(s.group));
                s.outcome.textContent = T.YoursKept;
                continue;
            }
            tick(s);
            applied++;
            s.outcome.textContent = T.Applied;
        }
        status(fill(T.AppliedAll, applied), kept.length ? fill(T.KeptGroups, kept.join('; ')) : '');
    });
    form.addEventListener('change', (event) => {
        if (applying || !event.target.name || event.target.type !== 'radio') return;
        decided.add(event.target.name);
        for (const s of suggestions) if (s.group === event.target.name) s.outcome.textContent = '';
    });
    // "Очистить" puts every group back to its default: none is the user's now.
    form.addEventListener('reset', () => {
        decided.clear();
        for (const s of suggestions) s.outcome.textContent = '';
    });

    // ---- Removing the sample (adding one is samplestart.js's).
    $('SampleRemove').addEventListener('click', () => {
        generation++;
        clearSuggestions();
        sample = null;
        overlay.replaceChildren();
        canvas.width = canvas.height = 0;
        $('SampleWork').hidden = true;
        $('SampleRemove').hidden = true;
        pane.classList.remove('loaded');
        document.body.classList.remove('with-sample');
        state('');
        status('');
        $('SampleFile').focus();
    });
    return open;
}
