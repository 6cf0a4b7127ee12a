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
self.onmessage = async ({ data }) => {
    try {
        const m = await measuring;
        postMessage({ id: data.id, result: m.measure(data.pixels, data.width, data.height, data.options) });
    } catch (error) {
        postMessage({ id: data.id, error: String(error?.message ?? error) });
    }
};
