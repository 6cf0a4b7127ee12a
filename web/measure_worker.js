// Measures samples away from the page's own thread, so that the page stays
// responsive while a photo is read. The measuring module (measure.js and
// its .wasm) is loaded once; each message is a picture's grey bytes, each
// answer what was measured on it.
'use strict';
let measuring;
try {
    importScripts('measure.js');
    measuring = createMeasure();
} catch (error) {
    measuring = Promise.reject(error);
}
measuring.then(
    () => postMessage({ ready: true }),
    (error) => postMessage({ failed: String(error?.message ?? error) }),
);
// The module's C interface: the bytes copied in, the answer's JSON out.
function measureWith(m, { pixels, width, height, options = {} }) {
    const at = m._malloc(pixels.length);
    if (!at) return null;
    try {
        m.HEAPU8.set(pixels, at);
        const k = options.known ?? {};
        const answer = m._pocherkon_measure_sample(at, width, height, options.mmPerPx ?? 0, k.x1 ?? 0, k.y1 ?? 0, k.x2 ?? 0, k.y2 ?? 0, k.mm ?? 0);
        if (!answer) return null;
        const json = m.UTF8ToString(answer);
        m._free(answer);
        return JSON.parse(json);
    } finally {
        m._free(at);
    }
}

self.onmessage = async ({ data }) => {
    try {
        const m = await measuring;
        postMessage({ id: data.id, result: measureWith(m, data) });
    } catch (error) {
        postMessage({ id: data.id, error: String(error?.message ?? error) });
    }
};
